"""The real program in tmux against banksim fetches a file with a reporting date typed in
the fetch form "Hämta Data"."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from forms_session import confirm_in_button_bar, log_in, run_test  # noqa: E402


def dated_fetch(s):
    log_in(s)
    s.file_name("RETUR.DAT")
    s.keys("F3")
    s.wait_for("Hämta Data")
    s.text("260301")
    s.keys("Enter", "Enter")
    confirm_in_button_bar(s, "Välj med piltangent o")
    s.wait_for("poster har överförts från Betalverk !")
    # The count is shown before the file is converted and put in place: the file is there
    # once the main screen edits the file name again.
    s.ready("Ange namn på fil")
    assert len(s.read("RETUR.DAT")) > 0


if __name__ == "__main__":
    run_test(dated_fetch)
