"""The real program in tmux against banksim through every transfer command on the
asynchronous road: a sealed send (the bank confirms the seal), an amount send (the total
line), a fetch with a date through the fetch form, a fetch onto an existing file answered
N, fetch mail, read mail with deletion after J twice, and the errors: an empty file name
(203), an unknown file (101), a wrong check character (the notice, the window stays) and a
cancelled seal key window (201)."""

import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from forms_session import (CHECK_CHARACTER, PASSWORD, confirm_in_button_bar, run_test,
                           seal_key)  # noqa: E402


def transfers(s):
    s.start_program()
    s.ready(" Lösenord anges")
    s.text(PASSWORD)
    s.keys("Tab")

    # Sealed send: the seal key window, the records, and the bank's letter about the seal.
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

    # Amount send: no window, the total line.
    s.file_name("FAKTURA.DAT")
    s.keys("F2")
    s.wait_for("3 poster har överförts till Betalverk !")
    lines = s.wait_for("Totalt belopp i SEK som är överfört till Betalverk:")
    assert any("1234" in line for line in lines if "Totalt belopp" in line), lines

    # Fetch with a date through the fetch form.
    s.file_name("RETUR.DAT")
    s.keys("F3")
    s.wait_for("Hämta Data")
    s.text("260301")
    s.keys("Enter", "Enter")
    confirm_in_button_bar(s, "Välj med piltangent o")
    s.wait_for("poster har överförts från Betalverk !")
    fetched = s.read("RETUR.DAT")
    assert len(fetched) > 0

    # A fetch onto the existing file, answered N: the file stays, 113 is shown.
    s.ready("Ange namn på fil")
    s.keys("F3")
    s.wait_for("Hämta Data")
    s.keys("Enter", "Enter")
    confirm_in_button_bar(s, "Välj med piltangent o")
    s.message("Ersätt existerande fil ? (J/N)")
    s.keys("N")
    s.wait_for("Övervakningen meddelar: Specificerad fil existerar!")
    assert s.read("RETUR.DAT") == fetched

    # Fetch mail, then read the newest letter and delete it with J twice.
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

    # The errors.
    s.file_name(" ")
    s.keys("F2")
    s.wait_for("Skärmhanteringen meddelar: Filnamn saknas!")
    s.file_name("OKAND.DAT")
    s.keys("F2")
    s.wait_for("Övervakningen meddelar: Saknas/felaktig behandlingsinformation!")
    s.file_name("BETAL.DAT")
    s.keys("F2")
    seal_key(s, check="0" if CHECK_CHARACTER != "0" else "1")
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
    run_test(transfers)
