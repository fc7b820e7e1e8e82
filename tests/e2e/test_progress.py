"""The real program in tmux at 80 x 25 sending a text file over the Hayes modem to banksim
through linesim at 9600 bit/s: the bottom row shows each modem step of the dial, then the
line's count of records rising with the cancel hint, and is blank again once the send has
ended."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import (PASSWORD, RECORD, enter_file_name, make_home, message_line,  # noqa: E402
                     output_window)
from tmuxlib import Tmux, test_paths  # noqa: E402

BLOCKS = 150  # whole blocks of TEXT.TXT; the scanner adds one of blanks
SENT = "%d poster har överförts till Betalverk !" % (BLOCKS + 1)
SENDING = re.compile(r"Sänder: (\d+) av %d poster, \d+ %%.*  Esc avbryter$" % (BLOCKS + 1))


class LineToBank:
    """linesim at 9600 bit/s with banksim's modem at its far end; ended by close()."""

    def __init__(self, build_dir, source_dir):
        self.folder = tempfile.mkdtemp(prefix="sandrova-line-")
        self.data = os.path.join(self.folder, "bank")
        shutil.copytree(os.path.join(source_dir, "tools", "banksim", "demo"), self.data)
        self.link = os.path.join(self.folder, "com1")
        far = os.path.join(self.folder, "far")
        self.line = subprocess.Popen(
            [os.path.join(build_dir, "linesim"), "--speed", "9600", "--link-a", self.link,
             "--link-b", far], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        for _ in range(2):
            assert self.line.stdout.readline()[:2] in ("A ", "B "), "linesim did not start"
        self.bank = subprocess.Popen(
            [os.path.join(build_dir, "banksim"), "--device", far, self.data],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        for process in (self.bank, self.line):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def bottom_row(lines):
    return lines[24].strip() if len(lines) > 24 else ""


def send_with_progress(program, build_dir, source_dir):
    home = make_home(source_dir)
    try:
        with open(os.path.join(home, "TEXT.TXT"), "wb") as f:
            for i in range(BLOCKS):
                f.write(("Rad %d av en lång text." % i).encode("cp437").ljust(RECORD - 2)
                        + b"\r\n")
        with LineToBank(build_dir, source_dir) as line, Tmux() as tmux:
            tmux.start("%s; exec sleep 600" % program, home, env={"SANDROVA_COM1": line.link})
            tmux.wait_for(lambda ls: message_line(ls).startswith("Lösenord anges"),
                          what="the start")
            assert bottom_row(tmux.capture()) == ""
            tmux.send_text(PASSWORD)
            tmux.send_keys("Tab")
            enter_file_name(tmux, "TEXT.TXT")
            tmux.send_keys("F2")

            tmux.wait_for(lambda ls: bottom_row(ls) == "Modem: ATZ  Esc avbryter",
                          timeout=20, what="the modem's reset")
            tmux.wait_for(lambda ls: bottom_row(ls) == "Ringer 08-7654321  Esc avbryter",
                          timeout=30, what="the dial")
            counts = []
            deadline = time.monotonic() + 60
            while len(counts) < 3:
                assert time.monotonic() < deadline, "no rising counts; seen %s" % counts
                found = SENDING.match(bottom_row(tmux.capture()))
                if found and (not counts or int(found.group(1)) > counts[-1]):
                    counts.append(int(found.group(1)))
                time.sleep(0.1)
            lines = tmux.wait_for(lambda ls: SENT in output_window(ls)
                                  and message_line(ls).startswith("Ange namn"),
                                  timeout=60, what="the end of the send")
            assert bottom_row(lines) == "", lines
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    program, build_dir, source_dir = test_paths()
    send_with_progress(program, build_dir, source_dir)
    print("ok")


if __name__ == "__main__":
    main()
