#!/usr/bin/env bash
# Fuzzes every reader of outside bytes for MINUTES minutes (default 60), all
# targets at once, one libFuzzer worker per core shared out among them
# (FUZZ_JOBS overrides the core count). Each target starts from its seed
# corpus in tests/fuzz/ with its dictionary; at the end the inputs that reach
# new code are merged into that corpus, and any input that crashed, hung or
# ran out of memory is kept in tests/fuzz/crashes/TARGET/. Prints the inputs
# run and inputs per second of every target.
#
# The time runs in rounds (FUZZ_ROUNDS, default 6). A target that has run
# its goal of inputs (FUZZ_ENGINE_GOAL for the engine targets tps and table,
# default 10 million; FUZZ_GOAL for the others, default 5 million) stops for
# the round, and the next round shares the cores among those still short of
# theirs, the furthest behind first: slow targets get the workers fast ones
# no longer need. Once every target has reached its goal, all run on.
#   scripts/fuzz.sh [MINUTES] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-60}
shift || true
all=(tps table csv csv_text collection definition filter ini pcx wmf picture cli)
targets=("${@:-${all[@]}}")
cores=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
rounds=${FUZZ_ROUNDS:-6}

if [ ! -f build-fuzz/CMakeCache.txt ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S . -B build-fuzz "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build-fuzz --target fuzz_targets -j "$cores"

# The seed corpus folder of each target, and its goal of inputs.
corpus() { case $1 in tps) echo tests/fuzz/corpus ;; *) echo "tests/fuzz/$1_corpus" ;; esac; }
goal() { case $1 in tps | table) echo "${FUZZ_ENGINE_GOAL:-10000000}" ;; *) echo "${FUZZ_GOAL:-5000000}" ;; esac; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=5}
root=$(pwd)
declare -A inputs seconds_run
for t in "${targets[@]}"; do inputs[$t]=0; seconds_run[$t]=0; done
round_seconds=$(( minutes * 60 / rounds )); [ "$round_seconds" -lt 1 ] && round_seconds=1

for (( round = 1; round <= rounds; ++round )); do
  # Those short of their goal, the furthest behind (by share of it) first;
  # when none is, every target.
  active=()
  while read -r _ t; do active+=("$t"); done < <(
    for t in "${targets[@]}"; do
      g=$(goal "$t")
      [ "${inputs[$t]}" -lt "$g" ] && echo "$(( inputs[$t] * 1000 / g )) $t"
    done | sort -n)
  [ ${#active[@]} -eq 0 ] && active=("${targets[@]}")
  per=$(( cores / ${#active[@]} )); [ "$per" -lt 1 ] && per=1
  extra=$(( cores - per * ${#active[@]} )); [ "$extra" -lt 0 ] && extra=0
  echo "== round $round of $rounds ($round_seconds s):"
  pids=()
  for t in "${active[@]}"; do
    workers=$per
    if [ "$extra" -gt 0 ]; then workers=$(( per + 1 )); extra=$(( extra - 1 )); fi
    remaining=$(( $(goal "$t") - inputs[$t] ))
    [ "$remaining" -le 0 ] && remaining=-1  # every target reached its goal: no limit
    echo "   $t: $workers workers, ${inputs[$t]} inputs so far"
    seeds=$root/$(corpus "$t")
    work=$root/build-fuzz/fuzz-work/$t
    crashes=$root/tests/fuzz/crashes/$t
    mkdir -p "$work" "$crashes" "$seeds"
    options=(-fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$round_seconds"
             -runs="$remaining" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$crashes/")
    [ -f "tests/fuzz/dict/$t.dict" ] && options+=(-dict="$root/tests/fuzz/dict/$t.dict")
    ( cd "$work/.." && "$root/build-fuzz/tests/${t}_fuzz" "${options[@]}" "$work" "$seeds" > "$t.round$round.log" 2>&1 ) &
    pids+=($!)
  done
  started=$SECONDS
  for p in "${pids[@]}"; do wait "$p" || true; done
  for t in "${active[@]}"; do
    # Fork mode reports "#<inputs>: cov: ... exec/s: <n> ..." as it goes.
    last=$(grep -a '^#[0-9]*: cov' "build-fuzz/fuzz-work/$t.round$round.log" | tail -1 || true)
    n=$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$last")
    inputs[$t]=$(( inputs[$t] + ${n:-0} ))
    seconds_run[$t]=$(( seconds_run[$t] + $(sed -n 's/.*time: \([0-9]*\)s.*/\1/p' <<<"$last" | tail -1 || echo 0) + 0 ))
  done
  # Rounds end early when every target reached its limit of inputs.
  [ $(( SECONDS - started )) -lt "$round_seconds" ] && [ "$round" -lt "$rounds" ] &&
    echo "   (every active target reached its goal after $(( SECONDS - started )) s)"
done

echo "target            inputs  seconds run   inputs/s   corpus added   crashes"
for t in "${targets[@]}"; do
  seeds=$(corpus "$t")
  before=$(ls "$seeds" | wc -l)
  build-fuzz/tests/${t}_fuzz -merge=1 -timeout=10 -rss_limit_mb=2048 "$seeds" "build-fuzz/fuzz-work/$t" \
    > "build-fuzz/fuzz-work/$t.merge.log" 2>&1 || true
  added=$(( $(ls "$seeds" | wc -l) - before ))
  rate=$(( seconds_run[$t] > 0 ? inputs[$t] / seconds_run[$t] : 0 ))
  printf '%-12s %12s %12s %10s %14s %9s\n' "$t" "${inputs[$t]}" "${seconds_run[$t]}" "$rate" "$added" \
    "$(ls "tests/fuzz/crashes/$t" | wc -l)"
done
