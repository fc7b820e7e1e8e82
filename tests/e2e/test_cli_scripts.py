"""The command line as scripts and ERP exports use it: `check` of a file before the night
(the send's own scan, seal and warnings, no port opened, nothing journaled); the option
orders and usage errors; the journal with whole file names, a bad date refused, and in a
home that holds only the journal; letters in a home that holds only the mailbox. Against
banksim: --json of a send, a fetch, a mailbox fetch and a check; exit 1 when nothing was
waiting; the lines that name a problem; --encoding cp437 sending byte for byte."""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import (PASSWORD, RECORD, SEAL_CHECK, SEAL_COMPLETION, Bank,  # noqa: E402
                     make_home, to_7bit)
from clilib import check_entry, journal, run_cli, secret_file  # noqa: E402
from tmuxlib import test_paths  # noqa: E402

NO_PORT = {"SANDROVA_COM1": "/nonexistent/ttyS0"}  # any attempt to open COM1 fails
TO_MAILBOX = " post(er) har överförts till Brevlådan !"


def check(program, home, secrets):
    seal = secret_file(secrets, "seal", SEAL_COMPLETION + "\n" + SEAL_CHECK + "\n")
    r = run_cli(program, ["check", "BETAL.DAT", "--seal-file", seal, "--home", home], home,
                env=NO_PORT)
    assert r.status == 0, (r.status, r.err)
    lines = r.out.splitlines()
    assert lines[0] == "BETAL.DAT", lines
    assert "6 poster är klara att överföras till Betalverk." in lines, lines
    assert "Totalt belopp i SEK att överföra till Betalverk: 2635.50" in lines, lines
    seals = [line for line in lines if line.startswith("Sigill: ")]
    assert len(seals) == 1 and len(seals[0]) > len("Sigill: ") + 10, lines
    assert r.err == "", r.err

    # Without the seal file: everything but the seal, and the word that it needs one.
    r = run_cli(program, ["check", "BETAL.DAT", "--home", home], home, env=NO_PORT)
    assert r.status == 0, (r.status, r.err)
    assert "Filen skall sigilleras: sigillet visas med --seal-file." in r.out.splitlines()
    assert "Sigill: " not in r.out, r.out

    # A line of the wrong length: the send's warning, and the send would still go ahead.
    with open(os.path.join(home, "FAKTURA.DAT"), "rb") as f:
        records = f.read().split(b"\r\n")
    records[1] = records[1].rstrip()
    with open(os.path.join(home, "KORT.DAT"), "wb") as f:
        f.write(b"\r\n".join(records))
    with open(os.path.join(home, "sandrova.par"), "a") as f:
        f.write("KORT.DAT     BGI   80  S  B\r\n")
    r = run_cli(program, ["check", "KORT.DAT", "--home", home], home, env=NO_PORT)
    assert r.status == 0, (r.status, r.err)
    assert "Varning! Rad 2 har %d tecken, postlängden är %d." % (len(records[1]), RECORD) \
        in r.out.splitlines(), r.out

    # Failures give the send's own status: a wrong check character cancels (201, 12), a
    # file that is not in sandrova.par is refused (101, 11), a fetched service too.
    wrong = secret_file(secrets, "wrong-seal", SEAL_COMPLETION + "\n0\n")
    for args, status, code in ((["BETAL.DAT", "--seal-file", wrong], 12, "201 "),
                               (["FAKTUR.DAT"], 11, "101 "), (["RETUR.DAT"], 11, "101 ")):
        r = run_cli(program, ["check", *args, "--home", home], home, env=NO_PORT)
        assert r.status == status and code in r.err, (args, r.status, r.err)

    assert not os.path.exists(os.path.join(home, "journal.jsonl")), "a check was journaled"
    assert not [n for n in os.listdir(home) if n.endswith(".tmp")], os.listdir(home)


def option_orders(program, home):
    # T and --home in either order: the screen starts in that home (and, with no terminal
    # here, says that it cannot: status 1, not 255 for a home not found).
    for args in (["T", "--home", home], ["--home", home, "t"], ["--home", home]):
        r = run_cli(program, args, home, env={"TERM": "dumb"})
        assert r.status == 1 and "Sandrova-katalogen" not in r.err, (args, r.status, r.err)
    for args, why in ((["tsend", "FAKTURA.DAT"], "unknown command tsend"),
                      (["Test"], "unknown command Test"),
                      (["T", "--bogus"], "unknown option --bogus"),
                      (["send", "--", "--help", "--home", home], "too many arguments: --home")):
        r = run_cli(program, args, home)
        assert r.status == 2 and r.out == "" and why in r.err, (args, r.status, r.err)
    # After "--" a word is a file name, never an option: this check looks "--help" up.
    r = run_cli(program, ["check", "--home", home, "--", "--help"], home, env=NO_PORT)
    assert "Usage:" not in r.out and r.status == 11, (r.status, r.out, r.err)


def journal_display(program, home):
    """A journal written elsewhere, read in a directory that holds nothing else."""
    folder = tempfile.mkdtemp(prefix="sandrova-journal-")
    try:
        long_path = "/home/kund/data/betalningar/2027/januari/BETALNINGAR-ERP-EXPORT.DAT"
        entry = {"time": "2027-01-02T01:30:00+01:00", "duration_s": 3.2, "via": "command",
                 "command": "send", "file": long_path, "service": "LBI", "kind": "X",
                 "attempt": 1, "records_sent": 6, "records_received": 0, "amount": 2635.5,
                 "seal": "0012", "bank_count": 6, "letters": 3, "result": 0, "message": ""}
        earlier = dict(entry, time="2026-12-30T01:30:00+01:00", file="FAKTURA.DAT")
        lines = [json.dumps(earlier), json.dumps(entry)]
        with open(os.path.join(folder, "journal.jsonl"), "w") as f:
            f.write("\n".join(lines) + "\n" + '{"time":"2027-')  # a torn last line
        os.chmod(os.path.join(folder, "journal.jsonl"), 0o600)

        r = run_cli(program, ["journal", "--home", folder], folder)
        assert r.status == 0 and r.err == "", (r.status, r.err)
        rows = r.out.splitlines()
        assert len(rows) == 3 and rows[0].startswith("time"), rows
        assert " BETALNINGAR-ERP-EXPORT.DAT " in rows[2] and "/home/kund" not in rows[2], rows
        r = run_cli(program, ["journal", "--wide", "--home", folder], folder)
        assert " %s " % long_path in r.out.splitlines()[2], r.out

        r = run_cli(program, ["journal", "--since", "2027-01-01", "--json"], folder,
                    env={"SANDROVA_HOME": folder})
        assert r.status == 0, (r.status, r.err)
        assert [json.loads(line) for line in r.out.splitlines()] == [entry], r.out

        for bad in ("2027-13-01", "2027-02-30", "27-01-01"):
            r = run_cli(program, ["journal", "--since", bad, "--home", folder], folder)
            assert r.status == 2 and r.out == "" and bad in r.err, (bad, r.status, r.err)

        # letters in a home that holds only the mailbox
        shutil.copy(os.path.join(home, "sandrova.ndx"), folder)
        shutil.copy(os.path.join(home, "brev.001"), folder)
        r = run_cli(program, ["letters", "--home", folder], folder)
        assert r.status == 0 and "brev.001" in r.out.splitlines(), (r.status, r.out, r.err)
        os.remove(os.path.join(folder, "sandrova.ndx"))
        r = run_cli(program, ["letters", "--home", folder], folder)
        assert r.status == 255 and "neither sandrova.par nor sandrova.ndx" in r.err, r.err
    finally:
        shutil.rmtree(folder)


def one_object(text):
    """The one JSON object of a --json run's standard output, which json.tool accepts."""
    tool = subprocess.run([sys.executable, "-m", "json.tool"], input=text, capture_output=True,
                          text=True)
    assert tool.returncode == 0, (text, tool.stderr)
    assert text.count("\n") == 1 and text.endswith("}\n"), text
    return json.loads(text)


def transfers(program, build_dir, source_dir, secrets):
    """Against banksim's modem: --json of each transfer and of a check, a fetch and a mailbox
    fetch with nothing waiting (1), the lines that name a problem, --encoding cp437."""
    home = make_home(source_dir, prefix="svjson")
    password = secret_file(secrets, "password", PASSWORD + "\n")
    seal = secret_file(secrets, "seal-json", SEAL_COMPLETION + "\n" + SEAL_CHECK + "\n")
    try:
        with Bank(build_dir, source_dir, "--instant") as bank:
            env = {"SANDROVA_COM1": bank.link}

            def run(*args):
                return run_cli(program, [*args, "--home", home, "--password-file", password],
                               home, env=env)

            waiting = bank.mail_lines()
            r = run("mail", "--json")
            assert r.status == 0, (r.status, r.err)
            got = one_object(r.out)
            assert got["command"] == "mail" and got["letters"] == waiting, got
            assert TO_MAILBOX in r.err, r.err  # the output window's lines: standard error
            assert got == journal(home)[-1], (got, journal(home)[-1])

            r = run("send", "BETAL.DAT", "--seal-file", seal, "--json")
            assert r.status == 0, (r.status, r.err)
            got = one_object(r.out)
            assert (got["command"], got["records_sent"], got["amount"]) == ("send", 6, 2635.5)
            assert got["seal"] and got["warnings"] == [] and got["result"] == 0, got
            assert got == journal(home)[-1]

            r = run("fetch", "RETUR.DAT", "--date", "260302", "--json")
            assert r.status == 0, (r.status, r.err)
            got = one_object(r.out)
            assert (got["records_received"], got["bank_count"]) == (2, 2), got
            assert got["nothing_waiting"] is False, got

            r = run_cli(program, ["check", "BETAL.DAT", "--seal-file", seal, "--json", "--home",
                                  home], home, env=NO_PORT)
            assert r.status == 0, (r.status, r.err)
            got = one_object(r.out)
            assert (got["command"], got["records_sent"], got["amount"]) == ("check", 6, 2635.5)
            assert got["seal"] == journal(home)[-2]["seal"], got  # the seal the send sent
            assert "Sigill: " + got["seal"].rstrip() in r.err.splitlines(), r.err

            # Nothing waiting: exit 1, nothing stored, journaled as such.
            with open(os.path.join(home, "RETUR.DAT"), "rb") as f:
                fetched = f.read()
            r = run("fetch", "RETUR.DAT", "--date", "260303", "--replace")
            assert r.status == 1, (r.status, r.err)
            with open(os.path.join(home, "RETUR.DAT"), "rb") as f:
                assert f.read() == fetched
            check_entry(journal(home)[-1], "command", "fetch", records_received=0,
                        nothing_waiting=True)
            r = run("mail")
            assert r.status == 1, (r.status, r.err)
            check_entry(journal(home)[-1], "command", "mail", letters=0, nothing_waiting=True)

            # The lines that name the problem, before the code and message.
            os.remove(os.path.join(home, "TEXT.TXT"))
            for args, named, code in (
                    (["check", "FAKTUR.DAT"], "FAKTUR.DAT finns inte i sandrova.par", "101 "),
                    (["check", "TEXT.TXT"], "TEXT.TXT: No such file or directory", "104 ")):
                r = run_cli(program, [*args, "--home", home], home, env=NO_PORT)
                lines = r.err.splitlines()
                assert named in lines and lines.index(named) < \
                    [i for i, line in enumerate(lines) if line.startswith(code)][0], r.err
            r = run("fetch", "RETUR.DAT", "--date", "260302", "--refetch")
            lines = r.err.splitlines()
            at = lines.index("113 Övervakningen meddelar: Specificerad fil existerar!")
            assert "--replace" in lines[at + 1], r.err

            # A code page 437 file whose letters form valid UTF-8: auto reads UTF-8 (its
            # records slip), --encoding cp437 sends it byte for byte.
            records = [b"20Kund 1    000000100000\xc3\xa5 AB".ljust(RECORD),
                       b"20Kund 2    000000023450\xc3\xa5\xc3\xa5".ljust(RECORD)]
            with open(os.path.join(home, "FAKTURA.DAT"), "wb") as f:
                f.write(b"".join(record + b"\r\n" for record in records))
            r = run_cli(program, ["check", "FAKTURA.DAT", "--home", home], home, env=NO_PORT)
            assert "Datafilen är i UTF-8" in r.out and "Varning! Rad 1" in r.out, r.out
            r = run("send", "FAKTURA.DAT", "--encoding", "cp437")
            assert r.status == 0 and "Datafilen" not in r.out, (r.status, r.out, r.err)
            assert bank.received("BGI") == b"".join(to_7bit(x) for x in records)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    program, build_dir, source_dir = test_paths()
    home = make_home(source_dir, prefix="svscr")
    secrets = tempfile.mkdtemp(prefix="sandrova-secrets-")
    try:
        check(program, home, secrets)
        option_orders(program, home)
        with open(os.path.join(home, "sandrova.ndx"), "w") as f:
            f.write("brev.001\r\navst.001\r\n")
        with open(os.path.join(home, "brev.001"), "w") as f:
            f.write("Brev\r\n")
        journal_display(program, home)
        transfers(program, build_dir, source_dir, secrets)
    finally:
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(secrets, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
