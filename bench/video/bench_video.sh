#!/usr/bin/env bash
# Exports a one-minute ride (3,750 frames of 1024 x 768) to every format with
# skorva-ride video, and, as the anchor in the same run, draws the same frames
# without encoding them. For each: elapsed time, frames per second, times
# faster than real time (62.5 frames per second) and peak memory, from
# /usr/bin/time -v. Then the PSNR of each .mp4 and .webm against the FFV1
# frames of the same ride, over the pixels the game draws (video_psnr), and
# the file sizes. Goals: the default .mp4 and .webm at least 36 dB, no larger
# than with --fast (the settings before they were made for quality) and at
# least 8 x real time; --fast H.264 at least 20 x, FFV1 at least 10 x, every
# format under 200 MiB.
#
#   bench_video.sh SKORVA_RIDE VIDEO_BENCH_RIDE VIDEO_PSNR LEVEL [WORK_DIR] [FRAMES] [RUNS]
#
# Each figure is the median of RUNS runs (default 3): the machine is shared,
# and an encoder that spreads over every core feels the others' load.
set -euo pipefail

ride_tool=$(realpath "${1:?usage: bench_video.sh SKORVA_RIDE VIDEO_BENCH_RIDE VIDEO_PSNR LEVEL [WORK_DIR] [FRAMES] [RUNS]}")
bench_ride=$(realpath "${2:?}")
psnr=$(realpath "${3:?}")
level=$(realpath "${4:?}")
work=${5:-./video-bench}
frames=${6:-3750}
runs=${7:-3}
timer=/usr/bin/time
[ -x "$timer" ] || { echo "needs $timer (Debian package time)" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work"
work=$(cd "$work" && pwd)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$level" 0.lev
"$bench_ride" make 0.lev ride.rec "$frames" >/dev/null
# Four times as long: the peak memory must not grow with the ride.
"$bench_ride" make 0.lev long.rec $((4 * frames)) >/dev/null

# measure NAME GOAL FRAMES COMMAND...: one line of figures for the command's run.
anchor_fps=""
measure() {
  local name=$1 goal=$2 frames=$3
  shift 3
  local real_seconds
  real_seconds=$(awk -v f="$frames" 'BEGIN { print f / 62.5 }')
  local elapsed peak times=() run
  peak=0
  for ((run = 0; run < runs; run++)); do
    "$timer" -v -o time.txt "$@" >/dev/null 2>run.txt || { cat run.txt time.txt >&2; exit 1; }
    times+=("$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' time.txt)")
    peak=$(awk -F': ' -v most="$peak" '/Maximum resident set size/ { m = $2 / 1024; printf "%.0f", (m > most ? m : most) }' time.txt)
  done
  elapsed=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  awk -v name="$name" -v f="$frames" -v t="$elapsed" -v real="$real_seconds" -v peak="$peak" -v goal="$goal" \
      -v anchor="$anchor_fps" 'BEGIN {
    fps = f / t; speed = real / t
    line = sprintf("%-14s %6.2f s %7.0f frames/s %6.1f x real time %5d MiB", name, t, fps, speed, peak)
    if (anchor != "") line = line sprintf("   %5.1f x the anchor'\''s time", anchor / fps)
    if (goal != "-") line = line sprintf("   goal %s x: %s", goal, speed >= goal ? "met" : "MISSED")
    if (peak >= 200) line = line "   MEMORY GOAL MISSED"
    print line
  }'
  if [ -z "$anchor_fps" ]; then anchor_fps=$(awk -v f="$frames" -v t="$elapsed" 'BEGIN { print f / t }'); fi
}

echo "$frames frames ($(awk -v f="$frames" 'BEGIN { print f / 62.5 }') s of riding) at 1024 x 768 on $(nproc) cores, median of $runs runs"
measure "draw (anchor)" - "$frames" "$bench_ride" draw ride.rec 0.lev
measure "H.264 .mp4" 8 "$frames" "$ride_tool" video ride.rec -o out.mp4 --quiet
measure "H.264 --fast" 20 "$frames" "$ride_tool" video ride.rec -o fast.mp4 --quiet --fast
measure "FFV1 .mkv" 10 "$frames" "$ride_tool" video ride.rec -o out.mkv --quiet
measure "VP9 .webm" 8 "$frames" "$ride_tool" video ride.rec -o out.webm --quiet
measure "VP9 --fast" - "$frames" "$ride_tool" video ride.rec -o fast.webm --quiet --fast
measure "GIF .gif" - "$frames" "$ride_tool" video ride.rec -o out.gif --quiet
ls -l out.* fast.* | awk '{ printf "  %-10s %8.1f MiB\n", $NF, $5 / 1048576 }'
# quality NAME FILE FAST_FILE: PSNR against the FFV1 frames, and the size
# against the --fast file of the same format.
quality() {
  local db size fast_size
  db=$("$psnr" out.mkv "$2" | awk '{ print $5 }')
  size=$(stat -c %s "$2")
  fast_size=$(stat -c %s "$3")
  awk -v name="$1" -v db="$db" -v size="$size" -v fast="$fast_size" 'BEGIN {
    line = sprintf("%-14s %5.1f dB over line pixels, %6.1f MiB = %.2f x the --fast file", name, db, size / 1048576, size / fast)
    if (name !~ /fast/) line = line sprintf("   goals 36 dB: %s, no larger: %s", db >= 36 ? "met" : "MISSED", size <= fast ? "met" : "MISSED")
    print line
  }'
}
echo "against the FFV1 frames of the same ride (each pixel against its 2 x 2 block at twice the size):"
quality "H.264 .mp4" out.mp4 fast.mp4
quality "H.264 --fast" fast.mp4 fast.mp4
quality "VP9 .webm" out.webm fast.webm
quality "VP9 --fast" fast.webm fast.webm
echo "the same ride four times as long ($((4 * frames)) frames), for the peak memory:"
runs=1
measure "FFV1 .mkv x4" - $((4 * frames)) "$ride_tool" video long.rec -o long.mkv --quiet
