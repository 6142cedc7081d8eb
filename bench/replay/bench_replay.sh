#!/usr/bin/env bash
# Seeking in a replay and what a replay holds in memory.
#
#   bench_replay.sh REPLAY_SEEK_BENCH SKORVA [WORK_DIR]
#
# Makes a 1 MiB and a 1 GiB recording of sane records in WORK_DIR (default: a
# new directory under the current one; removed at the end), then
#  - times a seek in the 1 GiB recording (the player's showRecord, and a whole
#    replay frame jumping there and drawing it) beside a bare pread of one
#    record at a random offset, in the same iterations, and prints the ratios;
#  - takes the peak resident memory (/usr/bin/time -v) of a replay jumping all
#    over each recording, of the game itself replaying each one for three
#    seconds (SDL's dummy video driver, ended by SIGTERM), and of the anchor:
#    one pread of one record. Memory that does not grow with the recording
#    gives a 1 GiB / 1 MiB ratio of about 1.
set -euo pipefail

bench=$(realpath "${1:?usage: bench_replay.sh REPLAY_SEEK_BENCH SKORVA [WORK_DIR]}")
skorva=$(realpath "${2:?usage: bench_replay.sh REPLAY_SEEK_BENCH SKORVA [WORK_DIR]}")
work=${3:-./replay-bench}
timer=/usr/bin/time
[ -x "$timer" ] || { echo "needs $timer (Debian package time)" >&2; exit 1; }

mkdir -p "$work"
work=$(cd "$work" && pwd)
small=$work/small.rec
big=$work/big.rec
cleanup() { rm -f "$small" "$big" "$work"/time-*.txt; rmdir "$work" 2>/dev/null || true; }
trap cleanup EXIT

echo "making a 1 MiB and a 1 GiB recording in $work ..."
# 16384 records of a vehicle riding along (1 MiB), then that block 1024 times.
perl -e 'for my $k (0 .. 16383) { my $x = 100 + $k;
    print pack("d<8", $x, 100, $x - 100, 200, $x + 100, 200, $x, 167) }' >"$small"
for _ in $(seq 1024); do cat "$small"; done >"$big"
cat "$big" >/dev/null  # the seeks are timed with the recording in the page cache

echo
echo "seek in the 1 GiB recording, beside a bare pread of one record:"
"$bench" "$big" --benchmark_min_time=2 --benchmark_counters_tabular=true

# Peak resident set size in KiB of a command.
peak() {
    local report=$work/time-peak.txt
    "$timer" -v -o "$report" "$@" >/dev/null 2>&1 || true
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$report"
}

echo
echo "peak memory (KiB):"
anchor=$(peak "$bench" --anchor "$big")
seeks_small=$(peak "$bench" --replay "$small")
seeks_big=$(peak "$bench" --replay "$big")
game_small=$(peak env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s TERM 3 "$skorva" "$small")
game_big=$(peak env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s TERM 3 "$skorva" "$big")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
printf '  anchor (one pread)              %8d\n' "$anchor"
printf '  replay with seeks, 1 MiB        %8d   %s x anchor\n' "$seeks_small" "$(ratio "$seeks_small" "$anchor")"
printf '  replay with seeks, 1 GiB        %8d   %s x anchor   1 GiB / 1 MiB %s\n' "$seeks_big" \
    "$(ratio "$seeks_big" "$anchor")" "$(ratio "$seeks_big" "$seeks_small")"
printf '  the game replaying, 1 MiB       %8d   %s x anchor\n' "$game_small" "$(ratio "$game_small" "$anchor")"
printf '  the game replaying, 1 GiB       %8d   %s x anchor   1 GiB / 1 MiB %s\n' "$game_big" \
    "$(ratio "$game_big" "$anchor")" "$(ratio "$game_big" "$game_small")"
