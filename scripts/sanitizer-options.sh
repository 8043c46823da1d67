# Sourced with the build folder of the address and undefined-behaviour
# sanitizers: any report ends the process that made it (the app a walk
# started included) and is written to <build>/sanitizer-reports/, which the
# scripts that run the tree read afterwards, so a report from a child
# process cannot go unseen. Under CTest a report's file is named after the
# test whose process, or whose app, wrote it (cmake/TestLabels.cmake). The
# test program checks for leaks at its exit (framework leaks suppressed in
# scripts/lsan-suppressions.txt, each with its reason); the app checks only
# in the walk that asks for it (tools/sanitizer/AppSanitizerDefaults.cpp
# says why).
export LUMO2_SANITIZER_REPORTS="$PWD/$1/sanitizer-reports"
mkdir -p "$LUMO2_SANITIZER_REPORTS"
rm -f "$LUMO2_SANITIZER_REPORTS"/report.*
for symbolizer in llvm-symbolizer /usr/lib/llvm-14/bin/llvm-symbolizer; do
  if command -v "$symbolizer" >/dev/null 2>&1; then
    export ASAN_SYMBOLIZER_PATH="$(command -v "$symbolizer")"
    break
  fi
done
export ASAN_OPTIONS="halt_on_error=1 log_path=$LUMO2_SANITIZER_REPORTS/report ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 log_path=$LUMO2_SANITIZER_REPORTS/report ${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt print_suppressions=0 ${LSAN_OPTIONS:-}"

# lumo2_sanitizer_reports: fails, listing them, when any report was written.
lumo2_sanitizer_reports() {
  local reports=("$LUMO2_SANITIZER_REPORTS"/report.*)
  [ -e "${reports[0]}" ] || return 0
  echo "Sanitizer reports (${#reports[@]}):"
  for report in "${reports[@]}"; do
    echo "== $report"
    head -n 60 "$report"
  done
  return 1
}
