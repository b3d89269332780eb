#!/usr/bin/env bash
# Installs what is needed, builds the program and the example projects
# (<build>/examples/) and starts it; arguments are passed on to kalorimax.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir="${KX_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j "$(nproc)" --target kalorimax kx_example_projects
exec "$build_dir/program/kalorimax" "$@"
