#!/usr/bin/env bash
# Builds the test suite with ThreadSanitizer into its own folder (tsan-build/)
# and runs the areas whose threads meet trees and queues: the link, the
# command layers over it, the instrument state, the device instances and
# their synchronisation, the application, the sound engine's host, the
# library store and the song export (CTest labels, the tests' folders below
# tests/), and the app itself in the tests that start it without walking
# through it (label appstart, among the application's tests): it starts,
# connects to the simulated instrument, synchronises and quits. The walks
# (label walk) stay out and are not built: they hold the app to the five
# seconds in which a connected instrument takes it home, which an app slowed
# by the sanitizer cannot keep.
# Only those areas' tests are compiled, at -O1 with line tables only, in
# unity batches (cmake/UnityBuild.cmake). Fails on any report.
# JUCE-internal reports that are not ours to mend are suppressed in
# scripts/tsan-suppressions.txt, each with its reason; our own code gets none.
#   LUMO2_TSAN_BUILD_DIR  build folder (default tsan-build)
#   LUMO2_TSAN_LABELS     areas to build and run, folders below tests/ joined
#                         by | (default device/link|device/protocol|device/state|
#                         device/instances|app|audio/engine|audio/sampling|
#                         content/library|ui/library|ui/settings|export|
#                         foundation|ui/home)
#   LUMO2_JOBS            parallel build jobs (default: all cores)
#   LUMO2_TSAN_TEST_JOBS  tests run at once (default: the cores, at most 3)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${LUMO2_TSAN_BUILD_DIR:-tsan-build}"
# The play page is among them (ui/home): MIDI decoded on a worker while the
# visualizers paint.
LABELS="${LUMO2_TSAN_LABELS:-device/link|device/protocol|device/state|device/instances|app|audio/engine|audio/sampling|content/library|ui/library|ui/settings|export|foundation|ui/home}"
JOBS="${LUMO2_JOBS:-$(nproc)}"
. scripts/build-env.sh
. scripts/test-display.sh

# JUCE is compiled with the sanitizer too, so its locks and atomics are seen.
# GCC 12 loses the system-header mark of the standard library's lines that
# come through a precompiled header, and at -O1 under the sanitizer its
# string-copy checks then misread string concatenations in the tests (a copy
# "past the end" of a temporary); the Release build keeps those warnings. In
# unity batches every source is included by another, and GCC takes a test
# fixture in an anonymous namespace under a test class for a header's type
# that other files could see (subobject-linkage); each batch is one file.
cmake -S . -B "$BUILD_DIR" $(lumo2_generator "$BUILD_DIR") -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO2_SANITIZE=thread \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict -Wno-subobject-linkage" \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 -DLUMO2_TEST_TIMEOUT=1200 -DLUMO2_TEST_WALKS=OFF \
  -DLUMO2_BUILD_TESTS=ON -DLUMO2_TEST_AREAS="${LABELS//|/;}" -DLUMO2_BUILD_BENCHMARKS=OFF -DLUMO2_BUILD_FUZZERS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target lumo2_tests --parallel "$JOBS"
echo "ThreadSanitizer tree built in $(( SECONDS / 60 ))m$(( SECONDS % 60 ))s"

# The application's tests draw through Mesa's software GL, which
# is not built with the sanitizer: the interceptors see its rasterizer,
# shader-compiler and cache threads only in part and report their barriers
# and locks falsely. Its single-threaded rasterizer without the compiler and
# the cache keeps those threads out; the framework's GL thread and ours stay.
export GALLIUM_DRIVER=softpipe DRAW_USE_LLVM=0 MESA_SHADER_CACHE_DISABLE=true

# Any report fails the test it happens in.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 history_size=4 suppressions=$PWD/scripts/tsan-suppressions.txt ${TSAN_OPTIONS:-}"

# The sanitizer slows every thread several times over: generous time-outs,
# and a few tests at a time (one per core, at most three; each uses about
# half a core on average) keep the link's timed rules (resends, watchdogs)
# from being starved.
TEST_JOBS="${LUMO2_TSAN_TEST_JOBS:-$(( $(nproc) < 3 ? $(nproc) : 3 ))}"
# Each test carries the tree's time limit (LUMO2_TEST_TIMEOUT).
run ctest --test-dir "$BUILD_DIR" -L "^(${LABELS})\$" -LE '^walk$' --output-on-failure -j "$TEST_JOBS"
