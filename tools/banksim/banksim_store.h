// The simulated bank's data folder:
//
//   received/<customer>/<SERVICE>-<yymmdd>-<hhmmss>.dat
//       each send, its data records exactly as they came over the line (7-bit set, no
//       line ends), a -2, -3 ... before ".dat" when the name is taken
//   outbox/<customer>/<SERVICE>-<yymmdd><anything>.txt
//       prepared files for the customer to fetch, one record per line (UTF-8 or code
//       page 437; line ends are not part of the records); a fetched file moves to
//       outbox/<customer>/fetched/
//   mailbox/<customer>/<name>.brev and <name>.avst
//       waiting letters (one letter line per text line) and reconciliation lines
//       ("<service> <yymmdd> <sent> <received>" per line); what was delivered moves to
//       mailbox/<customer>/delivered/
//
// The customer and service parts of every path come from the configuration, never from
// the line.
#pragma once

#include <string>
#include <vector>

struct BiosTime;

// yymmdd and hhmmss of a time.
std::string store_date(const BiosTime& when);
std::string store_clock(const BiosTime& when);

// Writes the data of a send to a new file under received/<customer>/. Returns 0 with
// *path set, or -1 (nothing written).
int store_received(const std::string& root, const std::string& customer, const std::string& service,
                   const BiosTime& when, const std::string& data, std::string* path);

// A prepared file: its path, its reporting date (yymmdd) and whether it was fetched.
struct PreparedFile {
    std::string path;
    std::string date;
    bool fetched = false;
};

// The prepared files of the customer for the service (letter case of the code ignored),
// fetched ones too when with_fetched, ordered by date and then name.
std::vector<PreparedFile> store_prepared(const std::string& root, const std::string& customer,
                                         const std::string& service, bool with_fetched);

// The lines of a text file, without their line ends (a last line end adds no line).
// Returns 0, or -1 when the file cannot be read.
int store_read_lines(const std::string& path, std::vector<std::string>* lines);

// Moves a delivered file into the folder `subfolder` beside it (made when missing),
// unless it is there already. Returns 0, or -1.
int store_move_aside(const std::string& path, const char* subfolder);

// The waiting mailbox files of the customer: the letters (.brev), then the
// reconciliation lines (.avst), each by name.
std::vector<std::string> store_mailbox(const std::string& root, const std::string& customer);

// Writes lines (UTF-8, LF ends) to a new mailbox file <base><ext> of the customer (a -2,
// -3 ... before ext when the name is taken). Returns 0, or -1.
int store_add_mailbox(const std::string& root, const std::string& customer, const std::string& base,
                      const std::string& ext, const std::vector<std::string>& lines);
