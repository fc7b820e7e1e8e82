// The checks before a sealed send, the same whichever face asks for the seal key: whether
// the file is sealed at all, whether the seal key is still valid, and whether the key
// completed by the user carries the right check character.
#pragma once

// True when the transfer file is to be sealed: processing_info.kindLetter is S or X,
// either case.
bool seal_needed();

// True when `today` ("yy-mm-dd") is later than settings.sigilldatum; a blank seal date
// always is.
bool seal_date_passed(const char* today);

// 0 when the stored key (settings.sigillnyckel) with `completion` (5 characters) and the
// `check` character passes check_digit_ok, -1 otherwise. The key put together for the
// check is wiped afterwards.
int typed_seal_key_ok(const char* completion, const char* check);
