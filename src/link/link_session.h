// One transfer over the asynchronous link, as the link layer holds it.
//
// The job makes a LinkSession on its stack when its transfer starts and passes it by
// reference to its steps, the dialler and the line operations; it ends with the job, so
// nothing of one transfer is left for the next. What the process owns (the serial
// driver's port table, the ring blocks handed to it) stays in the port layer, which only
// borrows the dialler's modem conversation and listener while it talks to the modem.
#pragma once

#include "data/answer_letters.h"
#include "dial1.h"
#include "iccuser.h"
#include "state/transfer_record.h"

struct LinkSession {
    Transfer& transfer;       // the transfer the session carries; its outcome is filled in
    LineModule line{};        // the line protocol's state, idle until the line opens
    DialState dial{};         // the dialler's record: the modem, its conversation and listener
    AnswerLetters letters{};  // the letter lines of the bank's answer read so far
};
