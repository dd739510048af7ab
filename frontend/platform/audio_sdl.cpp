// The audio output on SDL2: an output device opened without a callback (SDL_QueueAudio), and a
// Qt timer on the main thread that watches the device and runs the pump. SDL's audio subsystem
// is started with each open of the device and ended with its close.
//
// Where the queued sound waits: SDL's queue holds what the pump queued; SDL's audio thread
// moves it on in chunks of DEVICE_FRAMES. Through a sound server (PulseAudio, or PipeWire's
// pulse layer) the server is asked to hold SERVER_MS of it as its own buffer, so that a late
// turn of SDL's thread is not heard; the queue's part covers the main thread's delays.
//
// No device, or one that goes away (a sound server that ends or restarts, a device unplugged):
// the output runs on a clock instead, taking queued bytes at the real rate and playing nothing,
// so the console, the ring and a running recording carry on at full speed. Every RETRY_SECONDS
// the device is opened again, on the driver that went away or else on SDL's own choice; the
// change is said once on standard error each way, and retries print nothing of their own.
//
// Opening and closing the device run as jobs on a thread of their own. SDL's PulseAudio driver
// waits for the server's answers without a limit, and a server can accept a connection and
// never answer (hung, stopped, or socket-activated with its service not yet up); ALSA's default
// device can lead to such a server through its pulse plugin. The main thread waits for a job
// at most WAIT_SECONDS, when the output opens or closes (a device that opens within it plays
// from the first primed buffer), and not at all for a retry or for closing a device that went
// away: it takes the job's device once the job has ended. One job runs at a time, and while it
// runs no other thread calls SDL's audio; once it has ended, the main thread takes over what it
// left. A job that never ends keeps the output on the clock and the retries waiting, and holds
// nothing else: the program quits without it.
//
// SDL's PulseAudio driver crashes in its start-up when the server it reaches has no default
// sink (no output device at all: the only one unplugged, or none yet). So before SDL is started
// on that driver the server is asked, through libpulse, whether it has one; a server without,
// or one that does not answer in time, counts as no device yet.
#include "audio.h"

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <pulse/pulseaudio.h>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "clock.h"

namespace {

// SDL's chunk: 512 frames, about 12 ms at 44,100 Hz, well under one sound frame.
constexpr Uint16 DEVICE_FRAMES = 512;
// What the sound server holds ahead of playing (milliseconds), its own buffer and the sink's
// together: six sound frames. PipeWire's pulse layer, run without the real-time class, breaks a
// steady stream with less (67 ms broke it every second or so); the queue keeps two frames fewer
// (qb_sound's pace), so that the sound takes no longer from the frame to the server's playing.
constexpr const char *SERVER_MS = "100";
// libpulse reads the server's buffer for a new stream from this variable.
constexpr const char *LATENCY_VARIABLE = "PULSE_LATENCY_MSEC";
// The watch and the pump run this often (milliseconds); the tick pumps as well.
constexpr int PUMP_INTERVAL_MS = 10;
// A missing or lost device is tried again this often.
constexpr double RETRY_SECONDS = 1.0;
// The longest the main thread waits for a job, when the output opens or closes.
constexpr double WAIT_SECONDS = 1.0;
// The longest the probe waits for the sound server's answer (on the job's thread).
constexpr double PROBE_SECONDS = 0.5;

struct Format {
    uint32_t frequency = 0;
    uint8_t channels = 0, bits = 0;
};

// A job that opens the device (OPEN) or closes it (CLOSE), run on a thread of its own.
enum JobKind { JOB_OPEN, JOB_CLOSE };

struct Job {
    JobKind kind = JOB_OPEN;
    // Set by the main thread before the job starts.
    Format format;
    std::string driver;           // OPEN: the driver SDL is started on; empty: SDL's own choice
    bool quiet = false;           // OPEN: a retry, whose failure prints nothing
    SDL_AudioDeviceID device = 0; // CLOSE: the device to close; OPEN: the device opened
    // Set by the job's thread before it ends; read by the main thread once `done` is set.
    std::string driverUsed, error;
    // Under `lock`: `done` once the job has ended and SDL's audio is the main thread's again;
    // `dropped` set by the main thread while an OPEN job runs, when the output closed under it:
    // the job then closes what it opened itself.
    std::mutex lock;
    std::condition_variable ended;
    bool done = false, dropped = false;
};

// The opening thread's own answer for LATENCY_VARIABLE (the getenv below).
thread_local bool tOpening = false;

SDL_AudioDeviceID pDevice = 0; // the device, the main thread's; never set while a job runs
bool pOpen = false;            // an output: the device, or the clock while there is none
bool pPlaying = false;         // unpaused
Format pFormat;
QTimer *pPumpTimer = nullptr;
PlatformAudioPump pPump = nullptr;
std::string pDriver; // the SDL driver of the device that last opened
double pNextRetry = 0;
bool pReportedSilent = false;
std::shared_ptr<Job> pJob; // the job running, or ended and not yet taken; main thread

// The clock's queue: bytes queued and not yet taken, counted down at the real rate.
double pClockQueued = 0;
double pClockTime = 0;

SDL_AudioDeviceID prvOpenDevice(const Format &format) {
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = int(format.frequency);
    want.format = format.bits == 8 ? AUDIO_S8 : AUDIO_S16SYS;
    want.channels = format.channels;
    want.samples = DEVICE_FRAMES;
    want.callback = nullptr; // push API
    SDL_AudioSpec have;
    // No changes allowed: SDL converts whatever the hardware wants.
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

// What the sound server that libpulse finds (as SDL's driver would) says of its default sink.
enum ServerAnswer { SERVER_NONE, SERVER_SINK, SERVER_NO_SINK, SERVER_MUTE };

struct Probe {
    bool answered = false;
    bool sink = false;
};

void prvProbeSink(pa_context *, const pa_sink_info *info, int eol, void *data) {
    Probe *probe = static_cast<Probe *>(data);
    if (info) probe->sink = true;
    if (eol) probe->answered = true;
}

// No server (none found, or the connection refused) is SERVER_NONE, left to SDL's driver; a
// connection without an answer within PROBE_SECONDS is SERVER_MUTE.
ServerAnswer prvProbePulse() {
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop) return SERVER_NONE;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Ombrel probe");
    Probe probe;
    pa_operation *op = nullptr;
    bool timedOut = false;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(PROBE_SECONDS);
        while (!probe.answered) {
            if (std::chrono::steady_clock::now() >= end) {
                timedOut = true;
                break;
            }
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) break;
            if (state == PA_CONTEXT_READY && !op) {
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
    if (timedOut) return SERVER_MUTE;
    if (!probe.answered) return SERVER_NONE;
    return probe.sink ? SERVER_SINK : SERVER_NO_SINK;
}

// Whether SDL would try its PulseAudio driver for `driver` (nullptr: SDL's own choice).
bool prvTriesPulse(const char *driver) {
    if (!driver) driver = getenv("SDL_AUDIODRIVER");
    return !driver || !*driver || strstr(driver, "pulseaudio") != nullptr;
}

void prvQuitSdl() {
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ALSA's error lines, left unprinted during a retry.
void prvAlsaSilent(const char *, int, const char *, int, const char *, ...) {}

// The OPEN job: starts SDL's audio (on the job's driver, else SDL's own choice) and opens the
// device; on failure the reason, SDL's audio then ended again.
void prvOpenJob(Job &job) {
    const char *driver = job.driver.empty() ? nullptr : job.driver.c_str();
    if (prvTriesPulse(driver)) {
        const ServerAnswer answer = prvProbePulse();
        if (answer == SERVER_MUTE) {
            job.error = "the sound server does not answer";
            return;
        }
        if (answer == SERVER_NO_SINK) {
            job.error = "the sound server has no output device";
            return;
        }
    }
    if (job.quiet) snd_lib_error_set_handler(prvAlsaSilent);
    if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    tOpening = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) job.device = prvOpenDevice(job.format);
    tOpening = false;
    if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (job.device == 0) {
        const char *error = SDL_GetError();
        job.error = error && *error ? error : "no device";
        prvQuitSdl();
    } else {
        const char *name = SDL_GetCurrentAudioDriver();
        job.driverUsed = name ? name : "";
    }
    if (job.quiet) snd_lib_error_set_handler(nullptr);
}

void prvCloseJob(SDL_AudioDeviceID device) {
    if (device) SDL_CloseAudioDevice(device);
    prvQuitSdl();
}

void prvRunJob(std::shared_ptr<Job> job) {
    if (job->kind == JOB_OPEN)
        prvOpenJob(*job);
    else
        prvCloseJob(job->device);
    std::unique_lock<std::mutex> hold(job->lock);
    if (job->kind == JOB_OPEN && job->dropped && job->device) {
        hold.unlock();
        prvCloseJob(job->device);
        job->device = 0;
        hold.lock();
    }
    // SDL keeps per-thread data (its error text) for a thread it did not start until told.
    SDL_TLSCleanup();
    job->done = true;
    job->ended.notify_all();
}

// Starts `job` on its thread; none runs.
void prvBegin(const std::shared_ptr<Job> &job) {
    pJob = job;
    std::thread(prvRunJob, job).detach();
}

// Whether the job has ended, waited for up to `seconds`.
bool prvJobEnded(double seconds) {
    std::unique_lock<std::mutex> hold(pJob->lock);
    return pJob->ended.wait_for(hold, std::chrono::duration<double>(seconds),
                                [] { return pJob->done; });
}

// Takes what the ended job left: the device an OPEN job opened becomes the output's, playing
// when the output plays; a failed one sets the next retry. 1 when a device was taken.
uint8_t prvTake(std::string *error) {
    const std::shared_ptr<Job> job = std::move(pJob);
    pJob.reset();
    if (job->kind != JOB_OPEN || job->dropped) return 0;
    if (job->device == 0) {
        if (error) *error = job->error;
        pNextRetry = platform_clock_now() + RETRY_SECONDS;
        return 0;
    }
    pDevice = job->device;
    pDriver = job->driverUsed;
    if (pPlaying) SDL_PauseAudioDevice(pDevice, 0);
    return 1;
}

// Starts opening the device on `driver` (empty: SDL's own choice).
void prvBeginOpen(const std::string &driver, bool quiet) {
    auto job = std::make_shared<Job>();
    job->kind = JOB_OPEN;
    job->format = pFormat;
    job->driver = driver;
    job->quiet = quiet;
    prvBegin(job);
}

// Starts closing the device, which the output no longer has.
void prvBeginClose() {
    auto job = std::make_shared<Job>();
    job->kind = JOB_CLOSE;
    job->device = pDevice;
    pDevice = 0;
    prvBegin(job);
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

// The clock takes over from now, with nothing queued; the device is tried again in a while.
void prvClockStart() {
    pClockQueued = 0;
    pClockTime = platform_clock_now();
    pNextRetry = pClockTime + RETRY_SECONDS;
}

void prvSayBack() {
    fprintf(stderr, "The sound output is back (%s).\n", pDriver.c_str());
    pReportedSilent = false;
}

void prvWatch() {
    if (!pOpen) return;
    if (pJob) {
        if (!prvJobEnded(0)) return;
        if (prvTake(nullptr)) prvSayBack();
        return;
    }
    if (pDevice) {
        // SDL marks a device it lost (its server gone, the device removed) as stopped. It is
        // dropped with what it held.
        if (SDL_GetAudioDeviceStatus(pDevice) != SDL_AUDIO_STOPPED) return;
        prvBeginClose();
        prvClockStart();
        fprintf(stderr, "The sound output went away; running silently until it is back.\n");
        return;
    }
    if (platform_clock_now() < pNextRetry) return;
    // The driver that went away, else SDL's own choice.
    prvBeginOpen(pDriver, true);
}

void prvTimer() {
    prvWatch();
    if (pPump) pPump();
}

} // namespace

// libpulse takes the server's buffer for a new stream from the environment, where a value would
// also reach every program this one starts (a browser from the Help menu, and what that starts).
// So the environment stays as it is, and this process's getenv answers SERVER_MS for it on the
// thread that opens the device, while it does, unless the environment holds the user's value.
// Every other name is looked up as the C library does.
extern "C" char *getenv(const char *name) noexcept {
    const size_t length = strlen(name);
    for (char **entry = environ; entry && *entry; entry++)
        if (strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    if (tOpening && strcmp(name, LATENCY_VARIABLE) == 0) return const_cast<char *>(SERVER_MS);
    return nullptr;
}

uint8_t platform_audio_open(uint32_t frequency, uint8_t channels, uint8_t bits,
                            PlatformAudioPump pump) {
    platform_audio_close();
    pFormat.frequency = frequency;
    pFormat.channels = channels;
    pFormat.bits = bits;
    pOpen = true;
    pPlaying = false;
    pDriver.clear();
    prvClockStart();
    // A job still running (a close that has not ended) is waited for, then the device opened.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(WAIT_SECONDS);
    auto left = [&] {
        return std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
    };
    std::string error = "the sound output does not answer";
    if (!pJob || prvJobEnded(WAIT_SECONDS)) {
        if (pJob) prvTake(nullptr);
        prvBeginOpen(std::string(), false);
        if (prvJobEnded(left())) prvTake(&error);
    }
    if (pDevice == 0) {
        if (!pReportedSilent)
            fprintf(stderr, "No audio output (%s); running silently.\n", error.c_str());
        pReportedSilent = true;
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
    if (pJob) {
        // An open still running closes what it opens itself; one that has ended is taken.
        bool ended;
        {
            std::lock_guard<std::mutex> hold(pJob->lock);
            ended = pJob->done;
            if (!ended) pJob->dropped = true;
        }
        if (ended) prvTake(nullptr);
    }
    if (pDevice) {
        SDL_PauseAudioDevice(pDevice, 1);
        SDL_ClearQueuedAudio(pDevice);
        prvBeginClose();
        if (prvJobEnded(WAIT_SECONDS)) prvTake(nullptr);
    }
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
