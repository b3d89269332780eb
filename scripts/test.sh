#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors and runs
# every test headless: in the machine's zone, in Danish time, and the time-handling
# folders in a second zone with daylight saving.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir="${KX_BUILD_DIR:-build}"
jobs="$(nproc)"
# KX_DEBUG_INFO=lines (set by CI) builds with line tables only.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_WERROR=ON \
  -DKX_DEBUG_INFO="${KX_DEBUG_INFO:-full}"
cmake --build "$build_dir" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
# shellcheck source=scripts/suite-pass.sh
source scripts/suite-pass.sh
# In UTC as TZ names it (the machine's own zone may be another).
kx_suite_pass UTC "$build_dir" "$jobs"
# The program's figures must not depend on the machine's zone: the whole suite again in
# Danish time (summer time, the users' zone), and the folders of dates, series,
# providers and trading in a zone with another rule (KX_TEST_ZONES="" skips both).
zones="${KX_TEST_ZONES-Europe/Copenhagen America/New_York}"
read -r -a zone_list <<<"$zones"
if [ "${#zone_list[@]}" -ge 1 ]; then
  kx_suite_pass "${zone_list[0]}" "$build_dir" "$jobs"
fi
for zone in "${zone_list[@]:1}"; do
  for folder in platform foundation formula timeseries providers trading trading_ui; do
    TZ="$zone" ctest --test-dir "$build_dir/tests/$folder" --output-on-failure -j "$(kx_test_jobs "$jobs")" \
      --timeout 600
  done
done
