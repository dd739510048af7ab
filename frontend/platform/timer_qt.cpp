// The tick timer on Qt: a precise single-shot QTimer re-armed for each deadline, or a
// zero-interval QTimer for turbo. Main thread only.
//
// The event loop's wait for the timer can end far too late with every core busy (waker.h). Where
// the process may have a thread of the real-time class, the waker is armed to the time the timer
// is due, and its descriptor's notifier ends that wait, so the timer fires on time.
#include <QSocketNotifier>
#include <QTimer>
#include <cmath>

#include "clock.h"
#include "timer.h"
#include "waker.h"

static QTimer *pTimer = nullptr;
static PlatformDeadline pDeadline = {0, 0, 0};
static PlatformTickFunc pTick = nullptr;
static bool pZeroInterval = false;
static QSocketNotifier *pWakeNotifier = nullptr;
static bool pWakerTried = false;
// The waker comes this long after the timer is due, so that the loop it wakes finds the timer
// due rather than waiting a last fraction of a millisecond on its own.
constexpr double WAKE_AFTER_DUE = 0.0005;

static int prvDelayMilliseconds(double seconds) {
    // Rounded up: the timer never fires before its deadline, and the next deadline is taken
    // from the absolute schedule, so no rounding accumulates.
    return int(std::ceil(seconds * 1000.0 - 1e-6));
}

// Once, with the first timer that has a deadline: the waker, where it may be of the real-time
// class, and its notifier.
static void prvStartWaker() {
    if (pWakerTried) return;
    pWakerTried = true;
    // A waker of the normal class would wake no sooner than the loop itself.
    if (platform_waker_start() && !platform_waker_realtime()) platform_waker_stop();
    if (platform_waker_fd() < 0) return;
    pWakeNotifier = new QSocketNotifier(platform_waker_fd(), QSocketNotifier::Read);
    QObject::connect(pWakeNotifier, &QSocketNotifier::activated, platform_waker_clear);
}

// Starts the single-shot timer and arms the waker to the time the timer falls due.
static void prvArm(int milliseconds) {
    const double start = platform_clock_now();
    pTimer->start(milliseconds);
    platform_waker_arm(start + milliseconds / 1000.0 + WAKE_AFTER_DUE);
}

static void prvFire() {
    if (!pTick) return;
    PlatformTickFunc tick = pTick;
    tick();
    // The tick may have stopped or restarted the timer.
    if (!pTimer || pTick != tick || pZeroInterval) return;
    if (pTimer->isActive()) return;
    const double wait = platform_deadline_advance(&pDeadline, platform_clock_now());
    prvArm(prvDelayMilliseconds(wait));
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
    prvStartWaker();
    prvArm(prvDelayMilliseconds(interval));
}

void platform_timer_stop() {
    pTick = nullptr;
    platform_waker_disarm();
    if (!pTimer) return;
    pTimer->stop();
    // deleteLater: the timer may be stopped from inside its own timeout.
    pTimer->deleteLater();
    pTimer = nullptr;
}

void platform_timer_set_interval(double interval) {
    if (!pTimer || pZeroInterval || !(interval > 0)) return;
    platform_deadline_retime(&pDeadline, interval);
}

uint8_t platform_timer_running() { return pTimer ? 1 : 0; }
