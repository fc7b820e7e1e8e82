"""The real program in tmux against banksim sends a sealed file on the asynchronous road:
the seal key window, the records with the seal record, and the bank's letter about the
seal, which it found right."""

import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from forms_session import confirm_in_button_bar, log_in, run_test, seal_key  # noqa: E402


def sealed_send(s):
    log_in(s)
    s.file_name("BETAL.DAT")
    s.keys("F2")
    seal_key(s)
    confirm_in_button_bar(s, "Välj med piltangent o")
    s.wait_for("5 poster har överförts till Betalverk !")  # with the seal record
    s.wait_for("post(er) har överförts till Brevlådan !")
    received = glob.glob(os.path.join(s.bank, "received", "DEMO000001", "LBI-*.dat"))
    assert len(received) == 1, received
    with open(os.path.join(s.bank, "banksim.log"), encoding="utf-8", errors="replace") as f:
        log = f.read()
    assert "seal right" in log, log[-2000:]  # the bank confirms the seal
    assert "0123456789ABCDEF" not in log


if __name__ == "__main__":
    run_test(sealed_send)
