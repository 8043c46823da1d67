#!/usr/bin/env bash
# Configures and builds the clang tree of the address and undefined-behaviour
# sanitizers (asan-build/): one framework library, compiled with both, under
# the test suite's areas that scripts/run-asan.sh runs, the app its walks
# start, and the libFuzzer targets scripts/run-fuzzers.sh runs.
#   LUMO2_ASAN_BUILD_DIR  build folder (default asan-build)
#   LUMO2_ASAN_LABELS     test areas, folder names joined by |
#                         (default library|home|settings|sampling|export|app)
#   LUMO2_JOBS            parallel build jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build-env.sh
BUILD_DIR="${LUMO2_ASAN_BUILD_DIR:-asan-build}"
LABELS="${LUMO2_ASAN_LABELS:-library|home|settings|sampling|export|app}"
JOBS="${LUMO2_JOBS:-$(nproc)}"

# Optimised a little, as the walks through the app keep its real timings.
cmake -S . -B "$BUILD_DIR" $(lumo2_generator "$BUILD_DIR") -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG -fno-omit-frame-pointer" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG -fno-omit-frame-pointer" \
  -DLUMO2_SANITIZE=address,undefined -DLUMO2_BUILD_FUZZERS=ON -DLUMO2_BUILD_TESTS=ON \
  -DLUMO2_TEST_AREAS="${LABELS//|/;}" -DLUMO2_BUILD_BENCHMARKS=OFF >/dev/null
# The test discovery lists the cases by running the sanitized test program.
. scripts/sanitizer-options.sh "$BUILD_DIR"
cmake --build "$BUILD_DIR" --target lumo2_tests Lumo2 lumo2_fuzzers --parallel "$JOBS"
lumo2_sanitizer_reports
