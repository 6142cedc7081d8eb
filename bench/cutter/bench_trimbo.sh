#!/usr/bin/env bash
# Cuts a stretch out of the middle of a 1 GiB recording with trimbo and copies
# the same file with cp, side by side on the same disk, and sets trimbo against
# its goals: median elapsed time at most 1.3 x cp's, peak RSS at most 8 MiB.
#
#   bench_trimbo.sh TRIMBO [WORK_DIR] [RUNS]
#
# WORK_DIR (default: a new directory under the current one) holds the 1 GiB
# input, the expected cut and both copies while it runs (about 4 GiB);
# everything is removed at the end. After one warm-up run each (not counted),
# the two tools run RUNS times each (default 7), interleaved, so load on a
# shared machine falls on both alike; the verdict is drawn from the medians.
# Figures come from /usr/bin/time -v.
set -euo pipefail

trimbo=$(realpath "${1:?usage: bench_trimbo.sh TRIMBO [WORK_DIR] [RUNS]}")
work=${2:-./trimbo-bench}
runs=${3:-7}
timer=/usr/bin/time
[ -x "$timer" ] || { echo "needs $timer (Debian package time)" >&2; exit 1; }

record=64
records=$((1024 * 1024 * 1024 / record))
# A real cut: about 6 % of the records, starting at an odd place in the file.
from=1000003
to=2000002
mkdir -p "$work"
work=$(cd "$work" && pwd)
input=$work/ride.rec
expected=$work/expected.rec
cleanup() {
    rm -f "$input" "$input.cut" "$input".cut.tmp-* "$expected" "$work/copy.rec" "$work"/time-*.txt
    rmdir "$work" 2>/dev/null || true
}
trap cleanup EXIT

echo "disk: $(df -hT "$work" | awk 'NR == 2 { print $1, $2 }'), work dir $work"
echo "making a 1 GiB recording and the copy a cut of records $from to $to must give ..."
head -c $((records * record)) /dev/urandom >"$input"
{ head -c $((from * record)) "$input"; tail -c +$(((to + 1) * record + 1)) "$input"; } >"$expected"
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
# The numbers are typed at the prompts, as a user would.
run_trimbo() {
    measure trimbo "$input.cut" sh -c 'printf "%s\n%s\n" "$2" "$3" | exec "$0" "$1" >/dev/null 2>&1' \
        "$trimbo" "$input" "$from" "$to"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -g | tail -n 1; }

run_cp >/dev/null
run_trimbo >/dev/null
cp_rss=() cp_time=() tr_rss=() tr_time=()
for run in $(seq "$runs"); do
    read -r rss secs < <(run_cp)
    cp_rss+=("$rss") cp_time+=("$secs")
    read -r rss secs < <(run_trimbo)
    tr_rss+=("$rss") tr_time+=("$secs")
    cmp -s "$expected" "$input.cut" || { echo "run $run: trimbo's copy is not the expected cut" >&2; exit 1; }
    printf 'run %d: cp %6.3f s %8d KiB   trimbo %6.3f s %8d KiB   ratio %.2f\n' "$run" "${cp_time[-1]}" \
        "${cp_rss[-1]}" "${tr_time[-1]}" "${tr_rss[-1]}" "$(awk -v a="${tr_time[-1]}" -v b="${cp_time[-1]}" \
        'BEGIN { print (b > 0) ? a / b : 0 }')"
done

awk -v runs="$runs" \
    -v cp_med="$(printf '%s\n' "${cp_time[@]}" | median)" -v tr_med="$(printf '%s\n' "${tr_time[@]}" | median)" \
    -v cp_rss="$(printf '%s\n' "${cp_rss[@]}" | largest)" -v tr_rss="$(printf '%s\n' "${tr_rss[@]}" | largest)" \
    'BEGIN {
    printf "\n%d interleaved runs each, 1 GiB recording, a real cut of records '"$from"' to '"$to"'\n", runs
    printf "%-8s %12s %18s\n", "", "median s", "peak RSS MiB (max)"
    printf "%-8s %12.3f %18.1f\n", "cp", cp_med, cp_rss / 1024
    printf "%-8s %12.3f %18.1f\n", "trimbo", tr_med, tr_rss / 1024
    ratio = (cp_med > 0) ? tr_med / cp_med : 0
    time_ok = ratio <= 1.3
    rss_ok = tr_rss / 1024 <= 8
    printf "time:   trimbo / cp = %.2f (median; goal <= 1.30)  %s\n", ratio, time_ok ? "met" : "MISSED"
    printf "memory: trimbo peak RSS = %.1f MiB (goal <= 8 MiB)  %s\n", tr_rss / 1024, rss_ok ? "met" : "MISSED"
    exit !(time_ok && rss_ok)
}'
