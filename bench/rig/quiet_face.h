// The face of a job run without a user: what it reports is kept as lines, every question
// is answered yes ('J': replace the file, the number has been dialled), and nobody cancels
// (a stop signal still does).
#pragma once

#include <string>
#include <vector>

void use_quiet_face();

// The lines the job wrote to its output since the last clear.
const std::vector<std::string>& quiet_face_output();
