"""The command line dialling banksim's Hayes modem: a busy line exits 14 after the dials
--redial allows, each one a journal line; SIGINT during the dial cancels it through the
job's own clean-up (the modem sent its restore command, no temporary file left) and exits
with the status of its "Avbrott begärt!"."""

import os
import shutil
import signal
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import PASSWORD, SEAL_CHECK, SEAL_COMPLETION, Bank, make_home  # noqa: E402
from clilib import check_entry, journal, run_cli, secret_file  # noqa: E402
from tmuxlib import test_paths  # noqa: E402

DIAL_COMMAND = '> modem    "ATD08-7654321"'


def busy(program, build_dir, source_dir, secrets):
    # A send that never reached the line journals no record sent and no seal, sealed or not.
    home = make_home(source_dir, prefix="svbusy")
    try:
        with Bank(build_dir, source_dir, "--dial", "busy", "--dial-delay", "50") as bank:
            password = secret_file(secrets, "password", PASSWORD + "\n")
            seal = secret_file(secrets, "seal", SEAL_COMPLETION + "\n" + SEAL_CHECK + "\n")
            r = run_cli(program, ["send", "FAKTURA.DAT", "--home", home, "--password-file",
                                  password, "--redial", "1", "--redial-wait", "0"], home,
                        env={"SANDROVA_COM1": bank.link}, answer_dial=False, timeout=100)
            assert r.status == 14, (r.status, r.err)
            failures = [line for line in r.err.splitlines() if line.startswith("401 ")]
            assert failures == ["401 Uppkoppling meddelar: Upptaget!"] * 2, r.err
            lines = r.err.splitlines()
            assert lines[lines.index(failures[0]) + 1] == "Ringer igen om 0 s (försök 2 av 2)", \
                r.err
            r = run_cli(program, ["send", "BETAL.DAT", "--home", home, "--password-file",
                                  password, "--seal-file", seal], home,
                        env={"SANDROVA_COM1": bank.link}, answer_dial=False, timeout=100)
            assert r.status == 14, (r.status, r.err)
            entries = journal(home)
            assert [e["attempt"] for e in entries] == [1, 2, 1], entries
            assert [e["file"] for e in entries] == ["FAKTURA.DAT"] * 2 + ["BETAL.DAT"], entries
            for entry in entries:
                check_entry(entry, "command", "send", result=401, records_sent=0, seal=None,
                            amount=None, message="Uppkoppling meddelar: Upptaget!")
            assert not [n for n in os.listdir(home) if n.endswith(".tmp")]
    finally:
        shutil.rmtree(home, ignore_errors=True)


def interrupted(program, build_dir, source_dir, secrets):
    home = make_home(source_dir, prefix="svint")
    trace = os.path.join(secrets, "trace")
    interrupted_at = []

    def interrupt_in_the_dial(pid, _terminal):
        if interrupted_at or not os.path.exists(trace):
            return
        with open(trace) as f:
            if DIAL_COMMAND in f.read():
                os.kill(pid, signal.SIGINT)
                interrupted_at.append(time.monotonic())

    try:
        with Bank(build_dir, source_dir, "--dial-delay", "60000") as bank:
            password = secret_file(secrets, "password", PASSWORD + "\n")
            r = run_cli(program, ["send", "FAKTURA.DAT", "--home", home, "--password-file",
                                  password, "--trace", trace], home,
                        env={"SANDROVA_COM1": bank.link}, answer_dial=False, timeout=100,
                        watch=interrupt_in_the_dial)
            assert interrupted_at, "the dial never began"
            assert time.monotonic() - interrupted_at[0] < 10, "the cancel took too long"
            assert r.status == 14, (r.status, r.err)
            assert "407 Uppkoppling meddelar: Avbrott begärt!" in r.err, r.err
            with open(trace) as f:
                after_dial = f.read().split(DIAL_COMMAND, 1)[1]
            assert '> modem    "ATE1"' in after_dial, after_dial  # the modem was put back
            assert not [n for n in os.listdir(home) if n.endswith(".tmp")], os.listdir(home)
            check_entry(journal(home)[-1], "command", "send", result=407)
            assert os.stat(trace).st_mode & 0o777 == 0o600
            with open(trace) as f:
                assert PASSWORD not in f.read()
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    program, build_dir, source_dir = test_paths()
    secrets = tempfile.mkdtemp(prefix="sandrova-secrets-")
    failures = []

    def run(test, folder):
        try:
            test(program, build_dir, source_dir, folder)
        except BaseException as e:  # noqa: B902 - reported below
            failures.append((test.__name__, e))

    # The two dial through the modem's fixed waits: side by side, each with its own bank.
    try:
        folders = [os.path.join(secrets, name) for name in ("a", "b")]
        threads = []
        for test, folder in zip((interrupted, busy), folders):
            os.mkdir(folder)
            threads.append(threading.Thread(target=run, args=(test, folder)))
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for name, e in failures:
            print("%s: %r" % (name, e))
        assert not failures
    finally:
        shutil.rmtree(secrets, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
