// The line protocol spoken with the bank's data service over a connected modem line.
//
// Data travel in numbered frames of at most 128 data bytes:
//   SOH, SEQ, DATA (0..128 bytes, transparent), EOT (last frame of a turn only), ETX,
//   CRC low, CRC high
// with CRC-16/ARC over SEQ..ETX. Each frame is acknowledged (ACK) or asked for again (NAK)
// with a 6-byte control frame SOH, SEQ, ACK or NAK, ETX, CRC. Every frame in either
// direction takes the next sequence number, 0x20..0xFF, after 0xFF comes 0x20 again.
//
// The two ends take turns: ours is a run of line_write calls closed by line_end_send, the
// peer's is read with line_read until a read returns fewer bytes than asked. Failures are
// kept in the line's line_error; line_error_code turns one into its ErrorCode.
//
// All waiting blocks in the port layer until a byte arrives or the frame's deadline
// passes; on the fake clock every time-out passes at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "state/error_codes.h"

struct DosFile;

// --- Line characters and sizes ---------------------------------------------------------------

constexpr uint8_t LINE_SOH = 0x01;
constexpr uint8_t LINE_ETX = 0x03;
constexpr uint8_t LINE_EOT = 0x04;
constexpr uint8_t LINE_ACK = 0x06;
constexpr uint8_t LINE_DLE = 0x10;
constexpr uint8_t LINE_NAK = 0x15;

constexpr int FRAME_DATA_MAX = 128;     // escaped data bytes of one frame we send
constexpr int FRAME_ACCEPT_MAX = 129;   // data and EOT a received frame may carry
constexpr int FRAME_COLLECT_MAX = 133;  // body bytes collected before they are thrown away
constexpr int FRAME_BYTES_MAX = FRAME_DATA_MAX + 6;  // SOH SEQ DATA EOT ETX CRC CRC
constexpr int CONTROL_FRAME_BYTES = 6;

constexpr uint8_t LINE_SEQ_FIRST = 0x20;

// Seconds allowed for one whole frame: the first after a change of turn (and the connect
// handshake), and every other one.
constexpr uint16_t LINE_TIMEOUT_TURN = 8;
constexpr uint16_t LINE_TIMEOUT_FRAME = 3;
constexpr long FRAME_TICKS_PER_SECOND = 18;  // a frame timer of n seconds runs n * 18 ticks

// Values of line_error; line_error_code gives the ErrorCode of those that reach the user.
enum LineError : int16_t {
    LINE_OK = 0,
    LINE_PROTOCOL = -1,     // 501: a frame or argument broke the protocol
    LINE_NO_FRAME = -2,     // 502: no acceptable data frame after 3 attempts
    LINE_NO_ACK = -3,       // 503: no acknowledgement after 3 attempts (5 at connect)
    LINE_NO_MEMORY = -4,    // 504: no memory for the buffers (they live in the line's record,
                            // so nothing raises it here)
    LINE_WRONG_STATE = -6,  // 506: operation called in the wrong state
    LINE_PORT_DOWN = -7,    // 507: the port of the line cannot be used
    LINE_CANCELLED = -8,    // 508: the user pressed the cancel key
    LINE_TIMEOUT = -20,     // internal: a frame did not arrive whole in time (retried)
    LINE_BAD_CRC = -21,     // internal: a frame's CRC did not check (retried)
};

// --- The line's state ---------------------------------------------------------------------------

// A timer over the BIOS tick counter, for one frame.
struct FrameTimer {
    bool armed = false;
    long start = 0;  // tick count at the start
    long limit = 0;  // ticks it runs
};

// The line protocol's state for one transfer's line: the transfer's session owns it (a new
// one is idle) and hands it to every line operation below, which change nothing else of
// the program but the port's bytes and, for the records and files, error_code.
struct LineModule {
    // 'I' idle, 'T' our turn, 'x' sending our turn's last frame, 'R' the peer's turn,
    // 'y' the peer's turn has ended (its EOT has come).
    char line_state = 'I';
    uint8_t line_seq = LINE_SEQ_FIRST;  // the shared sequence number
    int16_t line_error = LINE_OK;
    uint16_t line_timeout = LINE_TIMEOUT_TURN;  // seconds for receiving one whole frame
    bool ack_pending = false;                   // the last data frame received awaits its ACK
    int16_t g_comport = 0;                      // port 1..4 of the line
    bool open = false;                          // the port check of line_open has passed
    // Number of the last data frame we sent; a late ACK or NAK of it during the peer's
    // turn is a harmless duplicate.
    uint8_t last_sent_seq = LINE_SEQ_FIRST;
    // Escaped data of the frame being assembled.
    uint8_t send_buffer[FRAME_DATA_MAX] = {};
    int send_length = 0;
    // Plain data received and not yet delivered: bytes receive_read..receive_fill - 1.
    uint8_t receive_buffer[FRAME_DATA_MAX] = {};
    int receive_read = 0;
    int receive_fill = 0;
    // The last bytes taken left the port's receive ring empty (or none was taken yet): the
    // next one is waited for first, and the wait looks at the device.
    bool ring_empty = true;
    int ring_waiting = 0;  // the bytes the ring held after the last wait or read
    // Bytes taken from the port's ring in one read and not yet given to a frame: bytes
    // input_read..input_fill - 1.
    uint8_t input[256] = {};
    int input_read = 0;
    int input_fill = 0;
    // The bytes the last complete data frame ([0]) and control frame ([1]) took from its SOH:
    // the likely length of the next one of its kind.
    int last_frame_bytes[2] = {};
    bool sent_data = false;  // the frame we wrote last was a data frame
    FrameTimer timer;
};

// The ErrorCode of the last failure in line.line_error. The values kept inside the line
// (a frame that timed out or failed its CRC is retried) never end an operation; should one
// be left, it is the line's internal fault.
ErrorCode line_error_code(const LineModule& line);

// --- CRC-16/ARC --------------------------------------------------------------------------------

// The table of the reflected polynomial 0xA001: 0x0000, 0xC0C1, 0xC181, 0x0140, ...
extern const std::array<uint16_t, 256> CRC16_ARC_TABLE;

// The CRC of `length` bytes continued from `crc` (0 to start). A frame whose CRC bytes are
// run through as well (low byte first) gives 0.
uint16_t crc16_arc(const uint8_t* data, std::size_t length, uint16_t crc = 0);

// --- Sequence numbers --------------------------------------------------------------------------

// The number after / before `seq`: 0xFF is followed by 0x20, 0x20 preceded by 0xFF.
uint8_t line_successor(uint8_t seq);
uint8_t line_predecessor(uint8_t seq);

// --- Frames ------------------------------------------------------------------------------------

// Builds SOH, seq, the data (already transparent), EOT when `eot`, ETX and the CRC into
// out. length is 0..FRAME_DATA_MAX. Returns the frame's length.
int build_frame(uint8_t seq, const uint8_t* data, int length, bool eot,
                uint8_t out[FRAME_BYTES_MAX]);

// Builds the control frame SOH, seq, code (LINE_ACK or LINE_NAK), ETX, CRC into out.
void build_control_frame(uint8_t code, uint8_t seq, uint8_t out[CONTROL_FRAME_BYTES]);

// True for the six bytes that travel as DLE, byte XOR 0x40.
bool line_needs_escape(uint8_t byte);

// Turns the data of a received frame into plain bytes: DLE takes the following byte XOR
// 0x40, a raw EOT marks the end of the turn (*eot = true) and is dropped. Returns the
// number of plain bytes in out, or -1 when they would exceed `capacity` or a DLE ends the
// data; out and *eot may then hold part of the result.
int unescape_frame_data(const uint8_t* data, int length, uint8_t* out, int capacity, bool* eot);

// A frame being collected byte by byte. It starts only at an SOH: whatever comes before
// (noise, a stray ETX) is passed over. An SOH inside the body starts the frame afresh; a
// body longer than FRAME_COLLECT_MAX is thrown away and the next SOH awaited.
enum FramePhase : uint8_t {
    FRAME_HUNT,      // waiting for SOH
    FRAME_SEQ,       // the byte after SOH is the sequence number
    FRAME_BODY,      // data up to ETX
    FRAME_CRC_LOW,   // first CRC byte
    FRAME_CRC_HIGH,  // second CRC byte
    FRAME_COMPLETE,  // the whole frame has come
};

struct FrameReceiver {
    FramePhase phase = FRAME_HUNT;
    uint8_t seq = 0;
    int length = 0;  // body bytes (ETX not counted)
    uint8_t data[FRAME_COLLECT_MAX] = {};
    uint8_t crc_low = 0;
    uint8_t crc_high = 0;
};

// Feeds one byte from the line. Returns true once the frame is complete; a complete frame
// takes no more bytes (they are ignored) until the receiver is reset.
bool frame_receiver_feed(FrameReceiver* rx, uint8_t byte);

// Feeds up to `count` bytes as frame_receiver_feed would one by one, the body's runs in one
// piece; stops once the frame is complete. Returns the bytes taken.
int frame_receiver_take(FrameReceiver* rx, const uint8_t* bytes, int count);

// The fewest bytes that can still complete the frame (0 once it is complete).
int frame_receiver_missing(const FrameReceiver* rx);

// The bytes of the frame taken so far, from its SOH (5 + length once it is complete).
int frame_receiver_taken(const FrameReceiver* rx);

// True when a complete frame's CRC checks.
bool frame_receiver_crc_ok(const FrameReceiver* rx);

// --- Frame timer -------------------------------------------------------------------------------

// Arms the timer for seconds * 18 ticks from now.
void frame_timer_start(FrameTimer* timer, int seconds);

// True while fewer ticks than the limit have passed (across midnight too); a timer that
// was stopped or never started has run out.
bool frame_timer_running(const FrameTimer* timer);

// Ticks left before the timer runs out; 0 when it has.
long frame_timer_remaining(const FrameTimer* timer);

// Disarms the timer.
void frame_timer_stop(FrameTimer* timer);

// --- Line operations ---------------------------------------------------------------------------

// Opens the line on the port named by the port text ("COM1".."COM4") and runs the connect
// handshake. The port must have been opened and connected by the dialler. Returns 0 with
// line_state 'T', or -1 with line_error set: -6 when not idle (nothing changes), -7 when
// the port text names no port 1..4 or the port check fails, the handshake's error
// otherwise (line_state stays 'I').
int line_open(LineModule& line, const char* port_text);

// The connect handshake: the empty frame numbered line_seq, up to 5 attempts. Returns 0
// with line_seq advanced, or -1 with line_error -8, -1 or -3 (line_seq unchanged).
int line_connect(LineModule& line);

// Appends bytes to the frame being assembled, escaping the six transparency bytes, and
// sends every frame that fills up (128 bytes, or 127 when an escape pair comes). Returns 0,
// or -1: -6 in a state other than 'T' (nothing changes), else the failing send's error.
int line_write(LineModule& line, const uint8_t* data, int count);

// Ends our turn: sends what is assembled (perhaps nothing) as the last frame, with EOT.
// Returns 0 with line_state 'R' (or 'y' when the peer answered at once with a one-frame
// turn), or -1: -6 in a state other than 'T', else the send's error (state stays 'x').
int line_end_send(LineModule& line);

// Delivers up to count (1..128) bytes of the peer's turn, receiving frames as needed.
// Returns the number delivered; fewer than count means the peer's turn is over (the state
// is then 'T'). Returns -1 with line_error -6 in a state other than 'R' or 'y', -1 for a
// count outside 1..128, or the receiving error.
int line_read(LineModule& line, uint8_t* buffer, int count);

// Sends one data frame numbered line_seq (with EOT in state 'x') and waits for its
// acknowledgement, up to 3 attempts. Advances line_seq unless in state 'x'. In state 'x'
// the peer may answer with its first data frame instead (the turnaround): its data is
// stored and line_seq moves past it. Returns 0, or -1 with line_error -8, -1 or -3.
int send_data_frame(LineModule& line, const uint8_t* data, int length);

// Acknowledges the frame delivered last if that is still due, then receives the next data
// frame, up to 3 attempts, and stores its data in the receive buffer. Returns 0, or -1
// with line_error -8, -1 or -2.
int receive_data_frame(LineModule& line);

// Stores the plain bytes of a received frame's data in the receive buffer; a raw EOT sets
// line_state 'y'. Returns 0, or -1 with line_error -1 when the data break the protocol
// (the buffer and state are then unchanged).
int store_received(LineModule& line, const uint8_t* data, int length);

// Checks the cancel key, then collects one frame within line_timeout seconds into frame
// (its seq, length and data: the body between SEQ and ETX, EOT included), asking the
// cancel key again at least every half second while it waits. Returns 0, or -1 with
// line_error -8 (cancel), -20 (time-out) or -21 (bad CRC).
int receive_frame(LineModule& line, FrameReceiver* frame);

// The next byte from the line (0..255), waiting while the frame timer runs; -1 once the
// timer has run out, -2 when the cancel key was pressed while it waited. When the ring
// is empty it waits until `at_least` bytes have come (or the time has run out), which
// lets it sleep while they cross the line, as long as `expected` need when more are
// likely on their way.
int get_line_char(LineModule& line, int at_least = 1, int expected = 0);

// Writes the control frame `code` (LINE_ACK or LINE_NAK) numbered seq to the line.
void send_control_frame(LineModule& line, uint8_t code, uint8_t seq);

// Closes the line (the port stays open): line_state 'I'. Does nothing unless it was open.
void line_close(LineModule& line);

// --- Records and files -------------------------------------------------------------------------
// These set error_code as well: 500 + |line_error| for a line failure.

// Writes a record. Returns 0 or -1.
int line_send_record(LineModule& line, const uint8_t* data, int length);

// Reads up to length bytes of a record; returns the number read (fewer when the peer's
// turn ended), or -1.
int line_receive_record(LineModule& line, uint8_t* buffer, int length);

// Sends a whole file, read as untranslated bytes. Returns 0, or -1 (302 when the file
// cannot be read).
int line_send_file(LineModule& line, DosFile* file);

// Receives data records of record_length bytes into the file, each followed by CR LF when
// add_line_ends (every kind of file but 'T'), until the status record ('%' and a digit)
// that ends them, which is copied into status (record_length bytes; one cut short by the
// end of the peer's turn is padded with blanks). Returns the number of data records
// written, or -1 with error_code 112 (record length outside 1..256), 102 (a short data
// record), 103 (a failed write) or 500 + |line_error|.
int line_receive_file(LineModule& line, DosFile* file, int record_length, uint8_t* status,
                      bool add_line_ends);
