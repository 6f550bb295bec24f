#!/usr/bin/env bash
# The widget tests about focus, shortcuts and closing (and the desktop ones:
# filter box, resizing, recent catalogues, window details), once more on a real X
# server with a window manager (Xvfb and openbox), where a line edit takes
# X11's editing keys (Ctrl+U "delete to the start of the line") and focus and
# activation come from the window manager: things the offscreen platform
# hides. Bounded: the run is stopped after 120 seconds. Skips (exit 0) when
# Xvfb or openbox is missing or no X server starts.
# Usage: xvfb_focus.sh path/to/grooveledger   (tests/ui_tests is looked for
# in the build folder; GL_XVFB_FILTER, a gtest filter, runs other tests)
set -euo pipefail

skip() { echo "SKIP: $*"; exit 0; }

bin_dir=${GL_BINARY_DIR:-$(dirname "${1:-.}")}
tests="$bin_dir/tests/ui_tests"
[ -x "$tests" ] || { echo "FAIL: $tests not found"; exit 1; }
command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed"
command -v openbox >/dev/null 2>&1 || skip "openbox is not installed"

work=$(mktemp -d /tmp/gl-xvfb-XXXXXX)
xvfb_pid=
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number: Xvfb writes the one it took to the descriptor.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || skip "Xvfb did not start: $(tail -1 "$work/xvfb.log")"
  sleep 0.1
done
[ -s "$work/display" ] || skip "Xvfb gave no display"
export DISPLAY=":$(cat "$work/display")"
mkdir -p "$work/config" "$work/runtime"
chmod 0700 "$work/runtime"
XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 0.5
kill -0 "$wm_pid" 2>/dev/null || skip "openbox did not start: $(tail -1 "$work/openbox.log")"

status=0
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" timeout 120 "$tests" --gtest_filter="${GL_XVFB_FILTER:-Person*:FilterAndResize*:DesktopCommands*:WindowDetails*:WindowPlacement*}" --gtest_brief=1 \
  >"$work/tests.log" 2>&1 || status=$?
grep -v -e 'does not support' -e 'propagateSizeHints' "$work/tests.log" || true
[ "$status" -eq 0 ] || { echo "FAIL: the widget tests under X failed ($status)"; exit 1; }
echo "PASS: widget tests under Xvfb with openbox"
