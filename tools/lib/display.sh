# shellcheck shell=bash
# Sourced by the tools that need a window: starts a private X server for the
# life of the calling script and points DISPLAY at it.
# Usage: start_private_display WORK_DIRECTORY
# Xvfb picks the first free display itself. Among many X servers starting at
# once it was seen to give up, after finding several displays taken, without
# naming one; a server that ends so is started again, twice at most, as the
# tests' own helper does.
start_private_display() {
  local work="$1" start
  for start in 1 2 3; do
    [ "$start" -eq 1 ] || sleep 0.2
    : >"$work/display"
    # Started in a subshell, so that no job-control message reports its end.
    ( exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null ) &
    private_display_pid=$!
    for _ in $(seq 200); do
      grep -q . "$work/display" 2>/dev/null && break
      kill -0 "$private_display_pid" 2>/dev/null || break
      sleep 0.05
    done
    if grep -q . "$work/display" 2>/dev/null; then
      DISPLAY=":$(head -1 "$work/display")"
      export DISPLAY
      return 0
    fi
    stop_private_display
  done
  echo "The private X server (Xvfb) did not start." >&2
  return 1
}

# Asked to end, Xvfb removes its socket in /tmp/.X11-unix and its lock file.
stop_private_display() {
  if [ -n "${private_display_pid:-}" ]; then
    kill "$private_display_pid" 2>/dev/null || true
    wait "$private_display_pid" 2>/dev/null || true
    private_display_pid=""
  fi
}
