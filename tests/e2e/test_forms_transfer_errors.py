"""The real program in tmux refuses transfers before any dial: an empty file name (203), an
unknown file (101, after a line naming it), a missing data file (104, after its name and
the system's reason), a wrong check character in the seal key window (the notice, and the
window stays for editing) and that window cancelled (201). Each in a program of its own."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from forms_session import CHECK_CHARACTER, log_in, run_test, seal_key  # noqa: E402

WRONG_CHECK = "0" if CHECK_CHARACTER != "0" else "1"


def empty_file_name(s):
    log_in(s)
    s.file_name(" ")
    s.keys("F2")
    s.wait_for("Skärmhanteringen meddelar: Filnamn saknas!")


def unknown_file(s):
    log_in(s)
    s.file_name("OKAND.DAT")
    s.keys("F2")
    s.wait_for("Övervakningen meddelar: Saknas/felaktig behandlingsinformation!")
    assert "OKAND.DAT finns inte i sandrova.par" in s.screen()


def missing_file(s):
    log_in(s)
    s.file_name("TEXT.TXT")  # in sandrova.par, not in the home directory
    s.keys("F2")
    s.wait_for("Övervakningen meddelar: Kan ej skapa eller hittar inte fil!")
    assert "TEXT.TXT: No such file or directory" in s.screen()


def wrong_check_character_then_cancel(s):
    log_in(s)
    s.file_name("BETAL.DAT")
    s.keys("F2")
    seal_key(s, check=WRONG_CHECK)
    s.message("Felaktig checksiffra")
    s.keys("x")
    s.message("Ange din kompettering")  # editing again, in the window
    assert "Sända Data" in s.screen()
    s.keys("Escape")
    s.wait_for("Skärmhanteringen meddelar: Avbrott begärt!")
    assert "Sända Data" not in s.screen()
    s.ready("Ange namn på fil")
    s.quit_program()


if __name__ == "__main__":
    run_test(empty_file_name, unknown_file, missing_file, wrong_check_character_then_cancel)
