// The local mailbox: letters (brev.NNN) and reconciliation reports (avst.NNN) fetched from
// the bank, kept as numbered text files in the home directory, and the index sandrova.ndx
// that holds the number of the file each kind is filling.
//
// Numbers run 001..999 and then start at 001 again; a file reached again that way is
// emptied and refilled. A file is full when it holds the caller's line limit of lines,
// its header line included.
#pragma once

#include <cstddef>
#include <string>

constexpr char MAILBOX_INDEX_FILE[] = "sandrova.ndx";

constexpr int MAILBOX_SLOTS = 16;
constexpr int MAILBOX_SLOT_WIDTH = 12;

// Appends `text` (length bytes, as they are) as one line to the current file of the kind
// named by the first four characters of kind_name ("brev" or "avst", any case), starting
// a file with its header line, and moving on to the next number when the current file
// holds line_limit lines. Creates the index when there is none. Returns 0; -1 when a write
// failed; -3 when the index or the mailbox file cannot be opened or created, or the index
// is not two words brev.NNN avst.NNN; -4 for another kind name (nothing written).
int mailbox_add(const char* kind_name, const char* text, int length, int line_limit);

// Lists the mailbox into slot_count slots of at least width + 1 bytes that the caller has
// filled with blanks: the reports from the first slot down, newest first, then the letters
// from the last slot up, newest last (letters may take the last two slots even when the
// reports reached them). A listed name overwrites the start of its slot; every slot is cut
// at width characters. Creates the index when there is none. Returns 0; -3 when the index
// cannot be read or created (slots unchanged); -6 when no file of either kind exists.
int mailbox_list(char* const* slots, int slot_count, int width);

// The full path of a mailbox file named as in the list (home directory and name) into
// path (path_size bytes). Returns 0 when such a plain file exists, -4 otherwise (path
// then unchanged).
int mailbox_file_path(const char* name, char* path, std::size_t path_size);

// --- Inner operations ------------------------------------------------------------------------

// Splits `word` at its first "." into *name and *number; a word without "." is all name.
void split_file_name(const std::string& word, std::string* name, std::string* number);

// name, "." and number.
std::string join_file_name(const std::string& name, const std::string& number);

// The three digits of number (1..999); with coarseness 10 the last digit, with 100 the
// last two are "?" (a pattern for a coarse search).
std::string format_file_number(int number, int coarseness);

// The number of the existing file kind.NNN first reached when counting down from `start`
// (001 is followed by 999), searching with coarseness 1 or 100 at first: coarse patterns
// skip empty decades and hundreds. Only names whose extension is three digits count.
// Returns the number, or -1 after ten misses in a row at one level.
int find_previous_file(const char* kind, int start, int coarseness);
