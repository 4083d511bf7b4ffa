# Shared by the package tests: sourced, not run. The caller sets $tmp (a
# temporary folder it removes) and calls stop_all from its EXIT trap.

xvfb=""
app=""
fail() { echo "FAIL: $*" >&2; exit 1; }
stop_all() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}

need_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
  done
}

# make_package <cpack> <build folder> <generator> <output folder>
# Runs cpack on this build (nothing is rebuilt). Reading the build's CPack
# configuration must not draw a single CMake warning.
make_package() {
  local log="$tmp/cpack-$3.log"
  "$1" --config "$2/CPackConfig.cmake" -G "$3" -B "$4" >"$log" 2>&1 ||
    { cat "$log" >&2; fail "cpack did not make the $3 package"; }
  if grep -qE 'CMake (Warning|Error)|Syntax error' "$log"; then
    cat "$log" >&2
    fail "cpack -G $3 printed a CMake warning"
  fi
}

# Starts a private X server and points DISPLAY at it.
start_xvfb() {
  exec 5>"$tmp/display"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
  xvfb=$!
  exec 5>&-
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  [ -s "$tmp/display" ] || { cat "$tmp/xvfb.log" >&2; fail "Xvfb did not start"; }
  export DISPLAY=":$(head -n1 "$tmp/display")" QT_QPA_PLATFORM=xcb
}

# wait_window <title regex>: prints the id of the visible window of that
# title once it shows; fails when the program ($app) ends first.
wait_window() {
  local window=""
  for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && { echo "$window"; return; }
    kill -0 "$app" 2>/dev/null || fail "the program ended before the window \"$1\" appeared"
    sleep 0.1
  done
  fail "the window \"$1\" did not appear"
}

# close_by_file_exit <window>: File > Exit, as a user closes the program so
# that it saves; then waits for the program to end with status 0.
close_by_file_exit() {
  xdotool windowfocus --sync "$1"
  xdotool key --delay 80 alt+f
  sleep 0.3
  xdotool key --delay 80 x
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "the program did not close from File > Exit"
  local status=0
  wait "$app" || status=$?
  app=""
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}
