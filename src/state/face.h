// The face of the program: how a job shows what goes on and how it asks the user. The
// full-screen program draws into its message line and output window and reads keys from
// its input queue; the command line prints and answers from its options and the terminal.
// The jobs call only the functions of messages.h and this header, never a face directly,
// so that both faces run the same jobs.
#pragma once

struct Transfer;

// The keys a face returns from read_key besides characters.
constexpr int FACE_KEY_CANCEL = -1;  // Esc, the right mouse button, or no one to answer

struct Face {
    // Appends text as a new line to what the job reports ("" an empty line).
    int (*write_output_line)(const char* text);
    // Forgets what the job reported so far.
    int (*clear_output_window)();
    // Shows text as the current prompt or state, replacing the previous one ("" clears).
    int (*show_message_line)(const char* text);
    // Beeps.
    void (*beep)();
    // Throws away typed-ahead input and waits for one key: a code page 437 character or
    // FACE_KEY_CANCEL.
    int (*read_key)();
    // Takes the pending input; true when it held a cancel.
    bool (*cancel_pending)();
    // Hands the terminal to an external program, and takes it back afterwards.
    void (*lend_terminal)();
    void (*take_terminal_back)();
    // Shows the phase and progress of the running transfer in one short line, replacing
    // the previous one; "" when the transfer has ended. Null: the face shows no progress
    // line, and the line is not put together at all.
    void (*show_progress)(const char* text);
    // How the user cancels a transfer ("Esc avbryter"), added to the progress while the
    // transfer heeds the cancel; nullptr when the face has no such words.
    const char* cancel_hint;
    // Asks whether the existing file `path` may be replaced by the transfer: true to
    // replace it. The screen asks "Ersätt existerande fil ? (J/N)"; the command line
    // answers from its options.
    bool (*confirm_replace)(const char* path);
    // Does what the face keeps doing while the program waits (the screen runs its clock);
    // called at least once a second during every wait of a transfer. May be null.
    void (*idle)();
    // Appends a line that explains a failure or warns, as write_output_line does, where
    // it cannot be missed: the command line also writes it to standard error, quiet or
    // not. Null: write_output_line alone.
    int (*write_explanation_line)(const char* text);
    // Asks for the completion and check character of the seal key before a sealed send
    // and checks them: 0 to go on (no seal needed, or the key passed its checks), else
    // the prompt's result (the date has passed, or cancelled). The screen opens its seal
    // key window; the command line reads the seal file or asks on the terminal. Null:
    // the screen's window.
    int (*ask_seal_key)(Transfer& transfer);
};

// Makes `face` the face of the program (kept by pointer; it must outlive its use).
void face_use(const Face* face);

// The face in use. A call before any face_use is a fault of the program: it ends with a
// message naming it.
const Face& current_face();

// Runs the idle work of the face in use, if there is a face and it has any.
void face_idle();

// Takes every pending key and mouse event. Returns -1 when one was a cancel or a stop
// signal has come (see platform/stop_signals.h), else 0. Draws the progress line of the
// transfer again when a second has passed since it was shown (progress_refresh).
int cancel_requested();
