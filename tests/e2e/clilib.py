"""Running the program's command line as a script would, with a terminal of its own (a
pty) for the questions it asks there, and its standard output and error in files."""

import json
import os
import pty
import select
import tempfile
import time

DIAL_PROMPT = "godtycklig tangent"


class Run:
    def __init__(self, status, out, err, terminal):
        self.status = status
        self.out = out
        self.err = err
        self.terminal = terminal


def run_cli(program, args, cwd, env=None, answer_dial=True, timeout=90, watch=None):
    """Runs program with args in cwd on a pty of its own; a dial prompt on the terminal is
    answered with Enter when answer_dial. watch(pid, terminal_text) is called while it
    runs; bytes it returns are typed on the terminal. Returns a Run."""
    folder = tempfile.mkdtemp(prefix="sandrova-cli-")
    out_path = os.path.join(folder, "out")
    err_path = os.path.join(folder, "err")
    environment = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin",
                   "ASAN_OPTIONS": "detect_leaks=0"}
    environment.update(env or {})
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execve("/bin/sh", ["sh", "-c", 'exec "$0" "$@" >"%s" 2>"%s"' % (out_path, err_path),
                              program, *args], environment)
    terminal = b""
    answered = 0
    deadline = time.monotonic() + timeout
    status = None
    while status is None:
        assert time.monotonic() < deadline, "the program did not end: %r" % terminal
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                terminal += os.read(fd, 4096)
            except OSError:
                pass
        text = terminal.decode("utf-8", "replace")
        if answer_dial and text.count(DIAL_PROMPT) > answered:
            answered += 1
            os.write(fd, b"\r")
        if watch:
            typed = watch(pid, text)
            if typed:
                os.write(fd, typed)
        done, code = os.waitpid(pid, os.WNOHANG)
        if done:
            status = os.waitstatus_to_exitcode(code)
    os.close(fd)
    with open(out_path, encoding="utf-8") as f:
        out = f.read()
    with open(err_path, encoding="utf-8") as f:
        err = f.read()
    for path in (out_path, err_path):
        os.remove(path)
    os.rmdir(folder)
    return Run(status, out, err, terminal.decode("utf-8", "replace"))


def secret_file(folder, name, text, mode=0o600):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)
    return path


def journal(home):
    """The journal's lines as objects; every line must be whole JSON."""
    path = os.path.join(home, "journal.jsonl")
    if not os.path.exists(path):
        return []
    assert os.stat(path).st_mode & 0o777 == 0o600, oct(os.stat(path).st_mode)
    with open(path, "rb") as f:
        data = f.read()
    assert data.endswith(b"\n"), data[-100:]
    return [json.loads(line) for line in data.decode("utf-8").splitlines()]


def check_no_secret(home, *secrets):
    with open(os.path.join(home, "journal.jsonl"), encoding="utf-8") as f:
        text = f.read()
    for secret in secrets:
        assert secret not in text, secret


JOURNAL_FIELDS = {"time", "duration_s", "via", "command", "file", "service", "kind",
                  "records_sent", "records_received", "amount", "seal", "bank_count",
                  "letters", "warnings", "result", "message"}


def check_entry(entry, via, command, result=0, **fields):
    assert JOURNAL_FIELDS <= set(entry), entry
    assert entry["via"] == via and entry["command"] == command, entry
    assert entry["result"] == result, entry
    assert len(entry["time"]) == 25 and entry["time"][10] == "T" and entry["time"][19] in "+-"
    for name, value in fields.items():
        assert entry[name] == value, (name, entry)


