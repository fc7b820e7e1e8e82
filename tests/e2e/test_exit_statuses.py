"""The exit statuses are one table: `sandrova --help`, README.md and the manual page
sandrova(1) list the same statuses with the same meanings, in the same order."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import test_paths  # noqa: E402


def normal(text):
    """A meaning as the three write it: blanks joined, the first letter small, no full stop."""
    text = " ".join(text.split()).rstrip(".")
    return text[:1].lower() + text[1:]


def from_help(program):
    env = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin",
           "ASAN_OPTIONS": "detect_leaks=0"}
    out = subprocess.run([program, "--help"], capture_output=True, text=True, env=env,
                         check=True, timeout=30).stdout
    section = out[out.index("Exit status:\n"):].splitlines()[1:]
    rows = []
    for line in section:
        row = re.match(r"^ {0,4}(\d+)  (.*)$", line)
        if row:
            rows.append([int(row.group(1)), row.group(2)])
        elif line.startswith(" " * 7) and rows:
            rows[-1][1] += " " + line.strip()
        else:
            break  # the note below the table
    return [(status, normal(meaning)) for status, meaning in rows]


def from_readme(source_dir):
    with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as f:
        text = f.read()
    table = text[text.index("| status | meaning |"):].split("\n\n")[0].splitlines()[2:]
    return [(int(status), normal(meaning))
            for status, meaning in (line.strip("| ").split(" | ", 1) for line in table)]


def from_manual(source_dir):
    with open(os.path.join(source_dir, "man", "sandrova.1"), encoding="utf-8") as f:
        text = f.read()
    section = text[text.index(".SH EXIT STATUS\n"):].split(".SH ", 2)[1]
    section = section.split(".PP\n")[0].replace("\\-", "-")
    return [(int(status), normal(meaning))
            for status, meaning in re.findall(r"\.TP\n\.B (\d+)\n(.*?)(?=\n\.TP\n|\n*$)",
                                              section, re.S)]


def main():
    program, _, source_dir = test_paths()
    table = from_help(program)
    assert [status for status, _ in table] == [0, 1, 2, 10, 11, 12, 13, 14, 15, 16, 255], table
    assert from_readme(source_dir) == table, (from_readme(source_dir), table)
    assert from_manual(source_dir) == table, (from_manual(source_dir), table)
    print("ok")


if __name__ == "__main__":
    main()
