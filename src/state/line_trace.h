// The line trace for support: every frame on the line and every modem command and reply,
// one line each with its time, written to a file the user names. Off until opened. The
// bytes of the secrets the transfer uses (the password, the seal key) never reach the
// file: wherever they show in traced bytes they are written as "*".
#pragma once

#include <cstddef>
#include <cstdint>

// Starts the trace in the file at `path` (appended; created with mode 0600). Returns 0,
// or -1 with errno (the trace then stays off).
int line_trace_open(const char* path);

// Ends the trace; nothing is traced afterwards.
void line_trace_close();

// True while the trace is on.
bool line_trace_on();

// Adds a secret whose bytes the trace masks (its trailing blanks are not part of it; an
// empty text adds nothing). Secrets are looked for in the stream of bytes of each
// direction, so a secret cut by frames (the bank's frames may hold two bytes of the logon)
// is masked in every piece. A secret that travels on the line (the password of the logon
// records) may go on in the next frame: the end of a frame that begins it is masked too.
// The trace keeps a copy until line_trace_forget_secrets.
void line_trace_hide(const char* secret, bool travels_on_line);

// Wipes and forgets every secret, and the bytes of the streams kept to find them.
void line_trace_forget_secrets();

// One frame: direction '>' (sent) or '<' (received); `what` names it ("data", "ack",
// "nak", "time-out", ...), seq is its number (-1 when none came), `data` its body as it
// went on the line (length bytes, perhaps none) and `verdict` what the line made of it
// (nullptr for a sent frame).
void line_trace_frame(char direction, const char* what, int seq, const uint8_t* data, int length,
                      const char* verdict);

// A modem command (direction '>') or reply ('<'): length bytes of text.
void line_trace_modem(char direction, const char* text, int length);

// The masked, printable form of the next `length` bytes of direction '>' or '<' as the
// trace writes them (into out, NUL-terminated; 4 * length + 1 bytes always suffice):
// printable ASCII as it is, other bytes as \xNN, and the bytes of every secret as "*".
// The bytes go on the direction's stream.
void line_trace_render(char direction, const uint8_t* bytes, int length, char* out,
                       std::size_t out_size);
