"""The real program in tmux against banksim fetches the mailbox, then shows the newest
letter and deletes it after J twice."""

import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from forms_session import log_in, run_test  # noqa: E402


def fetch_and_delete_a_letter(s):
    log_in(s)
    s.ready("Ange namn på fil")
    s.keys("F6")
    s.wait_for("Hämtar brev från Betalverk")
    s.ready("Ange namn på fil")
    letters = sorted(glob.glob(os.path.join(s.home, "brev.*")))
    assert letters, os.listdir(s.home)
    s.keys("F5")
    s.wait_for("Brevlåda ═")
    s.keys("Up", "Enter")  # the last line holds the newest letter
    s.message("Skall brevet raderas från brevlådan ? (J/N)")
    s.keys("J")
    s.message("Bekräfta radering med J ?")
    s.keys("J")
    s.tmux.wait_for(lambda ls: not os.path.exists(letters[-1]), what="the deletion")


if __name__ == "__main__":
    run_test(fetch_and_delete_a_letter)
