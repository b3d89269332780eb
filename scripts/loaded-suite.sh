#!/usr/bin/env bash
# The whole suite on a busy machine: builds as scripts/test.sh does, starts busy loops
# on twice the cores (KX_LOAD_FACTOR times nproc) and runs every test through CTest
# KX_LOADED_ROUNDS times (default 3) beside them, alternating UTC and Danish time. Each
# round's wall time and failed tests are listed at the end; the exit code is 1 when
# any round failed. The loops end with the script, also on Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir="${KX_BUILD_DIR:-build}"
jobs="${KX_JOBS:-$(nproc)}"
rounds="${KX_LOADED_ROUNDS:-3}"
factor="${KX_LOAD_FACTOR:-2}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_WERROR=ON \
  -DKX_DEBUG_INFO="${KX_DEBUG_INFO:-full}"
cmake --build "$build_dir" -j "$jobs"

loops=()
stop_loops() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
  loops=()
}
trap stop_loops EXIT
trap 'exit 130' INT TERM
load=$((factor * $(nproc)))
for _ in $(seq "$load"); do
  ( while :; do :; done ) &
  loops+=("$!")
done
echo "loaded-suite: $load busy loops beside $rounds rounds of the suite with $jobs jobs"

export QT_QPA_PLATFORM=offscreen
summary=()
failed=0
for round in $(seq "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then zone=UTC; else zone=Europe/Copenhagen; fi
  started=$(date +%s)
  rc=0
  TZ="$zone" ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 1200 || rc=$?
  took=$(($(date +%s) - started))
  if [ "$rc" -eq 0 ]; then
    summary+=("round $round ($zone): passed in ${took} s")
  else
    failed=1
    names=$(sed 's/^[0-9]*://' "$build_dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | tr '\n' ' ')
    summary+=("round $round ($zone): FAILED in ${took} s: ${names}")
  fi
done
stop_loops
echo "loaded-suite: load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
printf '%s\n' "${summary[@]}"
exit "$failed"
