// The audio output on SDL2: an output device opened without a callback (SDL_QueueAudio), and a
// Qt timer on the main thread that runs the pump. SDL's audio subsystem is started with the
// first open and ended with the close.
#include "audio.h"

#include <SDL.h>
#include <QTimer>
#include <cstdio>

namespace {

SDL_AudioDeviceID pDevice = 0;
QTimer *pPumpTimer = nullptr;
bool pReportedSilent = false;

// The device's own buffer: 512 frames, about 12 ms at 44,100 Hz, well under one sound frame.
constexpr Uint16 DEVICE_FRAMES = 512;
// The pump runs this often (milliseconds). The device holds 8 sound frames (about 133 ms), so
// a refill a little late is never heard; the tick pumps as well.
constexpr int PUMP_INTERVAL_MS = 10;

SDL_AudioDeviceID prvOpenDevice(uint32_t frequency, uint8_t channels, uint8_t bits) {
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = int(frequency);
    want.format = bits == 8 ? AUDIO_S8 : AUDIO_S16SYS;
    want.channels = channels;
    want.samples = DEVICE_FRAMES;
    want.callback = nullptr; // push API
    SDL_AudioSpec have;
    // No changes allowed: SDL converts whatever the hardware wants.
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

} // namespace

// Starts SDL's audio and opens the device; 0 when either fails.
static SDL_AudioDeviceID prvStart(uint32_t frequency, uint8_t channels, uint8_t bits) {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    return prvOpenDevice(frequency, channels, bits);
}

uint8_t platform_audio_open(uint32_t frequency, uint8_t channels, uint8_t bits,
                            PlatformAudioPump pump) {
    platform_audio_close();
    pDevice = prvStart(frequency, channels, bits);
    if (pDevice == 0) {
        const char *error = SDL_GetError();
        if (!pReportedSilent)
            fprintf(stderr, "No audio output (%s); running silently.\n",
                    error && *error ? error : "no device");
        pReportedSilent = true;
        // The dummy driver drains the queue at the real rate, so the ring, the console's sound
        // and recordings run as with a device.
        if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        pDevice = prvStart(frequency, channels, bits);
    }
    if (pDevice == 0) {
        if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    if (pump) {
        pPumpTimer = new QTimer();
        pPumpTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(pPumpTimer, &QTimer::timeout, pump);
        pPumpTimer->start(PUMP_INTERVAL_MS);
    }
    return 1;
}

void platform_audio_close() {
    if (pPumpTimer) {
        pPumpTimer->stop();
        delete pPumpTimer;
        pPumpTimer = nullptr;
    }
    if (pDevice) {
        SDL_PauseAudioDevice(pDevice, 1);
        SDL_ClearQueuedAudio(pDevice);
        SDL_CloseAudioDevice(pDevice);
        pDevice = 0;
    }
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

uint8_t platform_audio_is_open() { return pDevice ? 1 : 0; }

void platform_audio_play() {
    if (pDevice) SDL_PauseAudioDevice(pDevice, 0);
}

uint8_t platform_audio_queue(const void *data, uint32_t bytes) {
    if (!pDevice) return 0;
    return SDL_QueueAudio(pDevice, data, bytes) == 0 ? 1 : 0;
}

uint32_t platform_audio_queued_bytes() { return pDevice ? SDL_GetQueuedAudioSize(pDevice) : 0; }
