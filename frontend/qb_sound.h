// Sound output ring and WAV recording. Owns the ring of 8 frame buffers (gSoundBuffer) with its
// counters, the audio output (platform/audio.h) and the recording. The tick takes a free buffer
// for the console and commits it; the queue callback (prvSoundProcess) plays the oldest
// committed buffer, or silence while the ring is priming, and appends what it plays to the
// recording. The callback runs from fSoundPump on the main thread whenever the output needs a
// buffer, so nothing here needs a lock. The ticks' pace (fSoundPace) keeps a steady number of
// frames waiting. Called by the main loop, the window (start, stop),
// the audio recording menu item and the quick-record key. Main thread only.
#pragma once
#include <cstdint>

void fSoundStart();
void fSoundStop();
int16_t *fSoundNextBuffer(); // a free ring buffer, or NULL when none is free
void fSoundCommitBuffer();
uint8_t fSoundBacklogged(); // more than 4 buffers wait
void fSoundToggleRecording();
void fSoundQuickRecord();
// Ends a running recording, its file closed under a valid header, without a word to the menu
// or a placard: the way out once the display is gone.
void fSoundFinishRecording();

constexpr int32_t QB_SOUND_BUFFERS = 8;
extern int16_t *gSoundBuffer[QB_SOUND_BUFFERS];

// Runs the queue callback for each buffer the output needs: while a committed frame waits and
// fewer than 8 buffers are queued, one per buffer short; with nothing to play only once the
// queue is down to one and a half buffers, about to run dry (then the callback gives silence
// and the ring primes again). The device's timer calls it every few milliseconds;
// fSoundNextBuffer calls it first.
void fSoundPump();

// The pace of the ticks that keeps the output fed: the factor, between 1 - QB_SOUND_PACE_RANGE
// and 1 + QB_SOUND_PACE_RANGE, by which the tick's interval is multiplied. A tick that never
// ran (the main thread held past its time) makes no sound, and what it should have made is
// missing from the output for good; so while fewer frames wait (ring and queue) than the
// level it keeps, ticks come a little sooner, and while more wait, a little later, until the
// level is back.
// A sound clock that runs apart from the system's is followed the same way. 1 without an
// output. The tick calls it once while sound is on, after committing its buffer; each call
// takes one reading.
constexpr double QB_SOUND_PACE_RANGE = 0.02;
double fSoundPace();

uint8_t fSoundRecording();
// The audio recording menu item's title for the current state: "Start Recording Audio..." or
// "Stop Recording Audio"; the hook (the menu bar's) is called with it at every change.
const char *fSoundRecordMenuTitle();
void fSoundSetRecordMenuHook(void (*hook)(const char *title));

// ---- For the tests ----
struct QBSoundRingState {
    uint16_t filled;     // committed and not yet played, 0-7
    uint16_t readIndex;  // the slot played next
    uint16_t writeIndex; // the slot last handed out
    uint8_t priming;     // 1 while silence is played
    uint32_t bufferBytes;
};
void prvSoundRingState(QBSoundRingState *out);
// The largest number of sample bytes a recording may hold (the format's limit by default).
void prvSoundSetRecordLimit(uint32_t maxDataBytes);
