#!/usr/bin/env bash
# The real program on a real X server with a window manager (Xvfb 1280x1024
# and openbox), as a file manager starts it: `grooveledger FILE.grv` opens
# that catalogue (the window's title names it) wholly on the screen; a second
# `grooveledger` on the same catalogue, spelt another way, brings the first
# window forward out of its minimised state and ends at once with status 0;
# the first then closes from the window manager's Alt+F4 with status 0. A
# program killed outright leaves its socket behind; the next start opens its
# own window all the same. Bounded (about 30 s); skips (exit 0) when Xvfb,
# openbox or xdotool is missing.
# Usage: xvfb_desktop.sh path/to/grooveledger
set -euo pipefail

skip() { echo "SKIP: $*"; exit 0; }
# A failure leaves a picture of the screen where GL_XVFB_SHOT names.
fail() {
  echo "FAIL: $*"
  [ -n "${GL_XVFB_SHOT:-}" ] && command -v import >/dev/null 2>&1 && import -window root "$GL_XVFB_SHOT" 2>/dev/null
  exit 1
}

bin=$(realpath "$1")
src=${GL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done

work=$(mktemp -d /tmp/gl-xvfb-desktop-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || skip "Xvfb gave no display: $(tail -1 "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
mkdir -p "$work/config" "$work/data" "$work/runtime" "$work/tmp" "$work/Albums"
chmod 0700 "$work/runtime"
XDG_CONFIG_HOME="$work/wm" openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5
kill -0 "${pids[1]}" 2>/dev/null || skip "openbox did not start: $(tail -1 "$work/openbox.log")"

# The program's own folders, sockets among them, all in the work folder.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
export QT_QPA_PLATFORM=xcb
unset GL_SETTINGS_DIR GL_WORK_DIR
catalogue="$work/Albums/My Albums.grv"
QT_QPA_PLATFORM=offscreen "$bin" import "$src/data/example.csv" --to "$catalogue" --force >"$work/import.log" 2>&1 ||
  fail "import: $(tail -2 "$work/import.log")"

# The main window of a catalogue: its id once it is on show (the splash,
# which has no such title, comes first).
main_window() {
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^GrooveLedger \\($1\\)\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
wait_exit() {  # pid, seconds: sets status to its exit status; false if it runs on
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || { status=0; wait "$1" || status=$?; return 0; }
    sleep 0.1
  done
  return 1
}

# Alt+F4 is the window manager's key: typed (not sent to a window) into the
# window once it is active; tried again while the window manager is still
# handing the focus over. Sets status to the program's exit status.
close_by_keyboard() {  # window, pid
  for _ in 1 2 3; do
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+F4
    wait_exit "$2" 5 && return 0
  done
  return 1
}

# 1. Opened from the command line, wholly on the screen.
"$bin" "$catalogue" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
win=$(main_window "$catalogue") || fail "no window titled with $catalogue: $(tail -3 "$work/first.log")"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 1024 ] ||
  fail "the main window lies partly off the screen: ${WIDTH}x${HEIGHT} at $X,$Y"

# 2. A second program on the same catalogue (a relative spelling, through
#    a link) brings the first forward and ends.
ln -s "$work/Albums" "$work/link"
xdotool windowminimize --sync "$win"
xdotool search --onlyvisible --name "^GrooveLedger \\(" >/dev/null 2>&1 && fail "the window did not minimise"
(cd "$work/link" && exec "$bin" "./My Albums.grv") >"$work/second.log" 2>&1 &
second=$!
pids+=("$second")
wait_exit "$second" 10 || fail "the second program did not end"
[ "$status" -eq 0 ] || fail "the second program ended with $status: $(cat "$work/second.log")"
grep -q "brought forward" "$work/second.log" || fail "the second program did not say so: $(cat "$work/second.log")"
again=$(main_window "$catalogue") || fail "the first window did not come back on show"
[ "$again" = "$win" ] || fail "another window came up ($again, not $win)"
[ "$(xdotool search --name "^GrooveLedger \\(" | wc -l)" -eq 1 ] || fail "more than one main window"
for _ in $(seq 30); do
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$win" ] && break
  sleep 0.1
done
[ "$(xdotool getactivewindow 2>/dev/null)" = "$win" ] || fail "the first window did not get the focus"

# 3. Alt+F4 from the window manager ends the first program normally.
close_by_keyboard "$win" "$first" || fail "the first program did not end after Alt+F4"
[ "$status" -eq 0 ] || fail "the first program ended with $status: $(tail -3 "$work/first.log")"

# 4. Killed outright, a program leaves its socket; the next start opens.
"$bin" "$catalogue" >"$work/third.log" 2>&1 &
third=$!
pids+=("$third")
main_window "$catalogue" >/dev/null || fail "no window on the third start: $(tail -3 "$work/third.log")"
kill -9 "$third"
wait "$third" 2>/dev/null || true
"$bin" "$catalogue" >"$work/fourth.log" 2>&1 &
fourth=$!
pids+=("$fourth")
win=$(main_window "$catalogue") || fail "no window after a killed program: $(tail -3 "$work/fourth.log")"
grep -q "brought forward" "$work/fourth.log" && fail "the killed program's socket was taken for a running program"
close_by_keyboard "$win" "$fourth" || fail "the fourth program did not end after Alt+F4"

# 5. Two catalogues named: not a desktop start; the tool says how it is used.
status=0
"$bin" "$catalogue" "$catalogue" >"$work/two.log" 2>&1 || status=$?
[ "$status" -ne 0 ] && grep -qi "usage" "$work/two.log" || fail "two catalogues named: status $status, $(head -2 "$work/two.log")"

echo "PASS: the program under Xvfb with openbox"
