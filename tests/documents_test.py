#!/usr/bin/env python3
"""The documents against the program and the tree: every path the README
names exists; `--help`, the manual page and the README list the same
device names and the same exit statuses; the README's example session is
what the program shows and writes for its answers.

    documents_test.py PROGRAM
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
PROGRAM = None


def read(*parts):
    with open(os.path.join(ROOT, *parts), encoding="utf-8") as f:
        return f.read()


def statuses(text):
    """The exit statuses a text names: its numbers, and 128+n for a fatal signal."""
    text = re.sub(r"128\s*\+\s*n", " 128+n ", text)
    found = set(re.findall(r"(?<![\w.+-])(128\+n|\d+)(?![\w.])", text))
    return found


def devices(text):
    """The device names a text names, ranges such as "LPT1: to LPT3:" spelled out."""
    text = re.sub(r"\\-", "-", text).replace("`", "")
    names = set(re.findall(r"\b([A-Z]{3,4}\d?:)", text))
    for kind, first, last in re.findall(r"\b(LPT|COM)(\d):\s*(?:to|-)\s*(?:LPT|COM)?(\d):?", text):
        names.update(f"{kind}{n}:" for n in range(int(first), int(last) + 1))
    return names


class Documents(unittest.TestCase):
    def setUp(self):
        self.readme = read("README.md")
        self.help = subprocess.run([PROGRAM, "--help"], capture_output=True, text=True, timeout=10).stdout
        self.manual = read("doc", "quorvex.1.in")

    def test_paths_the_documents_name_exist(self):
        texts = self.readme + read("doc", "contributing.md") + read("doc", "measurements.md")
        named = set(re.findall(r"`((?:src|tests|bench|fuzz|doc|include|cmake|\.ci)/[\w./<>*-]*|[\w-]+\.sh)`", texts))
        named |= set(re.findall(r"\]\((doc/[\w.-]+)\)", self.readme))
        self.assertTrue(named)
        missing = []
        for path in named:
            if "<" in path or "*" in path:  # a pattern: its folder must exist
                path = path.split("<")[0].split("*")[0]
            if not os.path.exists(os.path.join(ROOT, path)):
                missing.append(path)
        self.assertEqual(missing, [])

    def test_the_same_exit_statuses_everywhere(self):
        table = self.readme.split("## Stops and exit statuses", 1)[1].split("\n\n", 2)[1]
        readme = statuses("\n".join(row.split("|")[1] for row in table.splitlines() if row.startswith("| ")
                                    and not row.startswith("| Status")))
        usage = statuses(self.help.split("Exit status:", 1)[1].split("\n\n", 1)[0])
        manual = statuses(self.manual.split(".SH EXIT STATUS", 1)[1].split(".SH", 1)[0])
        self.assertEqual(readme, {"0", "2", "7", "61", "72", "129", "130", "131", "141", "143", "128+n"})
        self.assertEqual(usage, readme)
        self.assertEqual(manual, readme)

    def test_the_same_devices_everywhere(self):
        source = read("src", "output", "output.cpp")
        program = set(re.findall(r'"([A-Z]{3,4}\d?:)"', source))
        self.assertEqual(len(program), 11)
        table = self.readme.split("## Device names", 1)[1].split("\n\n", 3)[2]
        self.assertEqual(devices(table), program)
        self.assertEqual(devices(self.help.split("Device names", 1)[1].split("\n\n", 1)[0]), program)
        self.assertEqual(devices(self.manual.split(".SH DEVICES", 1)[1].split(".SH", 1)[0]), program)

    def test_the_example_session_is_the_programs(self):
        section = self.readme.split("## A session", 1)[1]
        answers = re.findall(r"`([^`]+)`", section.strip().split("\n\n", 1)[0])  # "(answers typed: `3`, `refs`, `42`)"
        blocks = re.findall(r"```\n(.*?)```", section, re.S)
        screen, file = blocks[0], blocks[1]
        with tempfile.TemporaryDirectory(prefix="quorvex-documents-") as d:
            r = subprocess.run([PROGRAM], input="".join(a + "\n" for a in answers).encode(), cwd=d,
                               capture_output=True, timeout=30)
            self.assertEqual(r.returncode, 0)
            with open(os.path.join(d, answers[1] + ".htm"), "rb") as f:
                written = f.read()
        where = "the README's example session (## A session) no longer matches the program: update it"
        self.assertEqual(r.stdout.decode("utf-8").rstrip("\n") + "\n", screen, where)
        self.assertEqual(written.decode("cp437"), file.replace("\n", "\r\n"), where)

    def test_one_version(self):
        version = re.search(r"project\(quorvex VERSION ([\d.]+)", read("CMakeLists.txt")).group(1)
        out = subprocess.run([PROGRAM, "--version"], capture_output=True, text=True, timeout=10).stdout
        self.assertEqual(out, f"quorvex {version}\n")
        for name, text in (("src", read("src", "core", "driver.cpp") + read("src", "program", "main.cpp")),
                           ("manual", self.manual)):
            self.assertNotIn(version, text, f"the version written into {name}")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
