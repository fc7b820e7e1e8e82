// The command line read into its command, argument and options, and the usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cli_exit.h"
#include "core/cli_options.h"

namespace {

// Puts the program name in front, as in a real argv, and parses the rest. With `error` given, it
// receives "" on success and the message otherwise. Without it a refusal goes unnoticed here and
// the options come back as far as they were filled, so such calls suit only command lines known to
// parse.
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
    // Help and version win over faults elsewhere on the line: "--bogus --help" is no error, and
    // "send --version" needs no file name. After "--" the words are taken as they stand, so
    // "--help" there is a file name. Options may come before or after the command, and with no
    // command, or with T or t alone, the result is the screen.
    const Case cases[] = {
        {{}, CLI_SCREEN, ""},
        {{"T"}, CLI_SCREEN, ""},
        {{"--home", "/h"}, CLI_SCREEN, ""},
        {{"--home", "/h", "t"}, CLI_SCREEN, ""},
        {{"T", "--home", "/h", "--trace", "x"}, CLI_SCREEN, ""},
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
        {{"send", "--", "--help"}, CLI_SEND, "--help"},
        {{"check", "BETAL.DAT", "--seal-file", "s", "--encoding", "cp437"}, CLI_CHECK, "BETAL.DAT"},
        {{"journal", "--json", "--wide"}, CLI_JOURNAL, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        const CliOptions o = parsed(c.args, &error);
        // The first case has no arguments, so args[0] may not be read for its label.
        EXPECT_EQ(error, "") << (c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(o.command, c.command) << (c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(o.argument, c.argument);
    }
    // Mixes the two ways to give a value, "--date=260302" and "--redial 3", in one line. --replace
    // must not set refetch as well, hence the check that it is still false.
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
    // 60 is the wait when --redial-wait is not given.
    EXPECT_EQ(parsed({"mail"}).redial_wait, 60);
    // The word sets the test mode whether it stands before or after an option, and the option's
    // value is still read.
    for (const char* t : {"T", "t"}) {
        EXPECT_TRUE(parsed({t}).test_mode);
        EXPECT_EQ(parsed({"--home", "/h", t}).home, "/h");
        EXPECT_EQ(parsed({t, "--home", "/h"}).home, "/h");
    }
    EXPECT_FALSE(parsed({}).test_mode);
    EXPECT_FALSE(parsed({"mail"}).test_mode);
    EXPECT_EQ(parsed({"check", "X", "--encoding=utf-8"}).encoding, SOURCE_UTF8);
    EXPECT_EQ(parsed({"check", "X"}).encoding, SOURCE_AUTO);
    EXPECT_TRUE(parsed({"journal", "--json"}).json);
    // 2028 is a leap year, so February 29 is accepted; the same day in 2027 is among the refused
    // dates below.
    EXPECT_EQ(parsed({"journal", "--since", "2028-02-29"}).since, "2028-02-29");
}

// Messages are compared whole, so a change of wording in the parser has to be made here too. An
// option is judged against its command: --replace passes with fetch but not with send, and without
// a command the message names the screen. -1 and 100 lie just outside the redial range 0..99, and
// "--home=" with nothing after it counts as a missing value.
TEST(CliOptions, UsageErrorsSayWhy) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"frobnicate"}, "unknown command frobnicate"},
        // Only T or t alone is the test mode's word; a mistyped command is no screen.
        {{"tsend", "X.DAT"}, "unknown command tsend"},
        {{"Test"}, "unknown command Test"},
        {{"xT"}, "unknown command xT"},
        {{"--home", "/h", "T", "send"}, "too many arguments: send"},
        {{"T", "--bogus"}, "unknown option --bogus"},
        {{"T", "--quiet"}, "--quiet is not an option of the screen"},
        {{"check"}, "check needs a file name"},
        {{"check", "A", "--password-file", "p"}, "--password-file is not an option of check"},
        {{"fetch", "A", "--encoding", "cp437"}, "--encoding is not an option of fetch"},
        {{"check", "A", "--encoding", "latin1"},
         "--encoding wants auto, cp437 or utf-8, not latin1"},
        {{"letters", "--json"}, "--json is not an option of letters"},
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
        {{"journal", "--since", "26-03-01"}, "--since wants a date YYYY-MM-DD, not 26-03-01"},
        {{"journal", "--since", "2027-13-01"}, "--since wants a date YYYY-MM-DD, not 2027-13-01"},
        {{"journal", "--since", "2027-02-29"}, "--since wants a date YYYY-MM-DD, not 2027-02-29"},
        {{"journal", "--since", "2027-04-00"}, "--since wants a date YYYY-MM-DD, not 2027-04-00"},
        {{"mail", "--redial", "-1"}, "--redial wants a number 0..99"},
        {{"mail", "--redial", "100"}, "--redial wants a number 0..99"},
        {{"mail", "--redial-wait", "x"}, "--redial-wait wants seconds 0..86400"},
    };
    for (const Case& c : cases) {
        std::string error;
        parsed(c.args, &error);
        // Each case here has at least one argument, so args[0] can serve as the label.
        EXPECT_EQ(error, c.error) << c.args[0];
    }
}

// The group is the error code divided by 100, without the remainder: 113 gives 1 and so 11, 612
// gives 6 and so 16, and code 1 falls in group 0 and gives 10.
TEST(CliOptions, ExitStatusIsTenPlusTheGroup) {
    const int cases[][2] = {{1, 10},   {101, 11}, {113, 11}, {201, 12}, {303, 13},
                            {401, 14}, {407, 14}, {508, 15}, {612, 16}};
    for (const auto& c : cases) EXPECT_EQ(exit_status_of(c[0]), c[1]) << c[0];
}

}  // namespace
