// The main loop's deadline timer, toolkit-free: one repeating timer on the main thread that
// calls one function per tick. Ticks fall on t0 + n × interval (never an interval rounded to
// whole milliseconds); ticks that could not run in time are run late, one after another, while
// no more than a few are behind (the console keeps its pace through a short delay of the main
// thread, its sound fed), and dropped beyond that, never run in a long burst.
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

// Missed ticks run late, one after another, while no more than this many are behind.
constexpr uint64_t PLATFORM_DEADLINE_CATCH_UP = 8;

// After tick n ran at `now`: moves n to tick n + 1 when at most PLATFORM_DEADLINE_CATCH_UP
// ticks fall at or before now (0 s left when it is already due), else to the first tick that
// falls strictly after now (dropping every tick missed); returns the seconds left until it.
double platform_deadline_advance(PlatformDeadline *deadline, double now);

// Starts calling tick every interval seconds (0: as often as possible), replacing any running
// timer. The first tick falls one interval after the start.
void platform_timer_start(double interval, PlatformTickFunc tick);
void platform_timer_stop();
// 1 while the tick running is a missed one run late (its time passed an interval or more
// before it ran), 0 for a tick on time, in turbo and between ticks.
uint8_t platform_timer_late();
uint8_t platform_timer_running();
