"""A new customer set up without the screen and without the source tree: a demo bank made by
`banksim --init`, a home directory made by `sandrova init`, the files the bank gives its
customer (customer/) copied in, every setting given by `sandrova settings`, and the first
send of a sealed file through banksim's Hayes modem on a pty ends with exit status 0. Every
value a settings form would refuse is refused with exit status 2, naming the key, and
leaves the settings file byte for byte as it was."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import CUSTOMER, SEAL_CHECK, SEAL_COMPLETION, Bank  # noqa: E402
from clilib import check_entry, journal, run_cli, secret_file  # noqa: E402
from tmuxlib import test_paths  # noqa: E402

STORED_KEY = "0123456789ABCDEF13579246801357"
WHOLE_KEY = STORED_KEY + SEAL_COMPLETION + SEAL_CHECK

SETUP = ["kommunikationsport", "COM1", "hastighet", "9600", "modemtyp", "Hayes_standard_AT",
         "telefonnummer", "08-7654321", "kundidentitet", CUSTOMER, "menyfiler.1", "BETAL.DAT",
         "synkron_postseparator", "NEJ"]

# One row a key: a value its form does not take, and words of the reason.
REFUSED = [
    ("kommunikationsport", "COM5", "is not one of COM1 COM2 COM3 COM4"),
    ("hastighet", "19200", "is not one of 1200 2400 4800 9600"),
    ("modemtyp", "Hayes_turbo_AT", "is not one of Manuell_Uppringning"),
    ("synkron_programvara", "/" + "p" * 33, "longer than the 33 characters"),
    ("synkron_kommandofil", "c" * 13, "longer than the 12 characters"),
    ("synkron_kom_hämta", "R" * 11, "longer than the 10 characters"),
    ("synkron_kom_sända", "T" * 11, "longer than the 10 characters"),
    ("synkron_kom_avsluta", "E\tND", "a character the field does not take"),
    ("synkron_omdirigering", "<<", 'is not one of <> ""'),
    ("synkron_postseparator", "KANSKE", "is not one of JA NEJ"),
    ("telefonnummer", "0" * 27, "longer than the 26 characters"),
    ("kundidentitet", CUSTOMER + "X", "longer than the 10 characters"),
    ("sigillnyckel", WHOLE_KEY, "only from a file"),
    ("sigilldatum", "27-13-01", "Felaktigt datum för sigillnyckeln!"),
    ("sigilldatum", "2027-12-31", "is not a date yy-mm-dd"),
    ("sigilldatum", "", "Felaktigt ifylld sigillnyckel!"),  # a stored key needs its date
    ("menyfiler.8", "/" + "m" * 46, "longer than the 46 characters"),
    ("menyfiler.9", "x", "unknown key"),
]


def settings(program, home, *args):
    return run_cli(program, ["settings", *args, "--home", home], home)


def refused(program, home, args, *words):
    with open(os.path.join(home, "sandrova.cfg"), "rb") as f:
        before = f.read()
    r = settings(program, home, *args)
    assert r.status == 2, (args, r.status, r.err)
    for word in words:
        assert word in r.err, (args, word, r.err)
    assert WHOLE_KEY not in r.err and STORED_KEY not in r.err, r.err
    with open(os.path.join(home, "sandrova.cfg"), "rb") as f:
        assert f.read() == before, args


def set_up(program, customer, home):
    r = run_cli(program, ["init", home], os.path.dirname(home))
    assert r.status == 0, r.err
    for name in ("sandrova.par", "sandrova.sig", "BETAL.DAT"):
        shutil.copy(os.path.join(customer, name), home)
    r = settings(program, home, "set", *SETUP)
    assert r.status == 0 and r.err == "", (r.status, r.err)
    r = settings(program, home, "seal-key", "--file", os.path.join(customer, "seal-key"))
    assert r.status == 0 and r.err == "", (r.status, r.err)

    r_list = r = settings(program, home)
    assert r.status == 0, r.err
    listed = dict(line.split(None, 1) for line in r.out.splitlines() if len(line.split()) > 1)
    for key_name, value in zip(SETUP[::2], SETUP[1::2]):
        assert listed[key_name] == value, (key_name, listed)
    assert listed["sigillnyckel"] == "set, valid until 99-12-31", listed
    assert STORED_KEY not in r.out
    r = settings(program, home, "get", "sigillnyckel")
    assert r.out == "set, valid until 99-12-31\n", r.out
    r = settings(program, home, "get", "synkron_kom_hamta")  # ä may be typed as a
    assert r.status == 0 and r.out == "\n", (r.status, r.out, r.err)

    # What get prints, set takes back: every key set to its own value changes no byte (once
    # each form has saved, so that its lists hold one of their values, not the template's
    # blanks, which no form can give back).
    with open(os.path.join(home, "sandrova.cfg"), "rb") as f:
        before = f.read()
    pairs = []
    for line in r_list.out.splitlines():
        name = line.split()[0]
        if name != "sigillnyckel":
            got = settings(program, home, "get", name)
            assert got.status == 0, got.err
            pairs += [name, got.out[:-1]]
    r = settings(program, home, "set", *pairs)
    assert r.status == 0, r.err
    with open(os.path.join(home, "sandrova.cfg"), "rb") as f:
        after = f.read()
    assert after == before, [(a, b) for a, b in zip(before.split(), after.split()) if a != b]


def first_send(program, bank, customer, home):
    r = run_cli(program, ["send", "BETAL.DAT", "--home", home, "--password-file",
                          os.path.join(customer, "password"), "--seal-file",
                          os.path.join(customer, "seal")], home,
                env={"SANDROVA_COM1": bank.link}, answer_dial=False)
    assert r.status == 0, (r.status, r.out, r.err)
    # banksim answers a dial of another number than its own with NO CARRIER.
    assert "seal right" in bank.log(), bank.log()
    check_entry(journal(home)[-1], "command", "send", file="BETAL.DAT", service="LBI")


def refusals(program, home, secrets):
    for key_name, value, why in REFUSED:
        refused(program, home, ["set", key_name, value], key_name, why)
    # A good value beside a refused one: nothing is saved.
    refused(program, home, ["set", "hastighet", "2400", "modemtyp", "X"], "modemtyp")
    refused(program, home, ["set", "hastighet"], "set wants KEY VALUE")
    refused(program, home, ["get", "nyckel"], "unknown key nyckel")

    wrong_check = WHOLE_KEY[:-1] + ("0" if WHOLE_KEY[-1] != "0" else "1")
    for name, text, mode, why in (
            ("wrong-check", wrong_check + "\n27-12-31\n", 0o600,
             "Felaktig checksiffra angiven för sigillnyckeln!"),
            ("no-date", WHOLE_KEY + "\n\n", 0o600, "Felaktigt datum för sigillnyckeln!"),
            ("half", STORED_KEY + "\n27-12-31\n", 0o600, "Felaktigt ifylld sigillnyckel!"),
            ("long", WHOLE_KEY + "7\n27-12-31\n", 0o600, "longer than the 36 characters"),
            ("bad-date", WHOLE_KEY + "\n27-02-30\n", 0o600, "Felaktigt datum för sigillnyckeln!"),
            ("one-line", WHOLE_KEY + "\n", 0o600, "fewer than 2 line(s)"),
            ("open", WHOLE_KEY + "\n27-12-31\n", 0o644, "group or others may read it")):
        path = secret_file(secrets, name, text, mode)
        refused(program, home, ["seal-key", "--file", path], why)
    refused(program, home, ["seal-key"], "--file PATH")


def main():
    program, build_dir, source_dir = test_paths()
    folder = tempfile.mkdtemp(prefix="sv", dir="/tmp")
    secrets = tempfile.mkdtemp(prefix="sandrova-secrets-")
    try:
        home = os.path.join(folder, "home")
        with Bank(build_dir, source_dir, init=True) as bank:
            customer = os.path.join(bank.data, "customer")
            # A folder that holds a bank already is left alone.
            with open(os.path.join(bank.data, "banksim.cfg"), "rb") as f:
                config = f.read()
            again = subprocess.run([os.path.join(build_dir, "banksim"), "--init", bank.data],
                                   capture_output=True, text=True)
            assert again.returncode == 1 and "already holds a bank" in again.stderr, again
            with open(os.path.join(bank.data, "banksim.cfg"), "rb") as f:
                assert f.read() == config
            set_up(program, customer, home)
            first_send(program, bank, customer, home)
        refusals(program, home, secrets)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(secrets, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
