#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into fuzz-build/ and runs each for a
# bounded time (LUMO2_FUZZ_SECONDS, default 30) from its seed corpus in
# fuzz/corpus/<target>/ and the inputs kept in tests/data/fuzz/<target>/.
# Fails on a crash or sanitizer report; the input that failed is copied to
# tests/data/fuzz/<target>/, where the ordinary tests replay it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${LUMO2_FUZZ_BUILD_DIR:-fuzz-build}"
SECONDS_PER_TARGET="${LUMO2_FUZZ_SECONDS:-30}"
JOBS="${LUMO2_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DLUMO2_BUILD_FUZZERS=ON -DLUMO2_BUILD_TESTS=OFF -DLUMO2_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target lumo2_fuzzers --parallel "$JOBS"

mkdir -p "$BUILD_DIR/artifacts"
status=0
for source in fuzz/*Fuzz.cpp; do
  name="$(basename "$source" .cpp)"
  work="$(mktemp -d)"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  [ -d "tests/data/fuzz/$name" ] && seeds+=("tests/data/fuzz/$name")
  echo "Fuzzing $name for ${SECONDS_PER_TARGET}s"
  # One input takes microseconds; the per-input time-out is there to catch a
  # hang, and is long enough that a busy machine pausing the process is not
  # taken for one. The memory limit is four times the peak of a normal run.
  if ! "$BUILD_DIR/fuzz/$name" -max_total_time="$SECONDS_PER_TARGET" -timeout=60 -rss_limit_mb=2048 \
      -print_final_stats=0 -artifact_prefix="$BUILD_DIR/artifacts/$name-" "$work" "${seeds[@]}" \
      >"$BUILD_DIR/$name.log" 2>&1; then
    echo "FAILED: $name (see $BUILD_DIR/$name.log)"
    tail -n 40 "$BUILD_DIR/$name.log"
    mkdir -p "tests/data/fuzz/$name"
    for artifact in "$BUILD_DIR/artifacts/$name-"*; do
      [ -e "$artifact" ] || continue
      cp "$artifact" "tests/data/fuzz/$name/"
      echo "Kept the failing input as tests/data/fuzz/$name/$(basename "$artifact")"
      rm -f "$artifact"
    done
    status=1
  fi
  rm -rf "$work"
done
exit $status
