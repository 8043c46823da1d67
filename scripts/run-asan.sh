#!/usr/bin/env bash
# Runs the test suite built with the address and undefined-behaviour
# sanitizers (scripts/build-sanitizer-tree.sh builds it): every area, the
# walks through the app included, which start the sanitized app. Fails on
# any report, in a test or in an app it started; a report's file names the
# test (<build>/sanitizer-reports/report.<test>.<process id>).
#   LUMO2_ASAN_BUILD_DIR   build folder (default asan-build)
#   LUMO2_ASAN_LABELS      test areas (see build-sanitizer-tree.sh; default all)
#   LUMO2_ASAN_TEST_JOBS   tests run at once (default: the cores, at most 4)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${LUMO2_ASAN_BUILD_DIR:-asan-build}"
LABELS="${LUMO2_ASAN_LABELS:-}"
./scripts/build-sanitizer-tree.sh
. scripts/sanitizer-options.sh "$BUILD_DIR"
. scripts/test-display.sh

# A sanitized process runs two to three times slower, but these tests spend
# most of their time waiting on timed steps (about half a core each on
# average): one per core, at most four, leaves the walks' steps room.
TEST_JOBS="${LUMO2_ASAN_TEST_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}"
status=0
# Each test carries the tree's time limit (LUMO2_TEST_TIMEOUT).
areas=()
[ -z "$LABELS" ] || areas=(-L "^(${LABELS})\$")
run ctest --test-dir "$BUILD_DIR" "${areas[@]}" --output-on-failure -j "$TEST_JOBS" || status=1
lumo2_sanitizer_reports || status=1
exit $status
