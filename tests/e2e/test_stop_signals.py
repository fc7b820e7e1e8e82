"""The real program in tmux asked to stop: its terminal closed during a send to banksim ends
the transfer through its clean-up (no temporary file left, the call ended) within a few
seconds, and SIGTERM while the screen waits for a key ends the program with the terminal
given back."""

import glob
import os
import shlex
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import Bank, PASSWORD, enter_file_name, make_home, message_line  # noqa: E402
from tmuxlib import Tmux, children_of, comm, running, test_paths  # noqa: E402

SENDING = "Skickar data till Betalverk, vg. vänta ....."
SECONDS_TO_END = 8.0


def start(tmux, program, home, link):
    tmux.start("%s; echo rc=$?; exec sleep 600" % shlex.quote(program), home,
               env={"SANDROVA_COM1": link})
    tmux.wait_for(lambda ls: message_line(ls).startswith("Lösenord anges"), what="the start")
    pids = [p for p in children_of(tmux.pane_pid()) if comm(p) == "sandrova"]
    assert len(pids) == 1, pids
    return pids[0]


def wait_ended(pid, what):
    deadline = time.monotonic() + SECONDS_TO_END
    while running(pid):
        assert time.monotonic() < deadline, "%s: the program still runs" % what
        time.sleep(0.05)


def temp_files(home):
    return [os.path.basename(p) for p in glob.glob(os.path.join(home, "*.tmp"))]


def terminal_closed_during_a_send(program, build_dir, source_dir):
    home = make_home(source_dir)
    try:
        # A text file large enough that the send is still going when the terminal closes.
        with open(os.path.join(home, "TEXT.TXT"), "wb") as f:
            f.write(b"".join(b"rad %06d " % i + b"x" * 68 + b"\r\n" for i in range(6000)))
        with Bank(build_dir, source_dir, "--dial-delay", "100") as bank, Tmux() as tmux:
            pid = start(tmux, program, home, bank.link)
            tmux.send_text(PASSWORD)
            tmux.send_keys("Tab")
            enter_file_name(tmux, "TEXT.TXT")
            tmux.send_keys("F2")
            tmux.wait_for(lambda ls: message_line(ls) == SENDING, timeout=60, what="the send")
            assert "sandr1.tmp" in temp_files(home)
            tmux.run("kill-pane", "-t", "main")  # the terminal closes: SIGHUP
            wait_ended(pid, "after the hang-up")
            assert temp_files(home) == [], temp_files(home)
            deadline = time.monotonic() + 5
            while "call ended" not in bank.log():
                assert time.monotonic() < deadline, bank.log()[-2000:]
                time.sleep(0.05)
            assert not glob.glob(os.path.join(bank.data, "received", "*", "TXT-*")), \
                "a broken-off send is no file at the bank"
    finally:
        shutil.rmtree(home, ignore_errors=True)


def sigterm_while_waiting_for_a_key(program, build_dir, source_dir):
    home = make_home(source_dir)
    try:
        with Bank(build_dir, source_dir, "--manual") as bank, Tmux() as tmux:
            pid = start(tmux, program, home, bank.link)
            os.kill(pid, signal.SIGTERM)
            lines = tmux.wait_for(lambda ls: any(l.startswith("rc=") for l in ls),
                                  timeout=SECONDS_TO_END, what="the end of the program")
            assert "rc=%d" % (128 + signal.SIGTERM) in lines, lines
            assert not any("Betalverk" in l for l in lines), lines  # the terminal is back
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    program, build_dir, source_dir = test_paths()
    sigterm_while_waiting_for_a_key(program, build_dir, source_dir)
    terminal_closed_during_a_send(program, build_dir, source_dir)
    print("ok")


if __name__ == "__main__":
    main()
