"""The real program in tmux against banksim sends an amount file on the asynchronous road:
no window, and the total line of the amounts sent."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from forms_session import log_in, run_test  # noqa: E402


def amount_send(s):
    log_in(s)
    s.file_name("FAKTURA.DAT")
    s.keys("F2")
    s.wait_for("3 poster har överförts till Betalverk !")
    lines = s.wait_for("Totalt belopp i SEK som är överfört till Betalverk:")
    assert any("1234" in line for line in lines if "Totalt belopp" in line), lines


if __name__ == "__main__":
    run_test(amount_send)
