// A RIFF/WAVE file writer for linear PCM: the 44-byte header is written at the open and its
// RIFF and data sizes are rewritten after every write of samples, so the file is a valid WAV
// holding everything written so far at every moment: a recording ended by a crash or a kill
// plays up to its last write. Writes go straight to the file (no buffering), so what a write
// reports is what the file holds; after a failed write the file is cut back to the samples
// that were written completely and closed with a valid header.
// Used by qb_sound's recording on the main thread; plain POSIX, no toolkit.
#pragma once
#include <cstdint>

constexpr uint32_t WAV_HEADER_BYTES = 44;
// The RIFF size field (file size less 8) is 32 bits: the sample data may not pass this.
constexpr uint32_t WAV_MAX_DATA_BYTES = 0xFFFFFFFFu - (WAV_HEADER_BYTES - 8);

struct WavWriter {
    int fd = -1;
    uint32_t frequency = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t dataBytes = 0;                     // sample bytes in the file
    uint32_t maxDataBytes = WAV_MAX_DATA_BYTES; // the limit; lowered by tests
    int lastError = 0;                          // errno of the failure, 0 for none
};

enum WavResult : int32_t {
    WAV_OK = 0,
    WAV_FULL = 1,  // the bytes would pass maxDataBytes; nothing was written
    WAV_ERROR = 2, // the write failed; the file holds what came before it
};

// Creates (or replaces) the file and writes the header. Returns 1 when open; 0 with lastError
// set when the file cannot be created.
uint8_t wav_open(WavWriter *w, const char *path, uint32_t frequency, uint16_t channels,
                 uint16_t bits);
// Appends samples in host order (16-bit samples are stored little-endian), then brings the
// header's sizes up to date.
WavResult wav_write(WavWriter *w, const void *samples, uint32_t bytes);
// Writes the sizes once more and closes. Returns 1 when the header was written and the file closed
// without error. Safe on a writer that is not open.
uint8_t wav_close(WavWriter *w);
