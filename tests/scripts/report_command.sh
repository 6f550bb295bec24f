#!/usr/bin/env bash
# The report command end to end: --list, an imported catalogue printed to a
# PDF file (albums in artist order, page count), and the usage errors.
set -euo pipefail
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

[ "$("$bin" report --list 2>/dev/null | wc -l)" -eq 23 ]
"$bin" report --list 2>/dev/null | grep -q $'^AVERY5160\tPrint Address Labels'

# One comma-delimited album: title, artist; the other 29 columns blank or zero.
row() {
  printf '"%s","",0.00,"","","Rock","%s","","Shelf","","CD",12.50,"","","","","","","","",0,80000,1,80000,1,"","",0,"","",""\r\n' "$1" "$2"
}
{
  row "" ""
  row "Disraeli Gears" "Cream"
  row "Abbey Road" "Beatles"
  row "L.A. Woman" "The Doors"
} > "$tmp/music.csv"
"$bin" import "$tmp/music.csv" --to "$tmp/music.grv" >/dev/null 2>&1

"$bin" report JUSTARTISTREPORT "$tmp/music.grv" --pdf "$tmp/artists.pdf" 2>/dev/null | grep -q '^1 pages written'
if command -v pdftotext >/dev/null; then
  pdftotext "$tmp/artists.pdf" - | grep -E '^(Beatles|Cream|The Doors)$' | tr '\n' '|' | grep -q '^Beatles|Cream|The Doors|$'
fi
if command -v pdfinfo >/dev/null; then
  pdfinfo "$tmp/artists.pdf" | grep -q '^Pages: *1$'
fi

status=0; "$bin" report NOSUCHREPORT "$tmp/music.grv" --pdf "$tmp/x.pdf" 2>/dev/null || status=$?
[ "$status" -eq 2 ]
status=0; "$bin" report JUSTARTISTREPORT "$tmp/music.grv" 2>/dev/null || status=$?
[ "$status" -eq 2 ]
echo "report command: ok"
