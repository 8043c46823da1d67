#!/usr/bin/env bash
# Configures and builds every target into build/ (Release by default).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${LUMO2_BUILD_DIR:-build}"
BUILD_TYPE="${LUMO2_BUILD_TYPE:-Release}"
JOBS="${LUMO2_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "$@"
cmake --build "$BUILD_DIR" --parallel "$JOBS"
