# Sourced by the desktop benchmarks: a private Xvfb on a display number nobody uses.
# start_xvfb FIRST LAST GEOMETRY LOG: tries the display numbers FIRST to LAST, starts Xvfb with
# one screen of GEOMETRY (e.g. 1280x1024x24) writing to LOG, and sets display and xvfb_pid;
# exits the script with the reason when no number is free or the server does not come up.
start_xvfb() {
    local d
    display=""
    for d in $(seq "$1" "$2"); do
        if [ ! -e "/tmp/.X$d-lock" ] && [ ! -e "/tmp/.X11-unix/X$d" ]; then display=$d; break; fi
    done
    [ -n "$display" ] || { echo "no free display number" >&2; exit 1; }
    Xvfb ":$display" -screen 0 "$3" -nolisten tcp -noreset >"$4" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
    [ -e "/tmp/.X11-unix/X$display" ] || { echo "Xvfb did not start" >&2; cat "$4" >&2; exit 1; }
}
