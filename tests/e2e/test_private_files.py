#!/usr/bin/env python3
"""The files a transfer writes in the home directory and the trace are kept private and are
never opened through a planted link: a journal or trace that is a link leaves its target
untouched, a trace of mode 0644 ends 0600; a directory or a dangling link in the place of a
temporary file is named (104); a journal whose last line was torn still reads back with the
next transfer's line; a home path longer than the old fixed limit works, and one longer than
the system's limit is refused as too long."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import PASSWORD, Bank, make_home, set_setting  # noqa: E402
from clilib import journal, run_cli, secret_file  # noqa: E402
from tmuxlib import test_paths  # noqa: E402

NOT_MADE = "104 Övervakningen meddelar: Kan ej skapa eller hittar inte fil!"
NO_LINK = "Symbolic link, not followed"


class Customer:
    def __init__(self, program, home, bank, secrets):
        self.program, self.home, self.bank = program, home, bank
        self.password = secret_file(secrets, "password", PASSWORD + "\n")

    def run(self, *args, home=None, **kwargs):
        home = home or self.home
        return run_cli(self.program, [*args, "--home", home, "--password-file", self.password],
                       home, env={"SANDROVA_COM1": self.bank.link}, **kwargs)


def journal_rows(c):
    r = run_cli(c.program, ["journal", "--home", c.home], c.home)
    assert r.status == 0, r.err
    return r.out.splitlines()[1:], r.err


def torn_lines(c):
    path = os.path.join(c.home, "journal.jsonl")
    assert c.run("mail").status == 0
    # Only the line feed of the last line was lost: both lines read back. (The mailbox is
    # empty now: the mails after the first find nothing waiting, exit 1.)
    with open(path, "rb+") as f:
        f.truncate(os.path.getsize(path) - 1)
    assert c.run("mail").status == 1
    rows, err = journal_rows(c)
    assert len(rows) == 2 and err == "", (rows, err)
    # Cut in the middle: passed over as damaged, the next transfer's line reads back.
    with open(path, "ab") as f:
        f.write(b'{"time":"2026-')
    assert c.run("mail").status == 1
    rows, err = journal_rows(c)
    assert len(rows) == 3 and "1 damaged line(s)" in err, (rows, err)


def planted_links(c, elsewhere):
    target = os.path.join(elsewhere, "target")
    with open(target, "w") as f:
        f.write("untouched")
    os.chmod(target, 0o644)
    path = os.path.join(c.home, "journal.jsonl")
    os.rename(path, path + ".saved")
    os.symlink(target, path)
    trace_link = os.path.join(elsewhere, "trace-link")
    os.symlink(target, trace_link)
    try:
        r = c.run("mail")  # the first mail emptied the mailbox: nothing waiting
        assert r.status == 1, (r.status, r.err)
        assert "journal.jsonl): " + NO_LINK in r.err, r.err
        r = c.run("mail", "--trace", trace_link, answer_dial=False)
        assert r.status == 2 and NO_LINK in r.err, (r.status, r.err)
        with open(target) as f:
            assert f.read() == "untouched"
        assert os.stat(target).st_mode & 0o777 == 0o644
    finally:
        os.remove(path)
        os.rename(path + ".saved", path)

    # An existing trace that others may read is made private before anything goes in.
    trace = os.path.join(elsewhere, "trace")
    with open(trace, "w") as f:
        f.write("# an earlier trace\n")
    os.chmod(trace, 0o644)
    r = c.run("mail", "--trace", trace)
    assert r.status == 1, (r.status, r.err)
    assert os.stat(trace).st_mode & 0o777 == 0o600, oct(os.stat(trace).st_mode)
    with open(trace) as f:
        text = f.read()
    assert text.startswith("# an earlier trace\n") and '%001DEMO000001******' in text, text
    assert PASSWORD not in text


def temporary_files_in_the_way(c, elsewhere):
    for make, told in ((os.mkdir, "sandr1.tmp: Is a directory"),
                       (lambda p: os.symlink(os.path.join(elsewhere, "made"), p),
                        "sandr1.tmp: " + NO_LINK)):
        path = os.path.join(c.home, "sandr1.tmp")
        make(path)
        try:
            r = c.run("send", "FAKTURA.DAT", answer_dial=False)
            assert r.status == 11 and NOT_MADE in r.err, (r.status, r.err)
            assert told in r.out + r.err, (r.out, r.err)
            assert not os.path.exists(os.path.join(elsewhere, "made"))
        finally:
            (os.rmdir if os.path.isdir(path) and not os.path.islink(path) else os.remove)(path)


def long_homes(c, source_dir):
    # A home far longer than the old limit of 200 characters.
    base = tempfile.mkdtemp(prefix="sandrova-long-")
    try:
        deep = base
        while len(deep) < 600:
            deep = os.path.join(deep, "k" * 60)
        os.makedirs(deep)
        for name in os.listdir(c.home):
            if name.startswith("sandrova.") and name != "sandrova.lck":
                shutil.copy(os.path.join(c.home, name), deep)
        r = c.run("mail", home=deep)
        assert r.status == 1, (r.status, r.err)
        assert len(journal(deep)) == 1
        # One too long for the system to take with the program's file names is refused so.
        while len(deep) < 4090:
            deep = os.path.join(deep, "k" * min(200, 4090 - len(deep)))
        os.makedirs(deep, exist_ok=True)
        r = c.run("mail", home=deep, answer_dial=False)
        assert r.status == 255 and "too long" in r.err, (r.status, r.err)
    finally:
        shutil.rmtree(base, ignore_errors=True)


def main():
    program, build_dir, source_dir = test_paths()
    home = make_home(source_dir)
    secrets = tempfile.mkdtemp(prefix="sandrova-secrets-")
    elsewhere = tempfile.mkdtemp(prefix="sandrova-elsewhere-")
    try:
        set_setting(home, "modemtyp", "Manuell_Uppringning")
        with Bank(build_dir, source_dir, "--manual") as bank:
            c = Customer(program, home, bank, secrets)
            torn_lines(c)
            planted_links(c, elsewhere)
            temporary_files_in_the_way(c, elsewhere)
            long_homes(c, source_dir)
    finally:
        for folder in (home, secrets, elsewhere):
            shutil.rmtree(folder, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
