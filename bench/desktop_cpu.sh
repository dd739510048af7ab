#!/usr/bin/env bash
# Processor share of the desktop program against the bare Qt/OpenGL reference (gl_reference),
# both showing a 256 x 192 picture at 768 x 576, under a private Xvfb with Mesa's software
# OpenGL: first with one rasteriser thread (LP_NUM_THREADS=1), then with llvmpipe's default.
# The program runs Plain 3x on a free cartridge with a fresh HOME and settings; both are
# measured in turns in the same run, several rounds, the order swapped every round.
# A share is (utime + stime) / wall time over the measured window, from /proc/PID/stat, in
# percent of one core; the ratio is program / reference within a round. Prints each
# measurement, then per thread setting the medians with their spread (min-max).
# Xvfb's own share during each window is printed beside it (not part of either figure), and
# the reference's frame rate over its whole run.
#
#   bench/desktop_cpu.sh [-b build-dir] [-s seconds] [-w warm-up] [-r rounds]
#                        [-c cartridge] [-B baseline-program] [-t "1 default"]
#
# -B adds a second build of the program (e.g. one from a baseline commit's worktree), measured
# in the same turns and reported against the reference and against the program.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
build="$here/../build"
secs=10
warm=3
rounds=5
baseline=""
threads="1 default"
testdata="${OMBREL_TESTDATA_DIR:-$here/../../shared/testdata}"
cart="$testdata/cartridges/libcv/stars.rom"

while getopts "b:s:w:r:c:B:t:h" opt; do
    case $opt in
    b) build=$OPTARG ;;
    s) secs=$OPTARG ;;
    w) warm=$OPTARG ;;
    r) rounds=$OPTARG ;;
    c) cart=$OPTARG ;;
    B) baseline=$OPTARG ;;
    t) threads=$OPTARG ;;
    *) awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0"; exit 2 ;;
    esac
done

program="$build/frontend/ombrel"
reference="$build/bench/gl_reference"
for f in "$program" "$reference" ${baseline:+"$baseline"}; do
    [ -x "$f" ] || { echo "missing program: $f (build with -DBUILD_BENCH=ON)" >&2; exit 1; }
done
[ -r "$cart" ] || { echo "missing cartridge: $cart" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

hz=$(getconf CLK_TCK)
work=$(mktemp -d)
xvfb_pid=""
child=""
cleanup() {
    [ -n "$child" ] && kill -TERM "$child" 2>/dev/null && wait "$child" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM

start_xvfb 70 199 1280x1024x24 "$work/xvfb.log"

# utime + stime of a process, in clock ticks (the command name may hold blanks).
ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
now() { date +%s.%N; }

# measure KIND THREADS: runs one program for warm-up + secs and prints "share xvfb-share".
measure() {
    local kind=$1 lp=$2 home
    home=$(mktemp -d "$work/home.XXXX")
    mkdir -p "$home/config/Quenlaven" "$home/data"
    # QSettings' INI form of QB::Video::BlitterType and QB::Video::BlitterSize.
    printf '[General]\nQB%%3A%%3AVideo%%3A%%3ABlitterType=Plain\nQB%%3A%%3AVideo%%3A%%3ABlitterSize=3\n' \
        >"$home/config/Quenlaven/Ombrel.ini"
    local cmd
    case $kind in
    reference) cmd=("$reference") ;;
    program) cmd=("$program" "$cart") ;;
    baseline) cmd=("$baseline" "$cart") ;;
    esac
    local envs=(HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
        XDG_RUNTIME_DIR="$home" DISPLAY=":$display" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy)
    if [ "$lp" = default ]; then
        env -u LP_NUM_THREADS "${envs[@]}" "${cmd[@]}" >"$home/log" 2>&1 &
    else
        env "${envs[@]}" LP_NUM_THREADS="$lp" "${cmd[@]}" >"$home/log" 2>&1 &
    fi
    child=$!
    sleep "$warm"
    if ! kill -0 "$child" 2>/dev/null; then
        echo "$kind ended early:" >&2; cat "$home/log" >&2; exit 1
    fi
    local c0 x0 t0 c1 x1 t1
    c0=$(ticks "$child"); x0=$(ticks "$xvfb_pid"); t0=$(now)
    sleep "$secs"
    c1=$(ticks "$child"); x1=$(ticks "$xvfb_pid"); t1=$(now)
    kill -TERM "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
    child=""
    # The reference says how many frames a second it drew; the program's rate is not printed.
    local fps
    fps=$(sed -n 's/.*(\([0-9.]*\) per second).*/\1/p' "$home/log")
    awk -v c="$((c1 - c0))" -v x="$((x1 - x0))" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
        -v fps="${fps:--}" \
        'BEGIN { w = t1 - t0; printf "%.1f %.1f %s\n", 100 * c / hz / w, 100 * x / hz / w, fps }'
}

# median and spread of the numbers on standard input: "median (min-max)".
stats() {
    sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'
}

kinds="reference program${baseline:+ baseline}"
echo "cartridge $(basename "$cart"), Plain 3x, $secs s measured after $warm s, $rounds rounds," \
    "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for lp in $threads; do
    echo
    echo "== LP_NUM_THREADS=$lp =="
    : >"$work/ratios" ; : >"$work/base_ratios"; : >"$work/base_vs_program"
    for k in $kinds; do : >"$work/share.$k"; done
    for r in $(seq "$rounds"); do
        order=$kinds
        # Every other round runs the other way round, so a drift in load falls on both.
        [ $((r % 2)) -eq 0 ] && order=$(echo "$kinds" | tr ' ' '\n' | tac | tr '\n' ' ')
        declare -A share=()
        line="round $r:"
        for k in $order; do
            measure "$k" "$lp" >"$work/measured"
            read -r s x fps <"$work/measured"
            share[$k]=$s
            echo "$s" >>"$work/share.$k"
            if [ "$k" = reference ]; then
                line="$line $k $s % (Xvfb $x %, $fps frames/s)"
            else
                line="$line $k $s % (Xvfb $x %)"
            fi
        done
        ratio=$(awk -v p="${share[program]}" -v q="${share[reference]}" 'BEGIN { printf "%.3f", p / q }')
        echo "$ratio" >>"$work/ratios"
        line="$line; program/reference $ratio"
        if [ -n "$baseline" ]; then
            b=$(awk -v p="${share[baseline]}" -v q="${share[reference]}" 'BEGIN { printf "%.3f", p / q }')
            pb=$(awk -v p="${share[program]}" -v q="${share[baseline]}" 'BEGIN { printf "%.3f", p / q }')
            echo "$b" >>"$work/base_ratios"
            echo "$pb" >>"$work/base_vs_program"
            line="$line, baseline/reference $b, program/baseline $pb"
        fi
        echo "$line"
        unset share
    done
    for k in $kinds; do
        echo "  $k share, % of a core: $(stats <"$work/share.$k")"
    done
    echo "  program / reference: $(stats <"$work/ratios")"
    if [ -n "$baseline" ]; then
        echo "  baseline / reference: $(stats <"$work/base_ratios")"
        echo "  program / baseline: $(stats <"$work/base_vs_program")"
    fi
done
