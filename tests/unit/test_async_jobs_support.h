// What the job tests share: a home directory with the processing information and seal
// parameters of the test customer, the Settings of a transfer, the main screen's output
// window on the headless screen, and keys typed when the program waits for one.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/headless_text.h"
#include "../support/typed_keys.h"
#include "config/procinfo.h"
#include "config/sealparams.h"
#include "link/iccuser.h"
#include "link/link_session.h"
#include "link/port.h"
#include "platform/screen.h"
#include "pnl/usr_data.h"
#include "scratch_dir.h"
#include "state/messages.h"
#include "state/session.h"
#include "state/settings.h"
#include "state/transfer_record.h"
#include "test_async_jobs_harness.h"

namespace jobs_test {

inline std::string fixture(const std::string& name) {
    return std::string(FIXTURES_DIR) + "/jobs/" + name;
}

inline std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using ::type_next_key;
using ::typed_keys;

using headless_text::message_line;
using headless_text::output_lines;

// A mailbox file as the program writes it: the header line, then the lines.
inline std::string mailbox_file(const std::string& name, const std::vector<std::string>& lines) {
    std::string text = std::string(26, ' ') + "* * *   " + name + "   * * * \r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

constexpr const char* CUSTOMER = "DEMO000001";  // of banksim's configuration

// Writes a file of the test customer at the bank: `where` is outbox or mailbox.
inline void put_bank_file(const std::string& bank_folder, const std::string& where,
                          const std::string& name, const std::string& text) {
    const std::string dir = bank_folder + where + "/" + CUSTOMER;
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
}

// What the bank has received from the test customer, all files joined.
inline std::string received_by_bank(const std::string& bank_folder) {
    std::string text;
    const std::string dir = bank_folder + "received/" + CUSTOMER;
    if (!std::filesystem::exists(dir)) return text;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        text += read_whole(entry.path().string());
    }
    return text;
}

// Nothing of a job is left open or behind: the port is closed, no temporary file stays.
inline void expect_cleaned_up(const ScratchDir& home) {
    EXPECT_EQ(port_buffers(COM1), nullptr);
    for (const auto& entry : std::filesystem::directory_iterator(home.path)) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

// A private home directory for one job, with the customer's settings and the headless
// screen; the transfer file's processing information is loaded by prepare().
class JobHome : public ::testing::Test {
protected:
    ScratchDir home;
    std::string saved_home;
    Transfer transfer;              // the transfer the job under test runs, as a command makes it
    LinkSession session{transfer};  // the link's part of it, as a job makes it

    void SetUp() override {
        saved_home = program_session.home_directory;
        std::strcpy(program_session.home_directory, home.path.c_str());
        program_session.temp_cleanup_enabled = true;
        for (const char* name : {"sandrova.par", "sandrova.sig"}) {
            home.write(name, read_whole(fixture(name)));
        }
        customer_settings();
        customer_request(&transfer.request);
        processing_info_clear(&processing_info);
        std::strcpy(processing_info.directionLetter, "R");  // as the mailbox command leaves it
        headless_reset();
        ASSERT_EQ(screen_start(&headless_backend), 0);
        clear_output_window();
        typed_keys().clear();
        headless_set_exhausted_handler(type_next_key);
        error_code = ERROR_NONE;
    }

    void TearDown() override {
        headless_set_exhausted_handler(nullptr);
        screen_stop();
        std::strcpy(program_session.home_directory, saved_home.c_str());
    }

    // Loads the processing information of the transfer file `path` as the transfer
    // commands do.
    void prepare(const std::string& path) {
        set_field(transfer.request.file_name, path.c_str());
        processing_info_clear(&processing_info);
        ASSERT_EQ(load_processing_info(home.file("sandrova.par").c_str(),
                                       transfer.request.file_name, &processing_info),
                  0);
        ASSERT_EQ(load_seal_parameters(&processing_info), 0);
    }
};

}  // namespace jobs_test
