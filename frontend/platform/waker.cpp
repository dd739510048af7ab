// The event loop's wake-up call: a thread that sleeps until the armed time on a condition
// variable (an absolute wait on the steady clock) and then writes an eventfd.
#include "waker.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

// No time armed.
constexpr double NONE = -1;

struct Waker {
    std::mutex lock;
    std::condition_variable changed;
    double deadline = NONE;
    bool quit = false;
    std::thread thread;
    int fd = -1;
    bool realtime = false;
};
Waker pWaker;

std::chrono::steady_clock::time_point prvTimePoint(double seconds) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds)));
}

double prvNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void prvRun() {
    std::unique_lock<std::mutex> hold(pWaker.lock);
    while (!pWaker.quit) {
        if (pWaker.deadline == NONE) {
            pWaker.changed.wait(hold);
            continue;
        }
        const double deadline = pWaker.deadline;
        if (prvNow() < deadline) {
            // Woken early by a change, or by nothing: look again.
            pWaker.changed.wait_until(hold, prvTimePoint(deadline));
            continue;
        }
        pWaker.deadline = NONE;
        const uint64_t one = 1;
        // A full counter (never reached at these rates) is still readable.
        if (write(pWaker.fd, &one, sizeof one) < 0) continue;
    }
}

} // namespace

uint8_t platform_waker_start() {
    if (pWaker.thread.joinable()) return 1;
    pWaker.fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (pWaker.fd < 0) return 0;
    pWaker.quit = false;
    pWaker.deadline = NONE;
    try {
        pWaker.thread = std::thread(prvRun);
    } catch (...) {
        close(pWaker.fd);
        pWaker.fd = -1;
        return 0;
    }
    // A thread still running when the program's statics go would end it abnormally.
    static const bool stopAtExit = std::atexit(platform_waker_stop) == 0;
    (void)stopAtExit;
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    pWaker.realtime = pthread_setschedparam(pWaker.thread.native_handle(), SCHED_RR, &param) == 0;
    return 1;
}

void platform_waker_stop() {
    if (!pWaker.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(pWaker.lock);
        pWaker.quit = true;
    }
    pWaker.changed.notify_one();
    pWaker.thread.join();
    close(pWaker.fd);
    pWaker.fd = -1;
    pWaker.realtime = false;
}

int platform_waker_fd() { return pWaker.fd; }

uint8_t platform_waker_realtime() { return pWaker.realtime ? 1 : 0; }

void platform_waker_arm(double deadline) {
    if (!pWaker.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(pWaker.lock);
        pWaker.deadline = deadline < 0 ? 0 : deadline;
    }
    pWaker.changed.notify_one();
}

void platform_waker_disarm() {
    if (!pWaker.thread.joinable()) return;
    std::lock_guard<std::mutex> hold(pWaker.lock);
    pWaker.deadline = NONE;
}

void platform_waker_clear() {
    if (pWaker.fd < 0) return;
    uint64_t count;
    while (read(pWaker.fd, &count, sizeof count) > 0) {
    }
}
