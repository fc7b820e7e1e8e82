"""The command line through banksim's own modem servers on loopback: over a raw TCP stream
(manual dialling) and over RFC 2217 (the Hayes modem) a mailbox fetch, a sealed send and a
fetch leave the same bytes at the bank and in the home directory as over a pty; the RFC 2217
session sets 9600 8N1 and drops DTR at each hang-up, as banksim's log shows; a port nobody
listens on exits 14 at once, naming host and port and the system's reason."""

import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import PASSWORD  # noqa: E402
from clilib import run_cli, secret_file  # noqa: E402
from netlib import ListeningBank, free_port, new_home, pty_results, transfers  # noqa: E402
from tmuxlib import test_paths  # noqa: E402


def through_listener(program, build_dir, source_dir, secrets, where, expected, *options):
    home = new_home(source_dir, manual="--manual" in options)
    try:
        with ListeningBank(build_dir, source_dir, where, *options) as bank:
            files = transfers(program, home, bank.link, secrets)
            assert files == expected[0], where
            assert bank.received("LBI") == expected[1], where
            return bank.log()
    finally:
        shutil.rmtree(home, ignore_errors=True)


def refused(program, source_dir, secrets):
    home = new_home(source_dir, manual=False)
    password = secret_file(secrets, "password", PASSWORD + "\n")
    try:
        port = free_port()
        for kind in ("tcp", "rfc2217"):
            name = "%s:127.0.0.1:%d" % (kind, port)
            start = time.monotonic()
            r = run_cli(program, ["mail", "--home", home, "--password-file", password], home,
                        env={"SANDROVA_COM1": name})
            assert time.monotonic() - start < 10, "the refusal took too long"
            assert r.status == 14, (r.status, r.out, r.err)
            told = "COM1 = %s: connecting to 127.0.0.1 port %d: Connection refused" % (name, port)
            assert told in r.out + r.err, (r.out, r.err)
            assert "406 Uppkoppling meddelar: Kan ej initiera Kommunikationsport!" in r.err, r.err
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    program, build_dir, source_dir = test_paths()
    secrets = tempfile.mkdtemp(prefix="sandrova-secrets-")
    try:
        expected = pty_results(program, build_dir, source_dir, secrets)
        through_listener(program, build_dir, source_dir, secrets, "tcp:0", expected, "--manual")
        # The program hangs up before the bank would: each call ends by the drop of DTR.
        log = through_listener(program, build_dir, source_dir, secrets, "rfc2217:0", expected,
                               "--hangup-delay", "30000")
        assert "rfc2217: 9600 bit/s 8N1" in log, log
        drops = re.findall(r"line  rfc2217: DTR off\n.* modem call ended: port closed \(DTR dropped\)",
                           log)
        assert len(drops) == 3, log
        refused(program, source_dir, secrets)
    finally:
        shutil.rmtree(secrets, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
