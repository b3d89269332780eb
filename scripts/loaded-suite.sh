#!/usr/bin/env bash
# The whole suite on a busy machine: builds as scripts/test.sh does, starts busy loops
# on twice the cores (KX_LOAD_FACTOR times nproc) and runs every test through CTest
# KX_LOADED_ROUNDS times (default 3) beside them, alternating UTC and Danish time, with
# the timeout of scripts/test.sh (600 s a test). Each
# round's wall time and failed tests are listed at the end; the exit code is 1 when
# any round failed. The loops end with the script, also on Ctrl+C.
# KX_CPUS (a CPU list as taskset takes it, e.g. "0,1") pins the loops and the tests to
# those CPUs, the load then KX_LOAD_FACTOR times their number and the jobs as for that
# number of cores: a small CI machine on a larger one. KX_TESTS_REGEX runs only the
# tests it matches (ctest -R), KX_SKIP_BUILD=1 takes the build as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${KX_BUILD_DIR:-build}"
cpus="${KX_CPUS:-}"
pin=()
cores="$(nproc)"
if [ -n "$cpus" ]; then
  pin=(taskset -c "$cpus")
  cores="$("${pin[@]}" nproc)"
fi
jobs="${KX_JOBS:-$cores}"
rounds="${KX_LOADED_ROUNDS:-3}"
factor="${KX_LOAD_FACTOR:-2}"
if [ "${KX_SKIP_BUILD:-}" != 1 ]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_WERROR=ON \
    -DKX_DEBUG_INFO="${KX_DEBUG_INFO:-full}"
  cmake --build "$build_dir" -j "$jobs"
fi
select=()
if [ -n "${KX_TESTS_REGEX:-}" ]; then select=(-R "$KX_TESTS_REGEX"); fi

loops=()
stop_loops() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
  loops=()
}
trap stop_loops EXIT
trap 'exit 130' INT TERM
load=$((factor * cores))
for _ in $(seq "$load"); do
  "${pin[@]}" bash -c 'while :; do :; done' &
  loops+=("$!")
done
echo "loaded-suite: $load busy loops beside $rounds rounds of the suite, its jobs as for $jobs cores${cpus:+ on CPUs $cpus}"

export QT_QPA_PLATFORM=offscreen
# shellcheck source=scripts/suite-pass.sh
source scripts/suite-pass.sh
summary=()
failed=0
for round in $(seq "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then zone=UTC; else zone=Europe/Copenhagen; fi
  started=$(date +%s)
  rc=0
  if [ "${#select[@]}" -eq 0 ]; then
    # As scripts/test.sh runs them: the journeys after the rest, more at once.
    kx_suite_pass "$zone" "$build_dir" "$jobs" "${pin[@]}" || rc=$?
  else
    kx_failed_tests=""
    kx_ctest_run "$build_dir/Testing/Temporary/LastTestsFailed.log" env TZ="$zone" "${pin[@]}" \
      ctest --test-dir "$build_dir" --output-on-failure -j "$(kx_test_jobs "$jobs")" --timeout 600 "${select[@]}" || rc=$?
  fi
  took=$(($(date +%s) - started))
  if [ "$rc" -eq 0 ]; then
    summary+=("round $round ($zone): passed in ${took} s")
  else
    failed=1
    summary+=("round $round ($zone): FAILED in ${took} s: ${kx_failed_tests}")
  fi
done
stop_loops
echo "loaded-suite: load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
printf '%s\n' "${summary[@]}"
exit "$failed"
