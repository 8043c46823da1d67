#!/usr/bin/env bash
# Configures and builds every target into build/ (Release by default).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${LUMO2_BUILD_DIR:-build}"
BUILD_TYPE="${LUMO2_BUILD_TYPE:-Release}"
JOBS="${LUMO2_JOBS:-$(nproc)}"
. scripts/build-env.sh
cmake -S . -B "$BUILD_DIR" $(lumo2_generator "$BUILD_DIR") -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "$@"
cmake --build "$BUILD_DIR" --parallel "$JOBS"
