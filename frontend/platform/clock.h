// The front end's monotonic clock, in seconds: frame-rate counting, placard timing and the
// tick timer's deadlines. Toolkit-free; any thread may read it. Tests inject a source of
// their own so that timing runs without waiting.
#pragma once

typedef double (*PlatformClockSource)();

// Seconds of std::chrono::steady_clock, or of the injected source.
double platform_clock_now();

// Replaces the clock's source; NULL restores steady_clock. Main thread, before any reader runs.
void platform_clock_inject(PlatformClockSource source);
