// The keys a test's user presses: one from the list each time the program waits for a key
// on the headless screen (the prompts throw typed-ahead keys away, so a key is given only
// once the program waits).
#pragma once

#include <gtest/gtest.h>

#include <deque>

#include "platform/screen.h"

inline std::deque<int>& typed_keys() {
    static std::deque<int> keys;
    return keys;
}

// The headless screen's answer when the program waits for a key: the next one of
// typed_keys, or Esc and a failure when the test planned none.
inline void type_next_key() {
    std::deque<int>& keys = typed_keys();
    if (keys.empty()) {
        ADD_FAILURE() << "the program waited for a key nobody typed";
        headless_push_key(INPUT_ESC);
        return;
    }
    headless_push_key(keys.front());
    keys.pop_front();
}
