#!/usr/bin/env python3
"""All the speed figures in one run:

1. composing one entry (the ComposeEntry microbenchmark, its median);
2. the whole program without a terminal (answers on standard input, the
   screen to /dev/null, a new file on the local disk, then replacing the
   file it wrote before) against a floor that writes the same bytes,
   64 KiB (and again 1 MiB) of whole lines at a time, prepared in advance,
   to a new file or replacing one likewise,
   interleaved run by run, nine rounds: medians, and the median of each
   round's ratio to the better of its two floors; and a third floor, 1 MiB
   writes into blocks allocated ahead as the program does, with the ratio
   to it;
3. composing and showing alone: the output path NULL:, against the floor;
4. the terminal output per entry on a pseudo-terminal read as fast as it can
   be: bytes and write calls, for a short run and for long ones at 80x25 and
   40x10 (plain lines).

  bench/program_bench.py BUILD_DIR [COUNTS...]     (default counts: 10000 1000000)
"""
import fcntl
import json
import statistics
import struct
import termios
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time


def run_program(program, answers, stdout, peak_rss):
    """Wall time and peak resident memory (KiB) of one run."""
    start = time.perf_counter()
    proc = subprocess.Popen([peak_rss, program], stdin=subprocess.PIPE, stdout=stdout, stderr=subprocess.PIPE)
    _, err = proc.communicate(answers.encode())
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{program} failed with status {proc.returncode}")
    return elapsed, int(err.split()[-1])


def file_bench(program, floor, peak_rss, directory, count, replace, repeats=9):
    """Medians per entry of the program, of the floor, of the program with
    NULL: (composing and showing alone), run in turn; the median of each
    round's ratio of the program to the better floor of that round; and
    the peak memory. Program and floor each write a new file, or
    (`replace`) replace the one they wrote before, which adds what the
    file system costs to empty it."""
    base = os.path.join(directory, "bench")
    programs, floors, big_floors, ahead_floors, nulls, ratios, ahead_ratios = [], [], [], [], [], [], []
    rss = 0
    with open(os.devnull, "w") as devnull:
        for _ in range(repeats):
            for stale in (base + ".htm", base + "-floor.htm"):
                if os.path.exists(stale) and not replace:
                    os.remove(stale)
                elif replace and not os.path.exists(stale):
                    with open(stale, "wb") as f:
                        f.write(b"x" * (count * 140))  # about what it will hold
            seconds, peak = run_program(program, f"{count}\n{base}\n42\n", devnull, peak_rss)
            programs.append(seconds)
            rss = max(rss, peak)
            for kib, how, times in ((64, [], floors), (1024, [], big_floors), (1024, ["ahead"], ahead_floors)):
                if not replace and os.path.exists(base + "-floor.htm"):
                    os.remove(base + "-floor.htm")
                out = subprocess.run([floor, base + ".htm", base + "-floor.htm", str(kib)] + how, check=True,
                                     capture_output=True, text=True).stdout.split()
                assert int(out[0]) == count, out
                times.append(float(out[1]))
            ratios.append(programs[-1] / min(floors[-1], big_floors[-1]))
            ahead_ratios.append(programs[-1] / ahead_floors[-1])
            nulls.append(run_program(program, f"{count}\nNULL:\n42\n", devnull, peak_rss)[0])
    with open(base + ".htm", "rb") as a, open(base + "-floor.htm", "rb") as b:
        assert a.read() == b.read(), "the floor wrote other bytes"
    return (statistics.median(programs) / count, statistics.median(floors) / count,
            statistics.median(big_floors) / count, statistics.median(ratios), statistics.median(ahead_floors) / count,
            statistics.median(ahead_ratios), statistics.median(nulls) / count, rss)


def compose_bench(build):
    """Median nanoseconds of composing one entry."""
    out = subprocess.run([os.path.join(build, "bench", "bench_generator"), "--benchmark_filter=ComposeEntry",
                          "--benchmark_repetitions=5", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"]
    return runs[0]["real_time"]


def terminal_bench(program, directory, count, rows=25, columns=80):
    """Bytes and write calls to a pseudo-terminal of the given size per
    entry, the terminal read as fast as it can be."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    base = os.path.join(directory, "tty")
    trace = os.path.join(directory, "writes.log")
    command = [program]
    if shutil.which("strace"):
        command = ["strace", "-f", "-e", "trace=write", "-e", "signal=none", "-o", trace] + command
    received = bytearray()

    def reader():
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                return
            if not chunk:
                return
            received.extend(chunk)

    thread = threading.Thread(target=reader, daemon=True)
    thread.start()
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=slave)
    proc.stdin.write(f"{count}\n{base}\n42\n".encode())
    proc.stdin.close()
    proc.wait()
    time.sleep(0.3)  # let the reader drain the terminal
    os.close(slave)
    writes = None
    if os.path.exists(trace):
        with open(trace) as f:
            writes = sum(1 for line in f if re.search(r"\bwrite\(1,", line))
    return len(received) / count, None if writes is None else writes / count


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    counts = [int(c) for c in sys.argv[2:]] or [10000, 1000000]
    program = os.path.join(build, "quorvex")
    floor = os.path.join(build, "bench", "quorvex_write_floor")
    peak_rss = os.path.join(build, "bench", "quorvex_peak_rss")
    directory = tempfile.mkdtemp(prefix="quorvex-bench-", dir=os.environ.get("BENCH_DIR", os.getcwd()))
    try:
        print(f"composing one entry: {compose_bench(build):.0f} ns (median)")
        results = {}
        print(f"{'entries':>10} {'file':>8} {'program us/entry':>17} {'64 KiB floor':>13} {'1 MiB floor':>12} "
              f"{'ratio to best':>14} {'1 MiB ahead':>12} {'ratio to it':>12} {'NULL: us/entry':>15} "
              f"{'peak RSS KiB':>13}")
        for count in counts:
            for replace in (False, True):
                p, f, big, ratio, ahead, ahead_ratio, n, rss = file_bench(program, floor, peak_rss, directory, count,
                                                                          replace)
                results[count] = max(rss, results.get(count, 0))
                print(f"{count:>10} {'replaced' if replace else 'new':>8} {p * 1e6:>17.3f} {f * 1e6:>13.3f} "
                      f"{big * 1e6:>12.3f} {ratio:>14.3f} {ahead * 1e6:>12.3f} {ahead_ratio:>12.3f} "
                      f"{n * 1e6:>15.3f} {rss:>13}")
        if len(counts) > 1:
            print(f"peak RSS growth from {counts[0]} to {counts[-1]} entries: "
                  f"{results[counts[-1]] - results[counts[0]]} KiB")
        for count, rows, columns in ((100, 25, 80), (200000, 25, 80), (200000, 10, 40)):
            b, w = terminal_bench(program, directory, count, rows, columns)
            print(f"{columns}x{rows} terminal, {count} entries: {b:.2f} bytes per entry, "
                  f"{'n/a (no strace)' if w is None else f'{w:.4f}'} write calls per entry")
    finally:
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    main()
