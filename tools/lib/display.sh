# shellcheck shell=bash
# Sourced by the tools that need a window: starts a private X server for the
# life of the calling script and points DISPLAY at it.
# Usage: start_private_display WORK_DIRECTORY
start_private_display() {
  local work="$1"
  # Started in a subshell, so that no job-control message reports its end.
  ( exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null ) &
  private_display_pid=$!
  for _ in $(seq 200); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.05; done
  if ! grep -q . "$work/display" 2>/dev/null; then
    echo "The private X server (Xvfb) did not start." >&2
    return 1
  fi
  DISPLAY=":$(head -1 "$work/display")"
  export DISPLAY
}

stop_private_display() {
  if [ -n "${private_display_pid:-}" ]; then
    kill "$private_display_pid" 2>/dev/null || true
    wait "$private_display_pid" 2>/dev/null || true
  fi
}
