#!/usr/bin/env bash
# Runs every fuzz target of a build tree for a number of seconds, a few at a
# time, each starting from its committed seed corpus. New inputs go to the
# build tree (the committed corpus stays small); crashes go to
# BUILD/fuzz-artifacts. Ends with one line per target and fails on a crash.
#   run-fuzzers.sh BUILD SECONDS PARALLEL
set -uo pipefail
build=${1:?build tree}
seconds=${2:-60}
parallel=${3:-2}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts" "$build/fuzz-logs"

run_one() {
  local target=$1 seconds=$2 build=$3 here=$4
  local name=${target#fuzz_}
  mkdir -p "$build/fuzz-corpus/$name"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
  LSAN_OPTIONS=suppressions=$here/../sanitize/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/fuzz-artifacts/$name-" \
      "$build/fuzz-corpus/$name" "$here/corpus/$name" >"$build/fuzz-logs/$name.log" 2>&1
  echo "$?" >"$build/fuzz-logs/$name.status"
}
export -f run_one

targets=$(cd "$build/bin" && ls fuzz_* 2>/dev/null)
[ -n "$targets" ] || { echo "no fuzz targets in $build/bin" >&2; exit 1; }
printf '%s\n' $targets | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build" "$here"

failed=0
printf '%-16s %12s %8s %10s %s\n' target executions seconds corpus result
for target in $targets; do
  name=${target#fuzz_}
  log=$build/fuzz-logs/$name.log
  done_line=$(grep -a '^Done [0-9]* runs in' "$log" | tail -1)
  runs=$(echo "$done_line" | awk '{print $2}')
  secs=$(echo "$done_line" | awk '{print $5}')
  corpus=$(ls "$build/fuzz-corpus/$name" | wc -l)
  if [ "$(cat "$build/fuzz-logs/$name.status")" = 0 ]; then
    result=ok
  else
    result="CRASH (see $log)"
    failed=1
  fi
  printf '%-16s %12s %8s %10s %s\n' "$name" "${runs:-?}" "${secs:-?}" "$corpus" "$result"
done
exit $failed
