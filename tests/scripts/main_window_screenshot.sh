#!/usr/bin/env bash
# The main window as the screenshot command renders it: the example
# catalogue at first start, the empty new catalogue, the splash and the about
# window, each a PNG of the expected size class; an unknown name fails.
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config

fail() { echo "FAIL: $*" >&2; exit 1; }

# Width and height of a PNG, from its header.
size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }

for name in main main-empty main-designed splash about; do
  "$bin" screenshot "$name" --out "$work/$name.png" 2>"$work/err" || fail "screenshot $name: $(cat "$work/err")"
  [ "$(head -c 8 "$work/$name.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$name is not a PNG"
done
read -r w h < <(size "$work/main.png")
[ "$w" -ge 900 ] && [ "$h" -ge 600 ] || fail "main is ${w}x${h}, not the scaled layout"
read -r w h < <(size "$work/main-designed.png")
[ "$w" -ge 600 ] && [ "$w" -lt 700 ] || fail "main-designed is ${w}x${h}"
read -r w h < <(size "$work/splash.png")
[ "$w" -ge 290 ] && [ "$w" -le 320 ] || fail "splash is ${w}x${h}"
# The scenes leave the user's folders alone.
[ ! -e "$work/data/grooveledger" ] || fail "a scene wrote into the user's data folder"

set +e
"$bin" screenshot no-such-window --out "$work/x.png" 2>/dev/null; status=$?
set -e
[ "$status" -ne 0 ] || fail "an unknown window name succeeded"
echo "ok"
