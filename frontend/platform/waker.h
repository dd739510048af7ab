// A wake-up call for the main thread's event loop at a given time, from a thread of its own.
// With every core busy, a thread of the normal scheduling class that sleeps until a time can
// wake as much as 100 ms after it, and the event loop's wait for its next timer is such a
// sleep; a thread of the real-time class wakes on time, and so does a thread it wakes. The
// waker's thread asks for the real-time class (the lowest priority of round-robin, below a
// sound server's) and keeps the normal class where that is refused. At the armed time it makes
// its file descriptor readable; the event loop watches it, so its wait ends then and its due
// timers fire. Toolkit-free; arm, disarm and clear on one thread (the main thread).
#pragma once
#include <cstdint>

// Starts the thread and makes the descriptor; 1 when they run (again after a stop).
uint8_t platform_waker_start();
// Ends the thread and closes the descriptor; nothing when none runs.
void platform_waker_stop();
// The descriptor to watch for reading; -1 while no waker runs.
int platform_waker_fd();
// 1 when the thread runs in the real-time class.
uint8_t platform_waker_realtime();
// The descriptor becomes readable once `deadline` (seconds of the steady clock, as
// platform_clock_now gives them without an injected source) has come, replacing an armed
// time that has not come yet.
void platform_waker_arm(double deadline);
void platform_waker_disarm();
// Makes the descriptor unreadable again (after it woke the loop).
void platform_waker_clear();
