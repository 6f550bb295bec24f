#!/usr/bin/env bash
# Installs what is missing, checks the sources are formatted as .clang-format
# says, builds, runs every test; then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test once more;
# then runs every fuzz target for a bounded time, about three and a half minutes in all
# (clang only; scripts/fuzz.sh is the long run).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

echo "== format"
scripts/format.sh --check

echo "== build"
scripts/build.sh build
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

echo "== build with sanitizers"
scripts/build.sh build-asan -DGL_SANITIZE=ON -DGL_BUILD_BENCH=OFF
echo "== tests with sanitizers"
# Leak checking does not follow the thread-local storage of libraries Qt
# loads at run time (it crashed scanning it); what those libraries keep for
# the life of the process is listed in tests/lsan.supp.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900

echo "== fuzz every reader of outside bytes (bounded run, about three and a half minutes)"
if command -v clang++-14 >/dev/null 2>&1; then
  if [ ! -f build-fuzz/CMakeCache.txt ]; then
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S . -B build-fuzz "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++-14 \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGL_BUILD_BENCH=OFF >/dev/null
  fi
  cmake --build build-fuzz --target fuzz_targets -j "$jobs"
  # Seconds per target: the engine targets longer. New inputs go to a
  # scratch folder; the seed corpus in the repository stays as it is
  # (scripts/fuzz.sh grows it).
  for run in tps:30 table:20 csv:20 csv_text:10 collection:10 definition:15 filter:15 ini:15 pcx:15 wmf:15 picture:15 cli:15; do
    target=${run%%:*}
    seconds=${run#*:}
    seeds=tests/fuzz/${target}_corpus
    [ "$target" = tps ] && seeds=tests/fuzz/corpus
    mkdir -p "build-fuzz/scratch/$target"
    dict=()
    [ -f "tests/fuzz/dict/$target.dict" ] && dict=(-dict="tests/fuzz/dict/$target.dict")
    echo "-- $target ($seconds s)"
    "build-fuzz/tests/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${dict[@]}" \
      -artifact_prefix=build-fuzz/ "build-fuzz/scratch/$target" "$seeds"
  done
else
  echo "clang++-14 is not installed: fuzz run skipped"
fi
