#!/usr/bin/env python3
"""Two programs on one serial port: while the first holds the port (waiting at the manual
dial prompt), a second program's mailbox fetch is refused with "Kan ej initiera
Kommunikationsport!" and a line naming the device and the program that holds it; the
first one's transfer then goes through undisturbed. A missing device is named too."""

import os
import re
import shlex
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import Bank, PASSWORD, make_home, message_line, set_setting  # noqa: E402
from tmuxlib import Tmux, test_paths  # noqa: E402

DIAL_PROMPT = "Esc avbryter, godtycklig tangent när uppkopplingen är klar."
TO_MAILBOX = " post(er) har överförts till Brevlådan !"
REFUSED = "Uppkoppling meddelar: Kan ej initiera Kommunikationsport!"


def window_text(lines):
    """The output window's rows joined: a long line goes on in the next row at full width."""
    return "".join(l.ljust(80)[1:79] for l in lines[11:23])


def start(tmux, program, home, device):
    tmux.start("%s; exec sleep 600" % shlex.quote(program), home, env={"SANDROVA_COM1": device})
    tmux.wait_for(lambda ls: message_line(ls).startswith("Lösenord anges"), what="the start")
    tmux.send_text(PASSWORD)
    tmux.send_keys("Tab")


def refused_mailbox_fetch(tmux):
    tmux.send_keys("F6")
    return tmux.wait_for(lambda ls: REFUSED in window_text(ls)
                         and message_line(ls).startswith("Ange namn"), what="the refusal")


def main():
    program, build_dir, source_dir = test_paths()
    homes = [make_home(source_dir) for _ in range(2)]
    try:
        for home in homes:
            set_setting(home, "modemtyp", "Manuell_Uppringning")
        with Bank(build_dir, source_dir, "--manual") as bank, \
                Tmux() as first, Tmux() as second:
            waiting = bank.mail_lines()
            start(first, program, homes[0], bank.link)
            first.send_keys("F6")
            first.wait_for(lambda ls: message_line(ls) == DIAL_PROMPT, what="the dial prompt")

            start(second, program, homes[1], bank.link)
            text = window_text(refused_mailbox_fetch(second))
            told = re.escape("COM1 = %s: Device or resource busy (held by process " % bank.link)
            assert re.search(told + r"\d+ \(sandrova\)\)", text), text
            assert text.index("COM1 = ") < text.index(REFUSED), text
            assert not os.path.exists(os.path.join(homes[1], "avst.001"))

            first.send_keys("Enter")
            lines = first.wait_for(lambda ls: TO_MAILBOX in window_text(ls)
                                   and message_line(ls).startswith("Ange namn"),
                                   what="the first program's mailbox")
            assert ("%d%s" % (waiting, TO_MAILBOX)) in window_text(lines), window_text(lines)
            assert os.path.exists(os.path.join(homes[0], "brev.001"))

        # A device that is not there is named with the system's reason.
        with Tmux() as tmux:
            start(tmux, program, homes[1], "/dev/no-such-tty")
            text = window_text(refused_mailbox_fetch(tmux))
            assert "COM1 = /dev/no-such-tty: No such file or directory" in text, text
    finally:
        for home in homes:
            shutil.rmtree(home, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
