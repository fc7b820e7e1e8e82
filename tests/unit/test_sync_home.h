// A private home directory for the tests of the synchronous link, with the headless
// screen running so that the output window and the message line can be read.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/blank_padded.h"
#include "../support/headless_text.h"
#include "../support/typed_keys.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "pnl/usr_data.h"
#include "scratch_dir.h"
#include "state/messages.h"
#include "state/session.h"
#include "state/settings.h"
#include "state/transfer_record.h"

namespace sync_test {

using headless_text::message_line;
using headless_text::output_lines;

// A record of exactly 80 characters: the text, padded with blanks.
inline std::string record80(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
}

// fake3780 of the build tree, beside the directory of the test program; "" when it is not
// built.
inline std::string fake3780_path() {
    std::string own;
    if (dos_program_path(&own) != 0) return "";
    const auto path = std::filesystem::path(own).parent_path().parent_path() / "fake3780";
    return std::filesystem::exists(path) ? path.string() : "";
}

class SyncHome : public ::testing::Test {
protected:
    Transfer transfer_;  // the transfer the job under test runs, as a command makes it

    void SetUp() override {
        saved_home_ = program_session.home_directory;
        std::strcpy(program_session.home_directory, home_.path.c_str());
        settings_init_blank(&settings);
        program_session.temp_cleanup_enabled = true;
        error_code = ERROR_NONE;
        headless_reset();
        ASSERT_EQ(screen_start(&headless_backend), 0);
        clear_output_window();
        typed_keys().clear();
        headless_set_exhausted_handler(type_next_key);
    }
    void TearDown() override {
        if (!program_dir_.empty()) std::filesystem::remove_all(program_dir_);
        EXPECT_TRUE(typed_keys().empty()) << "keys left unread";
        headless_set_exhausted_handler(nullptr);
        screen_stop();
        std::strcpy(program_session.home_directory, saved_home_.c_str());
    }

    // Makes a directory short enough for the 33-character program field and fills in the
    // synchronous settings for the program `name` in it: command file CMDP.IN, commands
    // T, R and X, redirection, and CR LF after each record. Returns the program's path.
    std::string set_sync_settings(const char* name) {
        char pattern[] = "/tmp/s3780-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        program_dir_ = pattern;
        const std::string program = program_dir_ + "/" + name;
        set_field(settings.synkron_programvara, program.c_str());
        set_field(settings.synkron_kommandofil, "CMDP.IN");
        set_field(settings.synkron_kom_sanda, "T");
        set_field(settings.synkron_kom_hamta, "R");
        set_field(settings.synkron_kom_avsluta, "X");
        set_field(settings.synkron_omdirigering, "<>");
        set_field(settings.synkron_postseparator, "JA ");
        return program;
    }

    ScratchDir home_;
    std::string program_dir_;  // made by set_sync_settings, removed afterwards
    std::string saved_home_;
};

}  // namespace sync_test
