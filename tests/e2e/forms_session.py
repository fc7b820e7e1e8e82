"""The demo customer's home directory, banksim on a pty behind SANDROVA_COM1, and the real
program in tmux, for the end-to-end tests of the forms and the transfer commands."""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Tmux, test_paths  # noqa: E402

PASSWORD = "HEMLIG"
# The demo customer's seal key ends in these six characters (tools/banksim/demo).
COMPLETION = "24680"
CHECK_CHARACTER = "9"


def record(text):
    """One 80-character record of code page 437 bytes with its line end."""
    data = text.encode("cp437")
    return data + b" " * (80 - len(data)) + b"\r\n"


# A sealed payment file of the LBI service: opening record, two payments, closing record.
BETAL = (record("01556123456720260315") + record("201234567890000000125000Hyra mars")
         + record("209876543210000000043950Åkeri Öst") + record("090000002"))
# An amount file of the BGI service: three records with amounts 1000.00, 234.50 and 0.
FAKTURA = (record("20Kund 1    000000100000Räksmörgås AB")
           + record("20Kund 2    000000023450Östra vägen") + record("20Kund 3    000000000000Åby"))


class Session:
    """A demo home directory, banksim on a pty behind SANDROVA_COM1, and the program in
    tmux. Ends banksim (by its process id) and the tmux server it started."""

    def __init__(self, build_dir, source_dir):
        self.build_dir = build_dir
        self.source_dir = source_dir
        self.home = tempfile.mkdtemp(prefix="sandrova-forms-home-")
        self.bank = os.path.join(tempfile.mkdtemp(prefix="sandrova-forms-bank-"), "bank")
        for name in ("sandrova.cfg", "sandrova.par", "sandrova.sig"):
            shutil.copy(os.path.join(self.source_dir, "share", "demo", name), self.home)
        self.write("BETAL.DAT", BETAL)
        self.write("FAKTURA.DAT", FAKTURA)
        shutil.copytree(os.path.join(self.source_dir, "tools", "banksim", "demo"), self.bank)
        self.link = os.path.join(self.home, "com1")
        self.banksim = subprocess.Popen(
            [os.path.join(self.build_dir, "banksim"), "--link", self.link, "--dial-delay",
             "100", self.bank], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.banksim.stdout.readline()  # its first line: the pty is there
        self.tmux = Tmux()

    def write(self, name, data):
        with open(os.path.join(self.home, name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.home, name), "rb") as f:
            return f.read()

    def start_program(self):
        program = os.path.abspath(os.path.join(self.build_dir, "sandrova"))
        command = "%s; echo STATUS=$?; exec sleep 600" % shlex.quote(program)
        if self.tmux.started:
            self.tmux.run("respawn-pane", "-k", "-t", "main", command)
        else:
            self.tmux.start(command, self.home, env={"SANDROVA_COM1": self.link})
        self.wait_for("Betalverk  Sandrova/PC  Version 2.1")

    def quit_program(self):
        self.keys("Escape")
        self.wait_for("Välj med piltangent eller första bokstav")
        self.keys("Left", "Enter")  # the last title, AVSLUTA!
        self.wait_for("STATUS=0")

    def close(self):
        self.tmux.close()
        self.banksim.terminate()
        self.banksim.wait(timeout=10)
        shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(os.path.dirname(self.bank), ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def keys(self, *keys):
        self.tmux.send_keys(*keys)

    def text(self, text):
        self.tmux.send_text(text)

    def screen(self):
        return "\n".join(self.tmux.capture())

    def wait_for(self, text, timeout=30.0):
        return self.tmux.wait_for(lambda lines: text in "\n".join(lines), timeout=timeout,
                                  what=repr(text))

    def output(self):
        """The output window's lines, stripped."""
        return [line[1:79].strip() for line in self.tmux.capture()[11:23]]

    def message(self, prefix, timeout=30.0):
        """Waits until the message line begins with `prefix`: of a text under a form's
        window only the part left of the window shows."""
        self.tmux.wait_for(lambda ls: len(ls) > 9 and ls[9][2:2 + len(prefix)] == prefix,
                           timeout=timeout, what="the message line %r" % prefix)

    def ready(self, prompt):
        """Waits until the main screen edits the field with `prompt` again; keys typed
        before it would be thrown away with the rest of the typed-ahead input."""
        self.message(prompt)
        time.sleep(0.3)

    def file_name(self, name):
        """Replaces the text of FILENAME, the field being edited, by `name`."""
        self.ready("Ange namn på fil")
        self.keys("Home", "End")
        self.text(name)


def seal_key(s, check=CHECK_CHARACTER):
    s.wait_for("Sända Data")
    s.text(COMPLETION)
    s.keys("Tab")
    s.text(check)
    s.keys("Enter")


def confirm_in_button_bar(s, visible_prompt):
    s.message(visible_prompt)
    s.keys("Enter")


def log_in(s):
    """Starts the program and types the password; the file name field is edited next."""
    s.start_program()
    s.ready(" Lösenord anges")
    s.text(PASSWORD)
    s.keys("Tab")


def run_test(*tests):
    """Runs each test(session) in a fresh Session of its own (home directory, bank and
    program) made from the command line's --build-dir and --source-dir. Every test runs,
    whatever an earlier one did; the status is 1 when any failed."""
    _, build_dir, source_dir = test_paths()
    failed = []
    for test in tests:
        try:
            with Session(build_dir, source_dir) as session:
                test(session)
            print("ok", test.__name__, flush=True)
        except Exception as e:  # noqa: BLE001 -- reported, and the next test still runs
            print("FAILED %s: %s" % (test.__name__, e), flush=True)
            failed.append(test.__name__)
    if failed:
        sys.exit(1)
