#include "face.h"

#include <cstdio>
#include <cstdlib>

#include "platform/stop_signals.h"
#include "progress.h"

namespace {
const Face* face_in_use = nullptr;
}

void face_use(const Face* face) {
    face_in_use = face;
}

const Face& current_face() {
    if (!face_in_use) {
        std::fputs("face: a job ran before a face was chosen\n", stderr);
        std::abort();
    }
    return *face_in_use;
}

void face_idle() {
    // A wait of the port layer may run before any face was chosen: then nothing idles.
    if (face_in_use && face_in_use->idle) face_in_use->idle();
}

int cancel_requested() {
    // The waits of a transfer poll the cancel; the rate and time left move on with them.
    progress_refresh();
    // The pending input is taken also when a stop signal came.
    const bool cancel_key = current_face().cancel_pending();
    return cancel_key || stop_signal_received() != 0 ? -1 : 0;
}
