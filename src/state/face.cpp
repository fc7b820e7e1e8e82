#include "face.h"

#include <cstdio>
#include <cstdlib>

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

int cancel_requested() {
    return current_face().cancel_pending() ? -1 : 0;
}
