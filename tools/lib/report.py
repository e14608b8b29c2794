#!/usr/bin/env python3
"""The test command's reckoning, for tools/test: what each step passed, failed
and skipped, read from the step's own output and its exit status, and the
closing lines that name every skipped and failed test.

Each call reads and writes the tally in the file STATE, one call a step:

  report.py STATE start                  a new tally; notes what lies in the temporary folders
  report.py STATE pass                   one step that passed
  report.py STATE fail WHAT              one failure that is no test of a framework
  report.py STATE ctest BUILD STATUS     the ctest run of BUILD (BUILD/ctest-summary.log)
  report.py STATE gtest NAME LOG STATUS  one Google Test program run directly
  report.py STATE unittest NAME LOG STATUS   Python's unittest, ending "NAME: N passed, N failed"
  report.py STATE fuzz LOG STATUS        tools/fuzz's lines
  report.py STATE sanitized BUILD PROGRAM...  the programs of BUILD hold the sanitizers
  report.py STATE close                  the closing lines; status 1 when anything failed

A step that ended with a status other than 0 failed, whatever summary it
printed before it ended.
"""
import json
import os
import re
import sys
import time

# The temporary folders a run must leave as it found them, the X servers'
# sockets included. Their folder is the system's, made by the first X server
# to start.
TEMPORARY_FOLDERS = ["/tmp", "/dev/shm", "/tmp/.X11-unix"]
KEPT = {"/tmp/.X11-unix"}


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as file:
            return file.read()
    except OSError:
        return ""


def temporary_files(folders):
    entries = []
    for folder in folders:
        try:
            names = os.listdir(folder)
        except OSError:
            continue
        entries += [os.path.join(folder, name) for name in names if os.path.join(folder, name) not in KEPT]
    return sorted(entries)


class Tally:
    def __init__(self, state):
        self.passed = state.get("passed", 0)
        self.failed = state.get("failed", 0)
        self.skipped = state.get("skipped", 0)
        self.reasons = state.get("reasons", [])
        self.failures = state.get("failures", [])
        self.before = state.get("before", [])
        self.folders = state.get("folders", TEMPORARY_FOLDERS)

    def state(self):
        return vars(self)

    def fail(self, what):
        self.failed += 1
        self.failures.append("  failed: " + what)

    def ended_early(self, name, status):
        self.fail(f"{name}: ended (status {status}) before the summary of its tests "
                  "(its output above ends where it stopped)")

    def ctest(self, build, status):
        name = os.path.basename(build)
        log = read(os.path.join(build, "ctest-summary.log"))
        summaries = re.findall(r"^[0-9]+% tests passed, ([0-9]+) tests failed out of ([0-9]+)$", log, re.M)
        if not summaries:
            self.fail(f"the tests of {name}: ctest printed no summary (its output above ends where it stopped)")
            return
        failing, ran = (int(n) for n in summaries[-1])
        skipping = len(re.findall(r" \(Skipped\)$", log, re.M))
        self.passed += ran - failing - skipping
        self.skipped += skipping
        self.reasons += [f"  skipped in {name}: {test}: {reason}"
                         for test, reason in skip_reasons(read(os.path.join(build, "Testing/Temporary/LastTest.log")))]
        listed = failed_ctest_tests(log)
        self.failed += failing
        self.failures += [f"  failed in {name}: {test}" for test in listed]
        if status != 0 and failing == 0:
            self.fail(f"the tests of {name}: ctest ended with status {status} after its summary (its output above)")

    def failed_by_name(self, name, pattern, log):
        """Each test that the step's output names as failed, once; their names."""
        named = sorted(set(re.findall(pattern, log, re.M)))
        for test in named:
            self.fail(f"in {name}: {test}")
        return named

    def gtest(self, name, log_path, status):
        log = read(log_path)
        named = self.failed_by_name(name, r"^\[  FAILED  \] ([^ \n]*\.[^ \n]*)", log)
        if not re.search(r"^\[==========\] [0-9]+ tests? from .* ran\.", log, re.M):
            self.ended_early(name, status)
            return
        passed = re.findall(r"^\[  PASSED  \] ([0-9]+) tests?\.$", log, re.M)
        self.passed += int(passed[-1]) if passed else 0
        if status != 0 and not named:
            self.fail(f"{name}: status {status} (its output above)")

    def unittest(self, name, log_path, status):
        log = read(log_path)
        named = self.failed_by_name(name, r"^(?:FAIL|ERROR): ([^ \n]+) ", log)
        summaries = re.findall(rf"^{re.escape(name)}: ([0-9]+) passed, ([0-9]+) failed$", log, re.M)
        if not summaries:
            self.ended_early(name, status)
            return
        passed, failing = summaries[-1]
        self.passed += int(passed)
        if not named and (status != 0 or failing != "0"):
            self.fail(f"{name}: status {status}, {failing} failed (its output above)")

    def fuzz(self, log_path, status):
        log = read(log_path)
        self.passed += len(re.findall(r"^fuzz [a-z]+: ok,", log, re.M))
        named = re.findall(r"^fuzz ([a-z]+): FAILED", log, re.M)
        for harness in named:
            self.fail(f"fuzzing {harness} (its report above)")
        if not re.search(r"^fuzz [a-z]+: ", log, re.M):
            self.fail(f"fuzzing: ended (status {status}) before any harness's result (its output above)")
        elif status != 0 and not named:
            self.fail(f"fuzzing: status {status} (its output above)")

    def sanitized(self, build, programs):
        # Each sanitizer's runtime is called by name from the code it
        # instruments, so a program built with it names the runtime's entry.
        name = os.path.basename(build)
        lacking = []
        for program in programs:
            try:
                with open(os.path.join(build, program), "rb") as file:
                    code = file.read()
            except OSError as error:
                self.fail(f"{name}: no program {program} to check for the sanitizers ({error.strerror})")
                continue
            missing = [sanitizer for sanitizer, entry in [("address", b"__asan_init"), ("undefined", b"__ubsan_handle_")]
                       if entry not in code]
            if missing:
                lacking.append(f"{program} (no {' and no '.join(missing)})")
        if lacking:
            self.fail(f"{name} was built without the sanitizers: " + ", ".join(lacking))
        elif programs:
            self.passed += 1

    def left_files(self):
        # Left by a test, or made meanwhile by another program: a warning
        # rather than a failure, since which did cannot be told. What went
        # within a second was on its way out.
        left = sorted(set(temporary_files(self.folders)) - set(self.before))
        if left:
            time.sleep(1)
            left = sorted(set(left) & set(temporary_files(self.folders)))
        if not left:
            return []
        return ["  warning: new in /tmp or /dev/shm since the run began (left by a test, or made meanwhile by "
                "another program): " + " ".join(left)]

    def close(self):
        lines = self.reasons + self.failures + self.left_files()
        lines.append(f"all: {self.passed} passed, {self.failed} failed, {self.skipped} skipped")
        print("\n".join(lines))
        return 1 if self.failed else 0


def skip_reasons(log):
    """The reason that each skipped test gave: the lines after the test
    framework's "Skipped" up to an empty line or its "[  SKIPPED ]"."""
    name, reading, reason = "", False, []
    for line in log.split("\n"):
        started = re.match(r"^[0-9]+/[0-9]+ Test: (\S+)", line)
        if started:
            name = started.group(1)
        if line.endswith(": Skipped"):
            reading, reason = True, []
        elif reading and (line == "" or line.startswith("[  SKIPPED ] ")):
            yield name, " ".join(reason)
            reading = False
        elif reading:
            reason.append(line)


def failed_ctest_tests(log):
    """Each failed test of ctest's closing list ("The following tests FAILED:")."""
    tests, reading = [], False
    for line in log.split("\n"):
        if line == "The following tests FAILED:":
            reading = True
        elif reading and re.match(r"^\t *[0-9]+ - ", line):
            tests.append(re.sub(r"^\t *[0-9]+ - ", "", line))
        else:
            reading = False
    return tests


def main(argv):
    if len(argv) < 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    path, command, arguments = argv[1], argv[2], argv[3:]
    if command == "start":
        folders = os.environ.get("TEMPORARY_FOLDERS", "").split(":") if os.environ.get("TEMPORARY_FOLDERS") else \
            TEMPORARY_FOLDERS
        tally = Tally({"folders": folders, "before": temporary_files(folders)})
    else:
        with open(path, encoding="utf-8") as file:
            tally = Tally(json.load(file))
    if command == "pass":
        tally.passed += 1
    elif command == "fail":
        tally.fail(arguments[0])
    elif command == "ctest":
        tally.ctest(arguments[0], int(arguments[1]))
    elif command == "gtest":
        tally.gtest(arguments[0], arguments[1], int(arguments[2]))
    elif command == "unittest":
        tally.unittest(arguments[0], arguments[1], int(arguments[2]))
    elif command == "fuzz":
        tally.fuzz(arguments[0], int(arguments[1]))
    elif command == "sanitized":
        tally.sanitized(arguments[0], arguments[1:])
    elif command == "close":
        return tally.close()
    elif command != "start":
        print(f"report.py: no command {command}", file=sys.stderr)
        return 2
    with open(path + ".new", "w", encoding="utf-8") as file:
        json.dump(tally.state(), file)
    os.replace(path + ".new", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
