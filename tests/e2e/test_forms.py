"""The settings forms in the real program in tmux: each form changed, confirmed and saved
with J, the file holding the new values (never the mask of the seal key), and a new start
of the program showing them again."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from forms_session import confirm_in_button_bar, run_test  # noqa: E402


def confirm_and_save(s, bar_prompt, question):
    confirm_in_button_bar(s, bar_prompt)
    s.message(question)
    s.keys("J")


def settings_forms(s):
    s.start_program()
    # Kommunikation: Hastighet 9600 becomes 1200 (the list wraps).
    s.ready(" Lösenord anges")
    s.keys("F7")
    s.wait_for("Inställningar Kommunikation")
    s.keys("Tab", "Space", "Enter", "Enter")
    confirm_and_save(s, "Välj med piltangent", "Spara Inställningar")
    # Användare: a fifth line of the file menu; the stored key is never shown.
    s.ready(" Lösenord anges")
    s.keys("F8")
    screen = "\n".join(s.wait_for("*" * 30))
    assert "0123456789ABCDEF" not in screen
    for _ in range(4):
        s.keys("Down")
    s.text("/tmp/ny.dat")
    s.keys("F8")  # a function key ends editing as Enter on the last field does
    confirm_and_save(s, "Väl", "Spa")
    # Synkron kommunikation: Postseparatortecken JA becomes NEJ.
    s.ready(" Lösenord anges")
    s.keys("F9")
    s.wait_for("Inställningar Synkron kommunikation")
    for _ in range(6):
        s.keys("Tab")
    s.keys("Space", "Enter")
    confirm_and_save(s, "Välj med pil", "Spara Instäl")
    s.ready(" Lösenord anges")
    s.quit_program()

    cfg = s.read("sandrova.cfg").decode("cp437")
    assert "hastighet\r\n1200 \r\n" in cfg, cfg
    assert "/tmp/ny.dat" in cfg, cfg
    assert "synkron_postseparator\r\nNEJ\r\n" in cfg, cfg
    assert "*****" not in cfg, cfg

    # A new start reads them back: each form shows its new value (Esc leaves it).
    s.start_program()
    for key, shown in (("F7", "Hastighet           1200"), ("F8", "/tmp/ny.dat"),
                       ("F9", "Postseparatortecken   NEJ")):
        s.ready(" Lösenord anges")
        s.keys(key)
        s.wait_for(shown)
        s.keys("Escape")
    s.ready(" Lösenord anges")
    s.quit_program()


if __name__ == "__main__":
    run_test(settings_forms)
