#!/usr/bin/env python3
"""Whole sessions in a real 80x25 terminal (a tmux pane): what the user sees,
and the terminal's mode after the program has ended."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import itertools
import unittest

PROGRAM = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
SOCKETS = itertools.count()
GREETING = [
    "Welcome to the Quorvex.",
    "This is version 1.3",
    "This version generates a bibliographical file in HTML format.",
]


class Pane:
    """A detached tmux server of our own with one 80x25 pane running a script
    that notes the terminal mode before and after the program and its exit
    status, then waits so the screen can still be read."""

    def __init__(self, directory, command=None):
        self.dir = directory
        self.socket = os.path.join(directory, f"tmux-{next(SOCKETS)}.sock")  # a new server, a new socket
        script = os.path.join(directory, "session.sh")
        with open(script, "w") as f:
            f.write(
                "trap true INT QUIT\n"  # the shell outlives a Ctrl-C meant for the program
                "ulimit -c 0\n"
                "stty -g > before\n"
                + (command or f"bash -c 'echo $$ > pid; exec \"$0\"' '{PROGRAM}'") + "\n"
                "echo $? > status.tmp && mv status.tmp status\n"
                "stty -g > after.tmp && mv after.tmp after\n"
                # Once told to, write as any program after ours would: from
                # the top, a line of 100 characters, then down to row 25.
                "while [ ! -e go ]; do sleep 0.05; done\n"
                "printf '\\033[H\\033[2J%s\\n' " + "w" * 100 + "\n"
                "seq 22\n"
                "printf END\n"
                "exec sleep 600\n"
            )
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                  "-c", directory, "bash " + script)
        self.tmux("set-option", "-g", "status", "off")
        if command is None:
            self.wait_for(lambda: self.rows()[0].startswith("Welcome"))

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), check=True,
                              capture_output=True, text=True).stdout

    def keys(self, *keys, literal=False):
        self.tmux("send-keys", *(["-l"] if literal else []), *keys)

    def type_line(self, text):
        if text:
            self.keys(text, literal=True)
        self.keys("Enter")

    def rows(self):
        out = self.tmux("capture-pane", "-p")
        rows = out.split("\n")[:25]
        return rows + [""] * (25 - len(rows))

    def cursor(self):
        x, y = self.tmux("display-message", "-p", "#{cursor_x},#{cursor_y}").strip().split(",")
        return int(y) + 1, int(x) + 1  # row, column from 1

    def wait_for(self, condition, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            try:
                if condition():
                    return
            except (IndexError, subprocess.CalledProcessError, FileNotFoundError):
                pass
            time.sleep(0.05)
        raise AssertionError("timed out; screen:\n" + "\n".join(self.rows()))

    def wait_until_ended(self):
        self.wait_for(lambda: os.path.exists(os.path.join(self.dir, "after")))
        with open(os.path.join(self.dir, "status")) as f:
            return int(f.read())

    def mode_restored(self):
        with open(os.path.join(self.dir, "before")) as b, open(os.path.join(self.dir, "after")) as a:
            before, after = b.read(), a.read()
        if before != after:
            print(f"terminal mode before: {before.strip()}\n              after:  {after.strip()}", file=sys.stderr)
        return before == after

    def pid(self):
        with open(os.path.join(self.dir, "pid")) as f:
            return int(f.read())

    def shell_writes_normally(self):
        """After the program: the mode is the shell's, a long line wraps,
        the last row is written, in the terminal's own colours."""
        self.wait_until_ended()
        with open(os.path.join(self.dir, "go"), "w"):
            pass
        self.wait_for(lambda: self.rows()[24].startswith("END"))
        rows = self.rows()
        coloured = self.tmux("capture-pane", "-p", "-e", "-S", "24", "-E", "24").split("\n")[0]
        return (self.mode_restored() and rows[0] == "w" * 80 and rows[1] == "w" * 20
                and rows[24] == "END" and coloured == "END")

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)


def entry_rows(entry):
    """The rows an entry fills on the screen, 80 columns each."""
    rows = [entry[i:i + 80].rstrip(" ") for i in range(0, len(entry), 80)]
    if len(entry) % 80 == 0:
        rows.append("")  # the cursor is already on the next row before the line end
    return rows


def entries(path):
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")[1:-1]
    return [l.split(b". ", 1)[1][:-5].decode("cp437") for l in lines]


class TerminalSession(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quorvex-pty-")
        self.pane = Pane(self.dir)

    def tearDown(self):
        self.pane.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_every_way_out_gives_the_terminal_back(self):
        def answers(*lines):
            return lambda p: [p.type_line(l) for l in lines]

        def running(then):
            def act(p):
                answers("10000000", "big", "3")(p)
                # Each entry shows as it is made, long before the end.
                p.wait_for(lambda: sum(r.endswith(".") or r.endswith("<br>") for r in p.rows()) > 3 and
                           os.path.getsize(os.path.join(p.dir, "big.htm")) > 20000)
                then(p)
            return act

        def signal(number):
            return lambda p: os.kill(p.pid(), number)

        ways = [
            ("normal end", answers("2", "out", "1"), 0),
            ("error stop", answers("1", "no/such/dir"), 76),
            ("Ctrl-C while running", running(lambda p: p.keys("C-c")), 130),
            ("Ctrl-\\ while running", running(lambda p: p.keys("C-\\")), 131),
            ("SIGTERM while running", running(signal(15)), 143),
            ("SIGHUP at a prompt", lambda p: (p.keys("12"), time.sleep(0.2), signal(1)(p)), 129),
            ("SIGSEGV while running", running(signal(11)), 139),
        ]
        for name, act, status in ways:
            with self.subTest(name):
                self.pane.close()
                for leftover in ("pid", "status", "after", "go"):
                    if os.path.exists(os.path.join(self.dir, leftover)):
                        os.remove(os.path.join(self.dir, leftover))
                self.pane = p = Pane(self.dir)
                act(p)
                self.assertEqual(p.wait_until_ended(), status)
                if os.path.exists(os.path.join(self.dir, "big.htm")):
                    # A stop ends on a whole line; a fatal signal ends at once.
                    with open(os.path.join(self.dir, "big.htm"), "rb") as f:
                        self.assertTrue(f.read().endswith(b" <br>\r\n") or status == 139)
                    os.remove(os.path.join(self.dir, "big.htm"))
                self.assertTrue(p.shell_writes_normally(), "\n".join(p.rows()))

    def test_whole_session_rows_and_restored_terminal(self):
        p = self.pane
        p.type_line("3")
        p.type_line("out")
        p.type_line("42")
        self.assertEqual(p.wait_until_ended(), 0)
        made = entries(os.path.join(self.dir, "out.htm"))
        self.assertEqual(len(made), 3)
        expected = GREETING + [
            "Number of references?3",
            "Name of output file? [Full path, no extension]out",
            "",
            "Random Number Seed? 42",
        ]
        for i, entry in enumerate(made):
            if i:
                expected.append("")  # one empty row before each later entry
            expected += entry_rows(entry)
        expected += [""] * (25 - len(expected))
        self.assertEqual(p.rows(), expected)
        # The cursor stays where the last line end left it: column 1 below the last entry.
        last_row = max(i for i, r in enumerate(expected) if r) + 1
        self.assertEqual(p.cursor(), (last_row + 1, 1))
        self.assertTrue(p.mode_restored())

    def test_scrolling_keeps_row_25_and_the_newest_rows(self):
        p = self.pane
        p.type_line("12")
        p.type_line("many")
        p.type_line("7")
        self.assertEqual(p.wait_until_ended(), 0)
        shown = GREETING + ["Number of references?12", "Name of output file? [Full path, no extension]many",
                            "", "Random Number Seed? 7"]
        for i, entry in enumerate(entries(os.path.join(self.dir, "many.htm"))):
            if i:
                shown.append("")
            shown += entry_rows(entry)
        shown.append("")  # the row the cursor ends on
        self.assertGreater(len(shown), 24)
        self.assertEqual(p.rows()[:24], shown[-24:])
        self.assertEqual(p.rows()[24], "")
        self.assertEqual(p.cursor(), (24, 1))
        self.assertTrue(p.mode_restored())

    def test_line_editor_keys(self):
        p = self.pane
        p.keys("9", "C-a", "BSpace", "7")
        p.wait_for(lambda: p.rows()[3] == "Number of references?97")
        p.keys("Escape")  # a lone Esc erases the whole answer
        p.wait_for(lambda: p.rows()[3] == "Number of references?")
        p.keys("1", "C-a")
        p.wait_for(lambda: p.rows()[3] == "Number of references?1\u263a")  # control bytes show glyphs
        p.keys("Enter")
        # Type past the end of the row, then erase back over the boundary.
        long_name = "d" * 40
        p.keys(long_name, literal=True)
        p.wait_for(lambda: p.rows()[5] == "d" * 6)
        for _ in range(10):
            p.keys("Left")
        p.wait_for(lambda: p.rows()[5] == "" and p.rows()[4].endswith("d" * 30))
        p.keys("F5", "Up")  # keys without a character store byte 0, shown blank
        p.wait_for(lambda: p.cursor() == (5, 47 + 32))
        p.keys("BSpace", "BSpace", "x")
        p.keys("Enter")
        p.type_line("1")
        self.assertEqual(p.wait_until_ended(), 0)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "d" * 30 + "x.htm")))
        self.assertTrue(p.mode_restored())

    def test_error_line_for_a_missing_directory(self):
        p = self.pane
        p.type_line("1")
        p.type_line("no/such/dir")
        self.assertEqual(p.wait_until_ended(), 76)
        rows = p.rows()
        self.assertEqual(rows[4], "Name of output file? [Full path, no extension]no/such/dir")
        self.assertEqual(rows[5], "")
        self.assertEqual(rows[6], "Error 76 at pgm-ctr: 8")
        self.assertNotIn("Random Number Seed?", "\n".join(rows))
        self.assertEqual(p.cursor(), (7, 23))  # right after the message
        self.assertTrue(p.mode_restored())

    def test_ctrl_c_ends_cleanly_with_whole_lines(self):
        p = self.pane
        p.type_line("10000000")
        p.type_line("big")
        p.type_line("3")
        path = os.path.join(self.dir, "big.htm")
        p.wait_for(lambda: os.path.getsize(path) > 20000)
        p.keys("C-c")
        self.assertEqual(p.wait_until_ended(), 130)
        with open(path, "rb") as f:
            content = f.read()
        self.assertTrue(content.endswith(b" <br>\r\n"))
        self.assertTrue(p.mode_restored())

    def test_keyboard_given_back_when_the_screens_reader_goes_away(self):
        self.pane.close()
        self.pane = p = Pane(self.dir, f"'{PROGRAM}' | head -c 30 > head.txt; echo ${{PIPESTATUS[0]}} > program.status")
        head = os.path.join(self.dir, "head.txt")
        p.wait_for(lambda: os.path.getsize(head) == 30)
        time.sleep(0.3)  # head has what it wanted and is gone: the next screen output finds no reader
        p.type_line("5")
        p.type_line("gone")
        p.type_line("1")
        p.wait_until_ended()
        with open(os.path.join(self.dir, "program.status")) as f:
            self.assertEqual(f.read().strip(), "141")
        self.assertTrue(p.mode_restored())

    def test_ctrl_z_gives_the_terminal_back_and_fg_redraws(self):
        self.pane.close()
        self.pane = p = Pane(self.dir, "PS1='ready$ ' bash --norc --noprofile -i")
        p.wait_for(lambda: "ready$" in "\n".join(p.rows()))
        p.type_line(f"'{PROGRAM}'")
        p.wait_for(lambda: p.rows()[0].startswith("Welcome"))
        p.type_line("2")
        p.wait_for(lambda: p.rows()[4].startswith("Name of output file?"))
        p.keys("C-z")
        p.wait_for(lambda: "Stopped" in "\n".join(p.rows()))
        p.type_line("stty -g > stopped.tmp && mv stopped.tmp stopped")
        p.wait_for(lambda: os.path.exists(os.path.join(self.dir, "stopped")))
        with open(os.path.join(self.dir, "before")) as b, open(os.path.join(self.dir, "stopped")) as s:
            self.assertEqual(b.read(), s.read())  # the shell has its terminal as it was
        # ...and its screen: a long line wraps, the last row can be written.
        p.type_line("printf '\\033[H\\033[2J%s\\n' " + "w" * 100 + "; seq 22; printf END; sleep 2")
        p.wait_for(lambda: p.rows()[24].startswith("END"))
        self.assertEqual(p.rows()[:2], ["w" * 80, "w" * 20])
        self.assertEqual(p.tmux("capture-pane", "-p", "-e", "-S", "24", "-E", "24").split("\n")[0], "END")
        time.sleep(2)
        p.type_line("fg")
        p.wait_for(lambda: p.rows()[4].startswith("Name of output file?"))  # drawn again
        p.type_line("back")
        p.type_line("42")
        p.wait_for(lambda: "ready$" in "\n".join(p.rows()[7:]))  # the program has ended
        self.assertEqual(p.rows()[:4], GREETING + ["Number of references?2"])
        self.assertEqual(len(entries(os.path.join(self.dir, "back.htm"))), 2)
        p.type_line("exit")
        p.wait_until_ended()
        self.assertTrue(p.mode_restored())

    def test_ctrl_c_at_a_prompt(self):
        p = self.pane
        p.keys("12")
        p.wait_for(lambda: p.rows()[3] == "Number of references?12")
        p.keys("C-c")
        self.assertEqual(p.wait_until_ended(), 130)
        self.assertTrue(p.mode_restored())


if __name__ == "__main__":
    if not shutil.which("tmux"):
        # CTest reports status 77 as skipped; CI installs tmux, so there a
        # missing tmux is a failure.
        print("tmux not found: terminal sessions skipped", file=sys.stderr)
        sys.exit(1 if os.environ.get("CI") == "true" else 77)
    unittest.main(verbosity=2)
