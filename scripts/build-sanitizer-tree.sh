#!/usr/bin/env bash
# Configures and builds the clang tree of the address and undefined-behaviour
# sanitizers (asan-build/): one framework library, compiled with both, under
# the test suite's areas that scripts/run-asan.sh runs, the app its walks
# start, and the libFuzzer targets scripts/run-fuzzers.sh runs. Our sources
# compile in unity batches (cmake/UnityBuild.cmake).
# The tree is configured when it is new or its settings changed; after that
# the build itself notices a changed CMakeLists.txt or a new source.
#   LUMO2_ASAN_BUILD_DIR  build folder (default asan-build)
#   LUMO2_ASAN_LABELS     test areas, folders below tests/ joined by |
#                         (e.g. device/link|ui/library; default: all)
#   LUMO2_JOBS            parallel build jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build-env.sh
BUILD_DIR="${LUMO2_ASAN_BUILD_DIR:-asan-build}"
LABELS="${LUMO2_ASAN_LABELS:-}"
JOBS="${LUMO2_JOBS:-$(nproc)}"

# Optimised a little, as the walks through the app keep its real timings. A
# sanitized test runs several times slower than in the ordinary suite, hence
# its own time limit.
settings=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG -fno-omit-frame-pointer"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG -fno-omit-frame-pointer"
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16
  -DLUMO2_SANITIZE=address,undefined -DLUMO2_BUILD_FUZZERS=ON -DLUMO2_BUILD_TESTS=ON -DLUMO2_TEST_WALKS=ON
  "-DLUMO2_TEST_AREAS=${LABELS//|/;}" -DLUMO2_TEST_TIMEOUT=1200 -DLUMO2_BUILD_BENCHMARKS=OFF)
stamp="$BUILD_DIR/lumo2-settings.txt"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${settings[*]}" ]; then
  cmake -S . -B "$BUILD_DIR" $(lumo2_generator "$BUILD_DIR") "${settings[@]}" >/dev/null
  echo "${settings[*]}" >"$stamp"
fi
# The test discovery lists the cases by running the sanitized test program.
. scripts/sanitizer-options.sh "$BUILD_DIR"
cmake --build "$BUILD_DIR" --target lumo2_tests Lumo2 lumo2_fuzzers --parallel "$JOBS"
lumo2_sanitizer_reports
