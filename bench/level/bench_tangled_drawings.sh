#!/usr/bin/env bash
# Drawings whose outlines cross themselves far more often than their size
# tells, and the largest that the guards let through to the union, built by
# skorva-level beside cp copying the same file, in the same run. For each:
# the median elapsed time and peak RSS (from /usr/bin/time -v) of RUNS builds
# (default 5, after one warm-up), the ratio of the times, and what the tool
# said. Every one must end within 5 s and 1 GiB, built or refused.
#
#   bench_tangled_drawings.sh SKORVA_LEVEL [WORK_DIR] [RUNS]
set -euo pipefail

tool=$(realpath "${1:?usage: bench_tangled_drawings.sh SKORVA_LEVEL [WORK_DIR] [RUNS]}")
work=${2:-./tangled-bench}
runs=${3:-5}
timer=/usr/bin/time
[ -x "$timer" ] || { echo "needs $timer (Debian package time)" >&2; exit 1; }

mkdir -p "$work"
work=$(cd "$work" && pwd)
cleanup() {
    rm -f "$work"/*.svg "$work"/out.lev "$work"/copy.svg "$work"/time.txt "$work"/said.txt
    rmdir "$work" 2>/dev/null || true
}
trap cleanup EXIT

# random_points N: N seeded random points in a square 4000 units wide.
random_points() {
    awk -v n="$1" 'BEGIN { srand(4); for (i = 0; i < n; i++) printf "%d,%d ", int(rand() * 4001), int(rand() * 4001) }'
}
drawing() { printf "<svg xmlns='http://www.w3.org/2000/svg'>\n%s\n</svg>\n" "$2" >"$work/$1.svg"; }
for n in 800 4000 8000 20000; do drawing "evenodd-$n" "<polygon fill-rule='evenodd' points='$(random_points $n)'/>"; done
for n in 400 5000; do
    drawing "stroke-$n" "<polyline fill='none' stroke='black' stroke-width='4' points='$(random_points $n)'/>"
done
# A stroke 200 units wide along a random walk of 5,000 steps a unit long.
drawing walk-stroke "<polyline fill='none' stroke='black' stroke-width='200' points='$(
    awk 'BEGIN { srand(5); x = y = 500; for (i = 0; i < 5000; i++) printf "%.2f,%.2f ", x += 2 * rand() - 1, y += 2 * rand() - 1 }')'/>"
# Just under the guards of points times edges side by side: a stroked zigzag
# of 6,200 teeth 30,000 units tall with round joins, 6,250 tall bars joined
# into one ground; and 200 by 200 crossing hairlines.
drawing zigzag-stroke "<polyline fill='none' stroke='black' stroke-linejoin='round' stroke-width='1' points='$(
    awk 'BEGIN { for (i = 0; i < 6200; i++) printf "%d,%d ", 2 * i, (i % 2) * 30000 }')'/>"
drawing tall-bars "$(awk 'BEGIN { for (i = 0; i < 6250; i++) printf "<rect x=\"%d\" width=\"2\" height=\"30000\"/>", 4 * i }')"
# A clip path of 88,000 edges used by 225 squares: just under the edges
# clipped with in all.
drawing clip-uses "<defs><clipPath id='c'><polygon points='$(awk 'BEGIN { for (i = 0; i < 88000; i++)
    printf "%.3f,%.3f ", 40000 + 40000 * cos(6.283185307179586 * i / 88000), 40000 + 40000 * sin(6.283185307179586 * i / 88000) }')'/></clipPath></defs>$(
    awk 'BEGIN { for (i = 0; i < 225; i++) printf "<rect x=\"%d\" y=\"%d\" width=\"50\" height=\"50\" clip-path=\"url(#c)\"/>", 30000 + i % 50 * 150, 30000 + int(i / 50) * 150 }')"
drawing hatch "$(awk 'BEGIN { for (i = 0; i < 200; i++)
    printf "<line x1=\"0\" y1=\"%d\" x2=\"2000\" y2=\"%d\" stroke=\"black\"/><line x1=\"%d\" y1=\"0\" x2=\"%d\" y2=\"2000\" stroke=\"black\"/>", 10 * i, 10 * i, 10 * i, 10 * i }')"

# measure COMMAND...: prints "peak_kib elapsed_seconds".
measure() {
    local start end
    start=$EPOCHREALTIME
    "$timer" -v -o "$work/time.txt" "$@" >"$work/said.txt" 2>&1 || true
    end=$EPOCHREALTIME
    awk -F': ' -v s="$start" -v e="$end" '/Maximum resident set size/ { rss = $2 } END { printf "%d %.4f\n", rss, e - s }' \
        "$work/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-24s %8s %10s %10s %9s  %s\n' drawing size build_s peak_KiB "build/cp" "what skorva-level said"
# Each case: a drawing, and the options it is built with. The crossings of
# evenodd-800 and stroke-400 are under the cap: they are joined, and refused
# for the triangles they need (or, simplified, made to fit).
for case in evenodd-4000 evenodd-8000 evenodd-20000 stroke-5000 walk-stroke evenodd-800 "evenodd-800 --simplify 8" \
            stroke-400 "stroke-400 --simplify 8" zigzag-stroke "zigzag-stroke --simplify 8" tall-bars clip-uses hatch; do
    read -r name options <<<"$case"
    read -ra options <<<"${options:-}"
    file=$work/$name.svg
    measure cp "$file" "$work/copy.svg" >/dev/null
    measure "$tool" build "$file" -o "$work/out.lev" "${options[@]}" >/dev/null
    cp_times=() times=() peaks=()
    for _ in $(seq "$runs"); do
        read -r _ secs < <(measure cp "$file" "$work/copy.svg")
        cp_times+=("$secs")
        read -r rss secs < <(measure "$tool" build "$file" -o "$work/out.lev" "${options[@]}")
        times+=("$secs") peaks+=("$rss")
    done
    cp_median=$(printf '%s\n' "${cp_times[@]}" | median)
    build_median=$(printf '%s\n' "${times[@]}" | median)
    peak_median=$(printf '%s\n' "${peaks[@]}" | median)
    said=$(head -n 1 "$work/said.txt" | sed "s|$work/||")
    printf '%-24s %7dK %10.3f %10d %9.1f  %.110s\n' "$case" $(($(stat -c %s "$file") / 1024)) "$build_median" \
        "$peak_median" "$(awk -v b="$build_median" -v c="$cp_median" 'BEGIN { print b / c }')" "$said"
done
