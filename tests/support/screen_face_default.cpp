// The tests and benchmarks run the jobs on the full-screen program's face unless a test chooses
// another one, as the program does when started without a command.
#include "ui/screen_face.h"

namespace {
const bool screen_face_chosen = (use_screen_face(), true);
}
