#!/usr/bin/env bash
# The long form of the power-cut test: every kind of commit the program makes
# is cut CUTS times (default 1250 each, 11,250 over the nine kinds) at every
# flush window and at random points, each cut keeping a random subset of the
# unflushed writes. Prints one line of counts per kind; exits non-zero when
# any cut left an unsound file or a state other than the old or the new one.
#   scripts/power-cut.sh [CUTS] [BUILD-FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
cuts=${1:-1250}
build=${2:-build}
if [ ! -x "$build/tests/interchange_tests" ]; then
  scripts/build.sh "$build"
fi
GL_POWER_CUTS=$cuts "$build/tests/interchange_tests" --gtest_filter='PowerCutTest.*' --gtest_brief=1 |
  tee /dev/stderr | awk '/\[ power cut \]/ { cuts += $(NF-14); bad += $(NF-4) + $(NF-2) }
                        END { printf "power cuts: %d in all, %d unsound or other states\n", cuts, bad; exit bad > 0 }'
