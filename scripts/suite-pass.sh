# shellcheck shell=bash
# Sourced by scripts/test.sh and scripts/loaded-suite.sh: one pass of the whole suite
# through CTest in a zone.
#
# The journeys drive the started program at a person's pace: each waits more than it
# computes (about a quarter of a core, and 0.4-0.7 GB with its virtual display), so they
# run after the other tests, three for each job, as many as the free memory holds
# (KX_JOURNEY_JOBS sets their number). On two cores that takes the journeys from 15 to
# under 6 minutes a pass.
kx_journeys='^Journeys\.'

# kx_test_jobs <cores>: how many of the other tests run at once: one more than the cores.
# A part of their time is spent waiting (a server's limit or time-out, a started
# program's answer: on two cores with a job each the cores stood idle 16 % of the
# program tests' time, with the extra job 8 % of a pass), which the extra job fills; a
# test still gets two thirds of a core or more (the suite passes beside twice as many
# busy loops as cores).
kx_test_jobs() {
  echo $(($1 + 1))
}

# kx_journey_jobs <jobs>: how many journeys run at once.
kx_journey_jobs() {
  if [ -n "${KX_JOURNEY_JOBS:-}" ]; then
    echo "$KX_JOURNEY_JOBS"
    return
  fi
  local n=$((3 * $1)) free_kb by_memory
  free_kb="$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null)"
  by_memory=$((${free_kb:-0} / (800 * 1024)))
  [ "$by_memory" -ge "$n" ] || n=$by_memory
  [ "$n" -ge 1 ] || n=1
  echo "$n"
}

# kx_ctest_run <failed log> <ctest command...>: runs the command; when it fails, the
# names of its failed tests are added to kx_failed_tests. CTest leaves the log of an
# earlier run (one that was interrupted, or an earlier round) in place when all pass, so
# it is cleared before the call and read only after a call that failed.
kx_ctest_run() {
  local failed_log="$1"
  shift
  rm -f "$failed_log"
  if "$@"; then
    return 0
  fi
  [ ! -f "$failed_log" ] || kx_failed_tests+="$(sed 's/^[0-9]*://' "$failed_log" | tr '\n' ' ')"
  rm -f "$failed_log"
  return 1
}

# kx_suite_pass <zone> <build dir> <cores> [command prefix...]: every test but the
# journeys (kx_test_jobs at once), then the journeys (kx_journey_jobs at once); both run,
# and it fails when either failed. The names of the failed tests of both are left in
# kx_failed_tests.
kx_suite_pass() {
  local zone="$1" dir="$2" jobs="$3" rc=0 failed_log
  shift 3
  failed_log="$dir/Testing/Temporary/LastTestsFailed.log"
  kx_failed_tests=""
  kx_ctest_run "$failed_log" env TZ="$zone" "$@" ctest --test-dir "$dir" --output-on-failure \
    -j "$(kx_test_jobs "$jobs")" --timeout 600 -E "$kx_journeys" || rc=1
  kx_ctest_run "$failed_log" env TZ="$zone" "$@" ctest --test-dir "$dir" --output-on-failure \
    -j "$(kx_journey_jobs "$jobs")" --timeout 600 -R "$kx_journeys" --no-tests=ignore || rc=1
  return "$rc"
}
