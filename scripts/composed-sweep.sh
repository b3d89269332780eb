#!/usr/bin/env bash
# The whole sweep of the composed plants (tests/app/ComposedPlant.h): every plant, whole
# years at 60 and 15 minutes, each on the priority path and on the mixed-integer path (CBC
# and HiGHS in turn) against the least-cost dispatch of the same steps. Prints the table
# (plant, step, path, gap to the optimum, balance, verdict, cost, optimum), writes it to
# <build>/composed-sweep/table.tsv and ends with 1 when a row fails. The suite runs a
# fixed choice of these plants on three weeks each (ComposedPlant.*).
#
#   KX_BUILD_DIR        the build folder (default build; kx_tests_app built)
#   KX_JOBS             plants calculated side by side (default nproc)
#   KX_COMPOSED_PLANTS  which plants: "all" (default) or indexes and ranges, "3,10-12"
#   KX_COMPOSED_STEPS   the step lengths in minutes (default "60,15")
#   KX_COMPOSED_WEEKS=1 the suite's three weeks instead of whole years
#   KX_COMPOSED_PATHS=priority  the priority path's rows only (a change to it alone)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${KX_BUILD_DIR:-build}"
jobs="${KX_JOBS:-$(nproc)}"
program="$build_dir/tests/app/kx_tests_app"
if [ ! -x "$program" ]; then
  echo "composed-sweep: no $program; build it first: cmake --build $build_dir --target kx_tests_app" >&2
  exit 2
fi
export QT_QPA_PLATFORM=offscreen
out="$build_dir/composed-sweep"
rm -rf "$out"
mkdir -p "$out/rows"

count="$("$program" --gtest_filter='ComposedPlants.*' | sed -n 's/^\([0-9][0-9]*\) composed plants.*/\1/p')"
[ -n "$count" ] || { echo "composed-sweep: the test program names no composed plants" >&2; exit 2; }
plants=()
spec="${KX_COMPOSED_PLANTS:-all}"
if [ "$spec" = all ]; then
  mapfile -t plants < <(seq 0 $((count - 1)))
else
  IFS=',' read -r -a parts <<<"$spec"
  for part in "${parts[@]}"; do
    if [[ "$part" == *-* ]]; then
      mapfile -t -O "${#plants[@]}" plants < <(seq "${part%-*}" "${part#*-}")
    else
      plants+=("$part")
    fi
  done
fi
echo "composed-sweep: ${#plants[@]} of $count plants, steps ${KX_COMPOSED_STEPS:-60,15}, $jobs side by side"

started=$(date +%s)
# Each plant in a test program of its own, its rows in a file of its own.
printf '%s\n' "${plants[@]}" | xargs -P "$jobs" -I{} sh -c '
  KX_COMPOSED_SWEEP={} KX_COMPOSED_TABLE="$1/rows/{}.tsv" "$2" --gtest_filter=ComposedSweep.Table >"$1/rows/{}.log" 2>&1 ||
    printf "%s\t(plant {})\t-\t-\t-\t-\tFAIL: the test program ended with %s, see %s\n" {} "$?" "$1/rows/{}.log" >>"$1/rows/{}.tsv"
' sh "$out" "$program"
took=$(($(date +%s) - started))

table="$out/table.tsv"
{
  printf 'plant\tcomposition\tstep\tpath\tgap to the optimum\tbalance\tverdict\tcost EUR\toptimum EUR\n'
  for p in "${plants[@]}"; do
    if [ -s "$out/rows/$p.tsv" ]; then cat "$out/rows/$p.tsv"; else printf '%s\t-\t-\t-\t-\t-\tFAIL: no row\n' "$p"; fi
  done
} >"$table"
cat "$table"
rows=$(($(wc -l <"$table") - 1))
failed=$(grep -c $'\tFAIL' "$table" || true)
echo "composed-sweep: $rows rows, $failed failing, in $took s; the table: $table"
[ "$failed" -eq 0 ]
