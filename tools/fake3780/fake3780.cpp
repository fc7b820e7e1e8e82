// fake3780: a stand-in for the external synchronous communication program. See --help.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "scenario.h"

namespace {

constexpr int STATUS_USAGE = 2;
constexpr int STATUS_NO_COMMAND_FILE = 2;
constexpr int STATUS_NO_FILE_TO_TRANSMIT = 3;
constexpr int STATUS_CANNOT_CREATE = 6;
constexpr int STATUS_CANNOT_WRITE = 7;
constexpr int STATUS_UNKNOWN = 12;

struct Run {
    Scenario scenario;
    std::ofstream log;
    int transmitted = 0;  // files transmitted so far, for the capture names
    int status = 0;       // the first failure of a step, 0 while none
};

std::string setting(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value && *value ? value : fallback;
}

// One line to standard output and to the log.
void report(Run* run, const std::string& text) {
    std::cout << "fake3780: " << text << "\n";
    run->log << text << "\n";
}

void fail(Run* run, int status, const std::string& text) {
    report(run, text);
    if (run->status == 0) run->status = status;
}

std::string base_name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

void transmit(Run* run, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(run, STATUS_NO_FILE_TO_TRANSMIT, "transmit " + path + ": cannot read");
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    report(run, "transmit " + path + " " + std::to_string(bytes.size()) + " bytes");
    ++run->transmitted;
    if (run->scenario.capture_directory.empty()) return;
    char number[16];
    std::snprintf(number, sizeof number, "%02d", run->transmitted);
    const std::string copy = run->scenario.capture_directory + "/" + number + "-" + base_name(path);
    std::ofstream out(copy, std::ios::binary);
    if (!(out << bytes)) fail(run, STATUS_CANNOT_WRITE, "capture " + copy + ": cannot write");
}

void receive(Run* run, const std::string& path) {
    const std::string name = lower_case(base_name(path));
    const auto& omitted = run->scenario.omitted;
    if (std::find(omitted.begin(), omitted.end(), name) != omitted.end()) {
        return report(run, "receive " + path + " omitted");
    }
    const auto found = run->scenario.received.find(name);
    const std::string bytes = found == run->scenario.received.end() ? "" : found->second;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fail(run, STATUS_CANNOT_CREATE, "receive " + path + ": cannot create");
    if (!(out << bytes) || !out.flush()) {
        return fail(run, STATUS_CANNOT_WRITE, "receive " + path + ": cannot write");
    }
    report(run, "receive " + path + " " + std::to_string(bytes.size()) + " bytes");
}

// Carries out the commands of `in` until the end command. Empty lines are skipped.
void carry_out(Run* run, std::istream& in) {
    const Scenario& s = run->scenario;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        const std::size_t blank = line.find(' ', start);
        const std::string word = lower_case(line.substr(start, blank - start));
        const std::size_t file_start =
            blank == std::string::npos ? std::string::npos : line.find_first_not_of(' ', blank);
        const std::string file = file_start == std::string::npos ? "" : line.substr(file_start);
        if (word == lower_case(s.end_word) && file.empty()) {
            report(run, "end");
            return;
        }
        if (word == lower_case(s.transmit_word) && !file.empty()) {
            transmit(run, file);
        } else if (word == lower_case(s.receive_word) && !file.empty()) {
            receive(run, file);
        } else {
            fail(run, STATUS_UNKNOWN, "unknown command: " + line);
        }
    }
    report(run, "no end command");
}

// A usage error: its complaint and the usage line on standard error.
int usage_error(const std::string& complaint) {
    std::cerr << "fake3780: " << complaint << "\n" << SCENARIO_USAGE;
    return STATUS_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(SCENARIO_HELP, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("fake3780 %s\n", SANDROVA_VERSION);
        return 0;
    }
    // A command file is named as it stands; a word of one dash and a letter or of two
    // dashes is an option, and fake3780 knows no others.
    if (argc > 1 && argv[1][0] == '-' &&
        (std::isalpha(static_cast<unsigned char>(argv[1][1])) || argv[1][1] == '-')) {
        return usage_error(std::string("unknown option ") + argv[1]);
    }
    if (argc > 2) return usage_error("one command file at most");
    Run run;
    run.log.open(setting("FAKE3780_LOG", "fake3780.log"), std::ios::app);
    const std::string scenario_path = setting("FAKE3780_SCENARIO", "fake3780.scn");
    if (std::getenv("FAKE3780_SCENARIO") || std::filesystem::exists(scenario_path)) {
        const std::string problem = read_scenario(scenario_path, &run.scenario);
        if (!problem.empty()) {
            std::cerr << "fake3780: " << problem << "\n";
            run.log << problem << "\n";
            return STATUS_UNKNOWN;
        }
    }

    if (argc == 2) {
        std::ifstream commands(argv[1], std::ios::binary);
        if (!commands) {
            fail(&run, STATUS_NO_COMMAND_FILE,
                 std::string("commands ") + argv[1] + ": cannot read");
        } else {
            report(&run, std::string("commands from ") + argv[1]);
            carry_out(&run, commands);
        }
    } else {
        report(&run, "commands from standard input");
        carry_out(&run, std::cin);
    }
    if (run.scenario.hang) {
        report(&run, "hang");
        run.log.flush();
        std::fflush(nullptr);
        if (fork() == 0) {
            for (;;) pause();
        }
        for (;;) pause();
    }
    const int status = run.status != 0 ? run.status : run.scenario.exit_status;
    report(&run, "exit " + std::to_string(status));
    return status;
}
