// The scenario of fake3780: what the stand-in for the synchronous communication program
// answers, read from a small text file of keyword lines.
#pragma once

#include <map>
#include <string>
#include <vector>

struct Scenario {
    int exit_status = 0;  // 0..12
    std::string transmit_word = "T";
    std::string receive_word = "R";
    std::string end_word = "X";
    std::string capture_directory;  // "" when transmitted files are not kept
    // The bytes written for a receive command, by the file's name in lower case; a name
    // that is not listed is written empty.
    std::map<std::string, std::string> received;
    std::vector<std::string> omitted;  // names, in lower case, that are never written
    bool hang = false;  // wait, with a helper process, until a signal ends the program
};

// The usage text of --help, and the one line of usage that follows a usage error.
extern const char SCENARIO_HELP[];
extern const char SCENARIO_USAGE[];

// Reads the scenario file at path into scenario. Returns "" on success, else a message
// naming the file and the line that could not be read (scenario then partly filled).
std::string read_scenario(const std::string& path, Scenario* scenario);

// The text in lower case (ASCII letters only).
std::string lower_case(std::string text);
