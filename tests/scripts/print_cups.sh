#!/usr/bin/env bash
# End-to-end printing through CUPS: starts a private cupsd (its own
# configuration, spool and socket in a temporary folder) with a virtual
# cups-pdf queue as the default printer, prints the demo report through
# print_demo, checks that the printed PDF holds the kept pages in order, and
# stops the scheduler again. Skips (exit 0) when CUPS, cups-pdf or the rights
# to run them are missing.
# Usage: print_cups.sh path/to/grooveledger   (print_demo is looked for beside it)
set -euo pipefail

skip() { echo "SKIP: $*"; exit 0; }

bin_dir=${GL_BINARY_DIR:-$(dirname "${1:-.}")}
demo="$bin_dir/print_demo"
[ -x "$demo" ] || { echo "FAIL: $demo not found"; exit 1; }
for tool in cupsd lpadmin lpstat pdfinfo pdftotext; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || skip "$tool is not installed"
done
PATH="$PATH:/usr/sbin"
backend=/usr/lib/cups/backend/cups-pdf
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -x "$backend" ] && [ -f "$ppd" ] || skip "printer-driver-cups-pdf is not installed"
# cups-pdf runs only as root, and only a root scheduler starts it so.
[ "$(id -u)" -eq 0 ] || skip "cupsd with the cups-pdf backend needs root; running as $(id -un)"

work=$(mktemp -d /tmp/gl-cups-XXXXXX)
cupsd_pid=
cleanup() {
  if [ -n "$cupsd_pid" ]; then kill "$cupsd_pid" 2>/dev/null || true; wait "$cupsd_pid" 2>/dev/null || true; fi
  rm -rf "$work"
  [ -n "${GL_CUPS_KEEP:-}" ] && cp "${outputs[@]:-}" "$GL_CUPS_KEEP" 2>/dev/null; rm -f "${outputs[@]:-}" 2>/dev/null || true
}
outputs=()
patterns=()
trap cleanup EXIT
[ -n "${GL_CUPS_DEBUG:-}" ] && set -x

mkdir -p "$work"/{etc/ppd,etc/ssl,spool/tmp,cache,state/certs,log}
chmod 0755 "$work" "$work"/spool
socket="$work/cups.sock"
cat >"$work/etc/cupsd.conf" <<CONF
Listen $socket
LogLevel warn
Browsing Off
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cat >"$work/etc/cups-files.conf" <<CONF
ServerRoot $work/etc
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
SystemGroup root
CONF

/usr/sbin/cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" >"$work/log/cupsd.out" 2>&1 &
cupsd_pid=$!
export CUPS_SERVER="$socket"
for _ in $(seq 1 50); do
  lpstat -r 2>/dev/null | grep -q "is running" && break
  kill -0 "$cupsd_pid" 2>/dev/null || { cat "$work/log/cupsd.out" "$work/log/error_log" 2>/dev/null || true; cupsd_pid=; skip "cupsd cannot start here"; }
  sleep 0.1
done
lpstat -r 2>/dev/null | grep -q "is running" || { tail -n 5 "$work/log/error_log" 2>/dev/null || true; skip "cupsd did not answer on its socket"; }

queue=GLTestPDF
lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd"
lpadmin -d "$queue"
[ "$(lpstat -d | sed 's/.*: //')" = "$queue" ] || { echo "FAIL: $queue is not the default printer"; exit 1; }

# cups-pdf writes into the job owner's PDF folder, named after the job title.
out_dir="$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
mkdir -p "$out_dir"
job="glcupstest$$"
marker="$work/started"; touch "$marker"

# 100 albums make 4 pages; keep pages 2 to 4.
"$demo" --albums 100 --from 2 --to 4 --job "$job"

printed=
for _ in $(seq 1 300); do
  printed=$(find "$out_dir" -maxdepth 1 -name "*${job}*.pdf" -newer "$marker" 2>/dev/null | head -n 1)
  if [ -n "$printed" ] && ! lpstat -o "$queue" 2>/dev/null | grep -q .; then break; fi
  sleep 0.1
done
[ -n "$printed" ] || { echo "FAIL: no PDF arrived in $out_dir"; tail -n 20 "$work/log/error_log" 2>/dev/null; exit 1; }
outputs+=("$printed")

pages=$(pdfinfo "$printed" 2>/dev/null | awk '/^Pages:/ {print $2}')
[ "$pages" = 3 ] || { echo "FAIL: expected 3 printed pages, got '$pages'"; exit 1; }

# The printer's PDF carries its text as Type 3 glyphs without usable text, so
# pages are told apart by their drawing: every ninth album has no value, which
# leaves a different row of the value column blank on each page. The pattern
# of inked rows (above the rule that opens the next band), read at 50 dpi, must match the same pages written straight
# to a PDF, page for page.
reference="$work/reference.pdf"
"$demo" --albums 100 --from 2 --to 4 --pdf "$reference" >/dev/null
rows_with_ink() {  # file page -> one digit per detail row: 1 inked, 0 blank
  local file=$1 page=$2 x=295 y=102 w=55 h=396
  pdftoppm -r 50 -gray -f "$page" -l "$page" -x $x -y $y -W $w -H $h "$file" "$work/crop" 2>/dev/null
  local pgm; pgm=$(ls "$work"/crop*.pgm | head -n 1)
  tail -c $((w * h)) "$pgm" | od -An -v -tu1 -w$w |
    awk -v band=12 '{ dark = 0; if ((NR - 1) % band < 10) for (i = 1; i <= NF; i++) if ($i < 128) dark = 1;
                      row = int((NR - 1) / band); if (dark) ink[row] = 1; rows = row }
                    END { for (r = 0; r <= rows; r++) printf "%d", (r in ink) ? 1 : 0 }'
  rm -f "$work"/crop*.pgm
}
for p in 1 2 3; do
  got=$(rows_with_ink "$printed" $p)
  want=$(rows_with_ink "$reference" $p)
  [ "$got" = "$want" ] || { echo "FAIL: printed sheet $p is not report page $((p + 1)) ($got, wanted $want)"; exit 1; }
  patterns+=("$want")
done
[ "${patterns[0]}" != "${patterns[1]}" ] && [ "${patterns[1]}" != "${patterns[2]}" ] ||
  { echo "FAIL: the reference pages cannot be told apart"; exit 1; }
order="2 3 4"
echo "PASS: $pages pages printed through CUPS in order ($order; value rows ${patterns[*]})"
