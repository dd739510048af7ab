// Deadline arithmetic of the tick timer: ticks at t0 + n × interval, missed ones dropped.
#include <cmath>

#include "timer.h"

double platform_deadline_advance(PlatformDeadline *d, double now) {
    const double elapsed = now - d->t0;
    // The first tick strictly after now; ticks already behind us are skipped, not replayed.
    uint64_t next = elapsed < 0 ? 0 : uint64_t(std::floor(elapsed / d->interval)) + 1;
    // Never the tick that just ran again, whatever the rounding of elapsed / interval.
    if (next <= d->n) next = d->n + 1;
    d->n = next;
    const double wait = d->t0 + double(next) * d->interval - now;
    return wait > 0 ? wait : 0;
}
