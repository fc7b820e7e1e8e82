#!/usr/bin/env python3
"""Two transfers in one home directory: while a send holds the home (waiting at the manual
dial prompt), a second send from the same home, on the same port or on another one, is
refused at once with exit status 14 and a line naming the home and the first program's
PID, and removes nothing; the first completes with exactly its own records at the bank.
With --wait the second runs once the first has ended."""

import glob
import os
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import (CUSTOMER, RECORD, SEAL_CHECK, SEAL_COMPLETION, PASSWORD, Bank,  # noqa: E402
                     data_records, make_home, set_setting, to_7bit)
from clilib import DIAL_PROMPT, journal, run_cli, secret_file  # noqa: E402
from tmuxlib import test_paths  # noqa: E402

BUSY = "408 Uppkoppling meddelar: Hemkatalogen är upptagen!"


def received(bank, service):
    return sorted(glob.glob(os.path.join(bank.data, "received", CUSTOMER, service + "-*.dat")))


def records_of(home, name):
    return [to_7bit(r) for r in data_records(os.path.join(home, name))]


class Customer:
    def __init__(self, program, home, secrets):
        self.program = program
        self.home = home
        self.password = secret_file(secrets, "password", PASSWORD + "\n")
        self.seal = secret_file(secrets, "seal", SEAL_COMPLETION + "\n" + SEAL_CHECK + "\n")

    def send(self, name, bank, *options, **kwargs):
        return run_cli(self.program, ["send", name, "--home", self.home, "--password-file",
                                      self.password, "--seal-file", self.seal, *options],
                       self.home, env={"SANDROVA_COM1": bank.link}, **kwargs)


def refused_while_first_waits(customer, first_bank, second_bank):
    """The sealed send of BETAL.DAT on first_bank; at its dial prompt, the send of
    FAKTURA.DAT on second_bank. Returns (first, second)."""
    seen = {}

    def second_at_the_prompt(pid, text):
        if DIAL_PROMPT in text and "second" not in seen:
            seen["pid"] = pid
            seen["tmp"] = sorted(n for n in os.listdir(customer.home) if n.endswith(".tmp"))
            seen["second"] = customer.send("FAKTURA.DAT", second_bank)
            seen["tmp after"] = sorted(n for n in os.listdir(customer.home)
                                       if n.endswith(".tmp"))
            return b"\r"
        return None

    first = customer.send("BETAL.DAT", first_bank, answer_dial=False, watch=second_at_the_prompt)
    second = seen["second"]
    assert second.status == 14, (second.status, second.err)
    named = "%s/: the home directory is in use (held by process %d (sandrova))" % (
        customer.home, seen["pid"])
    assert named in second.err and BUSY in second.err, second.err
    # The second removed nothing of the first: its sandr1.tmp stayed until its own clean-up.
    assert seen["tmp"] == ["sandr1.tmp"] and seen["tmp after"] == seen["tmp"], seen
    return first


def check_first_alone(customer, bank, other_bank):
    records = records_of(customer.home, "BETAL.DAT")
    paths = received(bank, "LBI")
    assert len(paths) == 1, paths
    with open(paths[0], "rb") as f:
        got = f.read()
    assert got[:len(records) * RECORD] == b"".join(records), got
    assert got[len(records) * RECORD:][:18] == b"995012345678SIGILL"
    assert received(bank, "BGI") == [] and received(other_bank, "BGI") == []
    assert "seal right" in bank.log()
    assert not [n for n in os.listdir(customer.home) if n.endswith(".tmp")]
    # The refused send never started: only the first is journaled.
    entries = journal(customer.home)
    assert [(e["file"], e["result"]) for e in entries] == [("BETAL.DAT", 0)], entries


def main():
    program, build_dir, source_dir = test_paths()
    secrets = tempfile.mkdtemp(prefix="sandrova-secrets-")
    homes = []
    try:
        # On the same port, and on two ports (each program's COM1 a bank of its own).
        for two_ports in (False, True):
            home = make_home(source_dir)
            homes.append(home)
            set_setting(home, "modemtyp", "Manuell_Uppringning")
            customer = Customer(program, home, secrets)
            with Bank(build_dir, source_dir, "--manual") as bank, \
                    Bank(build_dir, source_dir, "--manual") as other:
                first = refused_while_first_waits(customer, bank, other if two_ports else bank)
                assert first.status == 0, (first.status, first.err)
                check_first_alone(customer, bank, other)

        # With --wait the second waits for the first and then runs.
        home = make_home(source_dir)
        homes.append(home)
        set_setting(home, "modemtyp", "Manuell_Uppringning")
        customer = Customer(program, home, secrets)
        with Bank(build_dir, source_dir, "--manual") as bank:
            seen = {}

            def second_waits(pid, text):
                if DIAL_PROMPT in text and "thread" not in seen:
                    seen["thread"] = threading.Thread(target=lambda: seen.update(
                        second=customer.send("FAKTURA.DAT", bank, "--wait", "60")))
                    seen["thread"].start()
                    time.sleep(1.5)
                    return b"\r"
                return None

            first = customer.send("BETAL.DAT", bank, answer_dial=False, watch=second_waits)
            seen["thread"].join(timeout=90)
            second = seen["second"]
            assert first.status == 0, (first.status, first.err)
            assert second.status == 0, (second.status, second.err)
            assert len(received(bank, "LBI")) == 1 and len(received(bank, "BGI")) == 1
            with open(received(bank, "BGI")[0], "rb") as f:
                assert f.read() == b"".join(records_of(home, "FAKTURA.DAT"))
            entries = journal(home)
            assert [(e["file"], e["result"]) for e in entries] == \
                [("BETAL.DAT", 0), ("FAKTURA.DAT", 0)], entries
            assert not [n for n in os.listdir(home) if n.endswith(".tmp")]
    finally:
        for home in homes:
            shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(secrets, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
