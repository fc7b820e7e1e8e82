"""Every stop honoured from the command line within a second, through the transfer's
clean-up: SIGTERM during the scan of a 3 GiB sparse data file; a data file that is a link
to /dev/zero, a FIFO or a directory refused at once, named; SIGINT during a fixed modem
wait (SANDROVA_FIXED_MODEM_WAITS=1); SIGTERM while the synchronous program hangs ends it
and everything it started, with the cancel's status."""

import os
import pty
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import PASSWORD, make_home, set_setting  # noqa: E402
from clilib import check_entry, journal, run_cli, secret_file  # noqa: E402
from tmuxlib import children_of, comm, running, test_paths  # noqa: E402

CANCELLED = "106 Övervakningen meddelar: Avbrott begärt!"
DIAL_CANCELLED = "407 Uppkoppling meddelar: Avbrott begärt!"
LIMIT_S = 1.0


def temp_files(home):
    return [n for n in os.listdir(home) if n.endswith(".tmp")]


class Stopper:
    """A watch for run_cli: sends `signal_number` once `ready()` holds, and notes when."""

    def __init__(self, signal_number, ready):
        self.signal_number = signal_number
        self.ready = ready
        self.sent_at = None
        self.pid = None

    def __call__(self, pid, _terminal):
        self.pid = pid
        if self.sent_at is None and self.ready(pid):
            os.kill(pid, self.signal_number)
            self.sent_at = time.monotonic()

    def took(self):
        assert self.sent_at is not None, "the moment to stop never came"
        return time.monotonic() - self.sent_at


def send(program, home, name, password, env, watch=None, timeout=60):
    return run_cli(program, ["send", name, "--home", home, "--password-file", password], home,
                   env=env, answer_dial=False, timeout=timeout, watch=watch)


def scans(program, home, password, port):
    env = {"SANDROVA_COM1": port}
    data = os.path.join(home, "FAKTURA.DAT")
    # SIGTERM in the UTF-8 check, and in the scan proper once sandr1.tmp is being written.
    for ready in (lambda pid: True, lambda pid: "sandr1.tmp" in temp_files(home)):
        with open(data, "wb") as f:
            f.truncate(3 << 30)
        stopper = Stopper(signal.SIGTERM, ready)
        r = send(program, home, "FAKTURA.DAT", password, env, watch=stopper)
        took = stopper.took()
        assert took < LIMIT_S, took
        assert r.status == 11 and CANCELLED in r.err.splitlines(), (r.status, r.err)
        assert temp_files(home) == [], temp_files(home)
        check_entry(journal(home)[-1], "command", "send", result=106, records_sent=0)
    os.remove(data)

    # Files that are no regular file are refused before they are opened.
    fifo = os.path.join(home, "FIFO.DAT")
    os.mkfifo(fifo)
    for target, what in (("/dev/zero", "a device"), (fifo, "a FIFO"), (home, "a directory")):
        os.symlink(target, data)
        started = time.monotonic()
        r = send(program, home, "FAKTURA.DAT", password, env, timeout=10)
        assert time.monotonic() - started < LIMIT_S + 0.5
        assert r.status == 11, (target, r.status, r.err)
        assert "FAKTURA.DAT: not a regular file but %s" % what in r.err.splitlines(), r.err
        assert temp_files(home) == [], temp_files(home)
        os.remove(data)


def fixed_modem_wait(program, home, password, port):
    # A modem that never answers; with fixed waits the reset alone waits 80 ticks.
    stopper = Stopper(signal.SIGINT, lambda pid: time.monotonic() - started > 0.5)
    started = time.monotonic()
    r = send(program, home, "TEXT.TXT", password,
             {"SANDROVA_COM1": port, "SANDROVA_FIXED_MODEM_WAITS": "1"}, watch=stopper)
    took = stopper.took()
    assert took < LIMIT_S, took
    assert r.status == 14 and DIAL_CANCELLED in r.err.splitlines(), (r.status, r.err)
    assert temp_files(home) == [], temp_files(home)


def descendants(pid):
    found = []
    for child in children_of(pid):
        found += [child] + descendants(child)
    return found


def synchronous_program(program, build_dir, source_dir, password):
    home = make_home(source_dir, prefix="svstop")
    try:
        os.symlink(os.path.join(build_dir, "fake3780"), os.path.join(home, "fake3780"))
        set_setting(home, "modemtyp", "Synkron_Uppringning")
        set_setting(home, "synkron_programvara", os.path.join(home, "fake3780"))
        scenario = os.path.join(home, "scenario")
        with open(scenario, "w") as f:
            f.write("transmit TRANSMIT\nreceive RECEIVE\nend END\nhang\n")
        log = os.path.join(home, "fake3780.log")
        started = []

        def hanging(pid):
            if not os.path.exists(log):
                return False
            with open(log) as f:
                if "hang" not in f.read().split():
                    return False
            started.extend(p for p in descendants(pid) if comm(p) == "fake3780")
            return len(started) == 2  # the program and its helper

        stopper = Stopper(signal.SIGTERM, hanging)
        r = run_cli(program, ["send", "FAKTURA.DAT", "--home", home, "--password-file",
                              password], home,
                    env={"FAKE3780_SCENARIO": scenario, "FAKE3780_LOG": log}, watch=stopper)
        took = stopper.took()
        assert took < LIMIT_S, took
        assert r.status == 11 and CANCELLED in r.err.splitlines(), (r.status, r.err)
        assert not [p for p in started if running(p)], started
        assert temp_files(home) == [], temp_files(home)
        check_entry(journal(home)[-1], "command", "send", result=106, records_sent=0)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    program, build_dir, source_dir = test_paths()
    secrets = tempfile.mkdtemp(prefix="sandrova-secrets-")
    home = make_home(source_dir, prefix="svscan")
    master, slave = pty.openpty()  # a port whose modem never answers
    try:
        password = secret_file(secrets, "password", PASSWORD + "\n")
        port = os.ttyname(slave)
        scans(program, home, password, port)
        fixed_modem_wait(program, home, password, port)
        synchronous_program(program, build_dir, source_dir, password)
    finally:
        os.close(master)
        os.close(slave)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(secrets, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
