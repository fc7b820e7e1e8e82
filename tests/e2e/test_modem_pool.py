"""A modem pool: SANDROVA_COM1 lists two devices. With the first held by another program
(its lock file names a living process), a send goes through the second, and the holder's
lock stays as it was; with both held the transfer is refused with exit 14, naming each
device and its holder, or with --wait waits until one is free. Skipped (exit 77) where no lock directory may be written."""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import PASSWORD, Bank, make_home, set_setting  # noqa: E402
from clilib import run_cli, secret_file  # noqa: E402
from tmuxlib import test_paths  # noqa: E402

LOCK_DIRECTORY = "/run/lock"


def lock_file_of(device):
    """The lock file of a terminal device, as the program names it."""
    return os.path.join(LOCK_DIRECTORY, "LCK.." + os.path.realpath(device)[5:].replace("/", "_"))


def hold(device, pid):
    """Makes the lock file of device name pid, as another program would."""
    path = lock_file_of(device)
    with open(path, "x") as f:
        f.write("%10d\n" % pid)
    return path


def main():
    if not os.access(LOCK_DIRECTORY, os.W_OK):
        print("skipped: %s may not be written" % LOCK_DIRECTORY)
        sys.exit(77)
    program, build_dir, source_dir = test_paths()
    home = make_home(source_dir, prefix="svpool")
    secrets = tempfile.mkdtemp(prefix="sandrova-secrets-")
    holder = subprocess.Popen(["sleep", "600"])
    master, slave = os.openpty()
    busy_device = os.ttyname(slave)
    made = []
    try:
        set_setting(home, "modemtyp", "Manuell_Uppringning")
        password = secret_file(secrets, "password", PASSWORD + "\n")
        with Bank(build_dir, source_dir, "--manual") as bank:
            made.append(hold(busy_device, holder.pid))
            pool = "%s,%s" % (busy_device, bank.link)

            def run(*args):
                return run_cli(program, [*args, "--home", home, "--password-file", password],
                               home, env={"SANDROVA_COM1": pool})

            r = run("send", "FAKTURA.DAT")
            assert r.status == 0, (r.status, r.out, r.err)
            assert bank.received("BGI"), "nothing reached the bank"
            with open(made[0]) as f:
                assert int(f.read()) == holder.pid, "the holder's lock was touched"
            assert not os.path.exists(lock_file_of(bank.link)), "the pool's lock was left"

            made.append(hold(bank.link, holder.pid))
            before = sorted(os.listdir(home))
            r = run("mail")
            assert r.status == 14, (r.status, r.out, r.err)
            held = "Device or resource busy (held by process %d (sleep))" % holder.pid
            told = "COM1 = %s: no device of the pool is free: %s: %s; %s: %s" % (
                pool, busy_device, held, bank.link, held)
            assert told in r.out + r.err, (r.out, r.err)
            assert "406 Uppkoppling meddelar: Kan ej initiera Kommunikationsport!" in r.err
            assert sorted(os.listdir(home)) == before

            # With --wait it waits until a device is free: the bank's, a second later.
            freed = threading.Timer(1.0, os.remove, [made.pop()])
            freed.start()
            start = time.monotonic()
            r = run("mail", "--wait", "30")
            freed.join()
            # It ran: the send's answer took the letters, so nothing was waiting (exit 1).
            assert r.status == 1, (r.status, r.out, r.err)
            assert time.monotonic() - start >= 1.0
    finally:
        for path in made:
            os.remove(path)
        holder.kill()
        holder.wait()
        os.close(master)
        os.close(slave)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(secrets, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
