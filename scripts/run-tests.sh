#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (under a virtual X
# display when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh

run() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$@"
  else
    "$@"
  fi
}

status=0
./scripts/check-layers.sh || status=$?
run ctest --test-dir "${LUMO2_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" --timeout 600 || status=$?

if [ -x scripts/run-fuzzers.sh ]; then
  ./scripts/run-fuzzers.sh || status=$?
fi

# The link, state, application, engine, library and export tests again, built with
# ThreadSanitizer: any report fails the run.
./scripts/run-tsan.sh || status=$?

exit $status
