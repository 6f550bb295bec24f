#!/usr/bin/env bash
# Killing an import, an export or a backup at any moment leaves the target
# either as it was or as the complete new file, never cut short: the new file
# is written beside the target and renamed over it only when complete. (Save
# As copies the same way; its kills are tested in tests/catalog.)
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A source big enough that a conversion takes a noticeable moment.
awk 'BEGIN {
  songs = sprintf("%3000s", ""); gsub(/ /, "la ", songs)
  for (i = 1; i <= 2500; i++) printf "\"Album %d\",\"\",1.00,\"\",\"\",\"Jazz\",\"Artist %d\"%s\"%s\"\r\n", i, i % 97, substr(",,,,,,,,,,,,,,,,,,,,,,", 1, 22), songs
}' >"$work/big.csv"
"$bin" import "$work/big.csv" --to "$work/big.grv" >/dev/null || fail "import of the source"
"$bin" export "$work/big.grv" --to "$work/full.CSV" >/dev/null || fail "reference export"
printf '"Old export"\r\n' >"$work/old.CSV"
printf '"","",0.00\r\n"Old album"\r\n' >"$work/small.csv"
"$bin" import "$work/small.csv" --to "$work/old.grv" >/dev/null || fail "old catalogue"
full_albums=$("$bin" list "$work/big.grv" --all | wc -l)

kill_after() {  # kill_after SECONDS COMMAND...: runs the command, SIGKILLs it after SECONDS
  local delay=$1; shift
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$delay"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

old_kept=0; new_kept=0
for i in $(seq 1 12); do
  delay=$(awk -v i="$i" 'BEGIN { srand(i); printf "%.3f", rand() * 0.6 }')

  cp "$work/old.CSV" "$work/target.CSV"
  kill_after "$delay" "$bin" export "$work/big.grv" --to "$work/target.CSV" --force
  if cmp -s "$work/target.CSV" "$work/old.CSV"; then
    old_kept=$((old_kept + 1))
  else
    cmp -s "$work/target.CSV" "$work/full.CSV" || fail "export killed after ${delay}s left a cut file"
    new_kept=$((new_kept + 1))
  fi

  cp "$work/old.grv" "$work/target.grv"
  kill_after "$delay" "$bin" import "$work/big.csv" --to "$work/target.grv" --force
  if cmp -s "$work/target.grv" "$work/old.grv"; then
    old_kept=$((old_kept + 1))
  else
    "$bin" check "$work/target.grv" >/dev/null || fail "import killed after ${delay}s left an unsound catalogue"
    albums=$("$bin" list "$work/target.grv" --all | wc -l)
    [ "$albums" -eq "$full_albums" ] || fail "import killed after ${delay}s left $albums of $full_albums records"
    by_title=$("$bin" list "$work/target.grv" --key TITLEKEYKEY --all | wc -l)
    [ "$by_title" -eq "$full_albums" ] || fail "import killed after ${delay}s left keys with $by_title entries"
    new_kept=$((new_kept + 1))
  fi
done
echo "24 killed conversions: $old_kept left the old file, $new_kept the complete new one"

# A killed backup leaves the backups that were there as they were and adds
# either nothing or one complete copy.
mkdir "$work/backups"
made=0
for i in $(seq 1 8); do
  delay=$(awk -v i="$i" 'BEGIN { srand(100 + i); printf "%.3f", rand() * 0.15 }')
  before=$(ls "$work/backups" | grep -c '^big-.*\.grv$' || true)
  kill_after "$delay" "$bin" backup "$work/big.grv" --to "$work/backups"
  after=$(ls "$work/backups" | grep -c '^big-.*\.grv$' || true)
  [ "$after" -le $((before + 1)) ] || fail "backup killed after ${delay}s added $((after - before)) files"
  for backup in "$work"/backups/big-*.grv; do
    [ -e "$backup" ] || continue
    cmp -s "$backup" "$work/big.grv" || fail "backup killed after ${delay}s left a cut copy $(basename "$backup")"
  done
  made=$((made + after - before))
done
echo "8 killed backups: $made complete copies made, $((8 - made)) left nothing"
