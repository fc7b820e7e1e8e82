"""What the command line refuses before anything opens, and what it keeps on standard error
with --quiet: secret files that hold no printable secret or that others may read exit 2
with no byte written to the port, sealed or not; a sealed send with no seal file and no
terminal exits 2; the port's device and reason, the letters of a refused logon and a
closing count that disagrees (exit 0, a journal warning) reach standard error."""

import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import CUSTOMER, PASSWORD, Bank, make_home  # noqa: E402
from clilib import check_entry, journal, run_cli, secret_file  # noqa: E402
from tmuxlib import test_paths  # noqa: E402

WARNING = "Varning! Saknas eller felaktig avstämningsinformation."


class Port:
    """A pty standing in for the modem: what the program writes to it can be read back."""

    def __init__(self):
        self.master, slave = pty.openpty()
        self.device = os.ttyname(slave)
        os.close(slave)

    def written(self):
        data = b""
        while select.select([self.master], [], [], 0.2)[0]:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
        return data

    def close(self):
        os.close(self.master)


def refused_before_the_port(program, home, secrets):
    port = Port()
    try:
        password = secret_file(secrets, "password", PASSWORD + "\n")
        bad = [
            ("blank", b"\n" + PASSWORD.encode() + b"\n", 0o600, "line 1 is blank"),
            ("nul", b"HEM\0IG\n", 0o600, "line 1 holds a NUL byte"),
            ("bom", b"\xef\xbb\xbf" + PASSWORD.encode() + b"\n", 0o600,
             "line 1 begins with a byte order mark"),
            ("utf16", "HEMLIG\n".encode("utf-16"), 0o600, "line 1 is UTF-16"),
            ("open", PASSWORD.encode() + b"\n", 0o644, "group or others may read it"),
            ("unreadable", PASSWORD.encode() + b"\n", 0o000, "Permission denied"),
        ]
        env = {"SANDROVA_COM1": port.device}
        for name, data, mode, why in bad:
            if name == "unreadable" and os.geteuid() == 0:
                continue  # root reads every file
            path = os.path.join(secrets, name)
            with open(path, "wb") as f:
                f.write(data)
            os.chmod(path, mode)
            seal_data = data + b"9\n"  # line 1 as bad as the password's
            seal_path = os.path.join(secrets, name + ".seal")
            with open(seal_path, "wb") as f:
                f.write(seal_data)
            os.chmod(seal_path, mode)
            runs = (
                (["send", "FAKTURA.DAT", "--password-file", path], path),
                (["send", "FAKTURA.DAT", "--password-file", password, "--seal-file", seal_path],
                 seal_path),
                (["send", "BETAL.DAT", "--password-file", password, "--seal-file", seal_path],
                 seal_path),
            )
            for args, named in runs:
                r = run_cli(program, args + ["--home", home, "--quiet"], home, env=env,
                            answer_dial=False, timeout=30)
                assert r.status == 2, (name, args, r.status, r.err)
                assert named + ": " in r.err and why in r.err, (name, args, r.err)
        # A sealed send without a seal file needs a terminal to ask on; an unsealed one not.
        plain = {"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin", "SANDROVA_COM1": port.device,
                 "ASAN_OPTIONS": "detect_leaks=0"}
        r = subprocess.run([program, "send", "BETAL.DAT", "--home", home, "--password-file",
                            password], cwd=home, env=plain, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, start_new_session=True, timeout=30)
        assert r.returncode == 2 and "BETAL.DAT is sealed" in r.stderr, (r.returncode, r.stderr)
        assert port.written() == b""
        assert journal(home) == []
    finally:
        port.close()


def explanations_with_quiet(program, build_dir, source_dir, home, secrets):
    password = secret_file(secrets, "password", PASSWORD + "\n")
    wrong = secret_file(secrets, "wrong", "FEL123\n")

    missing = os.path.join(secrets, "no-such-device")
    r = run_cli(program, ["mail", "--home", home, "--password-file", password, "--quiet"], home,
                env={"SANDROVA_COM1": missing}, answer_dial=False, timeout=30)
    assert r.status == 14 and r.out == "", (r.status, r.out, r.err)
    assert "COM1 = %s: No such file or directory" % missing in r.err.splitlines(), r.err

    with Bank(build_dir, source_dir) as bank:
        env = {"SANDROVA_COM1": bank.link}
        r = run_cli(program, ["mail", "--home", home, "--password-file", wrong, "--quiet"], home,
                    env=env, answer_dial=False, timeout=60)
        assert r.status == 11 and r.out == "", (r.status, r.out, r.err)
        assert "Felaktig kundidentitet eller lösenord." in r.err.splitlines(), r.err

        # The closing record counts three where two came: a warning, and still a success.
        with open(os.path.join(bank.data, "outbox", CUSTOMER, "LBR-260303.txt"), "w",
                  encoding="utf-8") as f:
            f.write("Rad 1\nRad 2\n%0220000003\n")
        r = run_cli(program, ["fetch", "RETUR.DAT", "--date", "260303", "--replace", "--home",
                              home, "--password-file", password, "--quiet"], home, env=env,
                    answer_dial=False, timeout=60)
        assert r.status == 0 and r.out == "", (r.status, r.out, r.err)
        assert WARNING in r.err.splitlines(), r.err
        check_entry(journal(home)[-1], "command", "fetch", records_received=2, bank_count=3,
                    warnings=[WARNING])


def main():
    program, build_dir, source_dir = test_paths()
    secrets = tempfile.mkdtemp(prefix="sandrova-secrets-")
    home = make_home(source_dir, prefix="svref")
    try:
        refused_before_the_port(program, home, secrets)
        explanations_with_quiet(program, build_dir, source_dir, home, secrets)
    finally:
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(secrets, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
