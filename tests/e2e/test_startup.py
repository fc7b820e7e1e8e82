#!/usr/bin/env python3
"""Start-up of the real program: the refusal without a home directory, and a normal start
and quit in a real terminal (tmux, 80 x 25, UTF-8)."""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None
NO_HOME = "Programmet hittar ej Sandrova-katalogen eller nödvändiga filer!\n"


def program():
    return os.path.join(ARGS.build_dir, "sandrova")


class Tmux:
    """One tmux server on a private socket, ended with everything it started."""

    def __init__(self, command, cwd):
        self.socket = "sandrova-e2e-%d" % os.getpid()
        self.run("new-session", "-d", "-x", "80", "-y", "25", "-c", cwd,
                 "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color PATH=/usr/bin:/bin "
                 "sh -c '%s; echo rc=$?; sleep 60'" % command)

    def run(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              check=True, capture_output=True, text=True).stdout

    def keys(self, *keys):
        self.run("send-keys", *keys)

    def screen(self):
        return self.run("capture-pane", "-p")

    def wait_for(self, text, seconds=10):
        deadline = time.time() + seconds
        while time.time() < deadline:
            shown = self.screen()
            if text in shown:
                return shown
            time.sleep(0.1)
        raise AssertionError("%r did not appear; the screen shows:\n%s" % (text, self.screen()))

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


class Startup(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="sandrova-e2e-")

    def tearDown(self):
        shutil.rmtree(self.home)

    def test_no_home_directory_is_refused_with_status_255(self):
        result = subprocess.run([program()], cwd=self.home, capture_output=True,
                                env={"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "PATH": self.home})
        self.assertEqual(result.returncode, 255)
        self.assertEqual(result.stdout.decode("utf-8"), NO_HOME)

    def test_screen_needs_a_terminal(self):
        with open(os.path.join(self.home, "sandrova.par"), "wb"):
            pass
        result = subprocess.run([program()], cwd=self.home, capture_output=True, timeout=10,
                                stdin=subprocess.DEVNULL,
                                env={"LANG": "C.UTF-8", "PATH": self.home, "TERM": "xterm",
                                     "ASAN_OPTIONS": "detect_leaks=0"})
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"\n**** PANEL Plus: initialisation failed ****\n")

    def test_start_in_home_directory_and_quit(self):
        with open(os.path.join(self.home, "SANDROVA.PAR"), "wb"):
            pass
        tmux = Tmux(program(), self.home)
        try:
            shown = tmux.wait_for("Betalverk  Sandrova/PC  Version 2.1")
            self.assertIn("┌" + "─" * 78 + "┐", shown)
            self.assertIn("DATAÖVERF", shown)
            tmux.keys("Escape")
            time.sleep(0.3)
            tmux.keys("a")
            shown = tmux.wait_for("rc=")
            self.assertIn("rc=0", shown)
            self.assertNotIn("Betalverk", shown)  # the terminal's own screen is back
        finally:
            tmux.close()

    def test_no_core_file_holds_the_programs_memory(self):
        # The seal key and the password pass through the program's memory in clear.
        with open(os.path.join(self.home, "SANDROVA.PAR"), "wb"):
            pass
        tmux = Tmux("ulimit -c unlimited; ASAN_OPTIONS=disable_coredump=0 %s" % program(),
                    self.home)
        try:
            tmux.wait_for("Betalverk  Sandrova/PC  Version 2.1")
            pid = int(tmux.run("display-message", "-p", "#{pane_pid}").strip())
            sandrova = [p for p in [pid] + children_of(pid) if comm(p) == "sandrova"]
            self.assertEqual(len(sandrova), 1)
            os.kill(sandrova[0], signal.SIGABRT)
            tmux.wait_for("rc=")
            self.assertEqual([n for n in os.listdir(self.home) if n.startswith("core")], [])
        finally:
            tmux.close()


def children_of(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def comm(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
