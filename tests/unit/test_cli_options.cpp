// The command line read into its command, argument and options, and the usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cli_exit.h"
#include "core/cli_options.h"

namespace {

CliOptions parsed(std::vector<const char*> args, std::string* error = nullptr) {
    args.insert(args.begin(), "sandrova");
    CliOptions options;
    std::string why;
    const int status = cli_parse(static_cast<int>(args.size()), args.data(), &options, &why);
    if (error) *error = status == 0 ? "" : why;
    return options;
}

TEST(CliOptions, CommandsArgumentsAndOptions) {
    struct Case {
        std::vector<const char*> args;
        CliCommand command;
        std::string argument;
    };
    const Case cases[] = {
        {{}, CLI_SCREEN, ""},
        {{"T"}, CLI_SCREEN, ""},
        {{"test", "--bogus"}, CLI_SCREEN, ""},  // after T everything is ignored, as always
        {{"--home", "/h"}, CLI_SCREEN, ""},
        {{"send", "BETAL.DAT"}, CLI_SEND, "BETAL.DAT"},
        {{"--quiet", "send", "--home=/h", "X.DAT"}, CLI_SEND, "X.DAT"},
        {{"fetch", "R.DAT", "--date", "260302", "--refetch"}, CLI_FETCH, "R.DAT"},
        {{"mail"}, CLI_MAIL, ""},
        {{"letters"}, CLI_LETTERS, ""},
        {{"letters", "brev.003"}, CLI_LETTERS, "brev.003"},
        {{"journal", "--since", "2026-03-01"}, CLI_JOURNAL, ""},
        {{"init", "/tmp/new"}, CLI_INIT, "/tmp/new"},
        {{"--bogus", "--help"}, CLI_HELP, ""},
        {{"send", "--version"}, CLI_VERSION, ""},
        {{"--", "send", "-odd-name"}, CLI_SEND, "-odd-name"},
    };
    for (const Case& c : cases) {
        std::string error;
        const CliOptions o = parsed(c.args, &error);
        EXPECT_EQ(error, "") << (c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(o.command, c.command) << (c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(o.argument, c.argument);
    }
    const CliOptions o =
        parsed({"fetch", "R", "--date=260302", "--replace", "--redial", "3", "--redial-wait", "5",
                "--password-file", "p", "--trace", "t", "--test", "--home", "/h"});
    EXPECT_EQ(o.date, "260302");
    EXPECT_TRUE(o.replace);
    EXPECT_FALSE(o.refetch);
    EXPECT_EQ(o.redial, 3);
    EXPECT_EQ(o.redial_wait, 5);
    EXPECT_EQ(o.password_file, "p");
    EXPECT_EQ(o.trace, "t");
    EXPECT_TRUE(o.test_mode);
    EXPECT_EQ(o.home, "/h");
    EXPECT_EQ(parsed({"mail"}).redial_wait, 60);
    EXPECT_TRUE(parsed({"Tx"}).test_mode);
}

TEST(CliOptions, UsageErrorsSayWhy) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"send"}, "send needs a file name"},
        {{"init"}, "init needs a directory"},
        {{"send", "A", "B"}, "too many arguments: B"},
        {{"mail", "X"}, "too many arguments: X"},
        {{"mail", "--date", "260101"}, "--date is not an option of mail"},
        {{"send", "A", "--replace"}, "--replace is not an option of send"},
        {{"--password-file", "p"}, "--password-file is not an option of the screen"},
        {{"fetch", "A", "--date", "26-01-01"}, "--date wants YYMMDD"},
        {{"fetch", "A", "--date"}, "--date needs a value"},
        {{"fetch", "A", "--home="}, "--home needs a value"},
        {{"fetch", "A", "--refetch=yes"}, "--refetch takes no value"},
        {{"journal", "--since", "26-03-01"}, "--since wants YYYY-MM-DD"},
        {{"mail", "--redial", "-1"}, "--redial wants a number 0..99"},
        {{"mail", "--redial", "100"}, "--redial wants a number 0..99"},
        {{"mail", "--redial-wait", "x"}, "--redial-wait wants seconds 0..86400"},
    };
    for (const Case& c : cases) {
        std::string error;
        parsed(c.args, &error);
        EXPECT_EQ(error, c.error) << c.args[0];
    }
}

TEST(CliOptions, ExitStatusIsTenPlusTheGroup) {
    const int cases[][2] = {{1, 10},   {101, 11}, {113, 11}, {201, 12}, {303, 13},
                            {401, 14}, {407, 14}, {508, 15}, {612, 16}};
    for (const auto& c : cases) EXPECT_EQ(exit_status_of(c[0]), c[1]) << c[0];
}

}  // namespace
