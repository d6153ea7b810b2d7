#!/bin/bash
# Runs every fuzz target of a fuzz build for a number of seconds, each from
# its seed corpus (fuzz/corpus/NAME, read only) and its own growing corpus
# ($BUILD/corpus/NAME), and prints one line per target: runs, coverage,
# and whether it found anything (kept in $BUILD/findings/NAME/).
#
#   tools/run-fuzz.sh BUILD SECONDS [libFuzzer flags...]
#
# FUZZ_TARGETS="a_fuzz b_fuzz" picks targets; FUZZ_PARALLEL=N runs N at once.
set -u
build=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
parallel=${FUZZ_PARALLEL:-1}
# The targets that write files do it in a scratch folder of TMPDIR; memory
# is kinder to the disk than /tmp.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

targets=${FUZZ_TARGETS:-$(cd "$build/fuzz" && ls -1 *_fuzz 2>/dev/null)}
if [ -z "$targets" ]; then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 1
fi

run_one() {
  local name=$1
  shift
  local corpus="$build/corpus/$name" findings="$build/findings/$name" log="$build/logs/$name.log"
  mkdir -p "$corpus" "$findings" "$build/logs"
  local seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  # One process a target: one core each.
  "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$@" "$corpus" "${seeds[@]}" >"$log" 2>&1
  local status=$?
  local runs cov
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
  local found
  found=$(find "$findings" -type f | wc -l)
  printf '%-24s %8s s  runs %-10s %-22s findings %s%s\n' "$name" "$seconds" "${runs:-?}" "${cov:-cov: ?}" \
    "$found" "$([ "$status" -ne 0 ] && echo "  (exit $status, see $log)")"
  [ "$status" -eq 0 ] && [ "$found" -eq 0 ]
}
export -f run_one
export build seconds root

cd "$build" || exit 1
build=$(pwd)
failed=0
printf '%s\n' $targets | xargs -P "$parallel" -I{} bash -c 'run_one {} "$@"' _ "$@" || failed=1
exit $failed
