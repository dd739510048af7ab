#!/usr/bin/env bash
# Breaks, underruns and latency of the program's sound through a sound server, run by hand.
# Each measurement starts its own private PulseAudio (its socket and runtime folder under a
# temporary folder, a null sink "bench" of 44,100 Hz mono s16, debug log to a file) and runs the
# program under a private Xvfb with a fresh HOME and settings. A silent stream of pacat keeps the
# null sink running (an idle one delays a new stream by up to two seconds):
#   - breaks: the steady-tone cartridge (tone 0 alone, 440 Hz); after a warm-up the sink's
#     monitor is recorded for the measured window. Counted: the server's "Implicit underrun"
#     lines for the program's stream (SDL names it "Audio Stream") in the window, the breaks (a
#     half-period more than 1.6 times the normal one), the longest break and the silence they
#     add (bench/sound_analyse.py). Once as the machine is and once with every core busy
#     (stress-ng --cpu $(nproc), started before the warm-up). The latency figure is the sound
#     server's view through its monitor: a null sink hands a sample to the monitor when it
#     renders it, up to the sink's latency (printed) before its nominal playing time.
#   - latency: the key-tone cartridge (the tone while P1 Up is held); the Up key is held and let
#     go a number of times through xdotool; the time from each key going down to the tone's
#     first sample in the monitor. It includes the wait for the next tick to read the key (0 to
#     one frame, 8 ms on average).
# Several rounds; with -B the baseline program (e.g. a build of an earlier commit) is measured
# in the same rounds, turn about. Prints each measurement, then the medians with their range.
#
#   bench/sound_breaks.sh [-b build-dir] [-B baseline-program] [-s seconds] [-w warm-up]
#                         [-r rounds] [-p presses] [-m "idle busy latency"] [-S pipewire]
#
# -S pipewire runs PipeWire instead (pipewire, wireplumber and pipewire-pulse under a private
# D-Bus session, the same null sink made through its pulse layer); its underruns are not
# counted (it logs none the same way), and each measurement says which path the program's
# stream took: "client.api" is "pipewire-pulse" through the pulse layer, none for SDL's own
# PipeWire back end.
#
# Needs pulseaudio, pulseaudio-utils, xvfb, xdotool and python3; stress-ng for "busy"
# (installed here with apt-get when missing and running as root); pipewire, pipewire-pulse,
# wireplumber and dbus for -S pipewire.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
build="$here/../build"
secs=60
warm=4
rounds=3
presses=15
baseline=""
modes="idle busy latency"
server=pulseaudio

while getopts "b:B:s:w:r:p:m:S:h" opt; do
    case $opt in
    b) build=$OPTARG ;;
    B) baseline=$OPTARG ;;
    s) secs=$OPTARG ;;
    w) warm=$OPTARG ;;
    r) rounds=$OPTARG ;;
    p) presses=$OPTARG ;;
    m) modes=$OPTARG ;;
    S) server=$OPTARG ;;
    *) awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0"; exit 2 ;;
    esac
done

program="$build/frontend/ombrel"
steady="$build/tests/cartridges/steadytone.rom"
keytone="$build/tests/cartridges/keytone.rom"
for f in "$program" ${baseline:+"$baseline"}; do
    [ -x "$f" ] || { echo "missing program: $f" >&2; exit 1; }
done
for f in "$steady" "$keytone"; do
    [ -r "$f" ] || { echo "missing cartridge: $f (build the tests)" >&2; exit 1; }
done
for tool in pulseaudio parec pactl Xvfb xdotool python3; do
    command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
if [[ " $modes " == *" busy "* ]] && ! command -v stress-ng >/dev/null; then
    if [ "$(id -u)" -eq 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends stress-ng >/dev/null
    else
        echo "stress-ng is not installed" >&2; exit 1
    fi
fi

work=$(mktemp -d)
xvfb_pid=""
pulse_pid=""
awake_pid=""
child=""
stress_pid=""
stop_pid() { # PID: ends one process of ours and waits for it
    [ -n "$1" ] || return 0
    kill -TERM "$1" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
# PID of a process that leads its own group: ends the group (the PipeWire session).
stop_group() {
    [ -n "$1" ] || return 0
    kill -TERM -- "-$1" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 -- "-$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
stop_server() {
    if [ "$server" = pipewire ]; then stop_group "$pulse_pid"; else stop_pid "$pulse_pid"; fi
    pulse_pid=""
}
cleanup() {
    stop_pid "$child"
    stop_pid "$stress_pid"
    stop_pid "$awake_pid"
    stop_server
    stop_pid "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM

start_xvfb 140 239 800x600x24 "$work/xvfb.log"

export XDG_RUNTIME_DIR="$work/runtime"
export PULSE_RUNTIME_PATH="$work/runtime/pulse"
export PULSE_SERVER="unix:$work/runtime/pulse/native"
export PULSE_CLIENTCONFIG="$work/client.conf"
echo "autospawn = no" >"$work/client.conf"
mkdir -m 700 "$XDG_RUNTIME_DIR"

start_pipewire() {
    rm -f "$work/pulse.log"
    HOME="$work" setsid dbus-run-session -- sh -c 'pipewire & sleep 1; wireplumber & pipewire-pulse & wait' \
        >"$work/pulse.out" 2>&1 &
    pulse_pid=$!
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
    pactl info >/dev/null 2>&1 || { echo "PipeWire did not start" >&2; cat "$work/pulse.out" >&2; exit 1; }
    sleep 1
    pactl load-module module-null-sink sink_name=bench rate=44100 channels=1 format=s16le >/dev/null
    pactl set-default-sink bench
    pacat --raw --format=s16le --rate=44100 --channels=1 --latency-msec=500 </dev/zero &
    awake_pid=$!
    sleep 2.5
}

start_pulse() {
    if [ "$server" = pipewire ]; then start_pipewire; return; fi
    rm -f "$work/pulse.log"
    HOME="$work" pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit \
        --use-pid-file=no --log-target="file:$work/pulse.log" --log-level=debug \
        -L "module-null-sink sink_name=bench rate=44100 channels=1 format=s16le" \
        -L "module-native-protocol-unix" >"$work/pulse.out" 2>&1 &
    pulse_pid=$!
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
    pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start" >&2; cat "$work/pulse.out" >&2; exit 1; }
    # An idle null sink renders ahead in blocks of up to two seconds, and a stream that starts
    # then waits that long: a delay no hardware sink has. A silent stream keeps it running.
    pacat --raw --format=s16le --rate=44100 --channels=1 --latency-msec=500 </dev/zero &
    awake_pid=$!
    sleep 2.5 # past the idle sink's last block
}

start_program() { # PROGRAM CARTRIDGE
    rm -rf "$work/home" && mkdir -p "$work/home"
    env DISPLAY=":$display" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
        XDG_DATA_HOME="$work/home/.local/share" QT_QPA_PLATFORM=xcb "$1" "$2" \
        >"$work/program.log" 2>&1 &
    child=$!
}

underruns() { grep -c "Implicit underrun of 'Audio Stream'" "$work/pulse.log" 2>/dev/null || true; }

# measure_breaks PROGRAM idle|busy: prints "underruns N breaks N longest MS silence S".
measure_breaks() {
    start_pulse
    if [ "$2" = busy ]; then
        stress-ng --cpu "$(nproc)" --timeout $((secs + warm + 10)) >/dev/null 2>&1 &
        stress_pid=$!
    fi
    start_program "$1" "$steady"
    sleep "$warm"
    local before after line
    before=$(underruns)
    timeout "$secs" parec -d bench.monitor --raw --format=s16le --rate=44100 --channels=1 \
        >"$work/monitor.raw" || true
    after=$(underruns)
    [ "$server" = pipewire ] && path=$(pactl list sink-inputs | grep -o 'client.api = "[^"]*"' | sort -u | tr '\n' ' ')
    stop_pid "$child"; child=""
    stop_pid "$stress_pid"; stress_pid=""
    stop_pid "$awake_pid"; awake_pid=""
    stop_server
    line=$(python3 "$here/sound_analyse.py" breaks "$work/monitor.raw")
    if [ "$server" = pipewire ]; then
        echo "underruns - $line path ${path:-native}"
    else
        echo "underruns $((after - before)) $line"
    fi
}

# measure_latency PROGRAM: prints the analyser's latency lines and the sink's latency.
measure_latency() {
    start_pulse
    start_program "$1" "$keytone"
    sleep "$warm"
    python3 "$here/sound_analyse.py" latency bench.monitor ":$display" Up "$presses" || true
    pactl list sink-inputs | awk '/Latency:/ { sub(/^[ \t]+/, ""); print "stream " $0 }'
    stop_pid "$child"; child=""
    stop_pid "$awake_pid"; awake_pid=""
    stop_server
}

programs=("$program")
names=("program")
if [ -n "$baseline" ]; then programs+=("$baseline"); names+=("baseline"); fi

results="$work/results"
: >"$results"
for round in $(seq "$rounds"); do
    order=$(seq 0 $((${#programs[@]} - 1)))
    [ $((round % 2)) -eq 0 ] && order=$(echo "$order" | tac)
    for i in $order; do
        for mode in $modes; do
            if [ "$mode" = latency ]; then
                out=$(measure_latency "${programs[$i]}")
            else
                out=$(measure_breaks "${programs[$i]}" "$mode")
            fi
            echo "round $round ${names[$i]} $mode: $out"
            echo "${names[$i]} $mode $out" | head -1 >>"$results"
        done
    done
done

echo
echo "medians (range) over $rounds rounds, ${secs} s windows:"
for name in "${names[@]}"; do
    for mode in $modes; do
        if [ "$mode" = latency ]; then
            fields="median"
        else
            fields="underruns breaks longest silence"
        fi
        line="$name $mode:"
        for field in $fields; do
            values=$(awk -v n="$name" -v m="$mode" -v f="$field" \
                '$1 == n && $2 == m { for (i = 3; i < NF; i++) if ($i == f) print $(i + 1) }' \
                "$results" | sort -g)
            [ -n "$values" ] || continue
            count=$(echo "$values" | wc -l)
            med=$(echo "$values" | awk -v c="$count" 'NR == int((c + 1) / 2) { print }')
            lo=$(echo "$values" | head -1)
            hi=$(echo "$values" | tail -1)
            [ "$field" = median ] && field="latency ms"
            line="$line $field $med ($lo-$hi)"
        done
        echo "$line"
    done
done
