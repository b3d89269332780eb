#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors and runs
# every test headless.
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
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 600
