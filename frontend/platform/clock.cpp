// The monotonic clock: steady_clock in seconds, or a source injected by a test.
#include "clock.h"

#include <chrono>

static PlatformClockSource pClockSource = nullptr;

double platform_clock_now() {
    if (pClockSource) return pClockSource();
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

void platform_clock_inject(PlatformClockSource source) { pClockSource = source; }
