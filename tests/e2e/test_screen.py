"""The real program in tmux at 80 x 25: the screen matches the headless rendering of the
same session, help pages open and close, Ctrl-C does nothing, a small terminal gets a
notice, AVSLUTA! ends with status 0, and the terminal is given back after a normal end and
after SIGTERM and SIGHUP. In a larger terminal the same screen stands centred with blanks
around it, and mouse clicks land on the fields drawn there."""

import argparse
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Tmux, children_of  # noqa: E402

CLOCK_COLUMNS = slice(1, 10)  # SYSTIME: the real clock runs on


def masked(lines):
    """Screen lines with the clock blanked and trailing blanks removed."""
    out = [line.rstrip() for line in lines]
    if out:
        row = out[0].ljust(80)
        out[0] = (row[:CLOCK_COLUMNS.start] + " " * 9 + row[CLOCK_COLUMNS.stop:]).rstrip()
    return out


def headless_screens(build_dir):
    """The screens of the headless session, one per wait."""
    with tempfile.TemporaryDirectory() as out:
        env = dict(os.environ, SANDROVA_RENDER_DIR=out)
        subprocess.run([os.path.join(build_dir, "tests", "unit_tests"),
                        "--gtest_filter=ScreenRender.SessionToQuit"],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        screens = []
        for i in range(6):
            with open(os.path.join(out, "wait%d.txt" % i), encoding="utf-8") as f:
                screens.append(masked(f.read().split("\n")[:25]))
        return screens


def wrapper(program, home):
    """A shell line that runs the program and records its status and the terminal mode
    before and after."""
    q = shlex.quote
    return ("stty -g > %s; %s; echo \"STATUS=$?\"; stty -g > %s; exec sleep 600"
            % (q(os.path.join(home, "stty.before")), q(program),
               q(os.path.join(home, "stty.after"))))


def make_home():
    home = tempfile.mkdtemp(prefix="sandrova-e2e-")
    with open(os.path.join(home, "sandrova.par"), "w") as f:
        f.write("")
    return home


class cleanup:
    """Removes the temporary home directory when the block ends."""

    def __init__(self, home):
        self.home = home

    def __enter__(self):
        return self.home

    def __exit__(self, *exc):
        shutil.rmtree(self.home, ignore_errors=True)


def same_screen(expected):
    return lambda lines: masked(lines) == expected


def check_terminal_given_back(tmux, home, status):
    lines = tmux.wait_for(lambda ls: any(l.startswith("STATUS=") for l in ls), what="the end")
    assert "STATUS=%d" % status in lines, lines
    deadline = time.monotonic() + 5
    while not os.path.exists(os.path.join(home, "stty.after")):
        assert time.monotonic() < deadline, "stty after the end was not recorded"
        time.sleep(0.05)
    time.sleep(0.1)
    with open(os.path.join(home, "stty.before")) as a, open(os.path.join(home, "stty.after")) as b:
        assert a.read() == b.read(), "terminal mode not restored"
    assert tmux.flag("alternate_on") == "0", "still on the alternate screen"
    assert tmux.flag("cursor_flag") == "1", "cursor left hidden"
    assert tmux.flag("mouse_any_flag") == "0", "mouse reporting left on"
    assert tmux.flag("keypad_flag") == "0", "keypad mode left on"


def session_to_quit(program, expected):
    home = make_home()
    with Tmux() as tmux, cleanup(home):
        tmux.start(wrapper(program, home), home)
        tmux.wait_for(same_screen(expected[0]), what="the start screen")

        tmux.send_keys("C-c")  # does nothing while the screen is up
        time.sleep(0.3)
        assert masked(tmux.capture()) == expected[0], "Ctrl-C changed the screen"

        tmux.send_text("abc")
        tmux.send_keys("Tab")
        tmux.send_text("/tmp/åäö€.txt")  # € is not in code page 437: refused
        tmux.wait_for(same_screen(expected[1]), what="the typed fields")

        tmux.resize(70, 20)
        tmux.wait_for(lambda ls: any("Terminalfönstret är för litet" in l for l in ls),
                      what="the small-terminal notice")
        tmux.resize(80, 25)
        tmux.wait_for(same_screen(expected[1]), what="the screen after the resize")

        tmux.send_keys("F1")
        tmux.wait_for(same_screen(expected[2]), what="the help menu")
        for _ in range(5):
            tmux.send_keys("Down")
        tmux.send_keys("Enter")
        tmux.wait_for(same_screen(expected[3]), what="the keys page")
        tmux.send_keys("x")
        tmux.wait_for(same_screen(expected[4]), what="the page closed")
        tmux.send_keys("Escape")
        tmux.wait_for(same_screen(expected[5]), what="the menu bar")
        tmux.send_keys("a")
        check_terminal_given_back(tmux, home, 0)


def centred(lines, columns, rows):
    """The 80 x 25 screen cut from the middle of a larger terminal's lines, or None when
    anything stands around it."""
    top = (rows - 25) // 2
    left = (columns - 80) // 2
    padded = [line.ljust(columns) for line in lines]
    for r, line in enumerate(padded):
        inside = top <= r < top + 25
        if line[:left].strip() or line[left + 80:].strip() or (not inside and line.strip()):
            return None
    return masked([line[left:left + 80] for line in padded[top:top + 25]])


def mouse_click(tmux, row, column):
    """A left press and release at the terminal's row and column, as an xterm reports
    them."""
    at = chr(33 + column) + chr(33 + row)
    tmux.send_text("\033[M " + at)
    tmux.send_text("\033[M#" + at)


def centred_session(program, expected):
    columns, rows = 120, 40
    home = make_home()
    with Tmux(columns, rows) as tmux, cleanup(home):
        tmux.start(wrapper(program, home), home)
        tmux.wait_for(lambda ls: centred(ls, columns, rows) == expected[0],
                      what="the start screen centred")
        tmux.send_text("abc")
        tmux.send_keys("Tab")
        tmux.send_text("/tmp/åäö€.txt")
        tmux.wait_for(lambda ls: centred(ls, columns, rows) == expected[1],
                      what="the typed fields centred")
        # A click on the password field (row 5, column 24 of the screen) gives its prompt.
        mouse_click(tmux, (rows - 25) // 2 + 5, (columns - 80) // 2 + 25)
        lines = tmux.wait_for(
            lambda ls: (centred(ls, columns, rows) or [""] * 10)[9].strip(" │")
            .startswith("Lösenord anges"), what="the password field clicked")
        assert "Musens" not in "".join(lines), lines
        tmux.send_keys("Escape")
        tmux.send_keys("a")
        check_terminal_given_back(tmux, home, 0)


def ended_by_signal(program, expected, signal_number):
    home = make_home()
    with Tmux() as tmux, cleanup(home):
        tmux.start(wrapper(program, home), home)
        tmux.wait_for(same_screen(expected[0]), what="the start screen")
        pids = [p for p in children_of(tmux.pane_pid())
                if os.path.realpath("/proc/%d/exe" % p) == os.path.realpath(program)]
        assert len(pids) == 1, "program process not found"
        os.kill(pids[0], signal_number)
        check_terminal_given_back(tmux, home, 128 + signal_number)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir")
    args = parser.parse_args()
    program = os.path.abspath(os.path.join(args.build_dir, "sandrova"))
    expected = headless_screens(args.build_dir)
    session_to_quit(program, expected)
    centred_session(program, expected)
    for signal_number in (signal.SIGTERM, signal.SIGHUP):
        ended_by_signal(program, expected, signal_number)
    print("ok")


if __name__ == "__main__":
    main()
