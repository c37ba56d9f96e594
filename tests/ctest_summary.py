#!/usr/bin/env python3
"""Reads the JUnit report of a ctest run and prints "passed failed skipped"
on the first line, then one line for each test that failed or did not run,
with the reason its output gives (a skip names itself so).

    ctest_summary.py REPORT.xml
"""
import re
import sys
import xml.etree.ElementTree as ET


def reason(case):
    """GoogleTest's skip message, or else the last line the test printed."""
    out = (case.findtext("system-out") or "") + (case.findtext("system-err") or "")
    m = re.search(r": Skipped\n(.+)", out)
    if m:
        return m.group(1).strip()
    lines = [l.strip() for l in out.splitlines() if l.strip()]
    if lines:
        return lines[-1][:160]
    node = case.find("skipped")
    return node.get("message") if node is not None and node.get("message") else "no reason given"


def main():
    root = ET.parse(sys.argv[1]).getroot()
    passed, failed, skipped, lines = 0, 0, 0, []
    for case in root.iter("testcase"):
        status = case.get("status")
        name = case.get("name")
        if status == "run":
            passed += 1
        elif status == "fail":
            failed += 1
            lines.append(f"failed  {name}")
        else:
            skipped += 1
            lines.append(f"skipped {name}: {reason(case)}")
    print(passed, failed, skipped)
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
