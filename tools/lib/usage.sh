# shellcheck shell=bash
# The usage of a tool, as the "# Usage:" lines of its own opening comment
# give it, so that what --help prints and what the file says stay one text.
# Sourced by the tools; bash.

# Prints those lines without their "# ".
print_usage() {
  awk '/^# Usage:/ { on = 1; print substr($0, 3); next } on && /^#   / { print substr($0, 3); next } { on = 0 }' "$1"
}

# Answers --help or -h as the only argument with the usage, status 0, and an
# argument that begins with "-" but is no option the tool knows (those given
# after the script) with the usage on standard error, status 2. Anything else
# is the tool's to read.
answer_usage() {
  local script="$1" count="$2" first="$3"; shift 3
  case "$first" in
    --help | -h) [ "$count" -eq 1 ] || { print_usage "$script" >&2; exit 2; }; print_usage "$script"; exit 0 ;;
    -*)
      local option
      for option in "$@"; do [ "$first" = "$option" ] && return 0; done
      print_usage "$script" >&2
      exit 2 ;;
  esac
}
