#!/usr/bin/env bash
# Configures and builds into the folder given (default: build), passing any
# further arguments to cmake's configure step, also on a folder configured
# before (so "build.sh build -DGL_SANITIZE=ON" switches an existing build).
set -euo pipefail
dir=${1:-build}; shift || true
jobs=$(nproc 2>/dev/null || echo 2)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
elif [ "$#" -gt 0 ]; then
  cmake -S . -B "$dir" "$@" >/dev/null
fi
cmake --build "$dir" -j "$jobs"
