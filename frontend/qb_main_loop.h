// The main loop: one emulated frame per tick of the deadline timer, on the main thread. With
// sound, the timer's interval follows the sound's pace (fSoundPace), within 2 % of 1 / framerate.
// Owns the timer, the turbo, pause, frame-counting and quick-quit state. The tick hands the
// console a back buffer and a sound buffer, passes the frame to the scaling thread, draws the
// view at once and acts on the special buttons. Main thread only.
#pragma once
#include <cstdint>

extern uint8_t gTurboActive;
extern uint8_t gPaused;
extern uint32_t gTickCount;
extern double gLastRateTime;
extern uint32_t gBackBufferIndex;
extern int32_t gQuitHoldCount;

// Starts the tick timer at 1 / framerate s (as often as possible while turbo is on),
// replacing a running one.
void fTimerStart();
void fTimerStop();
uint8_t fTimerRunning();
void fTimerTick();

// Frame counting restarts: the shown rate becomes framerate, gTickCount 0, gLastRateTime now.
void fMainLoopResetRate();

// The application lost or regained the focus (QBAppDelegate).
void fMainLoopResignActive();
void fMainLoopBecomeActive();
