#!/usr/bin/env python3
"""Whole sessions in a real 80x25 terminal (a tmux pane): what the user sees,
and the terminal's mode after the program has ended."""
import fcntl
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import itertools
import termios
import unittest

REAL_TIME_SIGNAL = signal.SIGRTMIN + 2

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

    def __init__(self, directory, command=None, size=(80, 25)):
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
                "for i in $(seq 600); do [ -e go ] && break; sleep 0.05; done\n"
                "printf '\\033[H\\033[2J%s\\n' " + "w" * 100 + "\n"
                "seq 22\n"
                "printf END\n"
                "exec sleep 60\n"
            )
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(size[0]), "-y", str(size[1]),
                  "-c", directory, "bash " + script)
        try:
            self.tmux("set-option", "-g", "status", "off")
            if command is None:
                self.wait_for(lambda: self.rows()[0].startswith("Welcome"))
        except BaseException:
            self.close()  # a pane that never came up leaves no server behind
            raise

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), check=True,
                              capture_output=True, text=True, timeout=10).stdout

    def keys(self, *keys, literal=False):
        self.tmux("send-keys", *(["-l"] if literal else []), *keys)

    def type_line(self, text):
        if text:
            self.keys(text, literal=True)
        self.keys("Enter")

    def rows(self, count=25):
        out = self.tmux("capture-pane", "-p")
        rows = out.split("\n")[:count]
        return rows + [""] * (count - len(rows))

    def history(self):
        """Every line the pane has shown, lines the terminal wrapped joined again."""
        return [l.rstrip(" ") for l in self.tmux("capture-pane", "-p", "-J", "-S", "-").rstrip("\n").split("\n")]

    def resize(self, columns, rows):
        """Resizes the pane and waits until its terminal has the new size
        (tmux passes it on a moment later, with the SIGWINCH), then lets the
        program take it in."""
        self.tmux("resize-window", "-x", str(columns), "-y", str(rows))
        tty = self.tmux("display-message", "-p", "#{pane_tty}").strip()
        self.wait_for(lambda: subprocess.run(["stty", "-F", tty, "size"], capture_output=True, text=True)
                      .stdout.split() == [str(rows), str(columns)])
        time.sleep(0.2)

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
        # A run ends within seconds; the margin is for a machine under load
        # (the test command runs every test side by side).
        self.wait_for(lambda: os.path.exists(os.path.join(self.dir, "after")), timeout=30.0)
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
        """Ends the server and everything it runs, the program included."""
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True, timeout=10)


def entry_rows(entry):
    """The rows an entry fills on the screen, 80 columns each."""
    rows = [entry[i:i + 80].rstrip(" ") for i in range(0, len(entry), 80)]
    if len(entry) % 80 == 0:
        rows.append("")  # the cursor is already on the next row before the line end
    return rows


def session_rows(answers, made):
    """The screen's rows, from the top and without scrolling, of a whole
    session with these three answers and the entries it made."""
    rows = GREETING + ["Number of references?" + answers[0],
                       "Name of output file? [Full path, no extension]" + answers[1], "",
                       "Random Number Seed? " + answers[2]]
    for i, entry in enumerate(made):
        if i:
            rows.append("")
        rows += entry_rows(entry)
    return rows + [""]  # the row the cursor ends on


def transcript(directory, answers):
    """What the program writes through a pipe for these answers."""
    return subprocess.run([PROGRAM], input=("\n".join(answers) + "\n").encode(), cwd=directory,
                          capture_output=True, check=True, timeout=60).stdout.decode()


class ScreenModel:
    """The 80x25 screen's rules for what CONS: shows: bytes placed and
    wrapped, the deferred wrap on row 24, CR and LF, scrolling rows 1-24."""

    def __init__(self):
        self.rows = [[" "] * 80 for _ in range(25)]
        self.row, self.column, self.pending = 1, 1, False

    def next_row(self):
        if self.row < 24:
            self.row += 1
        else:
            self.rows = self.rows[1:24] + [[" "] * 80] + self.rows[24:]
        self.column = 1

    def place(self, text, check=False):
        if check and self.column + len(text) - 1 > 80 and len(text) <= 80 and not self.pending:
            self.end_line()
        for ch in text:
            if self.pending:
                self.pending = False
                self.next_row()
            self.rows[self.row - 1][self.column - 1] = ch
            if self.column < 80:
                self.column += 1
            elif self.row < 24:
                self.next_row()
            else:
                self.pending = True

    def end_line(self):
        if self.pending:
            self.pending = False
            self.next_row()
        self.next_row()

    def cr(self):
        if self.pending:
            self.pending = False
            self.next_row()
        self.column = 1

    def lf(self):
        if self.pending:
            self.pending = False
            self.next_row()
        column = self.column
        self.next_row()
        self.column = column

    def console(self, data):
        for ch in data:
            if ch == "\r":
                self.cr()
            elif ch == "\n":
                self.lf()
            else:
                self.place(ch)

    def text(self):
        return ["".join(r).rstrip(" ") for r in self.rows]


def entries(path):
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")[1:-1]
    return [l.split(b". ", 1)[1][:-5].decode("cp437") for l in lines]


# Ways out: what is done in a fresh pane, and the status it must end with.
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


def send(number):
    return lambda p: os.kill(p.pid(), number)


def fresh_pane(test):
    """The test's pane closed and a new one in its place, without the last
    one's notes."""
    test.pane.close()
    for leftover in ("pid", "status", "after", "go"):
        if os.path.exists(os.path.join(test.dir, leftover)):
            os.remove(os.path.join(test.dir, leftover))
    test.pane = Pane(test.dir)
    return test.pane


def run_ways_out(test, ways):
    """Each way out in a pane of its own: the status, the file on a whole
    line, and a terminal the shell can write on as before."""
    for name, act, status in ways:
        with test.subTest(name):
            p = fresh_pane(test)
            act(p)
            test.assertEqual(p.wait_until_ended(), status)
            if os.path.exists(os.path.join(test.dir, "big.htm")):
                # A stop and a fault alike leave the file on a whole line.
                with open(os.path.join(test.dir, "big.htm"), "rb") as f:
                    test.assertTrue(f.read().endswith(b" <br>\r\n"))
                os.remove(os.path.join(test.dir, "big.htm"))
            test.assertTrue(p.shell_writes_normally(), "\n".join(p.rows()))


class TerminalSession(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quorvex-pty-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.pane = Pane(self.dir)
        self.addCleanup(lambda: self.pane.close())  # the pane in use at the end

    def test_every_way_out_gives_the_terminal_back(self):
        run_ways_out(self, [
            ("normal end", answers("2", "out", "1"), 0),
            ("error stop", answers("1", "no/such/dir"), 76),
            ("Ctrl-C while running", running(lambda p: p.keys("C-c")), 130),
            ("Ctrl-\\ while running", running(lambda p: p.keys("C-\\")), 131),
            ("SIGTERM while running", running(send(signal.SIGTERM)), 143),
            ("SIGHUP at a prompt", lambda p: (p.keys("12"), time.sleep(0.2), send(signal.SIGHUP)(p)), 129),
            ("SIGUSR1 while running", running(send(signal.SIGUSR1)), 128 + signal.SIGUSR1),
            ("SIGALRM while running", running(send(signal.SIGALRM)), 128 + signal.SIGALRM),
            ("a real-time signal while running", running(send(REAL_TIME_SIGNAL)), 128 + REAL_TIME_SIGNAL),
        ])

    def test_a_stop_with_the_output_suspended_ends_within_seconds(self):
        # Ctrl-S (XOFF) suspends the terminal's output: the program blocks
        # writing to it. A stop then gives the terminal back and ends in about
        # a second, output resumed, not waiting for ever.
        for stop in ("SIGTERM", "C-c"):
            with self.subTest(stop):
                p = fresh_pane(self)
                for answer in ("10000000", "big", "3"):
                    p.type_line(answer)
                big = os.path.join(self.dir, "big.htm")
                p.wait_for(lambda: os.path.exists(big) and os.path.getsize(big) > 20000)
                p.keys("C-s")
                # Blocked: the file stops growing once the terminal's buffer is full.
                sizes = []
                p.wait_for(lambda: sizes.append(os.path.getsize(big)) or (len(sizes) > 4 and sizes[-1] == sizes[-5]))
                started = time.time()
                if stop == "SIGTERM":
                    os.kill(p.pid(), signal.SIGTERM)
                else:
                    p.keys("C-c")  # typed while suspended: the terminal still reads it
                status = p.wait_until_ended()
                self.assertLess(time.time() - started, 3.0)
                self.assertEqual(status, 143 if stop == "SIGTERM" else 130)
                self.assertTrue(p.mode_restored())
                with open(big, "rb") as f:
                    self.assertTrue(f.read().endswith(b" <br>\r\n"))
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
        # The error line has no line end, but the terminal is given back with
        # the cursor on a fresh row, where the words on standard error go,
        # and then the shell's prompt.
        self.assertEqual(rows[7], "quorvex: no/such/dir.htm: No such file or directory (error 76)")
        self.assertEqual(p.cursor(), (9, 1))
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


    def test_a_resize_sets_the_screen_up_again_and_a_small_one_gets_lines(self):
        p = self.pane
        p.type_line("12")
        p.keys("abc", literal=True)
        p.wait_for(lambda: p.rows()[4].endswith("]abc"))
        start = GREETING + ["Number of references?12", "Name of output file? [Full path, no extension]abc"]
        p.resize(100, 30)  # larger: drawn again from the screen's rows, region set up again
        p.wait_for(lambda: p.rows(30)[:5] == start and p.cursor() == (5, 50))
        p.resize(60, 20)  # too small: plain lines from here on, nothing drawn outside
        p.keys("d")
        p.wait_for(lambda: any(r.endswith("abcd") for r in p.rows(20)))
        p.resize(80, 25)  # fits again: the whole screen from the model
        p.wait_for(lambda: p.rows()[:5] == start[:4] + [start[4] + "d"] and p.cursor() == (5, 51))
        p.keys("Enter")
        p.type_line("42")
        self.assertEqual(p.wait_until_ended(), 0)
        # A resize resets the terminal's scroll region: the entries that
        # follow must still scroll rows 1 to 24 only.
        expected = session_rows(["12", "abcd", "42"], entries(os.path.join(self.dir, "abcd.htm")))
        self.assertGreater(len(expected), 25)
        self.assertEqual(p.rows(), expected[-24:] + [""], "\n".join(p.rows()) + "\n---\n" + "\n".join(expected[-24:]))
        self.assertTrue(p.shell_writes_normally())

    def test_utf8_keys_are_one_character_each(self):
        p = self.pane
        p.type_line("1")
        p.keys("caf\u00e9 na\u00efve", literal=True)
        p.wait_for(lambda: p.rows()[4].endswith("]caf\u00e9 na\u00efve"))
        for _ in range(8):
            p.keys("BSpace")  # each takes one character, é and ï included
        p.keys("\u00e9", literal=True)
        p.wait_for(lambda: p.rows()[4].endswith("]ca\u00e9"))
        p.keys("Enter")
        p.type_line("1")
        self.assertEqual(p.wait_until_ended(), 0)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "ca\u00e9.htm")))
        self.assertTrue(p.shell_writes_normally())

    def test_a_characters_bytes_far_apart_are_one_key(self):
        p = self.pane
        p.type_line("1")
        p.keys("caf", literal=True)
        p.keys("-H", "c3")  # the first byte of \u00e9...
        time.sleep(0.15)  # ...and its second far later than the lone-Esc timeout
        p.keys("-H", "a9")
        p.keys("Enter")
        p.type_line("1")
        self.assertEqual(p.wait_until_ended(), 0)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "caf\u00e9.htm")), os.listdir(self.dir))

    def test_cons_shows_its_bytes_through_the_screen(self):
        made = entries_of_run(self.dir, ["3", "ref", "7"])
        p = self.pane
        for answer in ("3", "CONS:", "7"):
            p.type_line(answer)
        self.assertEqual(p.wait_until_ended(), 0)
        model = ScreenModel()
        for line in GREETING:
            model.place(line, check=True)
            model.end_line()
        model.place("Number of references?3")
        model.end_line()
        model.place("Name of output file? [Full path, no extension]CONS:")
        model.end_line()
        model.end_line()
        model.place("Random Number Seed? ", check=True)
        model.place("7")
        model.console('<div align="center"><b>REFERENCES</b><br></div>\r\n')
        for n, entry in enumerate(made, 1):
            model.end_line()
            model.place(entry, check=True)
            model.end_line()
            model.console(" %d. %s <br>\r\n" % (n, entry))
        self.assertEqual(p.rows(), model.text())
        self.assertEqual(p.cursor(), (model.row, model.column))
        self.assertTrue(p.shell_writes_normally())

    def test_after_ctrl_c_mid_run_the_screen_shows_the_models_rows(self):
        p = self.pane
        for answer in ("10000000", "big", "3"):
            p.type_line(answer)
        path = os.path.join(self.dir, "big.htm")
        p.wait_for(lambda: os.path.getsize(path) > 30000)
        p.keys("C-c")
        self.assertEqual(p.wait_until_ended(), 130)
        made = entries(path)
        with open(path, "rb") as f:
            shown = [l.split(b". ", 1)[1][:-5].decode("cp437") for l in f.read().split(b"\r\n")[1:-1]]
        # The screen stands after the last entry written, or after the one
        # shown but stopped before its line was written.
        candidates = []
        for extra in (0, 1):
            more = entries_of_run(self.dir, [str(len(made) + extra), "again", "3"]) if extra else shown
            candidates.append(session_rows(["10000000", "big", "3"], more)[-24:] + [""])
        self.assertIn(p.rows(), candidates)
        self.assertTrue(p.shell_writes_normally())

    def test_a_short_run_is_whole_in_the_scrollback(self):
        answers = ["100", "short", "5"]
        for answer in answers:
            self.pane.type_line(answer)
        self.assertEqual(self.pane.wait_until_ended(), 0)
        expected = [l.rstrip(" ") for l in transcript(tempfile.mkdtemp(dir=self.dir), answers).splitlines()]
        self.assertGreater(len(expected), 300)
        self.assertEqual(self.pane.history()[:len(expected)], expected)

    def test_the_scrollback_keeps_the_session_with_one_cut_in_a_long_run(self):
        # Runs whose rows fit what the screen keeps (1,024 rows) are whole in
        # the scrollback; longer ones keep what was shown before the run,
        # then, after one cut, the run's last 1,000 rows and more, whole and
        # in order, right above the final screen; no row twice.
        for count in ("260", "330", "1000", "5000"):
            with self.subTest(count=count):
                self.pane.close()
                self.pane = Pane(self.dir)
                answers = [count, "long" + count, "42"]
                for answer in answers:
                    self.pane.type_line(answer)
                self.assertEqual(self.pane.wait_until_ended(), 0)
                expected = [l.rstrip(" ") for l in transcript(tempfile.mkdtemp(dir=self.dir), answers).splitlines()]
                while expected and not expected[-1]:
                    expected.pop()

                def history():
                    rows = self.pane.history()
                    while rows and not rows[-1]:
                        rows.pop()
                    return rows
                # tmux may still be taking in the last output.
                self.pane.wait_for(lambda: history()[-1:] == expected[-1:])
                history = history()
                start = next(i for i, l in enumerate(history) if l.startswith("Welcome"))
                history = history[start:]
                if len(expected) <= 1024 or history == expected:
                    self.assertEqual(history, expected)
                    continue
                head = next((i for i, (a, b) in enumerate(zip(history, expected)) if a != b), len(history))
                tail = next((i for i, (a, b) in enumerate(zip(reversed(history), reversed(expected))) if a != b),
                            len(history))
                self.assertGreaterEqual(head, 7, "the dialogue's rows")
                self.assertGreaterEqual(tail, 1000 + 23, "the run's last rows and the screen")
                self.assertEqual(head + tail, len(history), "rows other than the session's, in order")
                self.assertLessEqual(len(history), len(expected), "rows twice")

    def test_ctrl_z_mid_run_every_whole_entry_shown_is_in_the_file(self):
        self.pane.close()
        self.pane = p = Pane(self.dir, "PS1='ready$ ' bash --norc --noprofile -i")
        p.wait_for(lambda: "ready$" in "\n".join(p.rows()))
        p.type_line(f"'{PROGRAM}' 3000000 big 9")
        path = os.path.join(self.dir, "big.htm")

        def entry_blocks(rows):
            """The texts between two empty rows: entries, whole on the screen."""
            blocks, block = [], []
            for line in rows:
                if line.strip():
                    block.append(line)
                elif block:
                    blocks.append("".join(l.ljust(80) for l in block).rstrip(" "))
                    block = []
            return blocks

        # A stop shows the last frame, drawn up to a flush period before:
        # the screen must be full of entries first, not only the file.
        p.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 200000 and len(entry_blocks(p.rows())) > 5)
        p.keys("C-z")
        p.wait_for(lambda: "Stopped" in "\n".join(p.rows()))
        blocks = entry_blocks(p.tmux("capture-pane", "-p", "-J").split("\n"))
        with open(path, "rb") as f:
            written = f.read().decode("cp437")
        self.assertGreater(len(blocks), 3)
        for entry in blocks[1:-1]:  # the first may have begun above the screen, the last be cut by the prompt
            self.assertIn(f". {entry} <br>\r\n", written)
        p.type_line("kill -9 %1")
        p.type_line("exit")

    def test_a_small_pane_gets_plain_lines(self):
        self.pane.close()
        self.pane = p = Pane(self.dir, size=(40, 10))
        answers = ["12", "small", "5"]
        for answer in answers:
            p.type_line(answer)
        self.assertEqual(p.wait_until_ended(), 0)
        expected = transcript(tempfile.mkdtemp(dir=self.dir), answers)
        self.assertEqual(p.history()[:len(expected.splitlines())], [l.rstrip(" ") for l in expected.splitlines()])
        self.assertTrue(p.mode_restored())

    def test_typing_with_standard_output_redirected(self):
        self.pane.close()
        self.pane = p = Pane(self.dir, f"'{PROGRAM}' > log.txt")
        p.keys("2")
        p.wait_for(lambda: p.rows()[3] == "Number of references?2")  # shown as typed
        p.keys("Enter")
        p.type_line("shown")
        p.type_line("9")
        self.assertEqual(p.wait_until_ended(), 0)
        made = entries(os.path.join(self.dir, "shown.htm"))
        self.assertEqual(p.rows(), (session_rows(["2", "shown", "9"], made) + [""] * 25)[:25])
        with open(os.path.join(self.dir, "log.txt")) as f:
            self.assertEqual(f.read(), transcript(tempfile.mkdtemp(dir=self.dir), ["2", "shown", "9"]))
        self.assertTrue(p.shell_writes_normally())


    def test_the_file_as_standard_output_is_said_on_a_row_of_its_own(self):
        self.pane.close()
        self.pane = p = Pane(self.dir, f"'{PROGRAM}' > x.htm")
        p.wait_for(lambda: p.rows()[0].startswith("Welcome"))
        p.type_line("1")
        p.type_line("x")
        self.assertEqual(p.wait_until_ended(), 70)
        rows = p.rows()
        self.assertEqual(rows[4:8], ["Name of output file? [Full path, no extension]x", "",
                                     "Error 70 at pgm-ctr: 8", "quorvex: x.htm: is standard output, not written (error 70)"])
        self.assertEqual(p.cursor(), (9, 1))
        self.assertTrue(p.mode_restored())


class InAShell(unittest.TestCase):
    """The program as a user meets it at an interactive shell's prompt: how
    the shell goes on after each way out, and job control."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quorvex-shell-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.pane = Pane(self.dir, "PS1='$ ' bash --norc --noprofile -i")
        self.addCleanup(self.pane.close)
        self.pane.wait_for(lambda: self.pane.rows()[0] == "$")
        self.run_in_shell("stty -g > before")

    def file(self, name):
        return os.path.join(self.dir, name)

    def text(self, name):
        with open(self.file(name)) as f:
            return f.read()

    def run_in_shell(self, command, then_prompt=True):
        p = self.pane
        if command:
            # The shell's echo of the command first: until it shows, the
            # prompt before the command still stands at the cursor, and a
            # wait for the prompt would end before the command has run.
            before = p.cursor()
            p.keys(command, literal=True)
            p.wait_for(lambda: p.cursor() != before)
        p.keys("Enter")
        if then_prompt:
            self.wait_for_prompt()

    def wait_for_prompt(self):
        """The shell's prompt at the cursor, on a row of its own."""
        p = self.pane
        p.wait_for(lambda: p.cursor()[1] == 3 and p.rows()[p.cursor()[0] - 1] == "$")

    def mode_is_the_shells(self, name):
        self.run_in_shell(f"stty -g > {name}")
        with open(self.file("before")) as b, open(self.file(name)) as n:
            return b.read() == n.read()

    def screen_is_the_shells(self):
        """A long line wraps and the last row can be written, in the
        terminal's own colours: autowrap, the scroll region and the colours
        are the shell's again."""
        p = self.pane
        self.run_in_shell("printf '\\033[H\\033[2J%s\\n' " + "w" * 100 + "; seq 22; printf END; sleep 1; clear", False)
        p.wait_for(lambda: p.rows()[24].startswith("END"))
        coloured = p.tmux("capture-pane", "-p", "-e", "-S", "24", "-E", "24").split("\n")[0]
        good = p.rows()[:2] == ["w" * 80, "w" * 20] and coloured == "END"
        self.wait_for_prompt()
        return good

    def start(self, *answers):
        """The program at the prompt, its process id in `pid`, the answers typed."""
        p = self.pane
        self.run_in_shell(f"sh -c 'echo $$ > pid; exec \"$0\"' '{PROGRAM}'", False)
        p.wait_for(lambda: p.rows()[0].startswith("Welcome"))
        for answer in answers:
            p.type_line(answer)
        with open(self.file("pid")) as f:
            return int(f.read())

    def running_long(self):
        pid = self.start("100000000", "big", "3")
        self.pane.wait_for(lambda: os.path.getsize(self.file("big.htm")) > 20000)
        return pid

    def test_a_loop_of_runs_stops_at_the_first_ctrl_c(self):
        p = self.pane
        self.run_in_shell(f"for i in 1 2 3; do '{PROGRAM}'; echo $i >> ran; done; echo over >> ran", False)
        p.wait_for(lambda: p.rows()[3].startswith("Number of references?"))
        p.keys("C-c")
        self.wait_for_prompt()  # a loop that went on would show the next run's greeting instead
        time.sleep(0.3)
        self.assertFalse(os.path.exists(self.file("ran")), "the loop went on after Ctrl-C")
        self.assertTrue(self.mode_is_the_shells("after"))

    def test_the_prompt_comes_on_a_fresh_row(self):
        def error_stop(p, pid):
            p.type_line("1")
            p.type_line("no/such/dir")

        def ctrl_c_mid_answer(p, pid):
            p.keys("12")
            p.wait_for(lambda: p.rows()[3] == "Number of references?12")
            p.keys("C-c")

        def segmentation_fault(p, pid):
            p.keys("12")
            p.wait_for(lambda: p.rows()[3] == "Number of references?12")
            os.kill(pid, signal.SIGSEGV)

        for name, act, last in (("error stop", error_stop, "Error 76 at pgm-ctr: 8"),
                                ("Ctrl-C mid-answer", ctrl_c_mid_answer, "Number of references?12"),
                                ("SIGSEGV", segmentation_fault, "Number of references?12")):
            with self.subTest(name):
                self.run_in_shell("clear")
                act(self.pane, self.start())
                self.wait_for_prompt()
                rows = [r.rstrip(" ") for r in self.pane.rows()]
                # The program's last row as it wrote it, whatever the shell says after it.
                self.assertIn(last, rows, "\n".join(rows))
                self.assertEqual(rows[self.pane.cursor()[0] - 1], "$")
                self.assertTrue(self.mode_is_the_shells("after"))

    def test_ctrl_z_then_kill(self):
        p = self.pane
        pid = self.running_long()
        p.keys("C-z")
        self.wait_for_prompt()
        self.assertTrue(self.mode_is_the_shells("stopped"))
        self.run_in_shell("kill %1")
        # The job dies by the SIGTERM (a status of 143 would read "Exit 143"),
        # which the shell says at its next prompt; a slow build may take a
        # moment to die, and each empty line typed meanwhile scrolls.
        def gone():
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return True
            return False
        p.wait_for(gone)
        self.run_in_shell("")
        p.wait_for(lambda: any(r.endswith("Terminated") or "Terminated " in r for r in p.rows()))
        self.assertTrue(gone())
        with open(self.file("big.htm"), "rb") as f:
            self.assertTrue(f.read().endswith(b" <br>\r\n"))
        self.assertTrue(self.mode_is_the_shells("after"))
        self.assertTrue(self.screen_is_the_shells())

    def test_ctrl_z_bg_fg(self):
        p = self.pane
        self.running_long()
        p.keys("C-z")
        self.wait_for_prompt()
        self.run_in_shell("bg")
        self.assertTrue(self.mode_is_the_shells("background"))
        # In the background it goes on writing its file and leaves the screen alone.
        size = os.path.getsize(self.file("big.htm"))
        self.run_in_shell("clear")
        shown = p.rows()
        time.sleep(0.5)
        self.assertGreater(os.path.getsize(self.file("big.htm")), size)
        self.assertEqual(p.rows(), shown)
        self.assertTrue(self.screen_is_the_shells())
        # In the foreground again: the screen drawn again from the model.
        self.run_in_shell("fg", False)
        p.wait_for(lambda: sum("</i>," in r for r in p.rows()) >= 3)
        p.keys("C-c")
        self.wait_for_prompt()
        self.run_in_shell("echo $? > status")
        with open(self.file("status")) as f:
            self.assertEqual(f.read().strip(), "130")
        self.assertTrue(self.mode_is_the_shells("after"))
        self.assertTrue(self.screen_is_the_shells())

    def test_a_key_awaited_in_the_background_stops_the_job_until_fg(self):
        p = self.pane
        self.start("2")
        p.wait_for(lambda: p.rows()[4].startswith("Name of output file?"))
        p.keys("C-z")
        self.wait_for_prompt()
        self.run_in_shell("bg")
        # The job, wanting a key, stops again by SIGTTIN, not by its terminal
        # writes (SIGTTOU, "tty output").
        p.wait_for(lambda: self.run_in_shell("jobs -l > jobs") or "Stopped (tty input)" in self.text("jobs"))
        self.assertTrue(self.mode_is_the_shells("stopped"))
        self.run_in_shell("fg", False)
        p.wait_for(lambda: p.rows()[4].startswith("Name of output file?"))  # drawn again, waiting
        p.type_line("back")
        p.type_line("42")
        self.wait_for_prompt()
        self.assertEqual(len(entries(self.file("back.htm"))), 2)
        self.assertTrue(self.mode_is_the_shells("after"))

    def test_a_background_job_that_cannot_be_stopped_for_input_fails_at_once(self):
        # SIGTTIN ignored: the job could never read its terminal. An error
        # stop (72) with its words, not a wait, a busy loop or a hang-up.
        self.run_in_shell(f"sh -c 'trap \"\" TTIN; exec \"$0\"' '{PROGRAM}' 2> err & wait $!; echo $? > status")
        self.assertEqual(self.text("status"), "72\n")
        self.assertEqual(self.text("err"),
                         "quorvex: standard input: a job in the background cannot read its terminal (error 72)\n")
        self.assertTrue(self.mode_is_the_shells("after"))

    def test_a_stalled_fifo_reader_still_sees_every_entry_written(self):
        p = self.pane
        os.mkfifo(self.file("pipe.htm"))
        reader = os.open(self.file("pipe.htm"), os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        self.start("3000", "pipe", "1")
        ready = select.select([reader], [], [], 10)[0]
        self.assertTrue(ready)
        first = os.read(reader, 100)  # then the reader stalls: the program blocks on a full FIFO
        previous = None
        for _ in range(100):
            time.sleep(0.1)
            rows = p.rows()
            if rows == previous:
                break
            previous = rows
        waiting = fcntl.ioctl(reader, termios.FIONREAD, b"\0\0\0\0")
        written = len(first) + int.from_bytes(waiting, sys.byteorder)
        # The rest, and the program's end.
        fcntl.fcntl(reader, fcntl.F_SETFL, 0)
        content = first
        while True:
            chunk = os.read(reader, 65536)
            if not chunk:
                break
            content += chunk
        self.wait_for_prompt()
        # The line being written when the reader stalled: the one holding byte `written`.
        line_start = content.rindex(b"\r\n", 0, written + 1) + 2 if written < len(content) else None
        self.assertIsNotNone(line_start)
        blocked = content[line_start:content.index(b"\r\n", line_start)]
        entry = blocked.split(b". ", 1)[1][:-5].decode("cp437")
        shown = [r.rstrip(" ") for r in previous]
        while shown and not shown[-1]:
            shown.pop()
        self.assertEqual(shown[-len(entry_rows(entry)):], entry_rows(entry), "\n".join(shown))


def entries_of_run(directory, answers):
    """The entries a run through a pipe makes for these answers."""
    work = tempfile.mkdtemp(dir=directory)
    transcript(work, answers)
    return entries(os.path.join(work, answers[1] + ".htm"))


if __name__ == "__main__":
    if not shutil.which("tmux"):
        # CTest reports status 77 as skipped; CI installs tmux, so there a
        # missing tmux is a failure.
        print("tmux not found: terminal sessions skipped", file=sys.stderr)
        sys.exit(1 if os.environ.get("CI") == "true" else 77)
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    import chosen_tests
    chosen_tests.run(sys.modules[__name__])
