#!/usr/bin/env python3
"""The manners of the tools' command lines: --help and --version from any directory exit 0
on standard output, each with the project's version, which every manual page names too; an
unknown option exits 2 with its complaint and one line of usage on standard error and
nothing on standard output."""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest

ARGS = None
TOOLS = ("banksim", "linesim", "fake3780")


def run(tool, *arguments):
    with tempfile.TemporaryDirectory() as elsewhere:
        return subprocess.run([os.path.join(ARGS.build_dir, tool), *arguments], cwd=elsewhere,
                              capture_output=True, text=True, timeout=10, stdin=subprocess.DEVNULL,
                              env={"PATH": "/usr/bin:/bin", "ASAN_OPTIONS": "detect_leaks=0"})


class ToolOptions(unittest.TestCase):
    def test_help_and_version_work_anywhere(self):
        for tool in TOOLS:
            shown = run(tool, "--help")
            self.assertEqual((shown.returncode, shown.stderr), (0, ""), tool)
            self.assertTrue(shown.stdout.startswith("Usage: " + tool), shown.stdout)
            self.assertIn("--version", shown.stdout)
            # Nothing of the source tree, which the package lacks.
            self.assertNotRegex(shown.stdout, r"tools/|\.md\b", tool)
            version = run(tool, "--version")
            self.assertEqual((version.returncode, version.stderr), (0, ""), tool)
            self.assertRegex(version.stdout, r"^%s \d+\.\d+\.\d+\n$" % tool)

    def test_one_version_everywhere(self):
        with open(os.path.join(ARGS.source_dir, "CMakeLists.txt")) as f:
            version = re.search(r"project\(sandrova VERSION (\S+)", f.read()).group(1)
        for tool in ("sandrova",) + TOOLS:
            shown = run(tool, "--version").stdout
            self.assertTrue(shown.startswith(tool + " ") and shown.endswith(" " + version + "\n"),
                            (tool, shown, version))
        pages = glob.glob(os.path.join(ARGS.source_dir, "man", "*.[1-9]"))
        self.assertTrue(pages)
        for page in pages:
            with open(page, encoding="utf-8") as f:
                heading = f.readline()
            self.assertIn('"Sandrova/PC %s"' % version, heading, page)

    def test_unknown_option_exits_2_with_one_line_of_usage(self):
        for tool in TOOLS:
            refused = run(tool, "--no-such-option")
            self.assertEqual((refused.returncode, refused.stdout), (2, ""), tool)
            lines = refused.stderr.splitlines()
            self.assertEqual(len(lines), 2, refused.stderr)
            self.assertEqual(lines[0], "%s: unknown option --no-such-option" % tool)
            self.assertTrue(lines[1].startswith("Usage: %s " % tool), lines[1])

    def test_other_usage_errors_exit_2(self):
        for tool, arguments in (("banksim", ()), ("banksim", ("--calls", "x", "bank")),
                                ("linesim", ("--speed",)), ("fake3780", ("a", "b"))):
            refused = run(tool, *arguments)
            self.assertEqual((refused.returncode, refused.stdout), (2, ""), (tool, arguments))
            self.assertTrue(refused.stderr.splitlines()[-1].startswith("Usage: " + tool))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.build_dir = os.path.abspath(ARGS.build_dir)
    unittest.main(argv=[sys.argv[0]] + rest)
