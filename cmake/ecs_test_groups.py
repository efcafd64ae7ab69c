#!/usr/bin/env python3
"""Lists a GoogleTest program's cases and writes the CTest file that runs them.

Each test suite of the program becomes one CTest test, named program:Suite, whose one process
runs all its cases (a process costs a Qt start, often a QML engine and a window). A case matching
one of the ISOLATED patterns (GoogleTest filter patterns: Suite.Case, Suite.*) gets a process of
its own, as the CTest test program:Suite.Case. The program's name keeps apart suites of one name
in two programs. A long suite is cut into parts (program:Suite/2 runs its second part) so that
its cases spread over the cores and no one process holds the end of the run.

A suite defined in a file that says ECS_STARTS_THREADS gets the label "threads", by which the
thread checker's run selects (scripts/test --tsan).

Run by CTest before the tests (the program's include file), and again whenever the program is
newer than the file written here.
"""

import argparse
import fnmatch
import json
import os
import re
import subprocess
import sys
import tempfile

MARKER = re.compile(r"^ECS_STARTS_THREADS;", re.M)


def cmake_quote(text):
    return "[==[" + text + "]==]"


def listed_cases(command, environment, source):
    """The suites in order, each with its cases and whether a file of its cases starts threads."""
    with tempfile.TemporaryDirectory() as scratch:
        listing = os.path.join(scratch, "cases.json")
        out = subprocess.run(command + ["--gtest_list_tests", "--gtest_output=json:" + listing], env=environment,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120, check=False)
        if out.returncode != 0 or not os.path.exists(listing):
            raise RuntimeError(out.stdout.decode("utf-8", "replace"))
        with open(listing, encoding="utf-8") as f:
            listed = json.load(f)
    marked = {}

    def threaded(path):
        # The build names sources relative to the source tree.
        path = os.path.join(source, path)
        if path not in marked:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    marked[path] = bool(MARKER.search(f.read()))
            except OSError:
                marked[path] = False
        return marked[path]

    return [(suite["name"], [case["name"] for case in suite["testsuite"]],
             any(threaded(case.get("file", "")) for case in suite["testsuite"]))
            for suite in listed.get("testsuites", [])]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="the CMake target, for messages")
    parser.add_argument("--exe", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--out", required=True)
    parser.add_argument("--source", default="", help="the source tree, where the cases' files are")
    parser.add_argument("--timeout", type=int, default=120, help="seconds per case")
    parser.add_argument("--further", type=int, default=60, help="seconds a group adds for each case after its first")
    parser.add_argument("--environment", default="", help="CTest ENVIRONMENT of every test")
    parser.add_argument("--isolated", default="", help="patterns separated by ';'")
    parser.add_argument("--part", type=int, default=40, help="at most this many cases in one process")
    args = parser.parse_args()

    command = ([args.emulator] if args.emulator else []) + [args.exe]
    isolated = [p for p in args.isolated.split(";") if p]
    environment = dict(os.environ)
    # Listing needs no display.
    environment["QT_QPA_PLATFORM"] = "offscreen"
    lines = []
    try:
        suites = listed_cases([args.exe], environment, args.source)
    except (RuntimeError, subprocess.TimeoutExpired, OSError) as error:
        sys.stderr.write("%s: listing the tests failed:\n%s\n" % (args.program, error))
        lines.append("add_test(%s %s --gtest_list_tests)" % (cmake_quote(args.program + ".Listing"),
                                                            cmake_quote(args.exe)))
        suites = []

    # The tests' waits keep within the limit of one case (tests/common/Deadline.h).
    environment_of_tests = ";".join(p for p in [args.environment, "ECS_TEST_CASE_SECONDS=%d" % args.timeout] if p)

    def add(name, pattern, cases):
        # A group's limit grows with its cases: under load a case may take as long as alone. Its
        # cap (30 min in the plain build) grows with the checkers' allowance for a case.
        timeout = min(args.timeout + args.further * (cases - 1), max(args.timeout, 30 * args.further))
        labels = args.program + (";threads" if threads else "")
        lines.append("add_test(%s %s %s)" % (cmake_quote(name), " ".join(cmake_quote(c) for c in command),
                                             cmake_quote("--gtest_filter=" + pattern)))
        # ECS_TEST_GROUP: the process runs one suite, or a part of one (tests/common/test_main.cpp).
        lines.append("set_tests_properties(%s PROPERTIES ENVIRONMENT %s TIMEOUT %d COST %d LABELS %s)" %
                     (cmake_quote(name), cmake_quote(environment_of_tests + ";ECS_TEST_GROUP=" + name), timeout,
                      cases, cmake_quote(labels)))

    for suite, cases, threads in suites:
        alone = [c for c in cases if any(fnmatch.fnmatchcase(suite + "." + c, p) for p in isolated)]
        together = [c for c in cases if c not in alone]
        if together and len(together) <= args.part:
            pattern = suite + ".*"
            if alone:
                pattern += "-" + ":".join(suite + "." + c for c in alone)
            add(args.program + ":" + suite, pattern, len(together))
        elif together:
            parts = (len(together) + args.part - 1) // args.part
            size = (len(together) + parts - 1) // parts
            for k in range(parts):
                part = together[k * size:(k + 1) * size]
                add("%s:%s/%d" % (args.program, suite, k + 1), ":".join(suite + "." + c for c in part), len(part))
        for case in alone:
            add(args.program + ":" + suite + "." + case, suite + "." + case, 1)

    # A pattern left behind by a renamed case would put that case back among its suite's. A
    # folder's patterns reach both its programs: one is checked by the program that has its suite.
    if suites:
        for p in isolated:
            ours = [(suite, cases) for suite, cases, _ in suites if fnmatch.fnmatchcase(suite, p.split(".")[0])]
            if ours and not any(fnmatch.fnmatchcase(suite + "." + c, p) for suite, cases in ours for c in cases):
                sys.stderr.write("%s: ISOLATED %s matches no case\n" % (args.program, p))
                lines.append("add_test(%s %s -c %s)" % (cmake_quote(args.program + ".Isolated." + p),
                                                        cmake_quote(sys.executable),
                                                        cmake_quote("raise SystemExit('ISOLATED %s matches no case')" % p)))

    with open(args.out + ".tmp", "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    os.replace(args.out + ".tmp", args.out)


if __name__ == "__main__":
    main()
