#!/usr/bin/env bash
# Pictures a second that reach the screen, counted from outside the program: the counter
# cartridge (tests/cartridges/counter.asm) draws its frame count as large blocks, and
# picture_reader reads them off a private Xvfb through Xlib as fast as the server answers,
# counting how often the picture changes and by how much the count steps (1 is every frame
# shown; 2 is a frame never shown, 3 or more, several). Mesa's software OpenGL draws.
# With -l the reader instead times key presses (Up, through XTEST) to the picture's change.
#
#   bench/picture_steps.sh [-p program] [-B second-program] [-t scaler] [-z size]
#                          [-s seconds] [-w warm-up] [-r rounds] [-c cores] [-f] [-W]
#                          [-l presses] [-b build-dir]
#
#   -p  the program (default: build/frontend/ombrel of this tree)
#   -B  a second program run in the same rounds, in turns with the first (e.g. a baseline
#       worktree's build); the order swaps every round
#   -t  scaler type, as the Preferences name it (Plain, HQ4X, ...; default Plain); -z its size
#   -s  seconds counted per run (10), after -w seconds of warm-up (3); -r rounds (3)
#   -c  cores for the program, as taskset -c takes them (default: all); the reader, Xvfb and
#       weston are not confined
#   -f  the frame-rate display on (default off)
#   -W  native Wayland: weston runs nested in the Xvfb (X11 back end) and the program is its
#       client; the reader reads weston's window
#   -P  with -W: weston composes with its pixman renderer and starts each repaint 15 ms ahead.
#       Its X11 back end otherwise presents at most about 50 pictures a second (one every
#       19.8 ms, whatever the size, even for weston-presentation-shm), and its GL renderer on
#       llvmpipe about 34 at 1200 x 1000; like this it presents about 85, so the count shows
#       the program's pace rather than the compositor's
#   -l  latency instead of steps: PRESSES key presses per run
#   -b  the build folder holding bench/picture_reader and tests/cartridges/counter.rom
#
# PICTURE_READER_PAUSE (seconds) in the environment spaces the reads out, e.g. 0.002 for about
# 500 reads a second; by default the reader reads as fast as the X server answers.
#
# Prints each run, then per program the median and range (min-max) over the rounds of the
# pictures a second and of the share of changes that stepped by more than one (or of the
# latency's median).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
build="$here/../build"
program=""
second=""
scaler=Plain
size=1
secs=10
warm=3
rounds=3
cores=""
framerate=false
wayland=0
westonfast=0
presses=0

while getopts "p:B:t:z:s:w:r:c:fWPl:b:h" opt; do
    case $opt in
    p) program=$OPTARG ;;
    B) second=$OPTARG ;;
    t) scaler=$OPTARG ;;
    z) size=$OPTARG ;;
    s) secs=$OPTARG ;;
    w) warm=$OPTARG ;;
    r) rounds=$OPTARG ;;
    c) cores=$OPTARG ;;
    f) framerate=true ;;
    W) wayland=1 ;;
    P) westonfast=1 ;;
    l) presses=$OPTARG ;;
    b) build=$OPTARG ;;
    *) awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0"; exit 2 ;;
    esac
done
[ -n "$program" ] || program="$build/frontend/ombrel"
reader="$build/bench/picture_reader"
cart="$build/tests/cartridges/counter.rom"
for f in "$program" ${second:+"$second"} "$reader"; do
    [ -x "$f" ] || { echo "missing program: $f" >&2; exit 1; }
done
[ -r "$cart" ] || { echo "missing cartridge: $cart (build the test cartridges)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }
[ "$wayland" = 0 ] || command -v weston >/dev/null || { echo "weston is not installed" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
weston_pid=""
child=""
cleanup() {
    [ -n "$child" ] && kill -TERM "$child" 2>/dev/null && wait "$child" 2>/dev/null
    [ -n "$weston_pid" ] && kill -TERM "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM

start_xvfb 70 199 1280x1024x24 "$work/xvfb.log"

runtime="$work/runtime"
mkdir -m 700 "$runtime"
if [ "$wayland" = 1 ]; then
    printf '[keyboard]\nrepeat-delay=10000\n' >"$work/weston.ini"
    renderer=()
    if [ "$westonfast" = 1 ]; then
        printf '[core]\nrepaint-window=15\n' >>"$work/weston.ini"
        renderer=(--use-pixman)
    fi
    env DISPLAY=":$display" HOME="$work" XDG_RUNTIME_DIR="$runtime" \
        weston --backend=x11-backend.so --socket=ombrel-bench --width=1200 --height=1000 \
        --idle-time=0 --config="$work/weston.ini" ${renderer[@]+"${renderer[@]}"} \
        >"$work/weston.log" 2>&1 &
    weston_pid=$!
    for _ in $(seq 200); do [ -e "$runtime/ombrel-bench" ] && break; sleep 0.05; done
    [ -e "$runtime/ombrel-bench" ] || { echo "weston did not start" >&2; cat "$work/weston.log" >&2; exit 1; }
    sleep 1.5 # the shell's panel comes up before the first window
fi

# run PROGRAM: one run; prints the reader's line.
run() {
    local prog=$1 home
    home=$(mktemp -d "$work/home.XXXX")
    mkdir -p "$home/config/Quenlaven" "$home/data"
    # QSettings' INI form of the scaler, the frame-rate display and running in the background.
    printf '[General]\nQB%%3A%%3AVideo%%3A%%3ABlitterType=%s\nQB%%3A%%3AVideo%%3A%%3ABlitterSize=%s\nQB%%3A%%3AInterface%%3A%%3ADisplayFrameRate=%s\nQB%%3A%%3AInterface%%3A%%3APauseInBackground=false\n' \
        "$scaler" "$size" "$framerate" >"$home/config/Quenlaven/Ombrel.ini"
    local envs=(HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
        DISPLAY=":$display" SDL_AUDIODRIVER=dummy)
    if [ "$wayland" = 1 ]; then
        envs+=(XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=ombrel-bench QT_QPA_PLATFORM=wayland)
    else
        envs+=(XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb)
    fi
    local pin=()
    [ -n "$cores" ] && pin=(taskset -c "$cores")
    env "${envs[@]}" "${pin[@]}" "$prog" "$cart" >"$home/log" 2>&1 &
    child=$!
    sleep "$warm"
    if ! kill -0 "$child" 2>/dev/null; then
        echo "$prog ended early:" >&2; cat "$home/log" >&2; exit 1
    fi
    local rc=0
    if [ "$presses" -gt 0 ]; then
        DISPLAY=":$display" "$reader" latency "$presses" 2>"$home/reader.log" || rc=$?
    else
        DISPLAY=":$display" "$reader" steps "$secs" 2>"$home/reader.log" || rc=$?
    fi
    kill -TERM "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
    child=""
    if [ "$rc" != 0 ]; then
        echo "the reader failed on $prog:" >&2; cat "$home/reader.log" >&2; exit 1
    fi
}

# median and range of the numbers on standard input: "median (min-max)".
stats() {
    sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'
}

labels="first${second:+ second}"
declare -A path=([first]="$program" [second]="$second")
echo "$scaler ${size}x, $([ "$wayland" = 1 ] && echo "Wayland (weston in Xvfb)" || echo Xvfb)," \
    "cores ${cores:-all of $(nproc)}, frame rate shown $framerate, $rounds rounds," \
    "load $(cut -d' ' -f1-3 /proc/loadavg)"
for l in $labels; do echo "  $l: ${path[$l]}"; : >"$work/pps.$l"; : >"$work/skip.$l"; done
for r in $(seq "$rounds"); do
    order=$labels
    [ $((r % 2)) -eq 0 ] && order=$(echo "$labels" | tr ' ' '\n' | tac | tr '\n' ' ')
    for l in $order; do
        line=$(run "${path[$l]}")
        if [ "$presses" -gt 0 ]; then
            echo "round $r $l: $line"
            awk '{ print $4 }' <<<"$line" >>"$work/pps.$l"
        else
            # reads R changes C seconds S step1 A step2 B step3 C more D unreadable U
            read -r _ reads _ changes _ s _ s1 _ s2 _ s3 _ more _ bad <<<"$line"
            awk -v c="$changes" -v s="$s" -v a="$s1" -v b="$s2" -v d="$s3" -v m="$more" \
                -v n="$reads" -v u="$bad" -v r="$r" -v l="$l" 'BEGIN {
                    printf "round %d %s: %.2f pictures/s, steps 1:%d 2:%d 3:%d more:%d (%.2f %% above 1), %.0f reads/s, %d unreadable\n",
                        r, l, c / s, a, b, d, m, c ? 100 * (b + d + m) / c : 0, n / s, u }'
            awk -v c="$changes" -v s="$s" 'BEGIN { printf "%.3f\n", c / s }' >>"$work/pps.$l"
            awk -v c="$changes" -v b="$((s2 + s3 + more))" 'BEGIN { printf "%.3f\n", c ? 100 * b / c : 0 }' >>"$work/skip.$l"
        fi
    done
done
for l in $labels; do
    if [ "$presses" -gt 0 ]; then
        echo "$l: key to picture, median of each run's median, ms: $(stats <"$work/pps.$l")"
    else
        echo "$l: pictures/s $(stats <"$work/pps.$l"), % of changes stepping by more than one $(stats <"$work/skip.$l")"
    fi
done
