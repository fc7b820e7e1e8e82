// The commands that start a transfer or open the mailbox.
#pragma once

// Each returns 0, or non-zero after storing error_code.
int run_send();
int run_fetch();
int run_fetch_mail();
int run_read_mail();
