// The progress of the running transfer as one short line: its phase, its counts, the rate
// and the time left, the retries seen, and the face's words for cancelling while the
// transfer heeds the cancel key. The scanner, the dialler, the line and the jobs report
// here; the line goes to the face through show_progress (messages.h): a new phase at once,
// changing counts at most four times a second, and nothing when the text is unchanged.
//
// Texts are code page 437 and at most PROGRESS_WIDTH characters: parts that do not fit
// are left out, the rate first, then the time left.
#pragma once

constexpr int PROGRESS_WIDTH = 76;

// The scanner has read `records` records: "Räknar poster: 1234".
void progress_scan(long records);

// The dialler sends a modem command (without "AT"): "Modem: ATZ". Heeds the cancel.
void progress_modem(const char* command);

// The dialler dials `number`: "Ringer 0812345678". Heeds the cancel.
void progress_dialling(const char* number);

// The line to the bank is open: "Ansluten till Betalverk". Heeds the cancel.
void progress_connected();

// The scan is over: the data file to send holds `records` records of record_length bytes.
// The scan's count goes.
void progress_send_total(long records, int record_length);

// `bytes` more bytes of the data file went to the line: "Sänder: 312 av 1250 poster,
// 24 %, 862 tecken/s, ca 1 min 12 s kvar". Heeds the cancel.
void progress_sent(long bytes);

// One record of `bytes` bytes came from the line: "Tar emot: 312 poster, 24960 tecken,
// 862 tecken/s"; the counts start again when the line received nothing just before.
// Heeds the cancel.
void progress_received(int bytes);

// The line sent a frame again or asked for one again: ", 2 omsändningar" follows the
// counts of the line from now on.
void progress_retry();

// The transfer is being ended (line closed, modem hung up): "Kopplar ned" when anything
// was shown before; the cancel is no longer heeded.
void progress_closing();

// Draws the line again when a second has passed since it was last shown, so that the
// rate and the time left move on while the line waits. For the waits of a transfer.
void progress_refresh();

// The transfer has ended: the line is blanked and every count forgotten.
void progress_end();
