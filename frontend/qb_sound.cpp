// The sound ring, the audio output behind it and WAV recording.
#include "qb_sound.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "platform/audio.h"
#include "platform/folders.h"
#include "platform/panels.h"
#include "platform/wav_writer.h"
#include "qb_file.h"
#include "qb_main.h"

int16_t *gSoundBuffer[QB_SOUND_BUFFERS];

namespace {

// Buffers queued in the output: the silence primed at the start, as the platform's queue had,
// and what the pump keeps queued while the ring has frames to play (the main thread may be that
// late, 133 ms, unheard). Through a sound server, three to four more wait in the server's own
// hands (platform/audio.h).
constexpr uint32_t QUEUE_BUFFERS = 8;
// With nothing to play the pump waits for the late frame, queuing nothing, while the queue
// holds at least this many half buffers (one and a half buffers): below that the output could
// run dry before the pump's next turn. Only then does the queue callback run and give silence,
// the ring priming again.
constexpr uint32_t LOW_WATER_HALVES = 3;
// The ring's player starts once this many frames wait.
constexpr uint16_t PRIMING_FILL = 4;
// While the ring primes again after running empty, the queue is kept this full with silence, as
// the start leaves it: once the frames that end priming go in it is full again, and the next late
// frames are as far from a break as they were after the start.
constexpr uint32_t PRIMING_QUEUE_BUFFERS = QUEUE_BUFFERS - PRIMING_FILL;

// The pace (fSoundPace): the frames waiting in the ring and the output together that it keeps,
// read once the tick's frame is committed: two fewer than the start leaves (the queue's eight
// and the frame just made), since the sound server holds that much more of its own
// (platform/audio_sdl.cpp); the change of pace per frame away from it; and the share of each
// reading in the smoothed level (the output takes its bytes in chunks, so one reading is up to
// a chunk off).
constexpr double PACE_TARGET_FRAMES = QUEUE_BUFFERS - 1;
constexpr double PACE_PER_FRAME = 0.01;
constexpr double PACE_SMOOTHING = 1.0 / 16;

uint16_t pSoundFilled = 0;
uint16_t pSoundWriteIndex = QB_SOUND_BUFFERS - 1;
uint16_t pSoundReadIndex = 0;
uint8_t pSoundPriming = 1;
uint32_t pSoundBufferBytes = 0;
uint8_t *pSoundQueueBuffer = nullptr; // the queue buffer being refilled
uint8_t pSoundRunning = 0;            // ring allocated and an output open

double pSoundLevel = PACE_TARGET_FRAMES; // frames waiting, smoothed over the ticks' readings

struct SoundFormat {
    uint32_t frequency;
    uint16_t channels;
    uint16_t bits;
};
SoundFormat pSoundFormat;

uint8_t pSoundRecording = 0;
WavWriter pSoundRecordFile;
uint32_t pSoundRecordOffset = 0;
uint32_t pSoundRecordLimit = WAV_MAX_DATA_BYTES;
void (*pRecordMenuHook)(const char *title) = nullptr;

const char *const TITLE_START = "Start Recording Audio...";
const char *const TITLE_STOP = "Stop Recording Audio";

void prvTitleChanged() {
    if (pRecordMenuHook) pRecordMenuHook(fSoundRecordMenuTitle());
}

// Ends a running recording; the file keeps its samples under a valid header. 0 when the
// closing write failed (said on standard error).
uint8_t prvRecordClose() {
    const uint8_t closed = wav_close(&pSoundRecordFile);
    if (!closed)
        fprintf(stderr, "Audio recording: closing the file failed (%s).\n",
                strerror(pSoundRecordFile.lastError));
    pSoundRecording = 0;
    return closed;
}

// 0 when a running recording could not be closed cleanly.
uint8_t prvRecordStop() {
    if (!pSoundRecording) return 1;
    const uint8_t closed = prvRecordClose();
    prvTitleChanged();
    return closed;
}

// Creates the recording's file and starts recording; on failure says so and stays off.
uint8_t prvRecordStart(const std::string &path) {
    if (!pSoundRunning) {
        fDisplayPlacard("Audio Recording Failed: No Sound Output");
        return 0;
    }
    pSoundRecordFile.maxDataBytes = pSoundRecordLimit;
    if (!wav_open(&pSoundRecordFile, path.c_str(), pSoundFormat.frequency, pSoundFormat.channels,
                  pSoundFormat.bits)) {
        fprintf(stderr, "Audio recording: cannot create %s (%s).\n", path.c_str(),
                strerror(pSoundRecordFile.lastError));
        fDisplayPlacard("Audio Recording Failed: Cannot Create File");
        return 0;
    }
    pSoundRecording = 1;
    pSoundRecordOffset = 0;
    prvTitleChanged();
    return 1;
}

void prvRecordAppend(const void *data, uint32_t bytes) {
    const WavResult r = wav_write(&pSoundRecordFile, data, bytes);
    if (r == WAV_OK) {
        pSoundRecordOffset += bytes;
        return;
    }
    if (r == WAV_FULL) {
        prvRecordStop();
        fDisplayPlacard("Recording Finished: File Size Limit");
    } else {
        fprintf(stderr, "Audio recording stopped: write failed (%s).\n",
                strerror(pSoundRecordFile.lastError));
        prvRecordStop();
        fDisplayPlacard("Recording Stopped: Write Error");
    }
}

// The queue callback: refills one queue buffer and queues it again.
void prvSoundProcess(uint8_t *q, uint32_t size) {
    assert(q);
    if (pSoundFilled == 0) pSoundPriming = 1;
    if (!pSoundPriming) {
        const uint8_t *played = reinterpret_cast<const uint8_t *>(gSoundBuffer[pSoundReadIndex]);
        if (pSoundRecording) prvRecordAppend(played, size);
        memcpy(q, played, size);
        pSoundReadIndex = uint16_t((pSoundReadIndex + 1) % QB_SOUND_BUFFERS);
        pSoundFilled--;
    } else {
        memset(q, 0, size);
        if (pSoundFilled >= PRIMING_FILL) pSoundPriming = 0; // the next call plays
    }
    platform_audio_queue(q, size);
}

void prvFreeRing() {
    for (int32_t i = 0; i < QB_SOUND_BUFFERS; i++) {
        free(gSoundBuffer[i]);
        gSoundBuffer[i] = nullptr;
    }
    free(pSoundQueueBuffer);
    pSoundQueueBuffer = nullptr;
}

bool prvExists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

void fSoundStart() {
    QBConfigParameters *cfg = gConfigParameters;
    if (!cfg || !cfg->uses_sound) return;
    fSoundStop();
    if (cfg->frequency == 0) {
        fAssert("gConfigParameters->frequency != 0", __FILE__, __LINE__);
        return;
    }
    QB_ASSERT(cfg->framerate != 0);
    if (cfg->framerate == 0) return;

    pSoundReadIndex = 0;
    pSoundPriming = 1;
    pSoundFilled = 0;
    pSoundWriteIndex = QB_SOUND_BUFFERS - 1; // the next slot handed out is slot 0
    pSoundLevel = PACE_TARGET_FRAMES;

    pSoundFormat.frequency = cfg->frequency;
    pSoundFormat.channels = cfg->stereo ? 2 : 1;
    pSoundFormat.bits = cfg->sample_bits;
    pSoundBufferBytes =
        (cfg->frequency / cfg->framerate) * (cfg->sample_bits / 8u) * pSoundFormat.channels;
    QB_ASSERT(pSoundBufferBytes > 0);
    if (pSoundBufferBytes == 0) return;

    for (int32_t i = 0; i < QB_SOUND_BUFFERS; i++) {
        gSoundBuffer[i] = static_cast<int16_t *>(calloc(1, pSoundBufferBytes));
        if (!gSoundBuffer[i]) {
            fAssert("gSoundBuffer[i]", __FILE__, __LINE__);
            prvFreeRing();
            return;
        }
    }
    pSoundQueueBuffer = static_cast<uint8_t *>(calloc(1, pSoundBufferBytes));
    if (!pSoundQueueBuffer) {
        fAssert("gSoundBuffer[i]", __FILE__, __LINE__);
        prvFreeRing();
        return;
    }

    // No output at all is no failure: the console then runs without sound.
    if (!platform_audio_open(pSoundFormat.frequency, uint8_t(pSoundFormat.channels),
                             uint8_t(pSoundFormat.bits), fSoundPump)) {
        prvFreeRing();
        return;
    }
    pSoundRunning = 1;
    for (uint32_t i = 0; i < QUEUE_BUFFERS; i++)
        prvSoundProcess(pSoundQueueBuffer, pSoundBufferBytes);
    platform_audio_play();
}

void fSoundStop() {
    if (pSoundRecording) fSoundToggleRecording();
    if (pSoundRunning) platform_audio_close();
    pSoundRunning = 0;
    prvFreeRing();
}

void fSoundPump() {
    if (!pSoundRunning) return;
    // Bytes the device has not taken yet; a partly played buffer counts for what is left.
    uint32_t queued = platform_audio_queued_bytes();
    const uint32_t fill = QUEUE_BUFFERS * pSoundBufferBytes;
    const uint32_t low = LOW_WATER_HALVES * pSoundBufferBytes / 2;
    const uint32_t priming = PRIMING_QUEUE_BUFFERS * pSoundBufferBytes;
    while (queued < fill) {
        // A frame waits to be played (or priming has its four frames, the call that ends it):
        // queue it. Nothing to play (the ring empty, or priming short of its four frames): a
        // late frame is waited for while sound is still queued; once the ring primes, its
        // silence tops the queue up.
        const bool playable = pSoundFilled > 0 && (!pSoundPriming || pSoundFilled >= PRIMING_FILL);
        if (!playable && queued >= (pSoundPriming ? priming : low)) break;
        prvSoundProcess(pSoundQueueBuffer, pSoundBufferBytes);
        queued += pSoundBufferBytes;
    }
}

int16_t *fSoundNextBuffer() {
    fSoundPump();
    if (!pSoundRunning || pSoundFilled == QB_SOUND_BUFFERS - 1) return nullptr;
    pSoundWriteIndex = uint16_t((pSoundWriteIndex + 1) % QB_SOUND_BUFFERS);
    return gSoundBuffer[pSoundWriteIndex];
}

void fSoundCommitBuffer() {
    if (pSoundFilled < QB_SOUND_BUFFERS - 1) pSoundFilled++;
}

double fSoundPace() {
    if (!pSoundRunning) return 1.0;
    const double waiting =
        pSoundFilled + double(platform_audio_queued_bytes()) / double(pSoundBufferBytes);
    pSoundLevel += (waiting - pSoundLevel) * PACE_SMOOTHING;
    return std::clamp(1.0 + (pSoundLevel - PACE_TARGET_FRAMES) * PACE_PER_FRAME,
                      1.0 - QB_SOUND_PACE_RANGE, 1.0 + QB_SOUND_PACE_RANGE);
}

uint8_t fSoundBacklogged() { return pSoundFilled > 4 ? 1 : 0; }

void fSoundToggleRecording() {
    if (pSoundRecording) {
        if (!prvRecordStop()) fDisplayPlacard("Recording Stopped: Write Error");
        return;
    }
    if (!pSoundRunning) {
        fDisplayPlacard("Audio Recording Failed: No Sound Output");
        return;
    }
    SavePanelOptions options{"Save Audio Recording", "Audio Recording.wav", "wav"};
    std::string path;
    if (!panels_save(options, path) || path.empty()) return;
    prvRecordStart(path);
}

void fSoundQuickRecord() {
    if (pSoundRecording) {
        fDisplayPlacard(prvRecordStop() ? "Recording Finished" : "Recording Stopped: Write Error");
        return;
    }
    std::string desktop;
    if (!folders_desktop(desktop)) {
        fprintf(stderr, "Audio recording: no Desktop folder.\n");
        fDisplayPlacard("Audio Recording Failed: Cannot Create File");
        return;
    }
    const std::string name =
        gCurrentFileURL.empty() ? std::string("Untitled") : folders_last_component(gCurrentFileURL);
    const std::string base = desktop + "/" + name;
    char suffix[32];
    std::string path;
    int32_t n = 0;
    for (;; n++) {
        snprintf(suffix, sizeof suffix, ".%.3i.wav", int(n));
        path = base + suffix;
        if (!prvExists(path)) break;
    }
    if (!prvRecordStart(path)) return;
    char placard[64];
    snprintf(placard, sizeof placard, "Quick Audio Recording (%.3i)", int(n));
    fDisplayPlacard(placard);
}

void fSoundFinishRecording() {
    if (pSoundRecording) prvRecordClose();
}

uint8_t fSoundRecording() { return pSoundRecording; }

const char *fSoundRecordMenuTitle() { return pSoundRecording ? TITLE_STOP : TITLE_START; }

void fSoundSetRecordMenuHook(void (*hook)(const char *title)) { pRecordMenuHook = hook; }

void prvSoundRingState(QBSoundRingState *out) {
    out->filled = pSoundFilled;
    out->readIndex = pSoundReadIndex;
    out->writeIndex = pSoundWriteIndex;
    out->priming = pSoundPriming;
    out->bufferBytes = pSoundBufferBytes;
}

void prvSoundSetRecordLimit(uint32_t maxDataBytes) { pSoundRecordLimit = maxDataBytes; }
