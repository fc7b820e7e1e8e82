// The scanner's files, read and written through buffers of their own: records of a few
// dozen bytes then reach the system in pieces of 64 KiB instead of one small transfer per
// buffer of the stream.
#pragma once

#include <cstddef>

#include "platform/dos.h"

constexpr std::size_t SCAN_STREAM_BUFFER = 64 * 1024;

struct ScanInput {
    DosFile* file = nullptr;
    unsigned char buffer[SCAN_STREAM_BUFFER];
    std::size_t next = 0;  // the first byte not yet handed out
    std::size_t end = 0;   // the end of the bytes read
};

struct ScanOutput {
    DosFile* file = nullptr;
    unsigned char buffer[SCAN_STREAM_BUFFER];
    std::size_t used = 0;
    bool failed = false;  // a write to the file failed; every later write fails too
};

// Reads up to n bytes into bytes; returns how many came (fewer only at the end of the
// file, or when it cannot be read further).
std::size_t scan_read(ScanInput* in, unsigned char* bytes, std::size_t n);

// Appends n bytes for the file. 0, or -1 when a write to the file has failed.
int scan_write(ScanOutput* out, const unsigned char* bytes, std::size_t n);

// Writes out what the buffer holds. 0, or -1 when a write to the file has failed.
int scan_flush(ScanOutput* out);
