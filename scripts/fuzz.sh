#!/usr/bin/env bash
# Fuzzes every reader of outside bytes for MINUTES minutes (default 60), all
# targets at once, one libFuzzer worker per core shared out among them
# (FUZZ_JOBS overrides the core count). Each target starts from its seed
# corpus in tests/fuzz/ with its dictionary; at the end the inputs that reach
# new code are merged into that corpus, and any input that crashed, hung or
# ran out of memory is kept in tests/fuzz/crashes/TARGET/. Prints the inputs
# run and inputs per second of every target.
#   scripts/fuzz.sh [MINUTES] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-60}
shift || true
all=(tps table csv definition filter ini pcx wmf picture cli)
targets=("${@:-${all[@]}}")
cores=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}

if [ ! -f build-fuzz/CMakeCache.txt ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S . -B build-fuzz "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build-fuzz --target fuzz_targets -j "$cores"

# The seed corpus folder of each target.
corpus() { case $1 in tps) echo tests/fuzz/corpus ;; *) echo "tests/fuzz/$1_corpus" ;; esac; }

per=$(( cores / ${#targets[@]} )); [ "$per" -lt 1 ] && per=1
seconds=$(( minutes * 60 ))
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=5}
root=$(pwd)
pids=()
for t in "${targets[@]}"; do
  seeds=$root/$(corpus "$t")
  work=$root/build-fuzz/fuzz-work/$t
  crashes=$root/tests/fuzz/crashes/$t
  mkdir -p "$work" "$crashes" "$seeds"
  options=(-fork="$per" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$seconds"
           -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$crashes/")
  [ -f "tests/fuzz/dict/$t.dict" ] && options+=(-dict="$root/tests/fuzz/dict/$t.dict")
  ( cd "$work/.." && "$root/build-fuzz/tests/${t}_fuzz" "${options[@]}" "$work" "$seeds" > "$t.log" 2>&1 ) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || true; done

echo "target       inputs        inputs/s   corpus added   crashes"
for t in "${targets[@]}"; do
  seeds=$(corpus "$t")
  before=$(ls "$seeds" | wc -l)
  build-fuzz/tests/${t}_fuzz -merge=1 -timeout=10 -rss_limit_mb=2048 "$seeds" "build-fuzz/fuzz-work/$t" \
    > "build-fuzz/fuzz-work/$t.merge.log" 2>&1 || true
  added=$(( $(ls "$seeds" | wc -l) - before ))
  # Fork mode reports "#<inputs>: cov: ... exec/s: <n> ..." as it goes.
  last=$(grep -a '^#[0-9]*: cov' "build-fuzz/fuzz-work/$t.log" | tail -1 || true)
  inputs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$last")
  rate=$(sed -n 's/.*exec\/s: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-10s %12s %12s %12s %9s\n' "$t" "${inputs:-?}" "${rate:-?}" "$added" "$(ls tests/fuzz/crashes/$t | wc -l)"
done
