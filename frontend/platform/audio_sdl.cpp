// The audio output on SDL2: an output device opened without a callback (SDL_QueueAudio), and a
// Qt timer on the main thread that watches the device and runs the pump. SDL's audio subsystem
// is started with the first open and ended with the close.
//
// Where the queued sound waits: SDL's queue holds what the pump queued; SDL's audio thread
// moves it on in chunks of DEVICE_FRAMES. Through a sound server (PulseAudio, or PipeWire's
// pulse layer) the server is asked to hold SERVER_MS of it as its own buffer, so that a late
// turn of SDL's thread is not heard; the queue's part covers the main thread's delays.
//
// No device, or one that goes away (a sound server that ends or restarts, a device unplugged):
// the output runs on a clock instead, taking queued bytes at the real rate and playing nothing,
// so the console, the ring and a running recording carry on at full speed. Every RETRY_SECONDS
// the device is opened again; the change is said once on standard error each way.
#include "audio.h"

#include <SDL.h>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clock.h"

namespace {

// SDL's chunk: 512 frames, about 12 ms at 44,100 Hz, well under one sound frame.
constexpr Uint16 DEVICE_FRAMES = 512;
// What the sound server holds ahead of playing (milliseconds), its own buffer and the sink's
// together: four sound frames.
constexpr const char *SERVER_MS = "67";
// The watch and the pump run this often (milliseconds); the tick pumps as well.
constexpr int PUMP_INTERVAL_MS = 10;
// A missing or lost device is tried again this often.
constexpr double RETRY_SECONDS = 1.0;

struct Format {
    uint32_t frequency = 0;
    uint8_t channels = 0, bits = 0;
};

SDL_AudioDeviceID pDevice = 0;
bool pOpen = false;    // an output: the device, or the clock while there is none
bool pPlaying = false; // unpaused
Format pFormat;
QTimer *pPumpTimer = nullptr;
PlatformAudioPump pPump = nullptr;
std::string pDriver; // the SDL driver of the device that last opened
double pNextRetry = 0;
bool pReportedSilent = false;

// The clock's queue: bytes queued and not yet taken, counted down at the real rate.
double pClockQueued = 0;
double pClockTime = 0;

SDL_AudioDeviceID prvOpenDevice() {
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = int(pFormat.frequency);
    want.format = pFormat.bits == 8 ? AUDIO_S8 : AUDIO_S16SYS;
    want.channels = pFormat.channels;
    want.samples = DEVICE_FRAMES;
    want.callback = nullptr; // push API
    SDL_AudioSpec have;
    // No changes allowed: SDL converts whatever the hardware wants.
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

void prvQuitSdl() {
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Starts SDL's audio (on `driver` when one is named, else SDL's own choice) and opens the
// device; 0 when either fails, SDL's audio then ended again.
SDL_AudioDeviceID prvStart(const char *driver) {
    // libpulse reads this when the stream is made: the server's own buffer. A value the user
    // set stands. Set once, at the first open.
    static const bool latencySet = setenv("PULSE_LATENCY_MSEC", SERVER_MS, 0) == 0;
    (void)latencySet;
    if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    SDL_AudioDeviceID device = 0;
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
        device = prvOpenDevice();
    if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (device == 0) {
        prvQuitSdl();
        return 0;
    }
    const char *name = SDL_GetCurrentAudioDriver();
    pDriver = name ? name : "";
    return device;
}

double prvBytesPerSecond() {
    return double(pFormat.frequency) * pFormat.channels * (pFormat.bits / 8u);
}

// Brings the clock's queue up to now.
void prvClockAdvance() {
    const double now = platform_clock_now();
    if (pPlaying) {
        pClockQueued -= (now - pClockTime) * prvBytesPerSecond();
        if (pClockQueued < 0) pClockQueued = 0;
    }
    pClockTime = now;
}

// From the device to the clock: the device is dropped with what it held.
void prvToClock() {
    if (pDevice) {
        SDL_CloseAudioDevice(pDevice);
        pDevice = 0;
    }
    prvQuitSdl();
    pClockQueued = 0;
    pClockTime = platform_clock_now();
    pNextRetry = pClockTime + RETRY_SECONDS;
}

// The driver a retry tries: the one that went away, else the one the user named, else the
// sound server's (only those retry quietly: a failed ALSA open prints its own lines).
const char *prvRetryDriver() {
    if (!pDriver.empty()) return pDriver.c_str();
    const char *named = getenv("SDL_AUDIODRIVER");
    return named && *named ? named : "pulseaudio";
}

void prvWatch() {
    if (!pOpen) return;
    if (pDevice) {
        // SDL marks a device it lost (its server gone, the device removed) as stopped.
        if (SDL_GetAudioDeviceStatus(pDevice) != SDL_AUDIO_STOPPED) return;
        prvToClock();
        fprintf(stderr, "The sound output went away; running silently until it is back.\n");
        return;
    }
    if (platform_clock_now() < pNextRetry) return;
    const SDL_AudioDeviceID device = prvStart(prvRetryDriver());
    if (device == 0) {
        pNextRetry = platform_clock_now() + RETRY_SECONDS;
        return;
    }
    pDevice = device;
    if (pPlaying) SDL_PauseAudioDevice(pDevice, 0);
    fprintf(stderr, "The sound output is back (%s).\n", pDriver.c_str());
    pReportedSilent = false;
}

void prvTimer() {
    prvWatch();
    if (pPump) pPump();
}

} // namespace

uint8_t platform_audio_open(uint32_t frequency, uint8_t channels, uint8_t bits,
                            PlatformAudioPump pump) {
    platform_audio_close();
    pFormat.frequency = frequency;
    pFormat.channels = channels;
    pFormat.bits = bits;
    pOpen = true;
    pPlaying = false;
    pDevice = prvStart(nullptr);
    if (pDevice == 0) {
        const char *error = SDL_GetError();
        if (!pReportedSilent)
            fprintf(stderr, "No audio output (%s); running silently.\n",
                    error && *error ? error : "no device");
        pReportedSilent = true;
        prvToClock();
    }
    pPump = pump;
    if (pump) {
        pPumpTimer = new QTimer();
        pPumpTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(pPumpTimer, &QTimer::timeout, prvTimer);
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
    pPump = nullptr;
    if (pDevice) {
        SDL_PauseAudioDevice(pDevice, 1);
        SDL_ClearQueuedAudio(pDevice);
        SDL_CloseAudioDevice(pDevice);
        pDevice = 0;
    }
    prvQuitSdl();
    pOpen = pPlaying = false;
    pClockQueued = 0;
}

uint8_t platform_audio_is_open() { return pOpen ? 1 : 0; }

uint8_t platform_audio_has_device() { return pDevice ? 1 : 0; }

void platform_audio_play() {
    if (!pOpen) return;
    prvClockAdvance();
    pPlaying = true;
    if (pDevice) SDL_PauseAudioDevice(pDevice, 0);
}

uint8_t platform_audio_queue(const void *data, uint32_t bytes) {
    if (!pOpen) return 0;
    if (pDevice) return SDL_QueueAudio(pDevice, data, bytes) == 0 ? 1 : 0;
    prvClockAdvance();
    pClockQueued += bytes;
    return 1;
}

uint32_t platform_audio_queued_bytes() {
    if (!pOpen) return 0;
    if (pDevice) return SDL_GetQueuedAudioSize(pDevice);
    prvClockAdvance();
    return uint32_t(pClockQueued + 0.5);
}

void platform_audio_watch() { prvWatch(); }
