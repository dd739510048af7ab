// Helpers of the HQnX tests: colours by channel, the per-channel reference blend, the
// reference difference test in channel terms, and a rig that runs a scaler on a frame in
// buffers of exactly the sizes the scalers may touch.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>
#include "scalers/hq/hq.h"

inline Pixel555 rgb(int r, int g, int b) { return Pixel555((r << 10) | (g << 5) | b); }
inline int red_of(Pixel555 p) { return (p >> 10) & 31; }
inline int green_of(Pixel555 p) { return (p >> 5) & 31; }
inline int blue_of(Pixel555 p) { return p & 31; }
std::string describe(Pixel555 p);

// floor(sum(weight * channel) / sum(weight)) for each channel separately.
Pixel555 reference_blend(const std::vector<int> &weights, const std::vector<Pixel555> &ops);

// The difference test stated on the 5-bit channels.
bool reference_differ(Pixel555 a, Pixel555 b);

// The neighbour pattern of w[4] in a 3x3 neighbourhood w[0..8] (w1 to w9).
int reference_pattern(const Pixel555 *w);

struct HQScaler {
    const char *name;
    int n;
    BlitterFunc func;
};
extern const HQScaler kHQScalers[3];
inline void PrintTo(const HQScaler &s, std::ostream *os) { *os << s.name; }

// A frame, its delta buffer and its output. The source holds the frame and the one pixel after
// it, the delta buffer width * height + 1 entries, the output exactly its rectangle, so that
// the address sanitizer catches any access beyond what the scalers may touch; the output rows
// are padded by `pad` pixels of poison to catch stray writes without it.
struct HQRig {
    int width, height, n, pad;
    std::vector<Pixel555> src, delta, out;
    HQRig(int width, int height, int n, int pad = 0);
    Pixel555 &at(int x, int y) { return src[size_t(y) * width + x]; }
    int out_width() const { return width * n; }
    int out_pitch() const { return width * n + pad; }
    Pixel555 out_at(int x, int y) const { return out[size_t(y) * out_pitch() + x]; }
    void run(BlitterFunc f);
    // Every pixel drawn: a delta buffer that matches no source pixel.
    void run_full(BlitterFunc f);
};

constexpr Pixel555 kPoison = 0xFFFF;
