#!/usr/bin/env bash
# What a frame of the game costs in a real window, on a private Xvfb, in one
# run so that the machine's load falls on every figure alike:
#
#   bench_window.sh BUILD_DIR [SECONDS] [ROUNDS]
#
#   1. the bare SDL 1.2 loop (window_loop bare): the anchor;
#   2. the game's frames in its window, riding the shipped course with Up
#      held (window_loop game), and the same presenting the whole window
#      every frame (window_loop game-whole), and the same racing a ghost
#      (window_loop game-ghost, a ride window_loop ghost-ride writes that
#      pulls away with boosts): processor time per frame, the X server's time
#      per frame, the frame rhythm, and the ratio with a ghost to without;
#   3. the floor for those frames (window_loop floor): the bare loop, the
#      game's frames undrawn and the same scene drawn with clipped Bresenham
#      lines, the drawing benchmark's anchor (goal: the game at most 1.15
#      times the floor's processor time);
#   4. the game's frames and their floor on a level of 5000 large triangles
#      with corners far outside the view (window_loop far-corners writes it):
#      whether the game keeps its rhythm there (62.5 frames a second, at most
#      1 % of the frame periods over 17 ms);
#   5. the real skorva riding the shipped course with Up held (xdotool), its
#      processor time and the X server's per frame measured from outside;
#      BEFORE_SKORVA=path measures another build of skorva the same way (for
#      instance one of an older commit) for a before-and-after figure;
#      BEFORE_LOOP=path/to/window_loop runs another build's game frames on
#      both levels in every round too (game-before, far-corners-before).
#
# The window_loop runs are repeated ROUNDS times (default 3), interleaved, so
# load on a shared machine falls on each alike; the summary takes medians.
# Processor times come from the kernel's per-thread run times
# (/proc/PID/task/*/schedstat, nanoseconds; all threads of the process).
# Prints the ratio of the game's processor time per frame to the anchor's
# (goal: at most 1.3).
set -euo pipefail

build=$(realpath "${1:?usage: bench_window.sh BUILD_DIR [SECONDS] [ROUNDS]}")
seconds=${2:-20}
rounds=${3:-3}
loop=$build/bin/window_loop
assets=$build/assets
skorvas=("$build/bin/skorva")
[ -n "${BEFORE_SKORVA:-}" ] && skorvas+=("$(realpath "$BEFORE_SKORVA")")
before_loop=${BEFORE_LOOP:+$(realpath "$BEFORE_LOOP")}
for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "needs $tool (scripts/install-deps.sh test)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Run time in nanoseconds of every thread of a process, so far.
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%d\n", sum }'
}

exec 3>"$work/display"
# No screen saver: a blanked screen would spare the server its drawing.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -s 0 >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
exec 3>&-
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
echo "Xvfb on $DISPLAY, $seconds s per run, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"

# Each window_loop run's processor ms per frame and the X server's, by name,
# one line per round: processor ms, X server ms, median period, share over
# 17 ms, frames.
declare -A figures
run_loop() {
    run_loop_of "$loop" "$@"
}
run_loop_of() {
    local program=$1 name=$2 mode=$3
    shift 3
    local x0 out
    x0=$(cpu_ns "$xvfb")
    out=$("$program" "$mode" "$seconds" "$@")
    out=${out/#$mode:/$name:}
    local frames=${out#*frames }
    frames=${frames%% *}
    local xms cpu=${out#*cpu_ms_per_frame }
    xms=$(awk -v n=$(($(cpu_ns "$xvfb") - x0)) -v f="$frames" 'BEGIN { printf "%.4f", n / f / 1e6 }')
    local rate=${out#*period_median_ms }
    rate=${rate%% *}
    local late=${out#*over_17ms_share }
    figures[$name]+="${cpu%% *} $xms ${rate} ${late%% *} $frames"$'\n'
    echo "$out x_server_ms_per_frame $xms"
}

# The median of column $2 of the figures of mode $1.
median() {
    printf '%s' "${figures[$1]}" | awk -v c="$2" 'NF { print $c }' | sort -g |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Waits until the recording grows by a flush (every 60 frames), so a
# measurement starts and ends on a whole flush; prints its size.
next_flush() {
    local size tries=0
    size=$(stat -c %s "$1" 2>/dev/null || echo 0)
    while [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" = "$size" ]; do
        tries=$((tries + 1))
        [ $tries -lt 2000 ] || { echo "the game stopped recording" >&2; exit 1; }
        sleep 0.002
    done
    stat -c %s "$1"
}

# The real game, measured from outside; prints game and X server ms per frame.
run_skorva() {
    local program=$1 dir
    dir=$(mktemp -d "$work/ride.XXXX")
    cp "$assets/0.lev" "$assets/nums.bmp" "$dir/"
    (cd "$dir" && exec "$program" </dev/null >/dev/null 2>&1) &
    local pid=$!
    local window
    window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name KERU | head -n1)
    [ -n "$window" ] || { echo "$program opened no window" >&2; exit 1; }
    xdotool keydown --window "$window" Up 2>/dev/null  # its focus warnings under a bare Xvfb are noise
    sleep 1
    local rec
    rec=$(ls "$dir"/*.rec)
    local size0 g0 x0 size1 g1 x1
    size0=$(next_flush "$rec"); g0=$(cpu_ns "$pid"); x0=$(cpu_ns "$xvfb")
    sleep "$seconds"
    size1=$(next_flush "$rec"); g1=$(cpu_ns "$pid"); x1=$(cpu_ns "$xvfb")
    xdotool keyup --window "$window" Up 2>/dev/null
    kill -TERM "$pid"
    wait "$pid" || true
    local frames=$(((size1 - size0) / 64))
    awk -v f="$frames" -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v p="$program" \
        'BEGIN { printf "skorva %s: frames %d cpu_ms_per_frame %.4f x_server_ms_per_frame %.4f\n", p, f, g / f / 1e6, x / f / 1e6 }'
}

"$loop" far-corners "$work/far-corners.lev"
# A ghost longer than every run, so each run draws it moving all along.
"$loop" ghost-ride "$assets/0.lev" "$work/ghost.rec" $(awk -v s="$seconds" 'BEGIN { printf "%d", s * 63 + 600 }')
for _ in $(seq "$rounds"); do
    run_loop bare bare
    run_loop game game "$assets/0.lev"
    run_loop game-whole game-whole "$assets/0.lev"
    run_loop game-ghost game-ghost "$assets/0.lev" "$work/ghost.rec"
    run_loop floor floor "$assets/0.lev"
    run_loop far-corners game "$work/far-corners.lev"
    run_loop far-corners-floor floor "$work/far-corners.lev"
    if [ -n "$before_loop" ]; then
        run_loop_of "$before_loop" game-before game "$assets/0.lev"
        run_loop_of "$before_loop" far-corners-before game "$work/far-corners.lev"
    fi
done
for program in "${skorvas[@]}"; do run_skorva "$program"; done

awk -v g="$(median game 1)" -v b="$(median bare 1)" -v w="$(median game-whole 1)" -v xb="$(median bare 2)" \
    -v xg="$(median game 2)" -v xw="$(median game-whole 2)" -v r="$rounds" -v f="$(median floor 1)" \
    -v gg="$(median game-ghost 1)" 'BEGIN {
    printf "medians of %d rounds, ms per frame: processor bare loop %.4f, game %.4f, game sending the whole window %.4f\n", r, b, g, w
    printf "ratio game / bare loop, processor time per frame: %.2f (goal <= 1.3)\n", g / b
    printf "ratio game / floor (bare loop, physics and the same drawing by clipped Bresenham lines): %.2f (goal <= 1.15), floor %.4f ms\n", g / f, f
    printf "ratio game racing a ghost / game, processor time per frame: %.2f (game with a ghost %.4f ms)\n", gg / g, gg
    printf "X server per frame: %.4f ms for the game sending what it drew, %.4f ms sending the whole window (%.2f), %.4f ms for the bare loop\n",
        xg, xw, xg / xw, xb
}'
# The rhythm on a level: processor ms per frame, frames a second, median
# period, share of periods over 17 ms, all medians of the rounds.
rhythm() {
    awk -v what="$1" -v c="$(median "$2" 1)" -v p="$(median "$2" 3)" -v l="$(median "$2" 4)" \
        -v f="$(median "$2" 5)" -v s="$seconds" 'BEGIN {
        printf "%s: processor %.4f ms per frame, %.1f frames a second, median period %.3f ms, share of periods over 17 ms %.4f\n",
            what, c, f / s, p, l
    }'
}
echo "far-cornered level, medians (goal for the game: 62.5 frames a second, at most 0.01 of the periods over 17 ms):"
rhythm "  game" far-corners
rhythm "  floor" far-corners-floor
awk -v g="$(median far-corners 1)" -v f="$(median far-corners-floor 1)" \
    'BEGIN { printf "  ratio game / floor, processor time per frame: %.2f\n", g / f }'
if [ -n "$before_loop" ]; then
    rhythm "  before: game" far-corners-before
    awk -v g="$(median game 1)" -v b="$(median game-before 1)" \
        'BEGIN { printf "shipped course, before: game %.4f ms per frame (after / before %.2f)\n", b, g / b }'
fi
