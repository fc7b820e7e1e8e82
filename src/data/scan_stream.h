// The scanner's files, read and written through buffers of their own: records of a few
// dozen bytes then reach the system in pieces of 64 KiB instead of one small transfer per
// buffer of the stream. The source is read as code page 437, or decoded from UTF-8 into
// code page 437 when it is UTF-8; the records are written already in the 7-bit set.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/dos.h"
#include "state/transfer_record.h"

constexpr std::size_t SCAN_STREAM_BUFFER = 64 * 1024;

// A source read as UTF-8: the characters become code page 437 bytes as they are read.
struct Utf8Reading {
    bool on = false;
    bool at_start = true;           // the next piece is the first: a byte order mark is dropped
    unsigned char carried[4] = {};  // the start of a sequence cut by the end of a read
    std::size_t carried_count = 0;
    long lines_before = 0;  // line feeds decoded before the current piece
    // Reading stops at the first sequence that is malformed (the file changed since it
    // was found to be UTF-8) or whose character code page 437 lacks.
    bool failed = false;
    long failed_line = 0;       // 1-based
    long failed_character = 0;  // its code point, or -1 for a malformed sequence
};

// The first line of the source whose length is not the record length, in the kinds whose
// records end in line ends. A line ends at a line feed; its length counts neither the line
// feed nor a carriage return before it. A line that begins with Ctrl-Z ends the data.
struct LineCheck {
    bool on = false;
    long expected = 0;
    long line = 1;              // the line being read
    long length = 0;            // its bytes so far
    unsigned char last = '\n';  // the byte before the next one
    bool has_line_end = false;
    bool done = false;    // a wrong line was found, or the data ended
    long wrong_line = 0;  // 0 while every line had the record length
    long wrong_length = 0;
};

struct ScanInput {
    DosFile* file = nullptr;
    unsigned char buffer[SCAN_STREAM_BUFFER];
    std::size_t next = 0;  // the first byte not yet handed out
    std::size_t end = 0;   // the end of the bytes read
    Utf8Reading utf8;
    LineCheck lines;
    bool stopped = false;  // the cancel key or a stop signal ended the reading early
};

struct ScanOutput {
    DosFile* file = nullptr;
    unsigned char buffer[SCAN_STREAM_BUFFER];
    std::size_t used = 0;
    bool failed = false;  // a write to the file failed; every later write fails too
};

// Opens `path` for the scan. It is read decoded from UTF-8 (in->utf8.on) with SOURCE_UTF8,
// and with SOURCE_AUTO when it is valid UTF-8 and holds at least one multi-byte
// sequence; any other file is read as it stands. The file itself is never changed. 0, -1
// with errno when it cannot be opened, or SCAN_STOPPED when the cancel key or a stop
// signal came during the UTF-8 check (the file is then closed).
constexpr int SCAN_STOPPED = -2;
int scan_open_source(ScanInput* in, const char* path, SourceEncoding encoding);

// Reads up to n bytes into bytes; returns how many came (fewer only at the end of the
// file, when it cannot be read further, where decoding stopped, or when the cancel key
// or a stop signal came: in->stopped; they are looked at before every piece read).
std::size_t scan_read_on(ScanInput* in, unsigned char* bytes, std::size_t n);
inline std::size_t scan_read(ScanInput* in, unsigned char* bytes, std::size_t n) {
    if (in->end - in->next < n) return scan_read_on(in, bytes, n);  // the buffer runs out
    std::memcpy(bytes, in->buffer + in->next, n);
    in->next += n;
    return n;
}

// Decodes the n bytes at buffer in place from UTF-8 to code page 437, carrying a sequence
// cut at the end to the next piece (at_end: no more come). Returns the bytes decoded;
// stops at the first failure, noted in *reading.
std::size_t utf8_decode_piece(Utf8Reading* reading, unsigned char* buffer, std::size_t n,
                              bool at_end);

// 1 when the file is valid UTF-8 with at least one multi-byte sequence, else 0. Reads it
// through `work` (size bytes, at least 4) up to its end or its first byte that UTF-8 does
// not allow there; SCAN_STOPPED when the cancel key or a stop signal came first (they are
// looked at before every read).
int utf8_file_check(DosFile* file, unsigned char* work, std::size_t size);

// Follows the line lengths of the next n bytes of the source.
void line_check_piece(LineCheck* check, const unsigned char* bytes, std::size_t n);

// Ends the line check at the end of the source: a last line without its line end counts
// too (a final Ctrl-Z not included), in a source that has line ends at all.
void line_check_finish(LineCheck* check);

// Appends n bytes for the file. 0, or -1 when a write to the file has failed.
int scan_write_on(ScanOutput* out, const unsigned char* bytes, std::size_t n);
inline int scan_write(ScanOutput* out, const unsigned char* bytes, std::size_t n) {
    if (sizeof out->buffer - out->used < n || out->failed) return scan_write_on(out, bytes, n);
    std::memcpy(out->buffer + out->used, bytes, n);
    out->used += n;
    return 0;
}

// Converts what the buffer holds to the 7-bit set and writes it out. 0, or -1 when a
// write to the file has failed.
int scan_flush(ScanOutput* out);
