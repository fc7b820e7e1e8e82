#include "scenario.h"

#include <cctype>
#include <fstream>
#include <iterator>

const char SCENARIO_USAGE[] = "Usage: fake3780 [COMMAND-FILE] (fake3780 --help tells more)\n";

const char SCENARIO_HELP[] = R"(Usage: fake3780 [COMMAND-FILE]
       fake3780 --help | --version

A stand-in for the external synchronous 3780 communication program, for tests and for
trying a setup of the synchronous connection without a card or a bank.

It reads the command file that sync.bat hands it (the file named as its argument, or its
standard input when sync.bat redirects it), one command a line:
  WORD FILE   WORD is the transmit or the receive command word: the file is transmitted
              (logged, and copied to the capture directory when one is set) or received
              (written with the bytes the scenario gives for its name)
  WORD        the end command word: the commands end here
Every step is reported on standard output and appended to the log file. The program then
ends with the exit status of the scenario, or with its own when a step failed:
  2  the command file cannot be read        6  a received file cannot be created
  3  a file to transmit cannot be read      7  a received file cannot be written
 12  a line holds an unknown command word

Files:
  scenario  $FAKE3780_SCENARIO, else fake3780.scn in the current directory (the program's
            directory when started by sync.bat); without one the defaults below apply
  log       $FAKE3780_LOG, else fake3780.log in the current directory

Scenario lines (a line beginning with # is a comment; the value is the rest of the line
after the keyword and one blank, kept as it stands, trailing blanks included):
  exit N               exit status 0..12 (default 0)
  transmit WORD        transmit command word (default T)
  receive WORD         receive command word (default R)
  end WORD             end command word (default X)
  capture DIRECTORY    copy each transmitted file to DIRECTORY as NN-name (NN = 01, 02 ...)
  message TEXT         one line of message.tmp: TEXT followed by CR LF
  rcvfile TEXT         one line of rcvfile.tmp: TEXT followed by CR LF
  file NAME PATH       the received file NAME gets the bytes of the file PATH (then more
                       message or rcvfile lines are added after them)
  omit NAME            a receive of NAME writes nothing at all
  hang                 after the commands, the program and a helper process it starts
                       wait until a signal ends them (a program stuck on its line)
A received file for which the scenario gives nothing is written empty.
)";

std::string lower_case(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

namespace {

bool read_whole_file(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Carries out one scenario line whose keyword and value are given. false: not understood.
bool apply_line(const std::string& keyword, const std::string& value, Scenario* s) {
    if (keyword == "exit") {
        if (value.empty() || value.size() > 2 ||
            value.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        s->exit_status = std::stoi(value);
        return s->exit_status <= 12;
    }
    if (keyword == "transmit" || keyword == "receive" || keyword == "end") {
        if (value.empty() || value.find(' ') != std::string::npos) return false;
        (keyword == "transmit"  ? s->transmit_word
         : keyword == "receive" ? s->receive_word
                                : s->end_word) = value;
        return true;
    }
    if (keyword == "capture") {
        s->capture_directory = value;
        return !value.empty();
    }
    if (keyword == "message" || keyword == "rcvfile") {
        s->received[keyword + ".tmp"] += value + "\r\n";
        return true;
    }
    if (keyword == "file") {
        const std::size_t blank = value.find(' ');
        if (blank == std::string::npos || blank == 0) return false;
        std::string bytes;
        if (!read_whole_file(value.substr(blank + 1), &bytes)) return false;
        s->received[lower_case(value.substr(0, blank))] += bytes;
        return true;
    }
    if (keyword == "hang") {
        s->hang = true;
        return value.empty();
    }
    if (keyword == "omit") {
        s->omitted.push_back(lower_case(value));
        return !value.empty();
    }
    return false;
}

}  // namespace

std::string read_scenario(const std::string& path, Scenario* scenario) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot be read";
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::size_t blank = line.find(' ');
        const std::string keyword = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (!apply_line(keyword, value, scenario)) {
            return path + ":" + std::to_string(number) + ": not understood: " + line;
        }
    }
    return "";
}
