"""The real program in tmux against banksim fetches onto a file that exists: answered N,
the file stays as it was and the program says that it exists (113)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from forms_session import confirm_in_button_bar, log_in, run_test  # noqa: E402

EARLIER = b"an earlier fetch\r\n"


def fetch_onto_existing_file(s):
    s.write("RETUR.DAT", EARLIER)
    log_in(s)
    s.file_name("RETUR.DAT")
    s.keys("F3")
    s.wait_for("Hämta Data")
    s.keys("Enter", "Enter")
    confirm_in_button_bar(s, "Välj med piltangent o")
    s.message("Ersätt existerande fil ? (J/N)")
    s.keys("N")
    s.wait_for("Övervakningen meddelar: Specificerad fil existerar!")
    assert s.read("RETUR.DAT") == EARLIER


if __name__ == "__main__":
    run_test(fetch_onto_existing_file)
