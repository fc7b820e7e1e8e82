#!/usr/bin/env python3
"""Start-up of the real program: the refusal without a home directory, and a normal start
and quit in a real terminal (tmux, 80 x 25, UTF-8)."""
import argparse
import itertools
import os
import pty
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import children_of, comm  # noqa: E402

ARGS = None
NO_HOME = "Programmet hittar ej Sandrova-katalogen eller nödvändiga filer!\n"


def program():
    return os.path.join(ARGS.build_dir, "sandrova")


_servers = itertools.count()


class Tmux:
    """One tmux server on a private socket, ended with everything it started."""

    def __init__(self, command, cwd, locale="C.UTF-8"):
        # A socket of its own for each server: a server that the test before has just told
        # to end may still hold the name.
        self.socket = "sandrova-e2e-%d-%d" % (os.getpid(), next(_servers))
        self.run("new-session", "-d", "-x", "80", "-y", "25", "-c", cwd,
                 "env LANG=%s LC_ALL=%s TERM=xterm-256color PATH=/usr/bin:/bin "
                 "sh -c '%s; echo rc=$?; sleep 60'" % (locale, locale, command))

    def run(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              check=True, capture_output=True, text=True).stdout

    def keys(self, *keys):
        self.run("send-keys", *keys)

    def screen(self, *options):
        return self.run("capture-pane", "-p", *options)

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
        self.assertEqual(result.stderr.decode("utf-8"), NO_HOME)
        self.assertEqual(result.stdout, b"")

    def run_anywhere(self, *args):
        return subprocess.run([program(), *args], cwd=self.home, capture_output=True,
                              env={"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "PATH": self.home})

    def test_help_and_version_need_no_home_directory(self):
        for option in ("--help", "--version"):
            result = self.run_anywhere(option)
            self.assertEqual(result.returncode, 0, option)
            self.assertEqual(result.stderr, b"", option)
            self.assertIn(b"sandrova", result.stdout, option)
        self.assertIn("255  a start-up check failed", self.run_anywhere("--help").stdout.decode())
        self.assertIn(b"--help", self.run_anywhere("send", "X", "--help").stdout)

    def test_usage_errors_exit_2_on_standard_error(self):
        for args in (["--bogus"], ["send"], ["frobnicate"], ["mail", "--date", "260101"],
                     ["fetch", "X", "--date", "26-01-01"], ["send", "A", "B"]):
            result = self.run_anywhere(*args)
            self.assertEqual(result.returncode, 2, args)
            self.assertEqual(result.stdout, b"", args)
            lines = result.stderr.decode().splitlines()
            self.assertEqual(len(lines), 2, (args, lines))
            self.assertTrue(lines[1].startswith("usage: sandrova"), lines)

    def test_given_home_directory_comes_before_the_search(self):
        result = self.run_anywhere("mail", "--home", self.home)
        self.assertEqual(result.returncode, 255)
        self.assertIn(b"holds no sandrova.par", result.stderr)
        with open(os.path.join(self.home, "sandrova.par"), "wb"):
            pass
        elsewhere = tempfile.mkdtemp(prefix="sandrova-e2e-")
        try:
            result = subprocess.run([program(), "journal"], cwd=elsewhere, capture_output=True,
                                    env={"LANG": "C.UTF-8", "PATH": elsewhere,
                                         "SANDROVA_HOME": self.home})
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(result.stdout.startswith(b"time"), result.stdout)
        finally:
            shutil.rmtree(elsewhere)

    def test_screen_that_cannot_start_says_why(self):
        with open(os.path.join(self.home, "sandrova.par"), "wb"):
            pass
        banner = "\n**** PANEL Plus: initialisation failed ****\nsandrova: the screen cannot start: "
        cases = [
            (False, "xterm", "standard input is not a terminal\n"),
            (True, "dumb", 'the terminal type "dumb" (TERM) cannot move the cursor; a '
                           'full-screen program needs one that can, such as xterm or linux\n'),
            (True, "no-such-terminal",
             'the terminal type "no-such-terminal" (TERM) is unknown: no terminfo entry\n'),
        ]
        for on_terminal, term, reason in cases:
            master, terminal = pty.openpty() if on_terminal else (None, None)
            try:
                result = subprocess.run(
                    [program()], cwd=self.home, capture_output=not on_terminal, timeout=10,
                    stdin=terminal if on_terminal else subprocess.DEVNULL,
                    stdout=terminal if on_terminal else None,
                    stderr=subprocess.PIPE if on_terminal else None,
                    env={"LANG": "C.UTF-8", "PATH": self.home, "TERM": term,
                         "ASAN_OPTIONS": "detect_leaks=0"})
            finally:
                if on_terminal:
                    os.close(master)
                    os.close(terminal)
            self.assertEqual(result.returncode, 1, term)
            self.assertEqual(result.stderr.decode("utf-8"), banner + reason)
            if not on_terminal:
                self.assertEqual(result.stdout, b"")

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


    def test_main_screen_in_the_c_locale_has_frames_and_readable_titles(self):
        with open(os.path.join(self.home, "sandrova.par"), "wb"):
            pass
        tmux = Tmux(program(), self.home, locale="C")
        try:
            shown = tmux.wait_for("Betalverk  Sandrova/PC  Version 2.1")
            for title in ("DATAOVERF", "BREVLADA", "oVRIGT", "HJALP", "AVSLUTA!", "Losenord",
                          "Filnamn", "Losenord anges var gang Sandrova startas!"):
                self.assertIn(title, shown)
            # The frames are the terminal's line drawing: its characters in the alternate
            # character set (shift out), not blanks or question marks.
            rows = shown.split("\n")
            self.assertEqual(rows[1], "l" + "q" * 78 + "k")
            self.assertEqual(rows[5][0] + rows[5][79], "xx")
            self.assertEqual(rows[23], "m" + "q" * 78 + "j")
            self.assertIn("\x0el" + "q" * 78 + "k", tmux.screen("-e").split("\n")[1])
        finally:
            tmux.close()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.build_dir = os.path.abspath(ARGS.build_dir)
    unittest.main(argv=[sys.argv[0]] + rest)
