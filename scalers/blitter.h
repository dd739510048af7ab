// The scaler library's public interface: the pixel format, the scaler signature,
// the table of scalers, the list that blitter_init hands the front end, and the
// pixel arithmetic the filter families share.
// Scalers run on the front end's scaling thread, one call at a time, under its render
// lock; blitter_init runs once on the main thread before that thread exists.
#pragma once
#include <cstddef>
#include <cstdint>

// 16 bits in host order, bit 15 ignored: red 14-10, green 9-5, blue 4-0.
typedef uint16_t Pixel555;

// Every scaler: source, source pitch in bytes, delta buffer, destination,
// destination pitch in bytes, source width (a multiple of 4) and height (even).
typedef void (*BlitterFunc)(const Pixel555 *src, uint32_t srcPitch, void *delta, Pixel555 *dst,
                            uint32_t dstPitch, int32_t width, int32_t height);

// --- The table and the list ---

// One row of gBlitterTable: output size 1 to 5, display name, scaler.
struct BlitterDef {
    uint16_t size;
    const char *name;
    BlitterFunc func;
};

// One entry of the list blitter_init returns; an entry of size 0 ends the list.
struct BlitterEntry {
    uint16_t size;
    char name[64];
    BlitterFunc func;
};
static_assert(offsetof(BlitterEntry, size) == 0);
static_assert(offsetof(BlitterEntry, name) == 2);
static_assert(offsetof(BlitterEntry, func) == 72);
static_assert(sizeof(BlitterEntry) == 80);

#ifdef OMBREL_SCALERS_HQ
constexpr int NUM_BLITTERS = 105;
#else
constexpr int NUM_BLITTERS = 102; // HQ2X, HQ3X and HQ4X not built
#endif

// NUM_BLITTERS rows, names together with ascending sizes, then one all-zero row.
extern const BlitterDef gBlitterTable[NUM_BLITTERS + 1];

// Builds the HQnX lookup table, prints the library's start-up line and returns a list of
// NUM_BLITTERS entries in table order plus the all-zero end; NULL when out of memory.
// The caller owns the list.
BlitterEntry *blitter_init();

// --- Interleaved's frame counters ---

// One per size, 0 at start, 0 to 3; only the Interleaved function of that size changes them.
extern uint8_t gInterleaveCounter1x, gInterleaveCounter2x, gInterleaveCounter3x,
    gInterleaveCounter4x, gInterleaveCounter5x;
// Puts all five counters back to their start value, so a test can rely on the phase.
void blit_interleaved_reset_counters();

// --- Pixel arithmetic, exact per channel, bit 15 of the result clear ---

// floor(c / 2)
constexpr Pixel555 pixel_half(Pixel555 x) { return (Pixel555)((x >> 1) & 0x3def); }
// floor(c / 4)
constexpr Pixel555 pixel_quarter(Pixel555 x) { return (Pixel555)((x >> 2) & 0x1ce7); }
// Level 0: 0; 25: floor(c / 4); 50: floor(c / 2); 75: floor(c / 2) + floor(c / 4).
constexpr Pixel555 pixel_dim(Pixel555 x, int level) {
    return level == 25   ? pixel_quarter(x)
           : level == 50 ? pixel_half(x)
           : level == 75 ? (Pixel555)(pixel_half(x) + pixel_quarter(x))
                         : (Pixel555)0;
}
// floor((a + b) / 2); the 0x421 term carries the halves two odd channels lose.
constexpr Pixel555 pixel_average(Pixel555 a, Pixel555 b) {
    return a == b ? a : (Pixel555)(pixel_half(a) + pixel_half(b) + (a & b & 0x421));
}
// floor((a + b + c + d) / 4)
constexpr Pixel555 pixel_average4(Pixel555 a, Pixel555 b, Pixel555 c, Pixel555 d) {
    return (Pixel555)(pixel_quarter(a) + pixel_quarter(b) + pixel_quarter(c) + pixel_quarter(d) +
                      ((((a & 0xc63) + (b & 0xc63) + (c & 0xc63) + (d & 0xc63)) >> 2) & 0xc63));
}
// floor((3a + b) / 4)
constexpr Pixel555 pixel_blend_3_1(Pixel555 a, Pixel555 b) {
    return (Pixel555)(3 * pixel_quarter(a) + pixel_quarter(b) +
                      (((3 * (a & 0xc63) + (b & 0xc63)) >> 2) & 0xc63));
}
