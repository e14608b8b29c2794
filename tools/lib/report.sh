# shellcheck shell=bash
# The test command's reckoning, for tools/test: what each step passed, failed
# and skipped, read from the step's own output, and the closing lines that
# name every skipped and failed test. Sourced; the caller sets
# passed=0 failed=0 skipped=0 reasons="" failures="" warnings="" first.

# The reason that each skipped test gave: the lines after the test
# framework's "Skipped" up to an empty line or its "[  SKIPPED ]", from
# ctest's log of the last run in the build folder.
skip_reasons() {
  awk -v build="$(basename "$1")" '
    /^[0-9]+\/[0-9]+ Test: / { name = $3 }
    /: Skipped$/ { reading = 1; reason = ""; next }
    reading && (/^$/ || /^\[  SKIPPED \] /) { print "  skipped in " build ": " name ": " reason; reading = 0; next }
    reading { reason = reason (reason == "" ? "" : " ") $0 }
  ' "$1/Testing/Temporary/LastTest.log" 2>/dev/null || true
}

# Each failed test of ctest's closing list ("The following tests FAILED:"),
# as "  failed in BUILD: NAME (WHY)".
failed_tests() {
  awk -v build="$(basename "$1")" '
    /^The following tests FAILED:$/ { reading = 1; next }
    reading && /^\t *[0-9]+ - / { sub(/^\t *[0-9]+ - /, ""); print "  failed in " build ": " $0; next }
    { reading = 0 }
  ' "$1/ctest-summary.log"
}

# Counts one failure that is no ctest test, named by what follows "failed: ".
add_failure() {
  failed=$((failed + 1))
  failures+="  failed: $1"$'\n'
}

# Counts one skipped step, with its reason.
add_skip() {
  skipped=$((skipped + 1))
  reasons+="  skipped: $1"$'\n'
}

# Adds the counts of the ctest run whose output is in BUILD/ctest-summary.log
# to passed, failed and skipped, the failed tests' names to failures and the
# skipped tests' reasons to reasons. A run that printed no summary (ctest
# crashed or was killed, or found no tests) counts as one failure, named so.
add_ctest_counts() {
  local dir="$1" summary ran failing skipping
  summary="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+$' "$dir/ctest-summary.log" | tail -n 1 || true)"
  if [ -z "$summary" ]; then
    add_failure "the tests of $(basename "$dir"): ctest printed no summary (its output above ends where it stopped)"
    return
  fi
  ran="${summary##* }"
  failing="${summary#*, }"
  failing="${failing%% *}"
  skipping="$(grep -c ' (Skipped)$' "$dir/ctest-summary.log" || true)"
  passed=$((passed + ran - failing - skipping))
  failed=$((failed + failing))
  skipped=$((skipped + skipping))
  reasons+="$(skip_reasons "$dir")"$'\n'
  failures+="$(failed_tests "$dir")"$'\n'
}

# Adds the counts of a step that ran one Google Test program, named NAME in
# the closing lines, whose output is in LOG and which ended with STATUS: the
# tests it passed, and each failed test by name. A step that ended before the
# program's summary (the program crashed or was killed, or the step failed
# before it) is one failure, named so, and so is a failed step whose tests
# all passed.
add_gtest_counts() {
  local name="$1" log="$2" status="$3" test named=0
  while read -r test; do
    add_failure "in $name: $test"
    named=1
  done < <(sed -n 's/^\[  FAILED  \] \([^ ]*\.[^ ]*\).*/\1/p' "$log" | LC_ALL=C sort -u)
  if ! grep -qE '^\[==========\] [0-9]+ tests? from .* ran\.' "$log"; then
    add_failure "$name: ended (status $status) before the summary of its tests (its output above ends where it stopped)"
    return
  fi
  passed=$((passed + $(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\.$/\1/p' "$log" | tail -n 1 | grep . || echo 0)))
  if [ "$status" -ne 0 ] && [ "$named" -eq 0 ]; then
    add_failure "$name: status $status (its output above)"
  fi
}

# Adds the counts of a step that ran Python's unittest, named NAME in the
# closing lines, whose output is in LOG, which ended with STATUS and whose
# last line is "NAME: N passed, N failed": the tests it passed, and each test
# that failed or raised by name. A step that ended before that line is one
# failure, named so, and so is a failed step that names no test.
add_unittest_counts() {
  local name="$1" log="$2" status="$3" summary test named=0
  while read -r test; do
    add_failure "in $name: $test"
    named=1
  done < <(sed -nE 's/^(FAIL|ERROR): ([^ ]+) .*/\2/p' "$log" | LC_ALL=C sort -u)
  summary="$(grep -E "^$name: [0-9]+ passed, [0-9]+ failed\$" "$log" | tail -n 1 || true)"
  if [ -z "$summary" ]; then
    add_failure "$name: ended (status $status) before the summary of its tests (its output above ends where it stopped)"
    return
  fi
  summary="${summary#"$name: "}"
  passed=$((passed + ${summary%% *}))
  if [ "$named" -eq 0 ] && { [ "$status" -ne 0 ] || [ "${summary#*, }" != "0 failed" ]; }; then
    add_failure "$name: status $status, ${summary#*, } (its output above)"
  fi
}

# Adds the counts of tools/fuzz, whose output is in LOG and which ended with
# STATUS: each harness that ran clean passes and each one that failed is
# named; fuzzing that ended before the harnesses' lines is one failure.
add_fuzz_counts() {
  local log="$1" status="$2" harness named=0
  passed=$((passed + $(grep -c '^fuzz [a-z]*: ok,' "$log" || true)))
  while read -r harness; do
    add_failure "fuzzing $harness (its report above)"
    named=1
  done < <(sed -n 's/^fuzz \([a-z]*\): FAILED.*/\1/p' "$log")
  if ! grep -q '^fuzz [a-z]*: ' "$log"; then
    add_failure "fuzzing: ended (status $status) before any harness's result (its output above)"
  elif [ "$status" -ne 0 ] && [ "$named" -eq 0 ]; then
    add_failure "fuzzing: status $status (its output above)"
  fi
}

# What lies in /tmp and /dev/shm (the folders of temporary_folders), one
# entry a line. The X servers' socket folder is the system's, made by the
# first X server to start.
temporary_folders=(/tmp /dev/shm)
temporary_files() {
  find "${temporary_folders[@]}" -mindepth 1 -maxdepth 1 ! -path /tmp/.X11-unix 2>/dev/null | LC_ALL=C sort
}

# Warns of what is in /tmp or /dev/shm now that was not in the listing BEFORE
# (of temporary_files) and is still there a second later: a run must leave
# nothing there. A warning rather than a failure, since another program of
# the machine may have made it meanwhile, and which did cannot be told.
warn_of_files_left() {
  local left
  left="$(comm -13 <(printf '%s\n' "$1") <(temporary_files))"
  if [ -n "$left" ]; then
    sleep 1
    left="$(comm -12 <(printf '%s\n' "$left") <(temporary_files))"
  fi
  if [ -n "$left" ]; then
    warnings+="  warning: new in /tmp or /dev/shm since the run began (left by a test, or made meanwhile by another"
    warnings+=" program): $(printf '%s\n' "$left" | paste -sd' ')"$'\n'
  fi
}

# The closing lines: each skipped test with its reason, each failed test by
# name, any warning, then the counts.
print_counts() {
  printf '%s' "${reasons//$'\n\n'/$'\n'}" | grep . || true
  printf '%s' "${failures//$'\n\n'/$'\n'}" | grep . || true
  printf '%s' "$warnings"
  echo "all: $passed passed, $failed failed, $skipped skipped"
}
