// The last step of a fetch on either road. The bank's file is received into a temporary
// file of the home directory and takes the place of the destination only once it has come
// whole, so that a fetch that fails, or brings nothing, leaves the user's earlier file as
// it was.
#pragma once

// The name, in the home directory, of the file a fetch receives into.
constexpr const char FETCHED_FILE_NAME[] = "sandr2.tmp";

// Writes "Ingen fil har hämtats från Betalverk." to the output window.
void report_nothing_fetched();

// Writes the line that tells that the bank delivered the file but it could not be kept,
// so that the user fetches it again.
void report_delivered_not_saved();

// True when `destination` may be replaced by a fetched file (checked before the bank
// sends it: a destination that can never be written is refused before it is delivered).
bool fetched_file_may_replace(const char* destination);

// Puts the whole fetched file `received` in the place of `destination`, replacing it whole
// or not at all. Returns 0 (received is gone), or -1 after report_delivered_not_saved, the
// destination untouched.
int place_fetched_file(const char* received, const char* destination);
