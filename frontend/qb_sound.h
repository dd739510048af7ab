// Sound output ring and WAV recording, as seen by the main loop and the window. Main thread.
// Every function here does nothing yet; the ring and the audio device come with the sound.
#pragma once
#include <cstdint>

void fSoundStart();
void fSoundStop();
int16_t *fSoundNextBuffer(); // a free ring buffer, or NULL when none is free
void fSoundCommitBuffer();
uint8_t fSoundBacklogged(); // more than 4 buffers wait
void fSoundToggleRecording();
void fSoundQuickRecord();
