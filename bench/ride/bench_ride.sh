#!/usr/bin/env bash
# Times skorva-ride check of a one-hour ride (225,000 frames) on a level of
# 5000 triangles, beside reading the same recording alone (cp), in the same
# run, and prints both times and their ratio.
#
#   bench_ride.sh SKORVA_RIDE RIDE_BENCH_FIXTURE [WORK_DIR] [RUNS]
#
# The ride is made once: the fixture writes the level and the ride's keys,
# and skorva-ride rerun rides them into a real recording and log. Then check
# and cp run RUNS times each (default 5), interleaved, after one warm-up run
# each; the figures are medians of /usr/bin/time -v.
set -euo pipefail

ride_tool=$(realpath "${1:?usage: bench_ride.sh SKORVA_RIDE RIDE_BENCH_FIXTURE [WORK_DIR] [RUNS]}")
fixture=$(realpath "${2:?usage: bench_ride.sh SKORVA_RIDE RIDE_BENCH_FIXTURE [WORK_DIR] [RUNS]}")
work=${3:-./ride-bench}
runs=${4:-5}
timer=/usr/bin/time
[ -x "$timer" ] || { echo "needs $timer (Debian package time)" >&2; exit 1; }

mkdir -p "$work"
work=$(cd "$work" && pwd)
cleanup() {
    rm -f "$work"/level.lev "$work"/seed.rec "$work"/seed.rec.ride "$work"/ride.rec "$work"/ride.rec.ride \
        "$work"/copy.rec "$work"/time-*.txt
    rmdir "$work" 2>/dev/null || true
}
trap cleanup EXIT

"$fixture" "$work"
start=$(date +%s.%N)
"$ride_tool" rerun "$work/seed.rec" --level "$work/level.lev" -o "$work/ride.rec" >/dev/null
echo "made the ride: $(du -h "$work/ride.rec" | cut -f1) recording, rerun took $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }') s"

# Prints "peak_kib elapsed_seconds" of a command: the peak from time -v, the
# time from the shell's clock (time -v shows hundredths, too coarse for cp).
measure() {
    local report=$work/time-$1.txt start end
    shift
    start=$EPOCHREALTIME
    "$timer" -v -o "$report" "$@" >/dev/null
    end=$EPOCHREALTIME
    awk -F': ' -v s="$start" -v e="$end" '
        /Maximum resident set size/ { rss = $2 }
        END { printf "%d %.4f\n", rss, e - s }' "$report"
}
run_cp() { rm -f "$work/copy.rec"; measure cp cp "$work/ride.rec" "$work/copy.rec"; }
run_check() { measure check "$ride_tool" check "$work/ride.rec"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_cp >/dev/null
run_check >/dev/null
cp_time=() ck_time=() ck_rss=()
for run in $(seq "$runs"); do
    read -r _ secs < <(run_cp)
    cp_time+=("$secs")
    read -r rss secs < <(run_check)
    ck_time+=("$secs") ck_rss+=("$rss")
    printf 'run %d: cp %7.4f s   check %7.3f s %7d KiB\n' "$run" "${cp_time[-1]}" "${ck_time[-1]}" "${ck_rss[-1]}"
done
"$ride_tool" check "$work/ride.rec"

awk -v runs="$runs" -v cp="$(printf '%s\n' "${cp_time[@]}" | median)" \
    -v ck="$(printf '%s\n' "${ck_time[@]}" | median)" -v rss="$(printf '%s\n' "${ck_rss[@]}" | sort -g | tail -n 1)" \
    'BEGIN {
    printf "\n%d interleaved runs each; one-hour ride, 225000 frames, 5000 triangles\n", runs
    printf "cp (reading the recording alone)  %8.4f s (median)\n", cp
    printf "skorva-ride check                 %8.3f s (median), peak RSS %.1f MiB\n", ck, rss / 1024
    printf "ratio check / cp = %.1f; %.0f frames a second, %.0f times faster than the ride\n",
        (cp > 0) ? ck / cp : 0, (ck > 0) ? 225000 / ck : 0, (ck > 0) ? 3600 / ck : 0
}'
