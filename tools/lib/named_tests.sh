# shellcheck shell=bash
# shellcheck disable=SC2154 # root and jobs are those of tools/test
# tools/test NAME... and tools/test --list: the named tests alone, for a
# contributor's loop. Sourced by tools/test, which sets root and jobs.

# The page's tests, "SCRIPT NAME" a line: each test method of tests/web/'s
# test programs.
page_tests() {
  local script
  for script in "$root"/tests/web/*_test.py; do
    sed -n "s/^    def \(test_[A-Za-z0-9_]*\)(self.*/${script##*/} \1/p" "$script"
  done
}

# The plain build of the whole run, with its flags, so that the next whole
# run builds nothing again.
build_plain() {
  "$root/tools/setup" test
  echo "== build: building, $jobs jobs at once"
  cmake -S "$root" -B "$root/build" -DWARNINGS_AS_ERRORS=ON -DBUILD_TESTS=ON -DBUILD_BENCHMARKS=ON >/dev/null
  cmake --build "$root/build" -j"$jobs"
}

ctest_tests() {
  (cd "$root/build" && ctest -N) | sed -n 's/^ *Test *#[0-9]*: //p'
}

list_tests() {
  build_plain >&2
  ctest_tests
  page_tests | cut -d' ' -f2
}

# The page's test program SCRIPT on the site and the plain build's programs,
# running the tests named after it.
run_page_tests() {
  local script="$1"; shift
  if [ "$script" = site_test.py ]; then
    /usr/bin/python3 "$root/tests/web/$script" --root "$root" --zip "$(ls "$root"/build-web/fernwickvale-web-*.zip)" \
      --server "$root/build/server" --render "$root/build/render" "$@"
  else
    /usr/bin/python3 "$root/tests/web/$script" --site "$root/build-web/site" --server "$root/build/server" \
      --render "$root/build/render" --modcheck "$root/build/modcheck" "$@"
  fi
}

# Status 0 when every named test passed, 1 when one failed, 2 when a name is
# no test's.
run_named_tests() {
  build_plain
  local known page name pattern patterns="" unknown=() file test script status=0
  known="$(ctest_tests)"
  page="$(page_tests)"
  declare -A on_page=()
  for name in "$@"; do
    # A name as a regular expression that matches only itself.
    pattern="$(printf '%s' "$name" | sed 's/[][\.*^$+?(){}|]/\\&/g')"
    if grep -qxF -- "$name" <<<"$known"; then
      patterns+="|^$pattern\$"
    elif grep -q -- "^$pattern\\." <<<"$known"; then
      patterns+="|^$pattern\\."
    else
      script=""
      while read -r file test; do
        [ "$test" != "$name" ] || { script="$file"; break; }
      done <<<"$page"
      if [ -n "$script" ]; then on_page[$script]+=" $name"; else unknown+=("$name"); fi
    fi
  done
  if [ ${#unknown[@]} -gt 0 ]; then
    echo "tools/test: no test is named ${unknown[*]} (bash tools/test --list names them all)" >&2
    return 2
  fi
  if [ -n "$patterns" ]; then
    echo "== build: running the named tests"
    (cd "$root/build" && ctest -j"$jobs" --output-on-failure -R "${patterns#|}") || status=1
  fi
  if [ ${#on_page[@]} -gt 0 ]; then
    echo "== web: building the site with Emscripten"
    "$root/tools/web" >/dev/null || return 1
    for script in "${!on_page[@]}"; do
      echo "== web: the named tests of $script in Chromium"
      # shellcheck disable=SC2086 # the names, one word each
      run_page_tests "$script" ${on_page[$script]} || status=1
    done
  fi
  return "$status"
}
