"""A tmux server of the test's own on a private socket, running one program at 80 x 25.

Only the server started here is ever ended (kill-server on its own socket)."""

import argparse
import itertools
import os
import subprocess
import time

_counter = itertools.count()

# What a test's tmux server takes from the caller's environment.
KEPT = ("HOME", "USER", "LOGNAME", "TMPDIR", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")


def test_paths():
    """The program, the build folder and the source folder, from the command line's
    --build-dir and --source-dir (as ctest starts every end-to-end test)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    return os.path.join(build_dir, "sandrova"), build_dir, args.source_dir


class Tmux:
    def __init__(self, columns=80, rows=25):
        self.socket = "sandrova-test-%d-%d" % (os.getpid(), next(_counter))
        self.columns = columns
        self.rows = rows
        # The program sees only what the test sets: the system's PATH and a UTF-8 locale,
        # none of the caller's SANDROVA_ variables or programs of its own PATH.
        self.env = {name: os.environ[name] for name in KEPT if name in os.environ}
        self.env.update({"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        self.started = False

    def run(self, *args, check=True):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                                env=self.env, capture_output=True, text=True)
        if check and result.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (" ".join(args), result.stderr))
        return result.stdout

    def start(self, command, cwd, env=None):
        """Starts `command` (a shell command line) in a new session in directory cwd."""
        if env:
            self.env.update(env)
        self.run("new-session", "-d", "-s", "main", "-x", str(self.columns), "-y", str(self.rows),
                 "-c", cwd, command)
        self.started = True
        self.run("set-option", "-g", "remain-on-exit", "on")

    def close(self):
        if self.started:
            self.run("kill-server", check=False)
            self.started = False

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def send_keys(self, *keys):
        self.run("send-keys", "-t", "main", *keys)

    def send_text(self, text):
        self.run("send-keys", "-t", "main", "-l", text)

    def resize(self, columns, rows):
        self.run("resize-window", "-t", "main", "-x", str(columns), "-y", str(rows))

    def capture(self):
        """The pane's lines, trailing blanks removed."""
        text = self.run("capture-pane", "-p", "-t", "main")
        return [line.rstrip() for line in text.split("\n")[:self.rows]]

    def flag(self, name):
        return self.run("display-message", "-p", "-t", "main", "#{%s}" % name).strip()

    def pane_pid(self):
        return int(self.flag("pane_pid"))

    def wait_for(self, predicate, timeout=10.0, what="the screen"):
        """Polls the screen until predicate(lines) holds; returns the lines or raises."""
        deadline = time.monotonic() + timeout
        while True:
            lines = self.capture()
            if predicate(lines):
                return lines
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; screen:\n%s"
                                     % (what, "\n".join(lines)))
            time.sleep(0.05)


def children_of(pid):
    """The process ids whose parent is pid."""
    path = "/proc/%d/task/%d/children" % (pid, pid)
    try:
        with open(path) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def comm(pid):
    """The command name of a process, or "" once it has ended."""
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def running(pid):
    """True while pid is a process that has not ended (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False
