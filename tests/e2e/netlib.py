"""The demo customer's three transfers through a port of any kind, and what they leave
behind, so that a network port's results can be held against a pty's; banksim as a modem
server on the network; free loopback ports."""

import os
import shutil
import socket
import subprocess
import tempfile
import time

from banklib import PASSWORD, SEAL_CHECK, SEAL_COMPLETION, Bank, make_home, set_setting
from clilib import run_cli, secret_file

# The files the transfers write in the home directory.
HOME_FILES = ("RETUR.DAT", "brev.001", "avst.001", "sandrova.ndx")


def free_port():
    """A TCP port on 127.0.0.1 that nothing listens on now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port, timeout=10):
    """Waits until something listens on 127.0.0.1:port (read from /proc, so that no
    connection is made). Returns whether it does."""
    wanted = ":%04X" % port
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open("/proc/net/tcp") as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                if fields[1].endswith(wanted) and fields[3] == "0A":
                    return True
        time.sleep(0.05)
    return False


class ListeningBank(Bank):
    """banksim as a modem server at `where` (tcp:0 or rfc2217:0: a free port); self.link
    is the port name the program is given."""

    def __init__(self, build_dir, source_dir, where, *options):
        self.folder = tempfile.mkdtemp(prefix="sandrova-bank-")
        self.data = os.path.join(self.folder, "bank")
        shutil.copytree(os.path.join(source_dir, "tools", "banksim", "demo"), self.data)
        self.process = subprocess.Popen(
            [os.path.join(build_dir, "banksim"), "--listen", where, *options, self.data],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = self.process.stdout.readline()
        assert first.startswith("banksim: listening on "), (first, self.process.stderr.read())
        self.link = first.split()[-1]


def new_home(source_dir, manual):
    home = make_home(source_dir, prefix="svnet")
    if manual:
        set_setting(home, "modemtyp", "Manuell_Uppringning")
    return home


def transfers(program, home, port, secrets):
    """A mailbox fetch, a sealed send and a fetch through the port, each with exit 0.
    Returns the bytes of HOME_FILES afterwards."""
    password = secret_file(secrets, "password", PASSWORD + "\n")
    seal = secret_file(secrets, "seal", SEAL_COMPLETION + "\n" + SEAL_CHECK + "\n")
    for args in (["mail"], ["send", "BETAL.DAT", "--seal-file", seal],
                 ["fetch", "RETUR.DAT", "--date", "260302"]):
        r = run_cli(program, [*args, "--home", home, "--password-file", password], home,
                    env={"SANDROVA_COM1": port})
        assert r.status == 0, (port, args, r.status, r.out, r.err)
    assert not [n for n in os.listdir(home) if n.endswith(".tmp")], os.listdir(home)
    result = {}
    for name in HOME_FILES:
        with open(os.path.join(home, name), "rb") as f:
            result[name] = f.read()
    return result


def pty_results(program, build_dir, source_dir, secrets):
    """What the transfers leave over a pty: the home's files and the bank's received bytes."""
    home = new_home(source_dir, manual=True)
    try:
        with Bank(build_dir, source_dir, "--manual") as bank:
            files = transfers(program, home, bank.link, secrets)
            return files, bank.received("LBI")
    finally:
        shutil.rmtree(home, ignore_errors=True)
