// The program's memory kept to itself: the seal key and the password pass through it in
// clear.
#pragma once

// Makes the running program non-dumpable for the rest of its run: no core file is
// written when it crashes, and processes of other users may not trace it or read its
// memory. Programs it starts are dumpable again, with a soft core size limit of 0 that they
// may raise. Returns 0, or -1 with errno when the system refuses.
int process_keep_private();
