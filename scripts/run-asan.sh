#!/usr/bin/env bash
# Runs the test suite's areas built with the address and undefined-behaviour
# sanitizers (scripts/build-sanitizer-tree.sh builds them): the library and
# its views, home, the settings, sampling, the song export and the
# application with the walks through it, which start the sanitized app.
# Fails on any report, in a test or in an app it started.
#   LUMO2_ASAN_BUILD_DIR   build folder (default asan-build)
#   LUMO2_ASAN_LABELS      test areas (see build-sanitizer-tree.sh)
#   LUMO2_ASAN_TEST_JOBS   tests run at once (default: the cores, at most 4)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${LUMO2_ASAN_BUILD_DIR:-asan-build}"
LABELS="${LUMO2_ASAN_LABELS:-library|home|settings|sampling|export|app}"
./scripts/build-sanitizer-tree.sh
. scripts/sanitizer-options.sh "$BUILD_DIR"
. scripts/test-display.sh

# A sanitized process runs two to three times slower, but these tests spend
# most of their time waiting on timed steps (about half a core each on
# average): one per core, at most four, leaves the walks' steps room.
TEST_JOBS="${LUMO2_ASAN_TEST_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}"
status=0
run ctest --test-dir "$BUILD_DIR" -L "^(${LABELS})\$" --output-on-failure -j "$TEST_JOBS" --timeout 1200 || status=1
lumo2_sanitizer_reports || status=1
exit $status
