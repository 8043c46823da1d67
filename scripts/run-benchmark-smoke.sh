#!/usr/bin/env bash
# Runs every case of the built lumo2_benchmarks once with the shortest
# settings (a case without a fixed iteration count runs one iteration), under
# a virtual X display when there is none: a smoke run, so that a change that
# breaks a figure shows in the test command. Fails when a case reports an
# error or the program fails. Its figures mean nothing.
# A case that takes longer than a minute even so, on two cores, is left out
# by the list below (its time then beside it, alone in its process on a
# loaded machine); every other case, a new one included, runs.
#   LUMO2_BUILD_DIR  the built tree (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/test-display.sh

long=(
  '^appAtRestPerPage/'                  # 165 s each: the app at rest on each page
  '^appStartToPresetsPage/'             # 135 s and 110 s: three starts of the app
  '^presetsArriveIntoOpenPage/'         # 103 s
  '^presetLibraryScan/20000/'           # 93 s
  '^oneFileAddedThenRemoved/page:1/'    # 80 s
)

benchmarks="${LUMO2_BUILD_DIR:-build}/benchmarks/lumo2_benchmarks"
[ -x "$benchmarks" ] || { echo "benchmark smoke: $benchmarks is not built"; exit 1; }
skip=$(IFS='|'; echo "${long[*]}")
run "$benchmarks" --benchmark_min_time=0 --benchmark_filter="-($skip)"
