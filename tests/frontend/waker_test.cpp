// The event loop's waker: its descriptor turns readable once the armed time has come, never
// before it, and not for a time replaced before it came. The waits below are
// bounded only so that a waker that never fires fails instead of hanging.
#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>

#include "platform/waker.h"

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits for the descriptor to turn readable, for at most `limitMs`; 1 when it did.
bool readable(int limitMs) {
    pollfd p{platform_waker_fd(), POLLIN, 0};
    return poll(&p, 1, limitMs) == 1 && (p.revents & POLLIN);
}

constexpr int HANG_GUARD_MS = 10000;

class WakerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(platform_waker_start()); }
    void TearDown() override { platform_waker_stop(); }
};

TEST_F(WakerTest, TurnsReadableOnceTheArmedTimeHasCome) {
    // A time already past wakes at once; one ahead, not before it.
    for (const double ahead : {-1.0, 0.0, 0.02, 0.05}) {
        SCOPED_TRACE(ahead);
        EXPECT_FALSE(readable(0));
        const double deadline = now() + ahead;
        platform_waker_arm(deadline);
        ASSERT_TRUE(readable(HANG_GUARD_MS));
        EXPECT_GE(now(), deadline);
        platform_waker_clear();
        EXPECT_FALSE(readable(0)) << "cleared, the descriptor is quiet again";
    }
}

TEST_F(WakerTest, AReplacedTimeDoesNotWake) {
    // The first time lies far enough ahead that it is still to come when the second call
    // replaces it, however busy the machine.
    const double first = now() + 1.0, later = first + 0.2;
    platform_waker_arm(first);
    platform_waker_arm(later);
    ASSERT_TRUE(readable(HANG_GUARD_MS));
    EXPECT_GE(now(), later) << "the replaced time woke the loop";
    platform_waker_clear();
}

TEST(WakerLifecycle, StopsAndStartsAgain) {
    EXPECT_EQ(platform_waker_fd(), -1);
    platform_waker_arm(0); // nothing runs: nothing happens
    platform_waker_clear();
    for (int round = 0; round < 2; round++) {
        ASSERT_TRUE(platform_waker_start());
        ASSERT_GE(platform_waker_fd(), 0);
        platform_waker_arm(now());
        EXPECT_TRUE(readable(HANG_GUARD_MS));
        platform_waker_stop();
        EXPECT_EQ(platform_waker_fd(), -1);
    }
}

} // namespace
