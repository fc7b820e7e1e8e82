// The last step of a fetch on either road. The bank's file is received into a temporary
// file of the home directory and takes the place of the destination only once it has come
// whole, so that a fetch that fails, or brings nothing, leaves the user's earlier file as
// it was.
#pragma once

// The name, in the home directory, of the file a fetch receives into.
constexpr const char FETCHED_FILE_NAME[] = "sandr2.tmp";

// How far a fetch has come, for what it says when it fails.
struct FetchOutcome {
    bool agreed = false;     // the destination may be replaced (or there is none)
    bool delivered = false;  // the bank's file came whole but could not be kept
};

// Writes "Ingen fil har hämtats från Betalverk." to the output window.
void report_nothing_fetched();

// Notes that the bank delivered the file but it could not be kept, and writes the line
// that says so (write_explanation_line), so that the user fetches it again.
void fetch_not_saved(FetchOutcome* outcome);

// After a failed fetch: report_nothing_fetched, unless the user did not agree to replace
// the destination or the file was delivered (fetch_not_saved has spoken then).
void report_failed_fetch(const FetchOutcome& outcome);

// True when `destination` may be replaced by a fetched file (checked before the bank
// sends it: a destination that can never be written is refused before it is delivered).
bool fetched_file_may_replace(const char* destination);

// Puts the whole fetched file `received` in the place of `destination`, replacing it whole
// or not at all. Returns 0 (received is gone), or -1 after fetch_not_saved, the
// destination untouched.
int place_fetched_file(const char* received, const char* destination, FetchOutcome* outcome);
