#!/usr/bin/env bash
# cmake --install into a temporary prefix puts in place what a desktop needs:
# the program, its help file and example catalogue where the program finds
# them, a desktop entry that desktop-file-validate accepts, the icon in every
# hicolor size and as SVG, and a file type for catalogues (glob and the
# header's "tOpS" at 0x0E) that update-mime-database compiles.
set -euo pipefail
bin=$1
build=${GL_BINARY_DIR:-$(dirname "$bin")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install: $(tail -3 "$work/install.log")"

for f in bin/grooveledger share/grooveledger/groove.hlp share/grooveledger/Example.grv \
         share/applications/grooveledger.desktop share/mime/packages/grooveledger.xml \
         share/icons/hicolor/scalable/apps/grooveledger.svg; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/grooveledger.png
  [ -f "$png" ] || fail "no ${size}px icon"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}px icon is ${w}x${h}"
done

if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$prefix/share/applications/grooveledger.desktop" || fail "desktop-file-validate refused the entry"
else
  echo "note: desktop-file-validate not installed, entry not validated"
fi
grep -q '^Exec=grooveledger %f$' "$prefix/share/applications/grooveledger.desktop" || fail "the entry does not pass the file"
grep -q '^MimeType=application/x-grooveledger-catalogue;$' "$prefix/share/applications/grooveledger.desktop" || fail "no file type"

# The catalogue's type compiles, with its glob and its magic.
if command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || fail "update-mime-database failed"
  grep -q 'application/x-grooveledger-catalogue:\*\.grv' "$prefix/share/mime/globs2" || fail "no *.grv glob"
  grep -aq 'tOpS' "$prefix/share/mime/magic" || fail "no tOpS magic"
else
  echo "note: update-mime-database not installed, file type not compiled"
fi
# The magic is where the catalogue's header has it.
[ "$(od -An -c -j14 -N4 "$prefix/share/grooveledger/Example.grv" | tr -d ' ')" = tOpS ] || fail "Example.grv has no tOpS at 0x0E"
echo "ok"
