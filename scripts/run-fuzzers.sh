#!/usr/bin/env bash
# Runs each libFuzzer target of the sanitizer tree (scripts/build-sanitizer-tree.sh
# builds them) for a bounded time (LUMO2_FUZZ_SECONDS, default 30) from its
# seed corpus in fuzz/corpus/<target>/ and the inputs kept in
# tests/data/fuzz/<target>/, as many side by side as there are cores.
# A target's own libFuzzer flags, one per line, go in fuzz/<target>.options
# (blank lines and lines starting with # are skipped; paths relative to the
# repository, e.g. -dict=fuzz/<target>.dict).
# Fails on a crash or sanitizer report; the input that failed is copied to
# tests/data/fuzz/<target>/, where the ordinary tests replay it from then on.
#   LUMO2_FUZZ_JOBS  targets run at once (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${LUMO2_ASAN_BUILD_DIR:-asan-build}"
SECONDS_PER_TARGET="${LUMO2_FUZZ_SECONDS:-30}"
FUZZ_JOBS="${LUMO2_FUZZ_JOBS:-$(nproc)}"
./scripts/build-sanitizer-tree.sh

# fuzz_one <target>: fuzzes it and keeps what it found; fails when it failed.
fuzz_one() {
  local name="$1" work options=() seeds=()
  work="$(mktemp -d)"
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  [ -d "tests/data/fuzz/$name" ] && seeds+=("tests/data/fuzz/$name")
  if [ -f "fuzz/$name.options" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      line="${line#"${line%%[![:space:]]*}"}"
      line="${line%"${line##*[![:space:]]}"}"
      [ -z "$line" ] || [ "${line:0:1}" = "#" ] || options+=("$line")
    done <"fuzz/$name.options"
  fi
  # One input takes microseconds; the per-input time-out is there to catch a
  # hang, and is long enough that a busy machine pausing the process is not
  # taken for one. The memory limit is four times the peak of a normal run.
  local failed=0
  "$BUILD_DIR/fuzz/$name" -max_total_time="$SECONDS_PER_TARGET" -timeout=60 -rss_limit_mb=2048 \
    -print_final_stats=0 -artifact_prefix="$BUILD_DIR/artifacts/$name-" "${options[@]}" "$work" "${seeds[@]}" \
    >"$BUILD_DIR/$name.log" 2>&1 || failed=1
  rm -rf "$work"
  if [ $failed -eq 0 ]; then
    echo "Fuzzed $name for ${SECONDS_PER_TARGET}s"
    return 0
  fi
  {
    echo "FAILED: $name (see $BUILD_DIR/$name.log)"
    tail -n 40 "$BUILD_DIR/$name.log"
    mkdir -p "tests/data/fuzz/$name"
    for artifact in "$BUILD_DIR/artifacts/$name-"*; do
      [ -e "$artifact" ] || continue
      cp "$artifact" "tests/data/fuzz/$name/"
      echo "Kept the failing input as tests/data/fuzz/$name/$(basename "$artifact")"
      rm -f "$artifact"
    done
  }
  return 1
}

mkdir -p "$BUILD_DIR/artifacts"
status=0
running=0
for source in fuzz/*Fuzz.cpp; do
  if [ $running -ge "$FUZZ_JOBS" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_one "$(basename "$source" .cpp)" &
  running=$((running + 1))
done
while [ $running -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
