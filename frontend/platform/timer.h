// The main loop's deadline timer, toolkit-free: one repeating timer on the main thread that
// calls one function per tick. Ticks fall on t0 + n × interval (never an interval rounded to
// whole milliseconds); a tick that could not run in time is dropped, not run late in a burst.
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

// After tick n ran at `now`: moves n to the first later tick that falls strictly after now
// (dropping every tick already missed) and returns the seconds left until it.
double platform_deadline_advance(PlatformDeadline *deadline, double now);

// Starts calling tick every interval seconds (0: as often as possible), replacing any running
// timer. The first tick falls one interval after the start.
void platform_timer_start(double interval, PlatformTickFunc tick);
void platform_timer_stop();
uint8_t platform_timer_running();
