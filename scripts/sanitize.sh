#!/usr/bin/env bash
# Builds the tests with sanitizers in build folders of their own and runs them; any
# sanitizer report fails the script. Every part runs to its end, also after a failure
# in an earlier one, and the script ends with the list of what failed.
#
#   scripts/sanitize.sh [asan|tsan|all]      (default: all)
#
# asan: AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer; every test
#       program through CTest (each test in its own process).
# tsan: ThreadSanitizer; the programs of the threaded folders (calcrun, bridge, engine),
#       each run as a whole, so that what one test leaves behind meets the next
#       (docs/calcrun.md, "Under ThreadSanitizer"), and the reports-beside-a-run test of
#       tests/app in a program of its own (kx_tests_app_beside_run).
#
# Environment:
#   KX_ASAN_BUILD_DIR, KX_TSAN_BUILD_DIR  build folders (build-asan, build-tsan)
#   KX_JOBS           parallel compile and test jobs (default: nproc)
#   KX_ASAN_TESTS     test folders (below tests/) to build and run under asan, e.g.
#                     "foundation formula" or "timeseries/ui"; a folder takes the test
#                     programs below it along; empty (default) = everything
#   KX_TSAN_REPEAT    runs of each tsan program, shuffled after the first (default 1)
#   KX_DEBUG_INFO     full (default) or lines, as for scripts/test.sh
#   KX_SANITIZE_DRY_RUN  1: print the builds and runs instead of doing them
#
# The suppression files in scripts/sanitizers/ name only reports inside Qt and system
# libraries; a report in the project's own code is mended, never suppressed. What no
# suppression file can set aside (see webview_tests below) is set aside by test name.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

mode="${1:-all}"
case "$mode" in
  asan|tsan|all) ;;
  *) echo "usage: $0 [asan|tsan|all]" >&2; exit 2 ;;
esac

dry="${KX_SANITIZE_DRY_RUN:-}"
[ "$dry" = 0 ] && dry=
[ -n "$dry" ] || bash scripts/install-deps.sh

jobs="${KX_JOBS:-$(nproc)}"
asan_dir="${KX_ASAN_BUILD_DIR:-build-asan}"
tsan_dir="${KX_TSAN_BUILD_DIR:-build-tsan}"
supp="$root/scripts/sanitizers"
# The patterns of a report, looked for in the logs as well: a report in a child process
# or one caught by a test harness need not change a test's exit code.
report_patterns='ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|WARNING: ThreadSanitizer|ThreadSanitizer: reported'

# The tests that start a Qt WebEngine browser. Deleting a page's web contents, the engine
# frees an object through a pointer of another type (a new-delete-type-mismatch inside
# Qt WebEngine, shown by a small program without any of our code too). GCC's runtime
# cannot suppress that report by file or function, only switch the check off: it is
# switched off for these tests alone, every other test keeps it. What the engine leaves
# allocated at the end is suppressed for them alone too (sanitizers/lsan-webview.supp).
webview_tests='^OnlinePane\.LoadsTheStartLinkAndSendsOnlyWebAddressesToTheDesktopBrowser$|^OnlinePaneOff\.AnEngineThatCannotRunItsPagesCollapsesThePane$'
webview_asan_options='new_delete_type_mismatch=0'
# The journeys drive the program on a real X display (xcb), so the session bus is
# loaded: what libdbus keeps of Qt's bus connection stays allocated at exit
# (sanitizers/lsan-journeys.supp, for them alone). They run without the xcb GL
# integration: Mesa's GLX driver, loaded and unloaded again while Qt looks for a GL
# configuration at start-up, keeps an allocation whose module is gone when the leak
# check names it, and the program draws nothing with GL.
journey_tests='^Journeys\.'

export QT_QPA_PLATFORM=offscreen
# Exit code 66 after a report tells a sanitizer from a failed test's 1.
export ASAN_OPTIONS="halt_on_error=1:exitcode=66:detect_leaks=1:check_initialization_order=1:suppressions=$supp/asan.supp"
lsan_options="exitcode=66:print_suppressions=0"
export LSAN_OPTIONS="$lsan_options:suppressions=$supp/lsan.supp"
export UBSAN_OPTIONS="halt_on_error=1:exitcode=66:print_stacktrace=1:suppressions=$supp/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$supp/tsan.supp"

# What failed, reported at the end; a failure never stops the parts after it.
failures=()
failed() {
  echo "sanitize: FAILED: $1" >&2
  failures+=("$1")
}

# run <command...>: runs it, or with KX_SANITIZE_DRY_RUN only shows it.
run() {
  echo "sanitize: + $(printf '%q ' "$@")"
  [ -n "$dry" ] || "$@"
}

# configure <dir> <flags>: the options of scripts/test.sh with the sanitizer's flags;
# no benchmarks (they are not tests).
configure() {
  local dir="$1" flags="$2"
  run cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_WERROR=ON \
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
  [ -z "$dry" ] || return 0
  if [ ! -f "$1" ]; then
    echo "sanitize: no log $1" >&2
    return 1
  fi
  if grep -Eq "$report_patterns" "$1"; then
    echo "sanitize: sanitizer report in $1:" >&2
    grep -En "$report_patterns" "$1" | head -n 20 >&2
    return 1
  fi
}

# asan_ctest <test dir> <name>: the tests below the folder through CTest, the web-view
# tests apart with their one option. Each run's log is checked before the next
# overwrites it.
asan_ctest() {
  local dir="$1" name="$2" log="$1/Testing/Temporary/LastTest.log"
  run ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900 -E "$webview_tests|$journey_tests" \
    || failed "asan tests of $name"
  check_log "$log" || failed "asan report in the tests of $name ($log)"
  local journey_lsan="$asan_dir/lsan-journeys.supp"
  case "$journey_lsan" in /*) ;; *) journey_lsan="$root/$journey_lsan" ;; esac
  [ -n "$dry" ] || cat "$supp/lsan.supp" "$supp/lsan-journeys.supp" >"$journey_lsan"
  run env QT_XCB_GL_INTEGRATION=none \
    LSAN_OPTIONS="$lsan_options:suppressions=$journey_lsan" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900 -R "$journey_tests" --no-tests=ignore \
    || failed "asan journeys of $name"
  check_log "$log" || failed "asan report in the journeys of $name ($log)"
  # CTest writes a log also when no test matched; a folder without those tests is done.
  local webview_lsan="$asan_dir/lsan-webview.supp"
  case "$webview_lsan" in /*) ;; *) webview_lsan="$root/$webview_lsan" ;; esac
  [ -n "$dry" ] || cat "$supp/lsan.supp" "$supp/lsan-webview.supp" >"$webview_lsan"
  run env ASAN_OPTIONS="$ASAN_OPTIONS:$webview_asan_options" \
    LSAN_OPTIONS="$lsan_options:suppressions=$webview_lsan" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900 -R "$webview_tests" --no-tests=ignore \
    || failed "asan web-view tests of $name"
  check_log "$log" || failed "asan report in the web-view tests of $name ($log)"
}

# folder_targets <folder>: the test programs of tests/<folder> and of the folders below
# it (timeseries takes timeseries/ui along: CTest runs a folder's subfolders too).
folder_targets() {
  local list
  list="$(find "tests/$1" -name CMakeLists.txt -exec sed -n 's/^ *kx_add_test(\([A-Za-z0-9_]*\).*/\1/p' {} + | sort)"
  [ -n "$list" ] || return 1
  echo "$list"
}

run_asan() {
  echo "sanitize: AddressSanitizer + UndefinedBehaviorSanitizer in $asan_dir"
  configure "$asan_dir" "-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
    || { failed "asan configure"; return; }
  if [ -n "${KX_ASAN_TESTS:-}" ]; then
    local targets=() folders=() folder t list
    for folder in $KX_ASAN_TESTS; do
      folder="${folder%/}"
      if [ ! -d "tests/$folder" ] || ! list="$(folder_targets "$folder")"; then
        failed "KX_ASAN_TESTS: no test folder tests/$folder"
        continue
      fi
      folders+=("$folder")
      for t in $list; do targets+=("$t"); done
    done
    [ "${#targets[@]}" -gt 0 ] || return 0
    run cmake --build "$asan_dir" -j "$jobs" --target "${targets[@]}" || { failed "asan build"; return; }
    elapsed build
    for folder in "${folders[@]}"; do asan_ctest "$asan_dir/tests/$folder" "$folder"; done
  else
    run cmake --build "$asan_dir" -j "$jobs" || { failed "asan build"; return; }
    elapsed build
    asan_ctest "$asan_dir" "every folder"
  fi
  elapsed tests
}

run_tsan() {
  echo "sanitize: ThreadSanitizer in $tsan_dir"
  configure "$tsan_dir" "-fsanitize=thread" || { failed "tsan configure"; return; }
  local folders=(calcrun bridge engine) targets=() folder
  for folder in "${folders[@]}"; do targets+=("kx_tests_$folder"); done
  # The reports of a calculated alternative opened while another calculates: the started
  # program's windows beside the run's threads (tests/app ReportsBesideARun*, built alone
  # as kx_tests_app_beside_run; the whole app test program does not fit CI's time).
  targets+=(kx_tests_app_beside_run)
  run cmake --build "$tsan_dir" -j "$jobs" --target "${targets[@]}" || { failed "tsan build"; return; }
  elapsed build
  # The programs run as a whole, not through CTest, which would start each test alone.
  export KX_TEST_DATA_DIR="$root/tests/data"
  local repeat="${KX_TSAN_REPEAT:-1}"
  local programs=() program
  for folder in "${folders[@]}"; do programs+=("tests/$folder/kx_tests_$folder"); done
  programs+=(tests/app/kx_tests_app_beside_run)
  for program in "${programs[@]}"; do
    local name log status=0
    name="$(basename "$program")"
    log="$tsan_dir/$(dirname "$program")/tsan.log"
    local args=()
    if [ "$repeat" -gt 1 ]; then args=(--gtest_repeat="$repeat" --gtest_shuffle); fi
    echo "sanitize: $name (log: $log)"
    if [ -n "$dry" ]; then
      run "$tsan_dir/$program" "${args[@]}"
      continue
    fi
    "$tsan_dir/$program" "${args[@]}" >"$log" 2>&1 || status=$?
    tail -n 3 "$log"
    if [ "$status" -ne 0 ]; then
      grep -E -A40 "$report_patterns|\[  FAILED  \]" "$log" | head -n 200 >&2 || true
      failed "tsan $name exited with $status"
    fi
    check_log "$log" || failed "tsan report in $name ($log)"
  done
  unset KX_TEST_DATA_DIR
  elapsed tests
}

# A part called as a condition would run with errexit off in every command; the parts
# check each step themselves and note what failed.
case "$mode" in
  asan) run_asan ;;
  tsan) run_tsan ;;
  all) run_asan; run_tsan ;;
esac
if [ "${#failures[@]}" -gt 0 ]; then
  echo "sanitize: $mode failed:" >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "sanitize: $mode clean${dry:+ (dry run)}"
