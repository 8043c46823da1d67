#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (under a virtual X
# display when there is none): the suite, the layering check, the suite
# with the address and undefined-behaviour sanitizers, the fuzz targets and
# the areas with threads under ThreadSanitizer. Any failure or sanitizer
# report fails the run. Each test carries its tree's time limit
# (LUMO2_TEST_TIMEOUT in tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
. scripts/test-display.sh

# timed <command...>: runs it and says how long it took.
timed() {
  local start=$SECONDS result=0
  "$@" || result=$?
  echo "== $(( (SECONDS - start) / 60 ))m$(( (SECONDS - start) % 60 ))s: $*"
  return $result
}

# The benchmarks are built and run on their own (build.sh without the option).
timed ./scripts/build.sh -DLUMO2_BUILD_BENCHMARKS=OFF

status=0
./scripts/check-layers.sh || status=$?
build_dir="${LUMO2_BUILD_DIR:-build}"
timed run ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" || status=$?

# The sanitizer tree is configured and built once; the two stages on it
# find it built.
timed ./scripts/build-sanitizer-tree.sh || status=$?
timed ./scripts/run-asan.sh || status=$?
timed ./scripts/run-fuzzers.sh || status=$?
timed ./scripts/run-tsan.sh || status=$?

exit $status
