"""The demo customer's home directory and the simulated bank, for the transfer tests.

A home is made like the demo's (scripts/demo): the demo customer's files of share/demo/
(settings, processing information, seal parameters and sample data files), with settings
changed in place at their fixed widths."""

import glob
import os
import shutil
import subprocess
import tempfile
import time

CUSTOMER = "DEMO000001"
PASSWORD = "HEMLIG"
SEAL_COMPLETION = "24680"
SEAL_CHECK = "9"
RECORD = 80

# Code page 437 letters and their places in the 7-bit Swedish set.
_TO_7BIT = {0x81: 0x7E, 0x82: 0x60, 0x84: 0x7B, 0x86: 0x7D, 0x8E: 0x5B, 0x8F: 0x5D,
            0x90: 0x40, 0x94: 0x7C, 0x99: 0x5C, 0x9A: 0x5E}


def to_7bit(data):
    return bytes(_TO_7BIT.get(b, 0x24) if b >= 0x80 else b for b in data)


def make_home(source_dir, prefix="sv"):
    """A new home directory under /tmp (short, for the fixed-width path settings)."""
    home = tempfile.mkdtemp(prefix=prefix, dir="/tmp")
    for path in glob.glob(os.path.join(source_dir, "share", "demo", "*")):
        if os.path.isfile(path):
            shutil.copy(path, home)
    return home


def set_setting(home, key, value):
    """Replaces the value of `key` in home's sandrova.cfg, padded to the width it has."""
    path = os.path.join(home, "sandrova.cfg")
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    at = lines.index(key.encode("cp437")) + 1
    width = len(lines[at])
    new = value.encode("cp437")
    assert len(new) <= width, "%s: %r is wider than %d" % (key, value, width)
    lines[at] = new.ljust(width)
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines))


def data_records(path):
    """The records of a data file with CR LF line ends, as the scanner sends them."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    for line in lines:
        assert len(line) == RECORD, (path, line)
    return lines


def text_blocks(path):
    """A text file as the scanner sends it: blocks of 80 bytes, the last padded with blanks
    (a file of whole blocks gets one of blanks)."""
    with open(path, "rb") as f:
        data = f.read()
    blocks = [data[i:i + RECORD] for i in range(0, len(data) // RECORD * RECORD, RECORD)]
    blocks.append(data[len(blocks) * RECORD:].ljust(RECORD))
    return blocks


def stop(process):
    """Ends a process the test started: SIGTERM, and SIGKILL when it has not ended in 5 s."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Bank:
    """banksim on a pty of its own in a copy of its demo data folder (or, with init, the
    folder `banksim --init` writes); ended by close()."""

    def __init__(self, build_dir, source_dir, *options, init=False):
        self.folder = tempfile.mkdtemp(prefix="sandrova-bank-")
        self.data = os.path.join(self.folder, "bank")
        if init:
            subprocess.run([os.path.join(build_dir, "banksim"), "--init", self.data], check=True,
                           stdout=subprocess.DEVNULL)
        else:
            shutil.copytree(os.path.join(source_dir, "tools", "banksim", "demo"), self.data)
        self.link = os.path.join(self.folder, "com1")
        self.process = subprocess.Popen(
            [os.path.join(build_dir, "banksim"), "--link", self.link, *options, self.data],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 10
        while not os.path.lexists(self.link):
            assert self.process.poll() is None, self.process.stderr.read()
            assert time.monotonic() < deadline, "banksim made no link"
            time.sleep(0.05)

    def received(self, service):
        """The bytes of the one file of service that the bank received."""
        paths = glob.glob(os.path.join(self.data, "received", CUSTOMER, service + "-*.dat"))
        assert len(paths) == 1, paths
        with open(paths[0], "rb") as f:
            return f.read()

    def log(self):
        with open(os.path.join(self.data, "banksim.log"), encoding="utf-8") as f:
            return f.read()

    def mail_lines(self):
        """The letter and reconciliation lines waiting in the bank's mailbox."""
        count = 0
        for path in glob.glob(os.path.join(self.data, "mailbox", CUSTOMER, "*.*")):
            if os.path.isfile(path):
                with open(path, encoding="utf-8") as f:
                    count += len(f.read().splitlines())
        return count

    def close(self):
        stop(self.process)
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def output_window(lines):
    """The texts of the output window (rows 11 to 22), trailing blanks removed."""
    return [line[1:79].rstrip() for line in (l.ljust(80) for l in lines[11:23])]


def message_line(lines):
    return lines[9].ljust(80)[1:79].strip()


def after_last(rows, marker):
    """The rows after the last row equal to marker (the echo of a file name), or none."""
    if marker not in rows:
        return []
    at = len(rows) - 1 - rows[::-1].index(marker)
    return rows[at + 1:]


FILE_PROMPT = "Ange namn på fil som skall överföras."


def enter_file_name(tmux, name):
    """Types name over the file name field, where the cursor is."""
    tmux.send_keys("Home", "End")
    tmux.send_text(name)


def wait_idle(tmux, timeout=60.0, what="the end of the command"):
    """Waits until the program is back in the file name field."""
    return tmux.wait_for(lambda ls: message_line(ls) == FILE_PROMPT, timeout=timeout, what=what)
