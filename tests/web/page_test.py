#!/usr/bin/env python3
"""The page in headless Chromium beside the native program: its downloads
are the native program's files byte for byte (the golden answers, the band
seeds, random answers, a million entries, one through a real download),
its screen is the native program's in a terminal (typed sessions, row for
row and the cursor), every glyph is one cell wide, its main thread is never
blocked over 50 ms while a million entries are made, and the page keeps to
its size. A missing Chromium is a failure, not a skip.

    page_test.py NATIVE PAGE.html
"""
import gzip
import hashlib
import os
import random
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "golden"))
sys.path.insert(0, os.path.join(HERE, "..", "terminal"))
from browser import Browser, chromium_path  # noqa: E402

NATIVE = PAGE = None
BUDGET, GZIPPED_BUDGET = 300 * 1024, 100 * 1024


def native(answers):
    """The native program's run through a pipe: status, standard error, the
    file it wrote (None for none), and the file's name."""
    with tempfile.TemporaryDirectory(prefix="quorvex-page-native-") as d:
        p = subprocess.run([NATIVE], input=answers.encode(), cwd=d, capture_output=True, timeout=120)
        names = [n for n in os.listdir(d) if n.endswith(".htm")]
        data = None
        if names:
            with open(os.path.join(d, names[0]), "rb") as f:
                data = f.read()
        return p.returncode, p.stderr.decode(), data, names[0] if names else None


SHA256 = ("fetch(quorvex.url).then(r => r.arrayBuffer()).then(b => crypto.subtle.digest('SHA-256', b))"
          ".then(d => Array.from(new Uint8Array(d)).map(x => x.toString(16).padStart(2, '0')).join(''))")
ROWS = "quorvex.grid.map(r => r.join('').replace(/ +$/, ''))"


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.downloads = tempfile.mkdtemp(prefix="quorvex-downloads-")
        cls.browser = Browser(downloads=cls.downloads)
        cls.browser.open("file://" + PAGE)
        cls.browser.wait_for("window.quorvex && quorvex.taken === 0", 30)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def new_run(self):
        b = self.browser
        b.evaluate("document.getElementById('again').click()")
        b.wait_for("quorvex.taken === 0 && quorvex.status === null", 30)

    def settle(self, timeout=60):
        """Until the run has ended, or waits for a key with all sent taken."""
        self.browser.wait_for("quorvex.status !== null || quorvex.taken === quorvex.sent", timeout)

    def run_page(self, answers, timeout=60):
        self.new_run()
        self.browser.evaluate(f"quorvex.type({answers!r})")
        self.browser.wait_for("quorvex.status !== null", timeout)
        return self.browser.evaluate("[quorvex.status, quorvex.words, quorvex.name, quorvex.size]")

    def page_sha256(self):
        return self.browser.evaluate(SHA256)

    def test_the_page_keeps_to_its_budget(self):
        with open(PAGE, "rb") as f:
            page = f.read()
        self.assertLessEqual(len(page), BUDGET)
        self.assertLessEqual(len(gzip.compress(page)), GZIPPED_BUDGET)
        self.assertNotIn(b"http://", page.replace(b"http://www.w3.org", b""))  # nothing fetched
        self.assertNotIn(b"https://", page)

    def test_downloads_are_the_native_files(self):
        import golden_test
        sets = {name: answers.decode() for name, (answers, _, _) in golden_test.CASES.items()}
        sets["large"] = golden_test.LARGE[0].decode()
        with open(os.path.join(HERE, "..", "golden", "band-seeds.txt")) as f:
            for line in f:
                if line.strip():
                    sets["band " + line.split()[0]] = f"2\nout\n{line.split()[0]}\n"
        rng = random.Random(39)
        for i in range(40):
            seed = rng.choice([str(rng.randint(-99999, 99999)), f"{rng.uniform(-1e6, 1e6):.7g}",
                               f"&H{rng.randint(0, 65535):X}", "", f"{rng.random():.3f}E{rng.randint(-30, 30)}"])
            path = rng.choice(["out", "caf\u00e9", "a,b", "dir/sub/name"])
            sets[f"random {i}"] = f"{rng.choice([1, 2, 7, 40, 300, rng.randint(1, 3000)])}\n{path}\n{seed}\n"
        for name, answers in sets.items():
            with self.subTest(name):
                # A path with folders: a download named after its last part.
                status, _, data, native_name = native(answers.replace("dir/sub/name", "name"))
                page_status, words, page_name, size = self.run_page(answers)
                self.assertEqual((page_status, words), (status, ""))
                self.assertEqual(page_name, native_name)
                self.assertEqual(size, len(data))
                self.assertEqual(self.page_sha256(), hashlib.sha256(data).hexdigest())

    def test_a_worker_that_fails_ends_the_run_with_error_51(self):
        with open(PAGE) as f:
            page = f.read()
        broken = page.replace("program = new WebAssembly.Module(message.bytes);", "throw new Error('no module');")
        self.assertNotEqual(broken, page)
        with tempfile.TemporaryDirectory(prefix="quorvex-page-broken-") as d:
            path = os.path.join(d, "broken.html")
            with open(path, "w") as f:
                f.write(broken)
            try:
                self.browser.open("file://" + path)
                self.browser.wait_for("window.quorvex && quorvex.status !== null", 30)
                self.assertEqual(self.browser.evaluate("quorvex.status"), 51)
                self.assertTrue(self.browser.evaluate("quorvex.words").startswith("quorvex: internal error (error 51)"))
            finally:
                self.browser.open("file://" + PAGE)
                self.browser.wait_for("window.quorvex && quorvex.taken === 0", 30)

    def test_a_real_download_holds_the_files_bytes(self):
        self.run_page("12\ncaf\u00e9\n16\n")
        self.browser.evaluate("document.getElementById('download').click()")
        target = os.path.join(self.downloads, "caf\u00e9.htm")
        deadline = time.monotonic() + 30
        while not os.path.exists(target) and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.2)  # written whole, then renamed: a moment for the last bytes
        with open(target, "rb") as f:
            self.assertEqual(f.read(), native("12\ncaf\u00e9\n16\n")[2])

    def test_devices_and_error_stops(self):
        cases = [
            ("1E39\n", 6), ("3\nKYBD:\n", 54), ("3\nLPT1:\n", 68), ("3\na*b\n", 64), ("3\nNULL:\n5\n", 0),
            ("3\nSCRN:\n5\n", 0), ("3\nout\n1E39\n", 6),
        ]
        for answers, number in cases:
            with self.subTest(answers):
                status, words, name, _ = self.run_page(answers)
                native_status, native_words, _, _ = native(answers)
                self.assertEqual((status, native_status), (number, number))
                if number != 68:  # the native words name the host's device
                    self.assertEqual(words, native_words)
                else:
                    self.assertTrue(words.startswith("quorvex: ") and words.endswith("(error 68)\n"), words)
                self.assertEqual(name is not None, "out" in answers)
        # "CONS:": its lines are on the screen and the page's text.
        self.run_page("3\nCONS:\n5\n")
        text = self.browser.evaluate("quorvex.console")
        expected = native("3\nout\n5\n")[2].decode("cp437").replace("\r\n", "\n")
        self.assertEqual(text, expected)

    def test_typed_sessions_show_the_native_screen(self):
        saved, sys.argv = sys.argv, [sys.argv[0], NATIVE]
        try:
            import session_test
        finally:
            sys.argv = saved
        special = {"BSpace": ("Backspace", 8), "Escape": ("Escape", 27), "Left": ("ArrowLeft", 37),
                   "Enter": ("Enter", 13)}
        sessions = {
            "editing": ["9", "BSpace", "7", "Escape", "12", "Enter", "caf\u00e9", "Left", "\u00e9s", "Enter", "5",
                        "Enter"],
            "forty entries": ["40", "Enter", "out", "Enter", "7", "Enter"],
            "error 6": ["1E39", "Enter"],
            "error 54": ["3", "Enter", "KYBD:", "Enter"],
            "error 68": ["3", "Enter", "LPT1:", "Enter"],
            "screen device": ["3", "Enter", "SCRN:", "Enter", "5", "Enter"],
            "console device": ["3", "Enter", "CONS:", "Enter", "5", "Enter"],
        }
        for name, steps in sessions.items():
            with self.subTest(name), tempfile.TemporaryDirectory(prefix="quorvex-page-tmux-") as d:
                # Standard error aside: the page says its words under the screen.
                pane = session_test.Pane(d, command=f"bash -c 'echo $$ > pid; exec \"$0\" 2> words' '{NATIVE}'")
                pane.wait_for(lambda: pane.rows()[0].startswith("Welcome"))
                try:
                    for step in steps:
                        pane.keys(step, literal=step not in special)
                        if step == "Escape":
                            time.sleep(0.1)  # a lone Esc is known once its time is up
                    pane.wait_until_ended()
                    expected_rows = [r.rstrip(" ") for r in pane.rows()]
                    expected_cursor = pane.cursor()
                finally:
                    pane.close()
                self.new_run()
                for step in steps:
                    if step in special:
                        key, code = special[step]
                        for kind in ("keyDown", "keyUp"):
                            self.browser.call("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": key,
                                                                         "windowsVirtualKeyCode": code},
                                              session=True)
                    else:
                        self.browser.call("Input.insertText", {"text": step}, session=True)
                    self.settle()
                self.browser.wait_for("quorvex.status !== null", 30)
                self.assertEqual(self.browser.evaluate(ROWS), expected_rows)
                self.assertEqual(tuple(self.browser.evaluate("[quorvex.row, quorvex.column]")), expected_cursor)

    def test_every_glyph_is_one_cell_wide(self):
        self.new_run()
        widths = self.browser.evaluate("""(async () => {
          await document.fonts.ready;
          const probe = document.createElement('span');
          probe.style.font = getComputedStyle(document.getElementById('screen')).font;
          probe.style.whiteSpace = 'pre';
          document.body.appendChild(probe);
          const glyphs = Array.from(quorvex.glyphs());
          const widths = glyphs.map(g => { probe.textContent = g.repeat(80); return probe.getBoundingClientRect().width; });
          probe.remove();
          return [glyphs.length, widths];
        })()""")
        count, measured = widths
        self.assertEqual(count, 256)
        self.assertEqual(len(set(round(w, 2) for w in measured)), 1, measured)

    def test_a_million_entries_and_a_stop(self):
        b = self.browser
        self.new_run()
        b.evaluate("window.longTasks = []; new PerformanceObserver(list => longTasks.push("
                   "...list.getEntries().map(e => e.duration))).observe({type: 'longtask'})")
        started = time.monotonic()
        b.evaluate("quorvex.frames = 0; quorvex.type('1000000\\nbig\\n7\\n')")
        b.wait_for("quorvex.status !== null", 120)
        took = time.monotonic() - started
        # At most 30 frames a second while the entries are made (and the last).
        frames = b.evaluate("quorvex.frames")
        self.assertLessEqual(frames, 30 * took + 2)
        self.assertGreaterEqual(frames, 2)
        self.assertEqual(b.evaluate("longTasks"), [], "the page's main thread was blocked over 50 ms")
        self.assertEqual(b.evaluate("quorvex.status"), 0)
        data = native("1000000\nbig\n7\n")[2]
        self.assertEqual(b.evaluate("quorvex.size"), len(data))
        self.assertEqual(b.evaluate(SHA256), hashlib.sha256(data).hexdigest())
        print(f"\n1,000,000 entries in the page: {took:.2f} s", file=sys.stderr)
        # Stopped part-way, the file keeps the whole lines made so far.
        self.new_run()
        b.evaluate("quorvex.type('1000000\\nbig\\n7\\n')")
        b.wait_for("quorvex.size > 4000000", 60)
        for kind in ("keyDown", "keyUp"):  # Ctrl-C
            b.call("Input.dispatchKeyEvent", {"type": kind, "key": "c", "code": "KeyC", "modifiers": 2,
                                              "windowsVirtualKeyCode": 67}, session=True)
        b.wait_for("quorvex.status !== null", 10)
        self.assertEqual(b.evaluate("quorvex.status"), 130)
        size = b.evaluate("quorvex.size")
        self.assertTrue(4000000 < size < len(data))
        self.assertEqual(b.evaluate(SHA256), hashlib.sha256(data[:size]).hexdigest())
        self.assertEqual(data[size - 2:size], b"\r\n")


if __name__ == "__main__":
    NATIVE = os.path.abspath(sys.argv.pop(1))
    PAGE = os.path.abspath(sys.argv.pop(1))
    if not chromium_path():
        print("page_test.py: chromium not found (apt-get install chromium)", file=sys.stderr)
        sys.exit(1)
    unittest.main(verbosity=2)
