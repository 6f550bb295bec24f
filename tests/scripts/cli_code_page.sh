#!/usr/bin/env bash
# Album text is Windows-1252 in the catalogue and the comma-delimited file,
# and UTF-8 on the terminal and in printed pages: the example's accented
# albums through import, list, a report and a label (read back with
# pdftotext), export (byte for byte); a UTF-8 file from a spreadsheet with and
# without a byte-order mark, and one with characters 1252 lacks.
set -euo pipefail
bin=$1
src=${GL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GL_SETTINGS_DIR="$work/settings"

fail() { echo "FAIL: $*" >&2; exit 1; }

"$bin" import "$src/data/example.csv" --to "$work/x.grv" >/dev/null || fail "import"
"$bin" list "$work/x.grv" >"$work/list"
expect_utf8() {  # file, then UTF-8 texts that must appear in it
  local file=$1; shift
  for text in "$@"; do grep -qF "$text" "$file" || fail "$file lacks \"$text\""; done
}
accented=($'Stra\xc3\x9fenlicht' $'J\xc3\xb6rg Falkenried' $'\xe2\x80\x9cQuoted\xe2\x80\x9d Ballads'
          $'\xc3\x89mile et la Mer' $'S\xc5\x93urs M\xc3\xa9nard' $'\xc3\x81nima Lenta' $'\xc3\x98deg\xc3\xa5rd & H\xc3\xa6hre')
expect_utf8 "$work/list" "${accented[@]}"
# No byte of the listing is left in the code page (every line is valid UTF-8).
iconv -f UTF-8 -t UTF-8 "$work/list" >/dev/null || fail "list output is not UTF-8"

# A list report and a label layout print the same glyphs.
"$bin" report JUSTARTISTREPORT "$work/x.grv" --pdf "$work/artists.pdf" >/dev/null || fail "artist report"
pdftotext -layout "$work/artists.pdf" "$work/artists.txt"
expect_utf8 "$work/artists.txt" "${accented[@]}"
grep -q $'\xef\xbf\xbd' "$work/artists.txt" && fail "the report prints replacement characters"
"$bin" report FILEFOLDER5066 "$work/x.grv" --pdf "$work/folders.pdf" >/dev/null || fail "file folder labels"
pdftotext "$work/folders.pdf" "$work/folders.txt"
expect_utf8 "$work/folders.txt" $'Stra\xc3\x9fenlicht' $'\xc3\x98deg\xc3\xa5rd & H\xc3\xa6hre'
grep -q $'\xef\xbf\xbd' "$work/folders.txt" && fail "the labels print replacement characters"

# Export gives back the very bytes imported: 1252, not UTF-8.
"$bin" export "$work/x.grv" >/dev/null || fail "export"
cmp "$work/x.CSV" "$src/data/example.csv" || fail "export differs from the imported file"
grep -q $'Stra\xdfenlicht' "$work/x.CSV" || fail "export does not hold 1252 bytes"

# One album as a spreadsheet program writes it: UTF-8, with and without a
# byte-order mark; and the same album in 1252. The first line of every file
# is the catalogue's header record.
header=$(head -1 "$src/data/example.csv")
line() {  # title, artist
  printf '"%s","",0.00,"","","Folk","%s","","","","",0.00,"","","","","","","","",0,0,0,0,0,"","",0,"","",""\r\n' "$1" "$2"
}
{ echo "$header"; line $'Caf\xc3\xa9 \xc3\x89lan \xe2\x82\xac' $'Sj\xc3\xb6berg'; } >"$work/plain.csv"
{ printf '\xef\xbb\xbf%s\n' "$header"; line $'Caf\xc3\xa9 \xc3\x89lan \xe2\x82\xac' $'Sj\xc3\xb6berg'; } >"$work/bom.csv"
{ echo "$header"; line $'Caf\xe9 \xc9lan \x80' $'Sj\xf6berg'; } >"$work/cp1252.csv"
for name in plain bom cp1252; do
  "$bin" import "$work/$name.csv" --to "$work/$name.grv" >"$work/$name.out" 2>"$work/$name.err" || fail "import $name"
  [ -s "$work/$name.err" ] && fail "import $name reported: $(cat "$work/$name.err")"
  "$bin" list "$work/$name.grv" >"$work/$name.list"
done
expect_utf8 "$work/plain.list" $'\tCaf\xc3\xa9 \xc3\x89lan \xe2\x82\xac\tSj\xc3\xb6berg\tFolk'
expect_utf8 "$work/cp1252.list" $'\tCaf\xc3\xa9 \xc3\x89lan \xe2\x82\xac\tSj\xc3\xb6berg\tFolk'
expect_utf8 "$work/bom.list" $'\tCaf\xc3\xa9 \xc3\x89lan \xe2\x82\xac\tSj\xc3\xb6berg\tFolk'
# All three are stored alike (the mark is not part of the header record):
# exported, they are the same 1252 file.
for name in plain bom cp1252; do "$bin" export "$work/$name.grv" >/dev/null || fail "export $name"; done
cmp "$work/plain.CSV" "$work/cp1252.CSV" || fail "UTF-8 and 1252 imports stored different bytes"
cmp "$work/bom.CSV" "$work/cp1252.CSV" || fail "the import with a byte-order mark stored different bytes"

# Characters 1252 lacks become "?", and the import says which and where.
{ echo "$header"; line 'Fine' 'Fine'; line $'\xc5\x81\xc3\xb3d\xc5\xba' $'\xe6\x97\xa5\xe6\x9c\xac'; } >"$work/lossy.csv"
"$bin" import "$work/lossy.csv" --to "$work/lossy.grv" >"$work/lossy.out" 2>"$work/lossy.err" || fail "import lossy"
grep -q '^grooveledger: The file was read as UTF-8. 4 characters have no Windows-1252 form and were stored as "?": U+0141 on line 3, U+017A on line 3, U+65E5 on line 3, U+672C on line 3.$' \
  "$work/lossy.err" || fail "lossy import notice: $(cat "$work/lossy.err")"
"$bin" list "$work/lossy.grv" >"$work/lossy.list"
expect_utf8 "$work/lossy.list" $'\t?\xc3\xb3d?\t??\tFolk'
echo "ok"
