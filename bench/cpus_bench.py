#!/usr/bin/env python3
"""The program by the CPUs it may use: held to the first N CPUs (taskset),
and in a cgroup of its own with a CPU quota of N CPUs, runs of each count
taken in turn across N; medians of the wall and CPU time, the speed-up
against one CPU and the CPU time against one CPU's.

  bench/cpus_bench.py BUILD_DIR [--file] [--repeats R] [COUNTS...]
      (default: NULL:, 9 repeats, 1000000 entries)

The quota rows need a writable cgroup hierarchy with the cpu controller
(v2 at /sys/fs/cgroup, or v1 at /sys/fs/cgroup/cpu), as root; without one
they are left out, with the reason.
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import tempfile
import time

CPUS = (1, 2, 3, 4, 8, 15)
PERIOD = 100000  # microseconds


def make_quota_groups(cpus):
    """Folders of cgroups with a quota of each CPU count, or (None, why)."""
    made = {}
    for root, v2 in (("/sys/fs/cgroup", True), ("/sys/fs/cgroup/cpu", False)):
        if v2 and not os.path.exists(os.path.join(root, "cgroup.controllers")):
            continue
        if not v2 and not os.path.exists(os.path.join(root, "cpu.cfs_quota_us")):
            continue
        try:
            if v2:
                with open(os.path.join(root, "cgroup.subtree_control"), "w") as f:
                    f.write("+cpu")
            for n in cpus:
                folder = os.path.join(root, f"quorvex-bench-{n}")
                os.makedirs(folder, exist_ok=True)
                if v2:
                    with open(os.path.join(folder, "cpu.max"), "w") as f:
                        f.write(f"{n * PERIOD} {PERIOD}")
                else:
                    with open(os.path.join(folder, "cpu.cfs_period_us"), "w") as f:
                        f.write(str(PERIOD))
                    with open(os.path.join(folder, "cpu.cfs_quota_us"), "w") as f:
                        f.write(str(n * PERIOD))
                made[n] = folder
            return made, None
        except OSError as e:
            for folder in made.values():
                os.rmdir(folder)
            return None, f"{root}: {e.strerror}"
    return None, "no cgroup hierarchy with the cpu controller"


def run(program, count, output, how, n, groups):
    """Wall and CPU seconds of one run, held to n CPUs `how`."""
    if output != "NULL:" and os.path.exists(output + ".htm"):
        os.remove(output + ".htm")
    if how == "quota":
        procs = os.path.join(groups[n], "cgroup.procs")
        command = ["sh", "-c", f'echo $$ > "{procs}" && exec "$0" "$@"', program, str(count), output, "42"]
    else:
        command = ["taskset", "-c", f"0-{n - 1}", program, str(count), output, "42"]
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--file", action="store_true", help="a new disk file instead of NULL:")
    parser.add_argument("--repeats", type=int, default=9)
    parser.add_argument("counts", nargs="*", type=int, default=[1000000])
    args = parser.parse_args()
    program = os.path.abspath(os.path.join(args.build, "quorvex"))
    cpus = [n for n in CPUS if n <= os.cpu_count()]
    groups, why = make_quota_groups(cpus)
    ways = ["taskset"] + (["quota"] if groups else [])
    if not groups:
        print(f"quota rows left out: {why}")
    directory = tempfile.mkdtemp(prefix="quorvex-cpus-", dir=os.environ.get("BENCH_DIR", os.getcwd()))
    output = os.path.join(directory, "out") if args.file else "NULL:"
    try:
        print(f"{'entries':>10} {'output':>7} {'held by':>8} {'CPUs':>5} {'wall ms':>9} {'speed-up':>9} "
              f"{'CPU ms':>8} {'CPU / one':>10}")
        for count in args.counts:
            for how in ways:
                times = {n: [] for n in cpus}
                for _ in range(args.repeats):
                    for n in cpus:
                        times[n].append(run(program, count, output, how, n, groups))
                one_wall = statistics.median(w for w, _ in times[1])
                one_cpu = statistics.median(c for _, c in times[1])
                for n in cpus:
                    wall = statistics.median(w for w, _ in times[n])
                    cpu = statistics.median(c for _, c in times[n])
                    print(f"{count:>10} {'file' if args.file else 'NULL:':>7} {how:>8} {n:>5} {wall * 1e3:>9.1f} "
                          f"{one_wall / wall:>9.2f} {cpu * 1e3:>8.1f} {cpu / one_cpu:>10.2f}")
    finally:
        shutil.rmtree(directory, ignore_errors=True)
        for folder in (groups or {}).values():
            try:
                os.rmdir(folder)
            except OSError:
                pass


if __name__ == "__main__":
    main()
