#!/usr/bin/env bash
# scripts/build.sh hands cmake options on also to a folder configured before,
# and leaves a configured folder's options alone when given none. cmake is
# replaced by a stub that records its arguments.
set -euo pipefail
src=${GL_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/bin" "$work/out"
cat >"$work/bin/cmake" <<STUB
#!/usr/bin/env bash
echo "\$*" >>"$work/calls"
STUB
chmod +x "$work/bin/cmake"
touch "$work/out/CMakeCache.txt"
cd "$src"
PATH="$work/bin:$PATH" bash scripts/build.sh "$work/out" -DGL_SANITIZE=ON
grep -q -- "-B $work/out -DGL_SANITIZE=ON" "$work/calls" || fail "options not passed on: $(cat "$work/calls")"
grep -q -- "--build $work/out" "$work/calls" || fail "no build after configuring: $(cat "$work/calls")"
: >"$work/calls"
PATH="$work/bin:$PATH" bash scripts/build.sh "$work/out"
[ "$(grep -c -- "-S" "$work/calls" || true)" -eq 0 ] || fail "reconfigured without options: $(cat "$work/calls")"
