// The tick timer on Qt: a precise single-shot QTimer re-armed for each deadline, or a
// zero-interval QTimer for turbo. Main thread only.
#include <QTimer>
#include <cmath>

#include "clock.h"
#include "timer.h"

static QTimer *pTimer = nullptr;
static PlatformDeadline pDeadline = {0, 0, 0};
static PlatformTickFunc pTick = nullptr;
static bool pZeroInterval = false;

static int prvDelayMilliseconds(double seconds) {
    // Rounded up: the timer never fires before its deadline, and the next deadline is taken
    // from the absolute schedule, so no rounding accumulates.
    return int(std::ceil(seconds * 1000.0 - 1e-6));
}

static void prvFire() {
    if (!pTick) return;
    PlatformTickFunc tick = pTick;
    tick();
    // The tick may have stopped or restarted the timer.
    if (!pTimer || pTick != tick || pZeroInterval) return;
    if (pTimer->isActive()) return;
    const double wait = platform_deadline_advance(&pDeadline, platform_clock_now());
    pTimer->start(prvDelayMilliseconds(wait));
}

void platform_timer_start(double interval, PlatformTickFunc tick) {
    platform_timer_stop();
    pTick = tick;
    pZeroInterval = !(interval > 0);
    pTimer = new QTimer();
    pTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(pTimer, &QTimer::timeout, prvFire);
    if (pZeroInterval) {
        pTimer->setSingleShot(false);
        pTimer->start(0);
        return;
    }
    pTimer->setSingleShot(true);
    pDeadline.t0 = platform_clock_now();
    pDeadline.interval = interval;
    pDeadline.n = 1;
    pTimer->start(prvDelayMilliseconds(interval));
}

void platform_timer_stop() {
    pTick = nullptr;
    if (!pTimer) return;
    pTimer->stop();
    // deleteLater: the timer may be stopped from inside its own timeout.
    pTimer->deleteLater();
    pTimer = nullptr;
}

uint8_t platform_timer_running() { return pTimer ? 1 : 0; }
