// Reading the journal back: each line an object of names and values.
#pragma once

#include <map>
#include <string>
#include <vector>

// The names and values of one journal line (strings decoded to UTF-8, numbers as they
// are written, null as "", a list of strings as its strings joined by line feeds). Returns
// false when the line is not one whole JSON object of such values (a line torn by a crash
// among them).
bool journal_parse_line(const std::string& line, std::map<std::string, std::string>* fields);

// The whole lines of the journal text (without their line ends), in order. Lines that do
// not parse are passed over and counted in *skipped, except a torn last line (one without
// its line end), which is passed over silently.
std::vector<std::string> journal_lines(const std::string& text, int* skipped);

// The entries of those lines, in order, *skipped as journal_lines counts it.
std::vector<std::map<std::string, std::string>> journal_entries(const std::string& text,
                                                                int* skipped);
