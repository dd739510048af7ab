// The buffers a scaler meets in the front end, with poisoned margins to catch stray writes:
// a back buffer with 16 black guard rows above the frame and 112 below, a delta buffer of
// 16 x (height + 128) x width bytes zeroed like the front end's, and an output of exactly
// the output size (or with padding columns) between two guard areas. Also the list lookup
// and test frames drawn from the console's palette.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "scalers/blitter.h"

constexpr Pixel555 POISON = 0xa5a5; // bit 15 set: no scaler produces it from clean pixels
constexpr uint8_t POISON_BYTE = 0xa5;

// The scaler list, built once.
const BlitterEntry *scaler_list();
const BlitterEntry &scaler(const char *name, int size);
bool is_sai(const BlitterEntry &e);             // 2xSaI, Super 2xSaI, Super Eagle
bool is_first_three(const BlitterEntry &e);     // redraws the first three blocks of every row
std::string entry_label(const BlitterEntry &e); // "Horizontal_25pct_3x", for test names

struct Rig {
    static constexpr int GUARD = 256;       // poisoned pixels before and after the output
    static constexpr int DELTA_GUARD = 256; // poisoned bytes after the delta buffer

    int w, h, size, pitchPx;
    std::vector<Pixel555> back;
    std::vector<uint8_t> delta;
    std::vector<Pixel555> out;

    // padPx extra pixels at the end of every output row.
    Rig(int width, int height, int scale, int padPx = 0)
        : w(width), h(height), size(scale), pitchPx(width * scale + padPx),
          back((size_t)(16 + height + 112) * width, 0),
          delta((size_t)16 * width * (height + 128) + DELTA_GUARD, 0),
          out((size_t)GUARD * 2 + (size_t)pitchPx * height * scale, POISON) {
        clear();
    }
    int outW() const { return w * size; }
    int outH() const { return h * size; }
    Pixel555 *frame() { return back.data() + 16 * w; }
    Pixel555 *output() { return out.data() + GUARD; }
    Pixel555 &px(int X, int Y) { return output()[(size_t)Y * pitchPx + X]; }
    size_t deltaBytes() const { return delta.size() - DELTA_GUARD; }

    // Zeroes the delta buffer and the output as the front end does before a full draw.
    void clear() {
        std::memset(delta.data(), 0, deltaBytes());
        std::memset(delta.data() + deltaBytes(), POISON_BYTE, DELTA_GUARD);
        std::fill(out.begin(), out.end(), POISON);
        for (int Y = 0; Y < outH(); ++Y)
            for (int X = 0; X < outW(); ++X)
                px(X, Y) = 0;
    }
    void poison_output() {
        for (int Y = 0; Y < outH(); ++Y)
            for (int X = 0; X < outW(); ++X)
                px(X, Y) = POISON;
    }
    void poison_delta() { std::memset(delta.data(), POISON_BYTE, deltaBytes()); }
    void set_frame(const std::vector<Pixel555> &f) { std::copy(f.begin(), f.end(), frame()); }
    void draw(BlitterFunc f) { f(frame(), 2 * w, delta.data(), output(), 2 * pitchPx, w, h); }
    // The output rectangle, row by row.
    std::vector<Pixel555> picture() {
        std::vector<Pixel555> p;
        p.reserve((size_t)outW() * outH());
        for (int Y = 0; Y < outH(); ++Y)
            for (int X = 0; X < outW(); ++X)
                p.push_back(px(X, Y));
        return p;
    }
    // Pixels outside the output rectangle still poisoned: guards and padding columns.
    bool margins_intact() {
        for (int i = 0; i < GUARD; ++i)
            if (out[i] != POISON || out[out.size() - 1 - i] != POISON) return false;
        for (int Y = 0; Y < outH(); ++Y)
            for (int X = outW(); X < pitchPx; ++X)
                if (px(X, Y) != POISON) return false;
        for (size_t i = deltaBytes(); i < delta.size(); ++i)
            if (delta[i] != POISON_BYTE) return false;
        return true;
    }
};

// A frame of w x h drawn from the 16 console colours: 8 x 8 tiles of two colours with random
// patterns, and a few 16 x 16 sprites over them.
std::vector<Pixel555> palette_frame(int w, int h, unsigned seed);
// Every pixel an independent random 15-bit colour.
std::vector<Pixel555> noise_frame(int w, int h, unsigned seed);
// A frame of one colour, or black with white pixels at the given places.
std::vector<Pixel555> flat_frame(int w, int h, Pixel555 colour);
std::vector<Pixel555> dots_frame(int w, int h, std::initializer_list<std::pair<int, int>> dots,
                                 Pixel555 colour = 0x7fff);

// One draw of `frame` over a poisoned output with a delta buffer that matches no pixel, so
// every pixel the scaler writes at all is drawn; pixels it never writes read POISON.
// With cleanDelta the delta buffer is zeroed instead (the 2xSaI family's size 4 needs it).
std::vector<Pixel555> draw_once(const BlitterEntry &e, int w, int h,
                                const std::vector<Pixel555> &frame, bool cleanDelta = false);
