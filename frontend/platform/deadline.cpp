// Deadline arithmetic of the tick timer: ticks at t0 + n × interval; a tick whose time passed
// while the main thread was busy fires once, late, and any others that passed with it are
// dropped.
#include <cmath>

#include "timer.h"

double platform_deadline_advance(PlatformDeadline *d, double now) {
    const double elapsed = now - d->t0;
    // The latest tick due by now. One or more ticks after the one that ran being due: the
    // latest of them fires at once, the others are dropped, not replayed.
    const uint64_t due = elapsed < 0 ? 0 : uint64_t(std::floor(elapsed / d->interval));
    if (due > d->n) {
        d->n = due;
        return 0;
    }
    // Otherwise the next tick, never the one that just ran again, whatever the rounding of
    // elapsed / interval.
    d->n++;
    const double wait = d->t0 + double(d->n) * d->interval - now;
    return wait > 0 ? wait : 0;
}

void platform_deadline_retime(PlatformDeadline *d, double interval) {
    if (interval == d->interval) return;
    d->t0 += double(d->n) * d->interval;
    d->n = 0;
    d->interval = interval;
}
