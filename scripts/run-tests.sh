#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (under a virtual X
# display when there is none): the layering and format checks, the suite,
# one short run of every benchmark, the suite with the address and
# undefined-behaviour sanitizers, the fuzz targets and the areas with threads
# under ThreadSanitizer. Any failure or sanitizer report fails the run. Each test carries its tree's time limit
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

status=0
timed ./scripts/check-layers.sh || status=$?
timed ./scripts/check-format.sh || status=$?

# Every target of the Release tree, the benchmarks included.
timed ./scripts/build.sh -DLUMO2_BUILD_BENCHMARKS=ON

build_dir="${LUMO2_BUILD_DIR:-build}"
timed run ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" || status=$?
timed ./scripts/run-benchmark-smoke.sh || status=$?

# The sanitizer tree is configured and built once; the two stages on it
# find it built.
timed ./scripts/build-sanitizer-tree.sh || status=$?
timed ./scripts/run-asan.sh || status=$?
timed ./scripts/run-fuzzers.sh || status=$?
timed ./scripts/run-tsan.sh || status=$?

exit $status
