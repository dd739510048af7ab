#!/usr/bin/env python3
"""Analyses a sound server's monitor recording for bench/sound_breaks.sh (plain Python, no numpy).

  sound_analyse.py breaks FILE
      FILE: raw signed 16-bit little-endian mono at 44,100 Hz, a recording of one steady square
      wave. Prints "breaks N longest MS silence S halfperiod H": a break is a half-period (a run
      of samples on one side of the mid level) longer than 1.6 times the normal one (the median
      run); the longest break in milliseconds; the silence the breaks added, in seconds (each
      break's length less one normal half-period); the normal half-period in samples.

  sound_analyse.py latency SOURCE DISPLAY KEY PRESSES
      Records SOURCE (a monitor) through parec and, under the X display DISPLAY, holds KEY with
      xdotool PRESSES times (0.4 s down, 0.45 s up). The cartridge sounds its tone while the key
      is held. For each press: the time from the key going down to the first sample of the tone
      in the monitor. Prints "latency median MS min MS max MS n N" and each figure.
      The recording's samples are put on the clock by their arrival: sample i was captured at
      c0 + i / rate, with c0 the earliest of (arrival of a chunk - samples so far / rate), the
      chunk that came with the least delay.
"""
import array
import os
import statistics
import subprocess
import sys
import threading
import time

RATE = 44100


def runs(samples, threshold):
    """Lengths of the runs of samples on one side of threshold, first and last dropped."""
    out = []
    if not samples:
        return out
    high = samples[0] > threshold
    n = 0
    for s in samples:
        h = s > threshold
        if h == high:
            n += 1
        else:
            out.append(n)
            high = h
            n = 1
    return out[1:]


def breaks(path):
    a = array.array('h')
    with open(path, 'rb') as f:
        a.frombytes(f.read())
    if sys.byteorder != 'little':
        a.byteswap()
    if len(a) < RATE:
        print("breaks - recording too short (%d samples)" % len(a))
        return 1
    top = sorted(a[i] for i in range(0, len(a), 97))
    level = top[int(len(top) * 0.9)]
    threshold = level / 2
    r = runs(a, threshold)
    if not r:
        print("breaks - no wave in the recording")
        return 1
    normal = statistics.median(r)
    limit = 1.6 * normal
    long_runs = [x for x in r if x > limit]
    longest = max(long_runs) if long_runs else 0
    silence = sum(x - normal for x in long_runs)
    print("breaks %d longest %.1f silence %.3f halfperiod %.1f" %
          (len(long_runs), longest * 1000.0 / RATE, silence / RATE, normal))
    return 0


def latency(source, display, key, presses):
    rec = subprocess.Popen(["parec", "-d", source, "--raw", "--format=s16le", "--rate=%d" % RATE,
                            "--channels=1", "--latency-msec=5"], stdout=subprocess.PIPE)
    data = bytearray()
    c0 = [None]
    stop = threading.Event()

    def reader():
        fd = rec.stdout.fileno()
        while not stop.is_set():
            chunk = os.read(fd, 4096)
            t = time.monotonic()
            if not chunk:
                break
            data.extend(chunk)
            start = t - (len(data) // 2) / RATE
            if c0[0] is None or start < c0[0]:
                c0[0] = start

    th = threading.Thread(target=reader, daemon=True)
    th.start()
    env = dict(os.environ, DISPLAY=display)
    time.sleep(1.5)
    downs = []
    for _ in range(presses):
        t1 = time.monotonic()
        subprocess.run(["xdotool", "keydown", key], env=env, check=True)
        t2 = time.monotonic()
        downs.append((t1 + t2) / 2)
        time.sleep(0.4)
        subprocess.run(["xdotool", "keyup", key], env=env, check=True)
        time.sleep(0.45)
    time.sleep(0.5)
    stop.set()
    rec.terminate()
    rec.wait()
    th.join(timeout=2)
    a = array.array('h')
    a.frombytes(bytes(data[:len(data) // 2 * 2]))
    if sys.byteorder != 'little':
        a.byteswap()
    figures = []
    for t in downs:
        i = max(0, int((t - c0[0]) * RATE))
        end = min(len(a), i + int(0.4 * RATE))
        onset = next((j for j in range(i, end) if a[j] > 2000), None)
        if onset is not None:
            figures.append((c0[0] + onset / RATE - t) * 1000.0)
    if not figures:
        print("latency - no tone found after any key press")
        return 1
    print("latency median %.1f min %.1f max %.1f n %d" %
          (statistics.median(figures), min(figures), max(figures), len(figures)))
    print("latency each " + " ".join("%.0f" % f for f in figures))
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "breaks":
        return breaks(sys.argv[2])
    if len(sys.argv) == 6 and sys.argv[1] == "latency":
        return latency(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
