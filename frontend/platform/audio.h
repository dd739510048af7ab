// The audio output device behind the sound ring (qb_sound): SDL2 audio with the push API.
// qb_sound owns the only user. The device plays queued bytes at its own pace; nothing runs on
// the audio thread of ours: the pump function given to platform_audio_open is called on the
// main thread by a short repeating timer, and qb_sound also pumps from the tick, so the ring
// stays main-thread only. No device is no failure, nor is a device that goes away: the output
// then takes what is queued at the real rate by a clock and plays nothing, and opens the device
// again once it is back. Opening and closing the device never hold the main thread for long
// (under a second at the open and the close, not at all mid-run), whatever the sound server
// does. Toolkit-free interface; main thread only.
#pragma once
#include <cstdint>

typedef void (*PlatformAudioPump)();

// Opens the output for signed linear PCM of the given rate, channels (1 or 2) and bits (8 or
// 16), paused, with `pump` called every few milliseconds from then on (after the watch below).
// Without a device it runs on the clock; a device that takes longer than a second to open is
// taken by the watch once it has opened. Returns 1 when an output is open.
uint8_t platform_audio_open(uint32_t frequency, uint8_t channels, uint8_t bits,
                            PlatformAudioPump pump);
void platform_audio_close(); // stops at once, drops what is queued, stops the pump
uint8_t platform_audio_is_open();
void platform_audio_play(); // starts (unpauses) playback
// Appends bytes to the play queue; 0 when the device refused them.
uint8_t platform_audio_queue(const void *data, uint32_t bytes);
// Bytes queued and not yet taken by the device. Through a sound server, a further few frames'
// worth is held by the server itself, beyond this count.
uint32_t platform_audio_queued_bytes();
uint8_t platform_audio_has_device(); // 1 while a device plays, 0 while the clock stands in
// Notices a device that went away (the clock takes over) and, every second or so while there
// is none, opens the device again, taking it once it has opened; each change is said once on
// standard error. The pump's timer runs it.
void platform_audio_watch();
