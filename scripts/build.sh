#!/usr/bin/env bash
# Configures build/ (Release by default) and builds every target, or only
# those named in LUMO2_BUILD_TARGETS (space-separated) and what they need.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${LUMO2_BUILD_DIR:-build}"
BUILD_TYPE="${LUMO2_BUILD_TYPE:-Release}"
JOBS="${LUMO2_JOBS:-$(nproc)}"
. scripts/build-env.sh
cmake -S . -B "$BUILD_DIR" $(lumo2_generator "$BUILD_DIR") -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "$@"
targets=()
[ -n "${LUMO2_BUILD_TARGETS:-}" ] && targets=(--target ${LUMO2_BUILD_TARGETS})
cmake --build "$BUILD_DIR" --parallel "$JOBS" "${targets[@]}"
