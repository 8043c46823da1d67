#!/usr/bin/env bash
# Installs what is missing, builds Release and starts the app.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
exec ./build/Lumo2 "$@"
