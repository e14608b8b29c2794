# shellcheck shell=bash
# Counting the tests of ctest runs for tools/test. Sourced; the caller sets
# passed=0 failed=0 skipped=0 reasons="" first.

# The reason that each skipped test gave: the lines after the test
# framework's "Skipped", from ctest's log of the last run in the build folder.
skip_reasons() {
  awk -v build="$(basename "$1")" '
    /^[0-9]+\/[0-9]+ Test: / { name = $3 }
    /: Skipped$/ { reading = 1; reason = ""; next }
    reading && /^$/ { print "  skipped in " build ": " name ": " reason; reading = 0; next }
    reading { reason = reason (reason == "" ? "" : " ") $0 }
  ' "$1/Testing/Temporary/LastTest.log"
}

# Adds the counts of the ctest run whose output is in BUILD/ctest-summary.log
# to passed, failed and skipped, and the skipped tests' reasons to reasons.
# A run that printed no summary counts as one failure.
add_ctest_counts() {
  local dir="$1" summary ran failing skipping
  summary="$(grep -o '[0-9]* tests failed out of [0-9]*' "$dir/ctest-summary.log" || echo "1 tests failed out of 1")"
  ran="${summary##* }"
  failing="${summary%% *}"
  skipping="$(grep -c ' (Skipped)$' "$dir/ctest-summary.log" || true)"
  passed=$((passed + ran - failing - skipping))
  failed=$((failed + failing))
  skipped=$((skipped + skipping))
  reasons+="$(skip_reasons "$dir")"$'\n'
}

# The closing lines: each skipped test with its reason, then the counts.
print_counts() {
  printf '%s' "${reasons//$'\n\n'/$'\n'}" | grep . || true
  echo "all: $passed passed, $failed failed, $skipped skipped"
}
