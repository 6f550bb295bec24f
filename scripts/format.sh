#!/usr/bin/env bash
# Formats the C++ sources with the project's .clang-format.
#   scripts/format.sh           rewrites every tracked .cpp and .h in place
#   scripts/format.sh --check   changes nothing; lists the files that are not
#                               formatted and exits 1 when there are any
# The formatter is the one scripts/setup.sh installs (clang-format 14): another
# version may lay out the same code differently.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
  echo "format.sh: $formatter is missing; scripts/setup.sh installs it" >&2
  exit 2
fi

check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "$check" -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P 6 -n 20 "$formatter" -i --style=file
  exit 0
fi

# --dry-run -Werror fails for a file that formatting would change; each
# batch names its own such files (one short line each, so parallel batches
# do not mix their output).
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" | xargs -0 -P 6 -n 20 sh -c '
  for f; do "$0" --style=file --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' "$formatter" | sort)
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "Not formatted (scripts/format.sh formats them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "format.sh: ${#files[@]} files formatted as .clang-format says"
