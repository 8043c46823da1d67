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
build_dir="${LUMO2_BUILD_DIR:-build}"
if ! run ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600; then
  # The walks through the running app share one display with every other
  # view test; a walk whose click or key a busy display swallowed gets one
  # more go on its own. Any other failure, or a walk failing twice, fails.
  failed="$build_dir/Testing/Temporary/LastTestsFailed.log"
  if [ -s "$failed" ] && ! grep -qvE '^[0-9]+:(AppEndToEnd|SongsEndToEnd|OnboardingEndToEnd)\.' "$failed"; then
    echo "Running the failed walks once more, on their own:"
    cat "$failed"
    run ctest --test-dir "$build_dir" --output-on-failure --rerun-failed --timeout 600 || status=$?
  else
    status=1
  fi
fi

if [ -x scripts/run-fuzzers.sh ]; then
  ./scripts/run-fuzzers.sh || status=$?
fi

# The link, state, application, engine, library and export tests again, built with
# ThreadSanitizer: any report fails the run.
./scripts/run-tsan.sh || status=$?

exit $status
