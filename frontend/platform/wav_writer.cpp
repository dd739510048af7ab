// RIFF/WAVE writing on POSIX file descriptors, every field little-endian.
#include "wav_writer.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes the low byte first whatever the host's order, so 0x0000002C becomes 2C 00 00 00; put16
// below does the same with two bytes.
void put32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void put16(uint8_t *p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Builds the whole 44-byte header from the writer's current fields. It is called at the open
// (dataBytes 0), after each write and at the close. The block is one frame: 2 channels of 16 bits
// give 4 bytes, and at 44100 Hz a byte rate of 176400.
void prvHeader(const WavWriter *w, uint8_t *h) {
    const uint16_t block = uint16_t(w->channels * (w->bits / 8));
    memcpy(h + 0, "RIFF", 4);
    // 36 plus dataBytes; maxDataBytes keeps this sum within 32 bits.
    put32(h + 4, WAV_HEADER_BYTES - 8 + w->dataBytes);
    memcpy(h + 8, "WAVE", 4);
    memcpy(h + 12, "fmt ", 4);
    put32(h + 16, 16);
    put16(h + 20, 1); // linear PCM
    put16(h + 22, w->channels);
    put32(h + 24, w->frequency);
    put32(h + 28, w->frequency * block);
    put16(h + 32, block);
    put16(h + 34, w->bits);
    memcpy(h + 36, "data", 4);
    put32(h + 40, w->dataBytes);
}

// Writes all bytes at offset; false on any failure or short write.
bool prvWriteAt(int fd, const uint8_t *p, size_t n, off_t offset) {
    // Retries on EINTR and goes on after a partial write. A return of 0 counts as failure, so the
    // loop cannot spin.
    while (n > 0) {
        const ssize_t done = pwrite(fd, p, n, offset);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        p += done;
        n -= size_t(done);
        offset += done;
    }
    return true;
}

} // namespace

uint8_t wav_open(WavWriter *w, const char *path, uint32_t frequency, uint16_t channels,
                 uint16_t bits) {
    // Only the limit outlives the reset; every other field, lastError included, starts over.
    const uint32_t limit = w->maxDataBytes;
    *w = WavWriter();
    w->maxDataBytes = limit;
    w->frequency = frequency;
    w->channels = channels;
    w->bits = bits;
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        w->lastError = errno;
        return 0;
    }
    uint8_t header[WAV_HEADER_BYTES];
    prvHeader(w, header);
    if (!prvWriteAt(fd, header, sizeof header, 0)) {
        w->lastError = errno ? errno : EIO;
        close(fd);
        // A file that could not get its header is removed rather than left empty.
        unlink(path);
        return 0;
    }
    w->fd = fd;
    return 1;
}

WavResult wav_write(WavWriter *w, const void *samples, uint32_t bytes) {
    if (w->fd < 0) return WAV_ERROR;
    // Comparing with the room left, rather than adding to dataBytes, cannot wrap the 32-bit sum.
    if (bytes > w->maxDataBytes - w->dataBytes) return WAV_FULL;
    const uint8_t *p = static_cast<const uint8_t *>(samples);
    uint8_t swapped[4096];
    // Byte swapping is done only on a big-endian host and only for 16-bit samples; other widths
    // are written as given.
    const bool swap = w->bits == 16 && std::endian::native == std::endian::big;
    uint32_t done = 0;
    while (done < bytes) {
        uint32_t n = bytes - done;
        const uint8_t *src = p + done;
        if (swap) {
            // Chunks of at most 4096 bytes with an even length, so no sample is split between two
            // chunks.
            if (n > sizeof swapped) n = sizeof swapped;
            n &= ~1u;
            if (n == 0) break;
            for (uint32_t i = 0; i < n; i += 2) {
                swapped[i] = src[i + 1];
                swapped[i + 1] = src[i];
            }
            src = swapped;
        }
        // Cleared so that a short write which sets no errno is reported as EIO.
        errno = 0;
        // The file offset is the header, plus the samples already counted, plus this call's
        // progress: dataBytes 1000 and done 4096 give 5140.
        if (!prvWriteAt(w->fd, src, n, off_t(WAV_HEADER_BYTES) + w->dataBytes + done)) {
            w->lastError = errno ? errno : EIO;
            // Whatever part of this write landed is cut off again; a failure here leaves
            // trailing bytes that the patched sizes exclude.
            const int cut = ftruncate(w->fd, off_t(WAV_HEADER_BYTES) + w->dataBytes);
            (void)cut;
            return WAV_ERROR;
        }
        done += n;
    }
    // The samples are in the file before the sizes that count them: a kill between the two
    // writes leaves a valid file one write shorter.
    uint8_t header[WAV_HEADER_BYTES];
    // Kept so that a failed header write can restore the count; the truncation then removes the
    // samples the header does not count.
    const uint32_t before = w->dataBytes;
    w->dataBytes += bytes;
    prvHeader(w, header);
    errno = 0;
    if (!prvWriteAt(w->fd, header, sizeof header, 0)) {
        w->lastError = errno ? errno : EIO;
        w->dataBytes = before;
        const int cut = ftruncate(w->fd, off_t(WAV_HEADER_BYTES) + w->dataBytes);
        (void)cut;
        return WAV_ERROR;
    }
    return WAV_OK;
}

uint8_t wav_close(WavWriter *w) {
    // A writer that is not open returns 0 and touches no file.
    if (w->fd < 0) return 0;
    uint8_t header[WAV_HEADER_BYTES];
    prvHeader(w, header);
    bool ok = prvWriteAt(w->fd, header, sizeof header, 0);
    // Keeps the errno of an earlier failed write rather than replacing it.
    if (!ok && w->lastError == 0) w->lastError = errno ? errno : EIO;
    // A close failure is recorded only when the header write succeeded, so the first error is the
    // one kept.
    if (close(w->fd) != 0 && ok) {
        ok = false;
        w->lastError = errno;
    }
    w->fd = -1;
    return ok ? 1 : 0;
}
