// What the line protocol tells the line trace (state/line_trace.h): the frames it sends
// and the frames it receives with the verdict each got.
#pragma once

#include <cstdint>

#include "iccuser.h"
#include "iccuser_verdict.h"

// A frame as it goes out: a data frame or an ACK / NAK control frame, whole.
void trace_sent_frame(const uint8_t* bytes, int count);

// The outcome of one receive_frame (its status and frame) and the verdict it got.
void trace_received_frame(const LineModule& line, int status, const FrameReceiver& frame,
                          Verdict verdict);
