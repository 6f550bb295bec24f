#!/usr/bin/env bash
# Installs what is missing, builds, runs every test; then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test once more;
# then fuzzes the TPS file reader for about a minute and the comma-delimited
# reader with the import and a catalogue read through the operations for half
# a minute each (clang only).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

echo "== build"
scripts/build.sh build
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

echo "== build with sanitizers"
scripts/build.sh build-asan -DGL_SANITIZE=ON -DGL_BUILD_BENCH=OFF
echo "== tests with sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900

echo "== fuzz the TPS engine (bounded run)"
if command -v clang++-14 >/dev/null 2>&1; then
  if [ ! -f build-fuzz/CMakeCache.txt ]; then
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S . -B build-fuzz "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++-14 \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGL_BUILD_BENCH=OFF >/dev/null
  fi
  cmake --build build-fuzz --target tps_fuzz -j "$jobs"
  mkdir -p build-fuzz/corpus
  build-fuzz/tests/tps_fuzz -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/ build-fuzz/corpus tests/fuzz/corpus
  echo "== fuzz the comma-delimited reader and the import (bounded run)"
  cmake --build build-fuzz --target csv_fuzz -j "$jobs"
  mkdir -p build-fuzz/csv_corpus
  build-fuzz/tests/csv_fuzz -max_total_time=30 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/ build-fuzz/csv_corpus tests/fuzz/csv_corpus
  echo "== fuzz a catalogue read through the file kind and the operations (bounded run)"
  cmake --build build-fuzz --target table_fuzz -j "$jobs"
  mkdir -p build-fuzz/table_corpus
  build-fuzz/tests/table_fuzz -max_total_time=30 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/ build-fuzz/table_corpus tests/fuzz/table_corpus
else
  echo "clang++-14 is not installed: fuzz run skipped"
fi
