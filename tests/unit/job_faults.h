// Faults that strike a job at one of its steps: an action run right after the job shows a
// given text in the message line (the wait text of the step), and a disk that is full from
// then on.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <string>

#include "platform/screen.h"
#include "state/face.h"

namespace job_faults {

// While it lives, runs `action` once, right after the job shows `text` in the message line.
class AtMessage {
public:
    AtMessage(const char* text, void (*action)()) : previous_(&current_face()) {
        state().text = text;
        state().action = action;
        state().previous = previous_;
        face_ = *previous_;
        face_.show_message_line = [](const char* shown) {
            const int result = state().previous->show_message_line(shown);
            if (state().action && state().text == shown) {
                void (*run_once)() = state().action;
                state().action = nullptr;
                run_once();
            }
            return result;
        };
        face_use(&face_);
    }
    ~AtMessage() {
        face_use(previous_);
        state() = {};
    }
    AtMessage(const AtMessage&) = delete;
    AtMessage& operator=(const AtMessage&) = delete;

private:
    struct State {
        std::string text;
        void (*action)() = nullptr;
        const Face* previous = nullptr;
    };
    static State& state() {
        static State s;
        return s;
    }
    const Face* previous_;
    Face face_{};
};

// The cancel key, pressed while the job runs.
inline void press_cancel() {
    headless_push_key(INPUT_ESC);
}

// While it lives, the process may write no byte more to any file once fill() was called,
// as on a full disk (writes fail with EFBIG instead of ending the process).
class FullDisk {
public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &saved());
        previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved());
        std::signal(SIGXFSZ, previous_signal_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    static void fill() {
        rlimit none = saved();
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }

private:
    static rlimit& saved() {
        static rlimit limit{};
        return limit;
    }
    void (*previous_signal_)(int) = nullptr;
};

}  // namespace job_faults
