#!/usr/bin/env bash
# Fails when a C++ source of src/, tests/, benchmarks/, fuzz/ or tools/ is not
# written the way .clang-format describes, naming each such file. The
# formatter is Debian's clang-format 14 (scripts/install-deps.sh installs it):
# another version formats some constructs differently.
# To mend a file: clang-format-14 -i <file>.
# Usage: check-format.sh [root]   (root holds .clang-format and the folders)
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"
format="${LUMO2_CLANG_FORMAT:-clang-format-14}"
command -v "$format" >/dev/null 2>&1 || { echo "format: $format is missing (scripts/install-deps.sh installs it)"; exit 1; }
[ -f .clang-format ] || { echo "format: no .clang-format in $PWD"; exit 1; }

folders=()
for f in src tests benchmarks fuzz tools; do [ -d "$f" ] && folders+=("$f"); done
[ ${#folders[@]} -gt 0 ] || { echo "format: nothing to check in $PWD"; exit 1; }

# Each file that would change is printed on a line of its own.
unformatted=$(find "${folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
  xargs -0 -r -n 32 -P "$(nproc)" sh -c '
    out=$("$0" --style=file --dry-run "$@" 2>&1) || echo "$out" | sed -n "1s/^/(the formatter failed: /p" | sed "s/$/)/"
    echo "$out" | sed -nE "s/^(.+):[0-9]+:[0-9]+: (warning|error): .*/\1/p" | sort -u' "$format" |
  sort -u)
if [ -n "$unformatted" ]; then
  echo "$unformatted" | sed 's/^/format: not as .clang-format describes: /'
  echo "format: $(echo "$unformatted" | wc -l) file(s); mend each with $format -i <file>"
  exit 1
fi
echo "format: every source follows .clang-format"
