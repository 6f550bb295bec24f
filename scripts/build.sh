#!/usr/bin/env bash
# Configures and builds into the folder given (default: build), passing any
# further arguments to cmake's configure step.
set -euo pipefail
dir=${1:-build}; shift || true
jobs=$(nproc 2>/dev/null || echo 2)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
fi
cmake --build "$dir" -j "$jobs"
