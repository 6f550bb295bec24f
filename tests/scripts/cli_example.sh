#!/usr/bin/env bash
# The command-line tool as a new user tries it: import the example albums,
# check the catalogue, list it by artist, export it again (byte for byte the
# same file), and the refusals that protect existing files.
set -euo pipefail
bin=$1
src=${GL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

"$bin" import "$src/data/example.csv" --to "$work/x.grv" >"$work/out" || fail "import"
grep -q "^66 records written to $work/x.grv\$" "$work/out" || fail "import summary: $(cat "$work/out")"
"$bin" check "$work/x.grv" >"$work/out" || fail "check: $(cat "$work/out")"
"$bin" list "$work/x.grv" --key ARTISTKEYKEY >"$work/list"
[ "$(wc -l <"$work/list")" -eq 65 ] || fail "list shows $(wc -l <"$work/list") albums"
cut -f4 "$work/list" | LC_ALL=C sort -c -f || fail "list by artist is not in artist order"
awk -F'\t' 'NF != 5 { exit 1 }' "$work/list" || fail "list lines have five columns"
# The example's accented albums are stored as Windows-1252 and listed in UTF-8.
grep -q $'\tStra\xc3\x9fenlicht\tJ\xc3\xb6rg Falkenried\tElectronic$' "$work/list" || fail "accented album not listed in UTF-8"
grep -q $'\t\xe2\x80\x9cQuoted\xe2\x80\x9d Ballads\t' "$work/list" || fail "curly quotes not listed in UTF-8"

"$bin" export "$work/x.grv" >"$work/out" || fail "export"
cmp "$work/x.CSV" "$src/data/example.csv" || fail "export differs from the imported file"

# Existing targets: refused without --force, replaced with it.
set +e
"$bin" export "$work/x.grv" 2>"$work/err"; status=$?
set -e
[ "$status" -eq 1 ] || fail "export over an existing file exited $status"
grep -q "give --force" "$work/err" || fail "no hint about --force"
"$bin" export "$work/x.grv" --force >/dev/null || fail "export --force"

set +e
"$bin" check "$work/none.grv" 2>/dev/null; status=$?
set -e
[ "$status" -eq 2 ] || fail "check of a missing file exited $status"
echo "ok"
