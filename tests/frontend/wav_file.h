// Reading back a WAV file the recording wrote: its header fields and 16-bit samples, and
// whether the header's sizes match the file. Header-only, for the sound tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline uint32_t le32(const uint8_t *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

struct Wav {
    bool valid = false;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

// Reads a WAV file; valid when its RIFF and data sizes match the file.
inline Wav readWav(const std::string &path) {
    Wav w;
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (d.size() < 44 || memcmp(d.data(), "RIFF", 4) || memcmp(d.data() + 8, "WAVE", 4) ||
        memcmp(d.data() + 12, "fmt ", 4) || memcmp(d.data() + 36, "data", 4))
        return w;
    const uint32_t dataBytes = le32(&d[40]);
    w.valid = le32(&d[4]) == d.size() - 8 && dataBytes == d.size() - 44 && le32(&d[16]) == 16;
    w.format = le16(&d[20]);
    w.channels = le16(&d[22]);
    w.rate = le32(&d[24]);
    w.bits = le16(&d[34]);
    w.valid = w.valid && le32(&d[28]) == w.rate * w.channels * w.bits / 8 &&
              le16(&d[32]) == w.channels * w.bits / 8;
    for (size_t i = 44; i + 1 < d.size(); i += 2)
        w.samples.push_back(int16_t(le16(&d[i])));
    return w;
}
