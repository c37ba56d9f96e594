#!/usr/bin/env python3
"""The page's figures beside the native program's: a million entries in the
page (to "NULL:" and to a file, from the seed's Enter to the end, in its
worker), the native program's "NULL:" on one CPU (taskset -c 0), the
renderer's resident memory at rest and at its peak during the run, and the
page's size. Medians of RUNS runs each, taken in turn.

    bench/page_bench.py NATIVE PAGE.html [RUNS]
"""
import gzip
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser import Browser  # noqa: E402


def renderer_rss_mib():
    """The largest resident set among Chromium's renderer processes."""
    largest = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"--type=renderer" not in f.read():
                    continue
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        largest = max(largest, int(line.split()[1]) / 1024)
        except OSError:
            pass
    return largest


def main(native, page, runs=7):
    with open(page, "rb") as f:
        html = f.read()
    print(f"page: {len(html)} bytes, {len(gzip.compress(html))} gzipped")
    browser = Browser()
    browser.open("file://" + page)
    browser.wait_for("window.quorvex && quorvex.taken === 0", 30)
    time.sleep(1)
    rest = renderer_rss_mib()
    figures = {"page NULL:": [], "page file": [], "native NULL: one CPU": []}
    peak = 0.0
    for _ in range(runs):
        for name, answers in (("page NULL:", "1000000\\nNULL:\\n1\\n"), ("page file", "1000000\\nbig\\n1\\n")):
            browser.evaluate("document.getElementById('again').click()")
            browser.wait_for("quorvex.taken === 0 && quorvex.status === null", 30)
            done = threading.Event()

            def watch():
                nonlocal peak
                while not done.is_set():
                    peak = max(peak, renderer_rss_mib())
                    time.sleep(0.02)
            watcher = threading.Thread(target=watch)
            watcher.start()
            started = time.monotonic()
            browser.evaluate(f"quorvex.type('{answers}')")
            browser.wait_for("quorvex.status !== null", 120)
            figures[name].append(time.monotonic() - started)
            done.set()
            watcher.join()
        with tempfile.TemporaryDirectory() as d:
            started = time.monotonic()
            subprocess.run(["taskset", "-c", "0", native, "1000000", "NULL:", "1"], cwd=d, check=True,
                           stdout=subprocess.DEVNULL)
            figures["native NULL: one CPU"].append(time.monotonic() - started)
    browser.close()
    for name, values in figures.items():
        print(f"{name:22} median {statistics.median(values):.3f} s (min {min(values):.3f}, max {max(values):.3f})")
    native_null = statistics.median(figures["native NULL: one CPU"])
    for name in ("page NULL:", "page file"):
        print(f"{name} / native NULL: one CPU: {statistics.median(figures[name]) / native_null:.2f}x")
    print(f"renderer resident memory: {rest:.0f} MiB at rest, {peak:.0f} MiB at its peak ({peak - rest:.0f} above)")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), *(int(a) for a in sys.argv[3:]))
