#!/usr/bin/env bash
# Fuzzes every reader of outside bytes for MINUTES minutes (default 60), all
# targets at once, one libFuzzer worker process per core shared out among
# them (FUZZ_JOBS overrides the core count). Workers are plain libFuzzer
# processes that run the whole round (fork mode restarts short jobs, each
# reading its corpus again: on the slow targets that cost most of the time). Each target starts from its seed
# corpus in tests/fuzz/ with its dictionary; at the end the inputs that reach
# new code are merged into that corpus, and any input that crashed, hung or
# ran out of memory is kept in tests/fuzz/crashes/TARGET/. Prints the inputs
# run and inputs per second of every target.
#
# The time runs in rounds (FUZZ_ROUNDS, default 6). A target that has run
# its goal of inputs (FUZZ_ENGINE_GOAL for the engine targets tps and table,
# default 10 million; FUZZ_GOAL for the others, default 5 million) stops for
# the round, and the next round shares the cores among those still short of
# theirs. Each round gives a target workers in proportion to the worker time
# it still needs: its inputs still to run over its inputs per worker second
# (measured in the rounds before; for the first, the rates below), at least
# one each. A worker whose target reaches its goal within the round spends
# the rest of the round on the target furthest from its own, so no core
# waits for the round to end. Once every target has reached its goal, all
# run on, shared alike.
#
# Inputs are scheduled by how slow they are as well as by what they reach
# (-entropic_scale_per_exec_time): a corpus entry that takes a thousand times
# as long as the others no longer gets its share of the mutations, which
# doubled the inputs per second of the picture and table targets, with the
# same coverage.
#
# FUZZ_BUILD names the build folder (default build-fuzz).
#   scripts/fuzz.sh [MINUTES] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-60}
shift || true
all=(tps table csv csv_text collection definition filter ini pcx wmf picture cli)
targets=("${@:-${all[@]}}")
cores=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
rounds=${FUZZ_ROUNDS:-6}
build=${FUZZ_BUILD:-build-fuzz}

if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_targets -j "$cores"

# The seed corpus folder of each target, and its goal of inputs.
corpus() { case $1 in tps) echo tests/fuzz/corpus ;; *) echo "tests/fuzz/$1_corpus" ;; esac; }
goal() { case $1 in tps | table) echo "${FUZZ_ENGINE_GOAL:-10000000}" ;; *) echo "${FUZZ_GOAL:-5000000}" ;; esac; }
# Inputs per worker second on a loaded machine (measured), before a round
# has measured them.
first_rate() {
  case $1 in
    tps) echo 1000 ;; table) echo 800 ;; csv) echo 900 ;; csv_text) echo 1200 ;; collection) echo 450 ;;
    definition) echo 1400 ;; filter) echo 8000 ;; ini) echo 3500 ;; pcx) echo 1200 ;; wmf) echo 1400 ;;
    picture) echo 2000 ;; cli) echo 4500 ;; *) echo 1000 ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=5}
root=$(pwd)
# The rounds' logs are counted: those of an earlier run must not be.
mkdir -p "$build/fuzz-work"
rm -f "$build"/fuzz-work/*.round*.log
declare -A inputs seconds_run worker_seconds workers_of
for t in "${targets[@]}"; do inputs[$t]=0; seconds_run[$t]=0; worker_seconds[$t]=0; done
round_seconds=$(( minutes * 60 / rounds )); [ "$round_seconds" -lt 1 ] && round_seconds=1

# The fuzzer's arguments for target T running RUNS inputs (-1: no limit),
# into the array `arguments`.
target_arguments() {
  local t=$1 runs=$2
  arguments=(-runs="$runs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -entropic_scale_per_exec_time=1
    -artifact_prefix="$root/tests/fuzz/crashes/$t/")
  [ -f "tests/fuzz/dict/$t.dict" ] && arguments+=(-dict="$root/tests/fuzz/dict/$t.dict")
  arguments+=("$root/$build/fuzz-work/$t" "$root/$(corpus "$t")")
}

# One worker: target T's fuzzer in its own process until the round ends (at
# the epoch second END) or it has run its inputs, logging to LOG; at the end
# the log gets the worker's seconds. A run that stops at a crash, a hang or
# running out of memory leaves the input in the crash folder and the worker
# starts a new run; every run reads the corpus folder the target's workers
# share, so it begins with what they found.
run_worker() {
  local t=$1 end=$2 log=$3 started
  shift 3
  started=$(date +%s)
  while [ "$(date +%s)" -lt "$end" ]; do
    "$root/$build/tests/${t}_fuzz" -max_total_time=$(( end - $(date +%s) )) "$@" >> "$log" 2>&1 && break
  done
  echo "worker-seconds: $(( $(date +%s) - started ))" >> "$log"
}

for (( round = 1; round <= rounds; ++round )); do
  # Those short of their goal, with the worker seconds each still needs;
  # when none is, every target alike.
  active=()
  needs=()
  for t in "${targets[@]}"; do
    remaining=$(( $(goal "$t") - inputs[$t] ))
    [ "$remaining" -le 0 ] && continue
    rate=$(first_rate "$t")
    [ "${worker_seconds[$t]}" -gt 0 ] && rate=$(( inputs[$t] / worker_seconds[$t] + 1 ))
    active+=("$t")
    needs+=("$t $(( remaining / rate + 1 ))")
  done
  if [ ${#active[@]} -eq 0 ]; then
    active=("${targets[@]}")
    needs=()
    for t in "${active[@]}"; do needs+=("$t 1"); done
  fi
  # Workers in proportion to the need, at least one each; the cores left
  # over go one at a time to the target with the most need per worker.
  while read -r t w; do workers_of[$t]=$w; done < <(printf '%s\n' "${needs[@]}" | awk -v cores="$cores" '
    { name[NR] = $1; need[NR] = $2; total += $2 }
    END {
      used = 0
      for (i = 1; i <= NR; ++i) { w[i] = int(cores * need[i] / total); if (w[i] < 1) w[i] = 1; used += w[i] }
      while (used < cores) {
        best = 1
        for (i = 2; i <= NR; ++i) if (need[i] / w[i] > need[best] / w[best]) best = i
        ++w[best]; ++used
      }
      while (used > cores) {
        best = 0
        for (i = 1; i <= NR; ++i) if (w[i] > 1 && (best == 0 || need[i] / w[i] < need[best] / w[best])) best = i
        if (best == 0) break
        --w[best]; --used
      }
      for (i = 1; i <= NR; ++i) print name[i], w[i]
      furthest = 1
      for (i = 2; i <= NR; ++i) if (need[i] / w[i] > need[furthest] / w[furthest]) furthest = i
      print "-", name[furthest]
    }')
  spill=${workers_of[-]}
  echo "== round $round of $rounds ($round_seconds s):"
  pids=()
  round_end=$(( $(date +%s) + round_seconds ))
  for t in "${active[@]}"; do
    workers=${workers_of[$t]}
    remaining=$(( $(goal "$t") - inputs[$t] ))
    [ "$remaining" -le 0 ] && remaining=-1  # every target reached its goal: no limit
    echo "   $t: $workers workers, ${inputs[$t]} inputs so far"
    mkdir -p "$build/fuzz-work/$t" "tests/fuzz/crashes/$t" "$(corpus "$t")"
    share=$(( remaining > 0 ? remaining / workers + 1 : -1 ))
    for (( w = 1; w <= workers; ++w )); do
      (
        target_arguments "$t" "$share"
        cd "$build/fuzz-work"
        run_worker "$t" "$round_end" "$t.round$round.w$w.log" "${arguments[@]}"
        if [ "$share" -gt 0 ] && [ "$spill" != "$t" ] && [ "$(date +%s)" -lt "$round_end" ]; then
          cd "$root"
          target_arguments "$spill" -1
          cd "$build/fuzz-work"
          run_worker "$spill" "$round_end" "$spill.round$round.from-$t$w.log" "${arguments[@]}"
        fi
      ) &
      pids+=($!)
    done
  done
  started=$SECONDS
  for p in "${pids[@]}"; do wait "$p" || true; done
  for t in "${active[@]}"; do
    # Every run prints the inputs it ran when it ends (done, crashed or timed out).
    # Its workers' and those that came over from targets done early.
    logs=("$build/fuzz-work/$t.round$round".*.log)
    n=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "${logs[@]}" | awk '{ n += $1 } END { print n + 0 }')
    ws=$(sed -n 's/^worker-seconds: *\([0-9]*\).*/\1/p' "${logs[@]}" | awk '{ n += $1 } END { print n + 0 }')
    inputs[$t]=$(( inputs[$t] + n ))
    seconds_run[$t]=$(( seconds_run[$t] + SECONDS - started ))
    worker_seconds[$t]=$(( worker_seconds[$t] + ws ))
  done
  # Rounds end early when every target reached its limit of inputs.
  [ $(( SECONDS - started )) -lt "$round_seconds" ] && [ "$round" -lt "$rounds" ] &&
    echo "   (every active target reached its goal after $(( SECONDS - started )) s)"
done

# New coverage into the seed corpora, every target at once.
declare -A before
for t in "${targets[@]}"; do
  seeds=$(corpus "$t")
  before[$t]=$(ls "$seeds" | wc -l)
  "$build/tests/${t}_fuzz" -merge=1 -timeout=10 -rss_limit_mb=2048 "$seeds" "$build/fuzz-work/$t" \
    > "$build/fuzz-work/$t.merge.log" 2>&1 &
done
wait
echo "target            inputs  seconds run  worker-seconds   inputs/s   corpus added   crashes"
for t in "${targets[@]}"; do
  added=$(( $(ls "$(corpus "$t")" | wc -l) - before[$t] ))
  rate=$(( seconds_run[$t] > 0 ? inputs[$t] / seconds_run[$t] : 0 ))
  printf '%-12s %12s %12s %15s %10s %14s %9s\n' "$t" "${inputs[$t]}" "${seconds_run[$t]}" "${worker_seconds[$t]}" \
    "$rate" "$added" "$(ls "tests/fuzz/crashes/$t" | wc -l)"
done
