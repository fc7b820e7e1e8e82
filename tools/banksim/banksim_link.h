// The bank's end of the line protocol: frames of at most 128 data bytes with CRC-16/ARC,
// DLE transparency, ACK and NAK (banksim_wire.h), and the turns.
//
// A call goes like this. The program opens with the empty connect frame, which the bank
// acknowledges. Then the program has the turn: the bank acknowledges each data frame as
// it comes (a repeat of the previous one is acknowledged again and not taken twice, a
// garbled one is answered with a NAK of the number expected) and collects the plain bytes
// until the frame that carries the EOT. That turn goes to the bank's logic, whose answer
// goes back as the bank's turn, numbered on from the program's last frame: each frame
// waits for its ACK (a NAK or a time-out sends it again, a stale ACK of the previous frame
// is passed over), and the last carries the EOT. Then it is the program's turn again, and
// so on, until the program logs off (the bank then only acknowledges) or hangs up.
//
// The bank is lenient where the program may legally differ: a NAK carrying the next
// number counts as an ACK, the program's first frame of a turn counts as the ACK of the
// bank's last frame, and the program repeating the last frame of its turn (the bank's
// ACK was lost) is acknowledged again and answered with the bank's first frame once more.
// When its frames go unacknowledged too often, the program stays silent too long in its
// turn, or the program's turn grows beyond any file the bank takes, the bank gives up the
// call.
//
// Everything runs on the times handed in; nothing here waits or reads a clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "banksim_faults.h"
#include "banksim_wire.h"

struct LinkOptions {
    bool turnaround = false;             // answer the end of a turn with the first frame, no ACK
    int64_t ack_timeout_us = 3000000;    // waiting for the ACK of a frame of the bank's
    int attempts = 3;                    // sends of one frame before the bank gives up
    int64_t idle_timeout_us = 60000000;  // the program silent in its turn
    size_t turn_max_bytes = 64 << 20;    // the longest turn of the program the bank takes
    std::vector<Fault> faults;
};

enum LinkPhase : uint8_t {
    LINK_DOWN,        // no call
    LINK_CONNECTING,  // waiting for the connect frame
    LINK_RECEIVING,   // the program's turn
    LINK_ANSWERING,   // the program's turn has ended; the bank's logic has it
    LINK_SENDING,     // the bank's turn
    LINK_QUIET,       // the bank has nothing more to say in this call
    LINK_DEAD,        // the bank has given up or been silenced: nothing goes out
};

enum LinkEventKind : uint8_t {
    LINK_EVENT_TURN,       // the program's turn is complete (LinkEvent::turn)
    LINK_EVENT_DELIVERED,  // the bank's turn has been acknowledged to its last frame
    LINK_EVENT_GAVE_UP,    // the bank gives up the call
};

struct LinkEvent {
    LinkEventKind kind;
    std::string turn;
};

struct BankLink {
    LinkOptions options;
    FaultPlan plan;
    LinkPhase phase = LINK_DOWN;
    WireCollector rx;
    uint8_t expect = WIRE_SEQ_FIRST;  // number of the next new frame from the program
    std::string turn;                 // plain bytes of the program's turn so far
    int in_frames = 0;                // the program's frames taken (connect = 0)
    int out_frames = 0;               // the bank's frames sent first time
    int64_t idle_due = 0;             // the program's turn has gone silent (RECEIVING)
    int64_t hold_until = 0;           // output waits until then (late answer)
    bool answer_ack_lost = false;     // the acknowledgement of the turn's end is to be lost
    bool drop_next_send = false;      // the next frame sent is lost on the way
    // The bank's turn: escaped data of each frame, the one awaiting its ACK, its number
    // and its number among the bank's frames of the call, its sends, the next resend.
    std::vector<std::string> frames;
    size_t current = 0;
    uint8_t current_seq = 0;
    int current_number = 0;
    int tries = 0;
    int64_t resend_due = 0;
    std::string out;  // bytes for the program
    std::vector<LinkEvent> events;
};

// A link without a call.
void link_init(BankLink* link, const LinkOptions& options);

// The call has come up (the bank waits for the connect frame) or has ended.
void link_carrier(BankLink* link, bool up, int64_t now);

// Bytes from the program.
void link_input(BankLink* link, const uint8_t* bytes, size_t count, int64_t now);

// The bank's answer to the turn of the last LINK_EVENT_TURN: its plain bytes, sent as the
// bank's turn, or nullptr when the bank does not answer (the last frame is acknowledged
// and the bank says nothing more in this call). Only in LINK_ANSWERING.
void link_answer(BankLink* link, const std::string* answer, int64_t now);

// Lets time pass: resends, gives up.
void link_tick(BankLink* link, int64_t now);

// The next time link_tick has something to do, or INT64_MAX.
int64_t link_deadline(const BankLink* link);

// Moves the bytes that may go to the program now into *out (appending).
void link_take_output(BankLink* link, int64_t now, std::string* out);

// The frames (escaped data, at most 128 bytes each) that carry the plain bytes of a turn,
// cut as the program cuts its own: a frame fills up to 128 bytes, an escape pair that no
// longer fits starts the next. An empty turn is one empty frame.
std::vector<std::string> link_frames_of(const std::string& plain);
