#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (LUMO2_FUZZ_SECONDS, default 30). Fails on any crash or sanitizer report;
# the crashing input is kept under tests/data/fuzz/<target>/ so the ordinary
# tests replay it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET="${LUMO2_FUZZ_SECONDS:-30}"
OUT="${LUMO2_BUILD_DIR:-build}/fuzz"
CXX_FUZZ="${LUMO2_FUZZ_CXX:-}"
if [ -z "$CXX_FUZZ" ]; then
  for candidate in clang++ clang++-14; do
    if command -v "$candidate" >/dev/null 2>&1; then CXX_FUZZ="$candidate"; break; fi
  done
fi
if [ -z "$CXX_FUZZ" ]; then
  echo "run-fuzzers: clang++ not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

mkdir -p "$OUT"
FLAGS=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc)
SOURCES=(src/device/link/NuvraCommParser.cpp src/device/link/SysExPacking.cpp)

status=0
for pair in FrameParserFuzzer:frame-parser SysExUnpackFuzzer:sysex-unpack; do
  target="${pair%%:*}"
  data="tests/data/fuzz/${pair##*:}"
  echo "run-fuzzers: building $target"
  "$CXX_FUZZ" "${FLAGS[@]}" "fuzz/$target.cpp" "${SOURCES[@]}" -o "$OUT/$target"

  work="$(mktemp -d)"
  mkdir -p "$data" "$work/corpus" "$work/artifacts"
  echo "run-fuzzers: running $target for ${SECONDS_PER_TARGET}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$OUT/$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/corpus" "$data" \
      >"$work/log.txt" 2>&1; then
    status=1
    tail -n 60 "$work/log.txt" >&2
    for artifact in "$work"/artifacts/*; do
      [ -e "$artifact" ] || continue
      cp "$artifact" "$data/"
      echo "run-fuzzers: $target failed; input kept as $data/$(basename "$artifact")" >&2
    done
  else
    grep -E "^(stat::number_of_executed_units|Done)" "$work/log.txt" || true
  fi
  rm -rf "$work"
done
exit $status
