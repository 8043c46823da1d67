#!/usr/bin/env bash
# Installs what is missing, builds the app (and only what it needs: not the
# tests nor the benchmarks, which the test command builds) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
LUMO2_BUILD_TARGETS=Lumo2 ./scripts/build.sh
exec "${LUMO2_BUILD_DIR:-build}/Lumo2" "$@"
