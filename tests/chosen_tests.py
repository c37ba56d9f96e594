"""Runs some of a test script's tests, so that one script can be several
ctest entries, run side by side, and its slow tests a test of their own:

    SCRIPT PROGRAM [--slow] [--part N/M]

--slow runs only the tests named in the script's SLOW (runs again and
again at random or spread-out moments), which ctest labels "slow";
without it, all the others. --part N/M runs the Nth of M shares of them.
"""
import sys
import unittest


def tests_of(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from tests_of(test)
        else:
            yield test


def run(module, slow_names=()):
    argv = sys.argv[1:]
    slow = "--slow" in argv
    part, parts = 1, 1
    if "--part" in argv:
        part, parts = (int(n) for n in argv[argv.index("--part") + 1].split("/"))
    everything = unittest.defaultTestLoader.loadTestsFromModule(module)
    chosen = [t for t in tests_of(everything) if any(name in t.id() for name in slow_names) == slow]
    chosen = chosen[part - 1::parts]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.TestSuite(chosen))
    sys.exit(0 if result.wasSuccessful() and chosen else 1)
