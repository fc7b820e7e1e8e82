"""The command line through a real modem server, ser2net, in front of banksim on a pty:
through its raw TCP accepter (manual dialling) and its telnet(rfc2217) accepter (the Hayes
modem, the line's speed set through the COM port option), a mailbox fetch, a sealed send
and a fetch leave the same bytes at the bank and in the home directory as over the pty
itself. ser2net killed during a fetch ends it with a clean 5xx: the file fetched before
stays as it was and no temporary file is left.

A pty has no modem lines, so ser2net can neither drop DTR on it nor report a carrier:
the drop of DTR at the hang-up over RFC 2217 is shown against banksim's own RFC 2217
listener (test_network_ports). Skipped (exit 77) where ser2net is not installed."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import PASSWORD, Bank, stop  # noqa: E402
from clilib import run_cli, secret_file  # noqa: E402
from netlib import free_port, listening, new_home, pty_results, transfers  # noqa: E402
from tmuxlib import test_paths  # noqa: E402

SER2NET = shutil.which("ser2net", path="/usr/sbin:/usr/bin:/sbin:/bin")
EARLIER = b"THE FILE FETCHED BEFORE\r\n"


class Ser2net:
    """ser2net in the foreground with a configuration of the test's own: a raw and an
    RFC 2217 accepter on free loopback ports, both in front of `device`."""

    def __init__(self, folder, device):
        self.raw = free_port()
        self.rfc2217 = free_port()
        config = os.path.join(folder, "ser2net.yaml")
        with open(config, "w") as f:
            f.write("%%YAML 1.1\n---\n"
                    "connection: &raw\n"
                    "  accepter: tcp,127.0.0.1,%d\n"
                    "  connector: serialdev,%s,9600n81,local\n"
                    "connection: &rfc2217\n"
                    "  accepter: telnet(rfc2217),tcp,127.0.0.1,%d\n"
                    "  connector: serialdev,%s,9600n81,local\n"
                    % (self.raw, device, self.rfc2217, device))
        # -u: no UUCP lock files, so that a ser2net killed leaves none behind.
        self.process = subprocess.Popen([SER2NET, "-n", "-u", "-c", config],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        assert listening(self.raw) and listening(self.rfc2217), "ser2net does not listen"

    def kill(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
        self.process.wait()

    def close(self):
        stop(self.process)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def through_ser2net(program, build_dir, source_dir, secrets, kind, expected):
    manual = kind == "tcp"
    home = new_home(source_dir, manual)
    folder = tempfile.mkdtemp(prefix="sandrova-ser2net-")
    try:
        with Bank(build_dir, source_dir, *(["--manual"] if manual else [])) as bank, \
                Ser2net(folder, bank.link) as server:
            port = server.raw if manual else server.rfc2217
            files = transfers(program, home, "%s:127.0.0.1:%d" % (kind, port), secrets)
            assert files == expected[0], kind
            assert bank.received("LBI") == expected[1], kind
            if not manual:
                assert "modem -> CONNECT 9600" in bank.log(), bank.log()
    finally:
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)


def killed_during_fetch(program, build_dir, source_dir, secrets):
    home = new_home(source_dir, manual=True)
    folder = tempfile.mkdtemp(prefix="sandrova-ser2net-")
    trace = os.path.join(folder, "trace")
    target = os.path.join(home, "RETUR.DAT")
    with open(target, "wb") as f:
        f.write(EARLIER)
    password = secret_file(secrets, "password", PASSWORD + "\n")
    killed = []
    try:
        # The bank takes the program's ACK of its second frame as lost and waits long
        # before it sends the frame again: the fetch is under way when ser2net goes.
        with Bank(build_dir, source_dir, "--manual", "--fault", "ignore-ack:2",
                  "--ack-timeout", "60000") as bank, Ser2net(folder, bank.link) as server:

            def kill_after_two_frames(_pid, _terminal):
                if killed or not os.path.exists(trace):
                    return
                with open(trace, errors="replace") as f:
                    if f.read().count("< data") >= 2:
                        server.kill()
                        killed.append(True)

            r = run_cli(program, ["fetch", "RETUR.DAT", "--date", "260302", "--replace",
                                  "--home", home, "--password-file", password, "--trace", trace],
                        home, env={"SANDROVA_COM1": "tcp:127.0.0.1:%d" % server.raw},
                        watch=kill_after_two_frames)
        assert killed, "the fetch never got under way"
        assert r.status == 15, (r.status, r.out, r.err)
        assert [line for line in r.err.splitlines() if line.startswith("5")], r.err
        with open(target, "rb") as f:
            assert f.read() == EARLIER
        assert not [n for n in os.listdir(home) if n.endswith(".tmp")], os.listdir(home)
    finally:
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)


def main():
    if not SER2NET:
        print("skipped: ser2net is not installed")
        sys.exit(77)
    program, build_dir, source_dir = test_paths()
    secrets = tempfile.mkdtemp(prefix="sandrova-secrets-")
    try:
        expected = pty_results(program, build_dir, source_dir, secrets)
        for kind in ("tcp", "rfc2217"):
            through_ser2net(program, build_dir, source_dir, secrets, kind, expected)
        killed_during_fetch(program, build_dir, source_dir, secrets)
    finally:
        shutil.rmtree(secrets, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
