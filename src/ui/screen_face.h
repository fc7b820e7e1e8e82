// The face of the full-screen program: the message line and output window of the main
// screen, the screen's input queue for keys and the cancel key.
#pragma once

#include "state/face.h"

extern const Face SCREEN_FACE;

// Makes SCREEN_FACE the face of the program.
void use_screen_face();
