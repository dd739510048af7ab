// The main loop's deadline timer, toolkit-free: one repeating timer on the main thread that
// calls one function per tick. Ticks fall on t0 + n × interval (never an interval rounded to
// whole milliseconds). When tick times pass while the main thread is busy, the latest of them
// fires once, late, as soon as it can, and the others are dropped, not run in a burst.
// An interval of 0 makes a zero-interval timer that fires as often as the event loop allows.
// Owned by qb_main_loop (fTimerStart, fTimerStop); main thread only.
#pragma once
#include <cstdint>

typedef void (*PlatformTickFunc)();

// Deadline arithmetic, kept apart from the toolkit so it can be checked on its own.
struct PlatformDeadline {
    double t0;       // time of tick 0, seconds of platform_clock_now
    double interval; // seconds between ticks, above 0
    uint64_t n;      // index of the tick last scheduled
};

// After tick n ran, at `now` once it is done: when later ticks are already due, moves n to the
// latest of them (dropping the others) and returns 0, to fire it at once; otherwise moves n to
// the next tick and returns the seconds left until it.
double platform_deadline_advance(PlatformDeadline *deadline, double now);
// From the tick scheduled last on, ticks fall `interval` apart: the schedule starts again at
// that tick's time. Nothing when the interval is unchanged.
void platform_deadline_retime(PlatformDeadline *deadline, double interval);

// Starts calling tick every interval seconds (0: as often as possible), replacing any running
// timer. The first tick falls one interval after the start.
void platform_timer_start(double interval, PlatformTickFunc tick);
void platform_timer_stop();
// Changes the interval of a running timer with a deadline: the next tick falls `interval`
// after the time of the one that ran last, and so on. Nothing for a zero-interval timer or an
// interval that is not above 0.
void platform_timer_set_interval(double interval);
uint8_t platform_timer_running();
