"""The command line against banksim over a pty with manual dialling (the dial prompt is
answered on the program's terminal): a sealed send, a fetch with a date, a refetch and a
mailbox fetch with exit status 0 and the bytes the screen's transfers give; a wrong
password refused by the bank; secret files others may read refused; the bytes that go as
DLE pairs arrive whole; a journal that cannot be written does not stop a send; the journal
holds one whole line per transfer and no secret; letters and journal print what the home
directory holds; init makes a home."""

import glob
import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import (CUSTOMER, PASSWORD, RECORD, SEAL_CHECK, SEAL_COMPLETION, Bank,  # noqa: E402
                     data_records, make_home, set_setting, to_7bit)
from clilib import check_entry, check_no_secret, journal, run_cli, secret_file  # noqa: E402
from tmuxlib import test_paths  # noqa: E402

SENT = " poster har överförts till Betalverk !"
FETCHED = " poster har överförts från Betalverk !"
TO_MAILBOX = " post(er) har överförts till Brevlådan !"
TOTAL = "Totalt belopp i SEK som är överfört till Betalverk: "


def prepared(bank, name):
    path = os.path.join(bank.data, "outbox", CUSTOMER, name)
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    return b"".join(line.encode("cp437").ljust(RECORD) + b"\r\n" for line in lines)


class Session:
    def __init__(self, program, home, bank, secrets):
        self.program = program
        self.home = home
        self.bank = bank
        self.password = secret_file(secrets, "password", PASSWORD + "\n")
        self.seal = secret_file(secrets, "seal", SEAL_COMPLETION + "\n" + SEAL_CHECK + "\n")

    def run(self, *args, password=None, **kwargs):
        return run_cli(self.program, [*args, "--home", self.home, "--password-file",
                                      password or self.password], self.home,
                       env={"SANDROVA_COM1": self.bank.link}, **kwargs)


def transfers(s):
    home, bank = s.home, s.bank
    waiting = bank.mail_lines()
    r = s.run("mail")
    assert r.status == 0, (r.status, r.err)
    assert "%d%s" % (waiting, TO_MAILBOX) in r.out.splitlines(), r.out
    with open(os.path.join(home, "brev.001"), "rb") as f:
        assert "Välkommen till Betalverks datatjänst!".encode("cp437") in f.read()

    r = s.run("send", "BETAL.DAT", "--seal-file", s.seal)
    assert r.status == 0, (r.status, r.err)
    lines = r.out.splitlines()
    assert lines[0] == "BETAL.DAT" and "6" + SENT in lines and TOTAL + "2635.50" in lines, lines
    records = [to_7bit(x) for x in data_records(os.path.join(home, "BETAL.DAT"))]
    got = bank.received("LBI")
    assert got[:5 * RECORD] == b"".join(records) and len(got) == 6 * RECORD
    assert got[5 * RECORD:][:18] == b"995012345678SIGILL"
    assert "seal right" in bank.log(), bank.log()
    assert not [n for n in os.listdir(home) if n.endswith(".tmp")]

    target = os.path.join(home, "RETUR.DAT")
    expected = prepared(bank, "LBR-260302.txt")
    r = s.run("fetch", "RETUR.DAT", "--date", "260302")
    assert r.status == 0, (r.status, r.err)
    assert "2" + FETCHED in r.out.splitlines(), r.out
    with open(target, "rb") as f:
        assert f.read() == expected

    # The file exists: without --replace the fetch does not start.
    r = s.run("fetch", "RETUR.DAT", "--date", "260302", "--refetch", answer_dial=False)
    assert r.status == 11 and "113 Övervakningen meddelar: Specificerad fil existerar!" in r.err, \
        (r.status, r.err)
    r = s.run("fetch", "RETUR.DAT", "--date", "260302", "--refetch", "--replace")
    assert r.status == 0, (r.status, r.err)
    with open(target, "rb") as f:
        assert f.read() == expected
    assert "fetch LBR, date 260302" in bank.log()

    entries = journal(home)
    assert len(entries) == 5, entries
    check_entry(entries[0], "command", "mail", letters=waiting, bank_count=waiting)
    check_entry(entries[1], "command", "send", file="BETAL.DAT", service="LBI", kind="X",
                records_sent=6, records_received=0, amount=2635.5)
    assert entries[1]["seal"] and entries[1]["bank_count"] is not None
    check_entry(entries[2], "command", "fetch", file="RETUR.DAT", records_received=2,
                bank_count=2, amount=None, seal=None)
    check_entry(entries[3], "command", "fetch", result=113,
                message="Övervakningen meddelar: Specificerad fil existerar!")
    check_entry(entries[4], "command", "fetch", records_received=2)
    check_no_secret(home, PASSWORD, SEAL_COMPLETION)


def refusals(s, secrets):
    home = s.home
    before = len(journal(home))
    # Readable by others: refused before anything is opened, and not journaled.
    open_file = secret_file(secrets, "open-password", PASSWORD + "\n", 0o644)
    r = s.run("mail", password=open_file, answer_dial=False)
    assert r.status == 2 and "group or others may read it" in r.err, (r.status, r.err)
    assert DIAL_TEXT not in r.out
    assert len(journal(home)) == before

    wrong = secret_file(secrets, "wrong-password", "FEL123\n")
    r = s.run("mail", password=wrong)
    assert r.status == 11, (r.status, r.err)
    assert "111 Övervakningen meddelar: Avloggningspost mottagen!" in r.err, r.err
    check_entry(journal(home)[-1], "command", "mail", result=111)

    # Without a terminal nothing can ask: not for the password, not for the manual dial.
    before = len(journal(home))
    env = {"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin", "SANDROVA_COM1": s.bank.link,
           "ASAN_OPTIONS": "detect_leaks=0"}
    for args, why in ((["mail"], "no terminal to ask on: give the secret in a file"),
                      (["mail", "--password-file", s.password],
                       "the modem type asks the user to dial, and there is no terminal")):
        r = subprocess.run([s.program, *args, "--home", home], cwd=home, env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           start_new_session=True, timeout=30)
        assert r.returncode == 2 and why in r.stderr, (args, r.returncode, r.stderr)
    assert len(journal(home)) == before

    r = s.run("fetch", "RETUR.DAT", "--date", "260230", "--replace", answer_dial=False)
    assert r.status == 2 and "--date 260230: Felaktigt datum!" in r.err, (r.status, r.err)
    assert len(journal(home)) == before

    # The mailbox was fetched before: nothing is waiting, which --quiet leaves to the status.
    r = s.run("mail", "--quiet")
    assert r.status == 1 and r.out == "", (r.status, r.out, r.err)


def unwritable_journal(s):
    home = s.home
    path = os.path.join(home, "journal.jsonl")
    saved = path + ".saved"
    os.rename(path, saved)
    try:
        if os.geteuid() == 0:
            os.mkdir(path)  # root writes read-only files: a directory cannot be appended to
        else:
            with open(path, "w"):
                pass
            os.chmod(path, stat.S_IRUSR)
        r = s.run("send", "FAKTURA.DAT")
        assert r.status == 0, (r.status, r.err)
        assert "Journalen kan ej skrivas" in r.err, r.err
        assert "3" + SENT in r.out.splitlines(), r.out
        assert s.bank.received("BGI") == b"".join(
            to_7bit(x) for x in data_records(os.path.join(home, "FAKTURA.DAT")))
    finally:
        if os.path.isdir(path):
            os.rmdir(path)
        else:
            os.chmod(path, stat.S_IRUSR | stat.S_IWUSR)
            os.remove(path)
        os.rename(saved, path)


def escaped_bytes(s):
    """The six bytes that travel as DLE pairs arrive as they were in the file."""
    path = os.path.join(s.home, "FAKTURA.DAT")
    with open(path, "rb") as f:
        original = f.read()
    records = data_records(path)
    at = records[0].index(b"R\x84ksm")  # the payee's text
    records[0] = records[0][:at] + b"\x01\x03\x04\x06\x10\x15" + records[0][at + 6:]
    try:
        with open(path, "wb") as f:
            f.write(b"".join(record + b"\r\n" for record in records))
        r = s.run("send", "FAKTURA.DAT")
        assert r.status == 0, (r.status, r.err)
        assert s.bank.received("BGI") == b"".join(to_7bit(x) for x in records)
    finally:
        with open(path, "wb") as f:
            f.write(original)
        for name in glob.glob(os.path.join(s.bank.data, "received", CUSTOMER, "BGI-*.dat")):
            os.remove(name)


def letters_and_journal(program, home):
    r = run_cli(program, ["letters", "--home", home], home)
    assert r.status == 0, r.err
    names = r.out.splitlines()
    assert "brev.001" in names and "avst.001" in names, names
    r = run_cli(program, ["letters", "brev.001", "--home", home], home)
    assert r.status == 0 and "Välkommen till Betalverks datatjänst!" in r.out, r.out
    r = run_cli(program, ["letters", "../sandrova.cfg", "--home", home], home)
    assert r.status == 2, r.status
    r = run_cli(program, ["letters", "brev.999", "--home", home], home)
    assert r.status == 13 and "304 Diskhanteringen meddelar: Hittar ej fil!" in r.err, r.err

    r = run_cli(program, ["journal", "--home", home], home)
    assert r.status == 0, r.err
    rows = r.out.splitlines()
    assert rows[0].startswith("time") and len(rows) == 1 + len(journal(home)), rows
    assert any("BETAL.DAT" in row and "2635.50" in row for row in rows), rows
    # A torn last line (a crash in the middle of a write) is passed over.
    with open(os.path.join(home, "journal.jsonl"), "a") as f:
        f.write('{"time":"2026-')
    r = run_cli(program, ["journal", "--home", home, "--since", "2000-01-01"], home)
    assert r.status == 0 and len(r.out.splitlines()) == len(rows) and r.err == "", r.err
    r = run_cli(program, ["journal", "--home", home, "--since", "2999-01-01"], home)
    assert r.out.splitlines() == rows[:1], r.out


def init(program):
    folder = tempfile.mkdtemp(prefix="sandrova-init-")
    try:
        home = os.path.join(folder, "home")
        r = run_cli(program, ["init", home], folder)
        assert r.status == 0, r.err
        assert stat.S_IMODE(os.stat(home).st_mode) == 0o700
        with open(os.path.join(home, "sandrova.cfg"), "rb") as f:
            cfg = f.read().split(b"\r\n")
        for key in (b"kommunikationsport", b"modemtyp", b"kundidentitet", b"sigillnyckel",
                    b"menyfiler", "synkron_kom_hämta".encode("cp437")):
            assert key in cfg, (key, cfg)
        with open(os.path.join(home, "LASMIG.txt"), encoding="utf-8") as f:
            guide = f.read()
        assert "sandrova.par" in guide and "sandrova.sig" in guide and "F7" in guide
        r = run_cli(program, ["init", home], folder)
        assert r.status == 2 and "already holds a settings file" in r.err, r.err
    finally:
        shutil.rmtree(folder)


DIAL_TEXT = "Slå telefonnummer"


def synchronous_send(program, build_dir, source_dir, secrets):
    """The synchronous road from the command line: the dial prompt on the terminal, fake3780
    run with the terminal, its answer file read into the mailbox."""
    home = make_home(source_dir, prefix="svsync")
    try:
        os.symlink(os.path.join(build_dir, "fake3780"), os.path.join(home, "fake3780"))
        set_setting(home, "modemtyp", "Synkron_Uppringning")
        set_setting(home, "synkron_programvara", os.path.join(home, "fake3780"))
        capture = os.path.join(home, "capture")
        os.mkdir(capture)
        scenario = os.path.join(home, "scenario")
        with open(scenario, "w", encoding="cp437") as f:
            f.write("transmit TRANSMIT\nreceive RECEIVE\nend END\ncapture %s\n" % capture)
            f.write("message %004Tack f|r Er fil!\nmessage %0220000001\n")
        password = secret_file(secrets, "sync-password", PASSWORD + "\n")
        r = run_cli(program, ["send", "FAKTURA.DAT", "--home", home, "--password-file", password],
                    home, env={"FAKE3780_SCENARIO": scenario})
        assert r.status == 0, (r.status, r.err)
        assert "3" + SENT in r.out.splitlines() and TOTAL + "1240.00" in r.out, r.out
        assert sorted(os.listdir(capture)) == ["01-logon.tmp", "02-sendfile.tmp",
                                               "03-logoff.tmp"], os.listdir(capture)
        check_entry(journal(home)[-1], "command", "send", records_sent=3, amount=1240.0,
                    bank_count=1, letters=2)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    program, build_dir, source_dir = test_paths()
    home = make_home(source_dir, prefix="svcli")
    secrets = tempfile.mkdtemp(prefix="sandrova-secrets-")
    try:
        set_setting(home, "modemtyp", "Manuell_Uppringning")
        with Bank(build_dir, source_dir, "--manual") as bank:
            s = Session(program, home, bank, secrets)
            transfers(s)
            refusals(s, secrets)
            escaped_bytes(s)
            unwritable_journal(s)
        letters_and_journal(program, home)
        init(program)
        synchronous_send(program, build_dir, source_dir, secrets)
    finally:
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(secrets, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
