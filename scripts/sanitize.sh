#!/usr/bin/env bash
# Builds the tests with sanitizers in build folders of their own and runs them; any
# sanitizer report fails the script.
#
#   scripts/sanitize.sh [asan|tsan|all]      (default: all)
#
# asan: AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer; every test
#       program through CTest (each test in its own process).
# tsan: ThreadSanitizer; the programs of the threaded folders (calcrun, bridge, engine),
#       each run as a whole, so that what one test leaves behind meets the next
#       (docs/calcrun.md, "Under ThreadSanitizer").
#
# Environment:
#   KX_ASAN_BUILD_DIR, KX_TSAN_BUILD_DIR  build folders (build-asan, build-tsan)
#   KX_JOBS           parallel compile and test jobs (default: nproc)
#   KX_ASAN_TESTS     test folders (below tests/) to build and run under asan, e.g.
#                     "foundation formula"; empty (default) = everything
#   KX_TSAN_REPEAT    runs of each tsan program, shuffled after the first (default 1)
#   KX_DEBUG_INFO     full (default) or lines, as for scripts/test.sh
#
# The suppression files in scripts/sanitizers/ name only reports inside Qt and system
# libraries; a report in the project's own code is mended, never suppressed.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

mode="${1:-all}"
case "$mode" in
  asan|tsan|all) ;;
  *) echo "usage: $0 [asan|tsan|all]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh

jobs="${KX_JOBS:-$(nproc)}"
asan_dir="${KX_ASAN_BUILD_DIR:-build-asan}"
tsan_dir="${KX_TSAN_BUILD_DIR:-build-tsan}"
supp="$root/scripts/sanitizers"
# The patterns of a report, looked for in the logs as well: a report in a child process
# or one caught by a test harness need not change a test's exit code.
report_patterns='ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|WARNING: ThreadSanitizer|ThreadSanitizer: reported'

export QT_QPA_PLATFORM=offscreen
# Exit code 66 after a report tells a sanitizer from a failed test's 1.
export ASAN_OPTIONS="halt_on_error=1:exitcode=66:detect_leaks=1:check_initialization_order=1:suppressions=$supp/asan.supp"
export LSAN_OPTIONS="exitcode=66:suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:exitcode=66:print_stacktrace=1:suppressions=$supp/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$supp/tsan.supp"

# configure <dir> <flags>: the options of scripts/test.sh with the sanitizer's flags;
# no benchmarks (they are not tests).
configure() {
  local dir="$1" flags="$2"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_WERROR=ON \
    -DKX_DEBUG_INFO="${KX_DEBUG_INFO:-full}" -DKX_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$flags"
}

# elapsed <step>: the time since the last step, for judging what fits in CI.
SECONDS=0
elapsed() {
  echo "sanitize: $1 took $((SECONDS / 60)) min $((SECONDS % 60)) s"
  SECONDS=0
}

# check_log <file>: fails when the log holds a sanitizer report.
check_log() {
  if grep -Eq "$report_patterns" "$1"; then
    echo "sanitize: sanitizer report in $1:" >&2
    grep -En "$report_patterns" "$1" | head -n 20 >&2
    return 1
  fi
}

run_asan() {
  echo "sanitize: AddressSanitizer + UndefinedBehaviorSanitizer in $asan_dir"
  configure "$asan_dir" "-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  local test_root="$asan_dir"
  if [ -n "${KX_ASAN_TESTS:-}" ]; then
    local targets=() folder
    for folder in $KX_ASAN_TESTS; do targets+=("kx_tests_$folder"); done
    cmake --build "$asan_dir" -j "$jobs" --target "${targets[@]}"
    elapsed build
    for folder in $KX_ASAN_TESTS; do
      ctest --test-dir "$asan_dir/tests/$folder" --output-on-failure -j "$jobs" --timeout 900
      check_log "$asan_dir/tests/$folder/Testing/Temporary/LastTest.log"
    done
  else
    cmake --build "$asan_dir" -j "$jobs"
    elapsed build
    ctest --test-dir "$test_root" --output-on-failure -j "$jobs" --timeout 900
    check_log "$test_root/Testing/Temporary/LastTest.log"
  fi
  elapsed tests
}

run_tsan() {
  echo "sanitize: ThreadSanitizer in $tsan_dir"
  configure "$tsan_dir" "-fsanitize=thread"
  local folders=(calcrun bridge engine) targets=() folder
  for folder in "${folders[@]}"; do targets+=("kx_tests_$folder"); done
  cmake --build "$tsan_dir" -j "$jobs" --target "${targets[@]}"
  elapsed build
  # The programs run as a whole, not through CTest, which would start each test alone.
  export KX_TEST_DATA_DIR="$root/tests/data"
  local repeat="${KX_TSAN_REPEAT:-1}" failed=0
  for folder in "${folders[@]}"; do
    local log="$tsan_dir/tests/$folder/tsan.log" status=0
    local args=()
    if [ "$repeat" -gt 1 ]; then args=(--gtest_repeat="$repeat" --gtest_shuffle); fi
    echo "sanitize: kx_tests_$folder (log: $log)"
    "$tsan_dir/tests/$folder/kx_tests_$folder" "${args[@]}" >"$log" 2>&1 || status=$?
    tail -n 3 "$log"
    if [ "$status" -ne 0 ]; then
      echo "sanitize: kx_tests_$folder exited with $status" >&2
      grep -E -A40 "$report_patterns|\[  FAILED  \]" "$log" | head -n 200 >&2 || true
      failed=1
    fi
    check_log "$log" || failed=1
  done
  unset KX_TEST_DATA_DIR
  elapsed tests
  return "$failed"
}

case "$mode" in
  asan) run_asan ;;
  tsan) run_tsan ;;
  all) run_asan; run_tsan ;;
esac
echo "sanitize: $mode clean"
