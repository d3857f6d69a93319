#!/usr/bin/env python3
"""Counts and names the tests of the CTest entries that run a share of a test binary.

Usage: test-shares.py CTEST_LOG RESULTS_DIR MAX_LINES

Each such entry (NAME.shard-K-of-N) writes GoogleTest's XML results to
RESULTS_DIR/NAME.shard-K-of-N.xml. The first line printed is
"SHARES FAILED_SHARES PASSED FAILED": how many of the log's entries were shares, how many
of them failed, and the tests they ran, passed and failed, one by one. Then, for each
failed test, its name and the start of its failure; for a share that failed without a
failed test in its results (a crash, a sanitizer's report at exit, a timeout), the share
counts as one failed test and the end of what it printed is shown.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

ENTRY = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.*\s*(.*?)\s+[\d.]+ sec\s*$")
STARTED = re.compile(r"^\s*(Start\s+\d+: |\d+/\d+ Test\s+#\d+: |\d+% tests passed)")
SHARE = re.compile(r"\.shard-\d+-of-\d+$")


def read_log(path):
    """Each share's verdict, and what each failed entry printed after its line."""
    verdicts, printed, current = {}, {}, None
    for line in Path(path).read_text(errors="replace").splitlines():
        entry = ENTRY.match(line)
        if entry:
            name, verdict = entry.groups()
            current = None
            if SHARE.search(name):
                verdicts[name] = verdict
                if verdict != "Passed":
                    current = printed.setdefault(name, [])
            continue
        if STARTED.match(line):
            current = None
        elif current is not None and line.strip():
            current.append(line)
    return verdicts, printed


def read_results(path):
    """(passed, [(test, failure text)]), or None when the file is missing or cut short."""
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError):
        return None
    passed, failures = 0, []
    for case in root.iter("testcase"):
        if case.get("status") == "notrun":
            continue
        problems = case.findall("failure") + case.findall("error")
        if problems:
            text = "\n".join((p.text or p.get("message") or "").strip() for p in problems)
            failures.append((f"{case.get('classname')}.{case.get('name')}", text))
        else:
            passed += 1
    return passed, failures


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    log, results, cap = sys.argv[1], Path(sys.argv[2]), int(sys.argv[3])
    verdicts, printed = read_log(log)
    passed = failed = failed_shares = 0
    report = []
    for share, verdict in verdicts.items():
        outcome = read_results(results / f"{share}.xml")
        if verdict != "Passed":
            failed_shares += 1
        if outcome is not None:
            passed += outcome[0]
            failed += len(outcome[1])
            for test, text in outcome[1]:
                report.append(f"  FAILED {test} (in {share})")
                report.extend("    " + line for line in text.splitlines()[:cap])
        if verdict != "Passed" and (outcome is None or not outcome[1]):
            failed += 1
            why = "it left no results" if outcome is None else "its tests passed"
            output = printed.get(share, [])
            running = [line.split("]", 1)[1].strip() for line in output if line.startswith("[ RUN      ]")]
            finished = {line.split("]", 1)[1].split(" (")[0].strip() for line in output
                        if line.startswith(("[       OK ]", "[  FAILED  ]", "[  SKIPPED ]"))}
            unfinished = [test for test in running if test not in finished]
            if unfinished:
                why += f", in {unfinished[-1]}"
            verdict = " ".join(re.sub(r"\*+", " ", verdict).split()).rstrip(":")
            report.append(f"  FAILED {share} ({verdict}; {why}); the end of its output:")
            report.extend("    " + line for line in output[-cap:])
    print(len(verdicts), failed_shares, passed, failed)
    for line in report:
        print(line)


if __name__ == "__main__":
    main()
