// One transfer over the asynchronous link, as the link layer holds it.
//
// The job makes a LinkSession on its stack when its transfer starts and passes it by
// reference to its steps, the dialler and the line operations; it ends with the job, so
// nothing of one transfer is left for the next. What the process owns (the serial
// driver's port table, the ring blocks handed to it) stays in the port layer.
#pragma once

#include "data/answer_letters.h"
#include "state/transfer_record.h"

struct LinkSession {
    Transfer& transfer;       // the transfer the session carries; its outcome is filled in
    AnswerLetters letters{};  // the letter lines of the bank's answer read so far
};
