#!/usr/bin/env bash
# Runs every fuzz target of a build tree for a number of seconds, a few at a
# time, each starting from its committed seed corpus. New inputs go to the
# build tree (the committed corpus stays small); crashes go to
# BUILD/fuzz-artifacts. Ends with one line per target, then
# "fuzz: N passed, N failed", and fails on a crash.
#   run-fuzzers.sh [--regression] BUILD SECONDS PARALLEL
# --regression (make test): every run starts from the committed seeds alone
# and keeps nothing it finds, so the run costs the same every time.
set -uo pipefail
regression=0
if [ "${1:-}" = --regression ]; then
    regression=1
    shift
fi
build=${1:?build tree}
seconds=${2:-60}
parallel=${3:-2}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
corpus=$build/fuzz-corpus
[ "$regression" = 1 ] && corpus=$build/fuzz-regression && rm -rf "$corpus"
mkdir -p "$corpus" "$build/fuzz-artifacts" "$build/fuzz-logs"

run_one() {
  local target=$1 seconds=$2 build=$3 here=$4 corpus=$5
  local name=${target#fuzz_}
  mkdir -p "$corpus/$name"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
  LSAN_OPTIONS=suppressions=$here/../sanitize/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/fuzz-artifacts/$name-" \
      "$corpus/$name" "$here/corpus/$name" >"$build/fuzz-logs/$name.log" 2>&1
  echo "$?" >"$build/fuzz-logs/$name.status"
}
export -f run_one

targets=$(cd "$build/bin" && ls fuzz_* 2>/dev/null)
[ -n "$targets" ] || { echo "no fuzz targets in $build/bin" >&2; exit 1; }
printf '%s\n' $targets | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build" "$here" "$corpus"

failed=0
passed=0
printf '%-16s %12s %8s %10s %s\n' target executions seconds corpus result
for target in $targets; do
  name=${target#fuzz_}
  log=$build/fuzz-logs/$name.log
  done_line=$(grep -a '^Done [0-9]* runs in' "$log" | tail -1)
  runs=$(echo "$done_line" | awk '{print $2}')
  secs=$(echo "$done_line" | awk '{print $5}')
  inputs=$(ls "$corpus/$name" | wc -l)
  if [ "$(cat "$build/fuzz-logs/$name.status")" = 0 ]; then
    result=ok
    passed=$((passed + 1))
  else
    result="CRASH (see $log)"
    failed=$((failed + 1))
  fi
  printf '%-16s %12s %8s %10s %s\n' "$name" "${runs:-?}" "${secs:-?}" "$inputs" "$result"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" = 0 ]
