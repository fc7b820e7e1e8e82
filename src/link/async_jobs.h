// The three transfers over the asynchronous link: send a data file, fetch a data file,
// fetch the mailbox. Each job runs from its first wait text to the hang-up: it prepares
// what it needs, dials and opens the line, exchanges the logon, data and closing records
// with the bank's data service in a fixed order, reports the results in the output
// window, and always ends with async_cleanup. The job makes the LinkSession of its
// transfer (link_session.h) when it starts and hands it to every step.
//
// The turns of the line:
//   send:    ours (logon, address, data, file end, end, mailbox logon), the bank's
//            (status and mailbox records ending with kind 2), ours (logoff);
//   fetch:   ours (logon), the bank's (kind 1, kind 20, the data, kind 22, perhaps more);
//   mailbox: ours (mailbox logon), the bank's (records ending with kind 2), ours (logoff).
#pragma once

#include "link_session.h"
#include "state/transfer_record.h"

// Scans the transfer file into sandr1.tmp of the home directory, connects, sends the file
// between its logon and closing records, fetches the mailbox answer and logs off. Writes
// the number of records sent, each mailbox count and, for amount-carrying files, the
// total amount to the output window; the transfer's outcome holds the records the bank
// took and the seal sent (only once the count line was shown), the bank's count, the
// letters stored and the warnings. Returns 0, or -1 with error_code set. A failing scan
// returns at once (nothing was opened); every later failure has cleaned up.
int async_send(Transfer& transfer, const char* transfer_file_name);

// Asks before replacing an existing transfer file, connects, logs on and receives the
// file the bank has prepared into sandr2.tmp of the home directory, checks its closing
// count (a mismatch is only a warning line), reports a further file waiting at the bank,
// converts the file from the 7-bit set and only then puts it in the place of the transfer
// file. The outcome's records_received holds the records written,
// 0 after a failure; a closing count that disagrees is a warning of the outcome. Returns 0,
// or -1 with error_code set; cleaned up on every path.
// The transfer file is left as it was, byte for byte, when the fetch fails, when the bank's
// file did not end with its file end record (the check's error code), and when it holds
// no records (a success); once the user has agreed to the replacement, the output window
// then says that nothing was fetched. A whole file that cannot be written or converted is
// reported as delivered by the bank, with 103 or 300 + |result|. A transfer file that may
// not be written fails with 104 before the bank's file is received.
int async_fetch(Transfer& transfer, const char* transfer_file_name);

// Connects, logs on to the mailbox service, stores the letters and reconciliation lines
// of the bank's answer in the local mailbox and logs off. Returns 0, or -1 with error_code
// set; cleaned up on every path. The outcome holds the letters stored and the bank's count.
int async_mailbox(Transfer& transfer);

// Dials with the communication settings and opens the line. With manual dialling the user
// is asked to dial. Returns 0 with the line in our turn, or -1 with error_code: 400 + |r|
// for a failed dial, 106 when the user cancelled the manual dialling, 500 + |line_error|
// when the line did not open. The port may be left open on failure: async_cleanup closes
// it.
int async_connect(LinkSession& session);

// Closes the line, lets it fall quiet, hangs the modem up unless dialling is manual,
// closes the port and removes the temporary files of the home directory (unless in test
// mode). Safe on every path, also when nothing was opened; leaves error_code alone.
void async_cleanup(LinkSession& session);
