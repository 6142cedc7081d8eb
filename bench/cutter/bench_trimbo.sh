#!/usr/bin/env bash
# Cuts a 1 GiB recording with trimbo and copies the same file with cp, side by
# side on the same disk, and sets trimbo's peak memory and elapsed time against
# its goals: peak RSS <= 1.1 x input + 8 MiB, elapsed <= 1.5 x cp's.
#
#   bench_trimbo.sh TRIMBO [WORK_DIR] [RUNS]
#
# WORK_DIR (default: a new directory under the current one) holds the 1 GiB
# input and both copies while it runs; everything is removed at the end.
# After one warm-up run each (not counted), each tool runs RUNS times (default
# 7), alternating. The machine may be shared, so the verdict is drawn from the
# best run of each (the one least disturbed by other load); the medians are
# shown beside it.
set -euo pipefail

trimbo=$(realpath "${1:?usage: bench_trimbo.sh TRIMBO [WORK_DIR] [RUNS]}")
work=${2:-./trimbo-bench}
runs=${3:-7}
timer=/usr/bin/time
[ -x "$timer" ] || { echo "needs $timer (Debian package time)" >&2; exit 1; }

size=$((1024 * 1024 * 1024))
mkdir -p "$work"
work=$(cd "$work" && pwd)
input=$work/ride.rec
cleanup() {
    rm -f "$input" "$input.cut" "$input".cut.tmp-* "$work/copy.rec" "$work/numbers" "$work"/time-*.txt
    rmdir "$work" 2>/dev/null || true
}
trap cleanup EXIT

echo "disk: $(df -hT "$work" | awk 'NR == 2 { print $1, $2 }'), work dir $work"
echo "making a 1 GiB recording ..."
head -c "$size" /dev/urandom >"$input"
# Cut nothing: trimbo writes the whole file, as cp does.
printf '0\n0\n' >"$work/numbers"
# Both start with the input in the page cache.
cat "$input" >/dev/null

# Removes the output, writes back what is dirty, then runs a command under time -v;
# prints "peak_kib elapsed_seconds".
measure() {
    local report=$work/time-$1.txt output=$2
    shift 2
    rm -f "$output"
    sync
    "$timer" -v -o "$report" "$@"
    awk -F': ' '
        /Maximum resident set size/ { rss = $2 }
        /Elapsed \(wall clock\)/ {
            n = split($2, part, ":"); secs = 0
            for (i = 1; i <= n; i++) secs = secs * 60 + part[i]
        }
        END { printf "%d %.3f\n", rss, secs }' "$report"
}

run_cp() { measure cp "$work/copy.rec" cp "$input" "$work/copy.rec"; }
run_trimbo() { measure trimbo "$input.cut" sh -c 'exec "$0" "$1" <"$2" >/dev/null' "$trimbo" "$input" "$work/numbers"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
best() { sort -g | head -n 1; }

run_cp >/dev/null
run_trimbo >/dev/null
cp_rss=() cp_time=() tr_rss=() tr_time=()
for run in $(seq "$runs"); do
    read -r rss secs < <(run_cp)
    cp_rss+=("$rss") cp_time+=("$secs")
    read -r rss secs < <(run_trimbo)
    tr_rss+=("$rss") tr_time+=("$secs")
    cmp -s "$input" "$input.cut" || { echo "run $run: trimbo's copy differs from the input" >&2; exit 1; }
    printf 'run %d: cp %6.3f s %8d KiB   trimbo %6.3f s %8d KiB\n' "$run" "${cp_time[-1]}" "${cp_rss[-1]}" \
        "${tr_time[-1]}" "${tr_rss[-1]}"
done

awk -v size="$size" -v runs="$runs" \
    -v cp_best="$(printf '%s\n' "${cp_time[@]}" | best)" -v tr_best="$(printf '%s\n' "${tr_time[@]}" | best)" \
    -v cp_med="$(printf '%s\n' "${cp_time[@]}" | median)" -v tr_med="$(printf '%s\n' "${tr_time[@]}" | median)" \
    -v cp_rss="$(printf '%s\n' "${cp_rss[@]}" | sort -g | tail -n 1)" \
    -v tr_rss="$(printf '%s\n' "${tr_rss[@]}" | sort -g | tail -n 1)" 'BEGIN {
    input_mib = size / 1048576
    limit_mib = 1.1 * input_mib + 8
    printf "\n%d runs each, 1 GiB input (%d MiB)\n", runs, input_mib
    printf "%-8s %12s %12s %18s\n", "", "best s", "median s", "peak RSS MiB (max)"
    printf "%-8s %12.3f %12.3f %18.1f\n", "cp", cp_best, cp_med, cp_rss / 1024
    printf "%-8s %12.3f %12.3f %18.1f\n", "trimbo", tr_best, tr_med, tr_rss / 1024
    time_ok = tr_best <= 1.5 * cp_best
    rss_ok = tr_rss / 1024 <= limit_mib
    printf "time:   trimbo / cp = %.2f best, %.2f median (goal <= 1.50 on the best)  %s\n",
        tr_best / cp_best, tr_med / cp_med, time_ok ? "met" : "MISSED"
    printf "memory: trimbo / input = %.3f, %.1f MiB against a limit of %.1f MiB  %s\n",
        tr_rss / 1024 / input_mib, tr_rss / 1024, limit_mib, rss_ok ? "met" : "MISSED"
    exit !(time_ok && rss_ok)
}'
