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
//
// SDL's PulseAudio driver crashes in its start-up when the server it reaches has no default
// sink (no output device at all: the only one unplugged, or none yet). So before SDL is started
// on that driver the server is asked, through libpulse, whether it has one; a server without
// counts as no device yet.
#include "audio.h"

#include <SDL.h>
#include <pulse/pulseaudio.h>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "clock.h"

namespace {

// SDL's chunk: 512 frames, about 12 ms at 44,100 Hz, well under one sound frame.
constexpr Uint16 DEVICE_FRAMES = 512;
// What the sound server holds ahead of playing (milliseconds), its own buffer and the sink's
// together: six sound frames. PipeWire's pulse layer, run without the real-time class, breaks a
// steady stream with less (67 ms broke it every second or so); the queue keeps two frames fewer
// (qb_sound's pace), so that the sound takes no longer from the frame to the server's playing.
constexpr const char *SERVER_MS = "100";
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

// Whether SDL may be started on PulseAudio: false only when a server answers (the one libpulse
// finds, as SDL's driver would) and has no default sink. No server, or no answer within
// PROBE_SECONDS, is left to SDL, whose driver then fails on its own.
constexpr double PROBE_SECONDS = 0.5;

struct Probe {
    bool answered = false;
    bool sink = false;
};

void prvProbeSink(pa_context *, const pa_sink_info *info, int eol, void *data) {
    Probe *probe = static_cast<Probe *>(data);
    if (info) probe->sink = true;
    if (eol) probe->answered = true;
}

bool prvPulseHasSink() {
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop) return true;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Ombrel probe");
    Probe probe;
    pa_operation *op = nullptr;
    bool serverThere = false;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(PROBE_SECONDS);
        while (!probe.answered && std::chrono::steady_clock::now() < end) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) break;
            if (state == PA_CONTEXT_READY && !op) {
                serverThere = true;
                op = pa_context_get_sink_info_by_name(context, "@DEFAULT_SINK@", prvProbeSink,
                                                      &probe);
                if (!op) break;
            }
            const int dispatched = pa_mainloop_iterate(loop, 0, nullptr);
            if (dispatched < 0) break;
            if (dispatched == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (op) {
        pa_operation_cancel(op);
        pa_operation_unref(op);
    }
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    return !(serverThere && probe.answered && !probe.sink);
}

// Whether SDL would try its PulseAudio driver for `driver` (nullptr: SDL's own choice).
bool prvTriesPulse(const char *driver) {
    if (!driver) driver = getenv("SDL_AUDIODRIVER");
    return !driver || !*driver || strstr(driver, "pulseaudio") != nullptr;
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
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && prvTriesPulse(driver) && !prvPulseHasSink()) {
        SDL_SetError("the sound server has no output device");
        return 0;
    }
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
