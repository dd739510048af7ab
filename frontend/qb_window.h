// The emulation window: creation with everything that runs while it exists (buffers, scaler,
// sound, scaling thread, tick timer), its sizing with the aspect correction, and the one
// teardown every way of ending the emulation goes through. The window class and its delegate
// (QBWindowDelegate: close, drag and drop, focus loss, timer target) live in qb_window.cpp.
// Main thread only. Toolkit-free interface.
#pragma once
#include <cstdint>
#include <string>

void fWindowCreate(); // creates (or re-creates) the window
void fWindowClose();  // the teardown
uint8_t fWindowExists();
// UTF-8 path or NULL: the window's file, whose name leads the title ("game.rom — Ombrel").
void fWindowSetRepresentedURL(const char *path);
// The window's title for that file: its name, an em dash and the product's name; the product's
// name alone without a file.
std::string fWindowTitle(const char *path);
void fWindowSetMinSize();
// After a scaler choice: when the chosen scaler's size differs from the one the window was last
// sized for, the window takes the size it would open with now (the scaled frame, the aspect
// correction and the menu bar), keeping its top-left corner. Nothing without a window.
void fWindowFollowScaler();
uint8_t fWindowIsKey();
void fQuit();             // teardown when a window exists, then the event loop stops
uint8_t fNetworkActive(); // always 0: no network play
// The display has gone (platform/display.h calls it, then ends the program): what fQuit keeps is
// kept (the game first in the recent list with a new thumbnail, a running recording finished,
// the settings written) and the scaling thread stopped, but nothing needing the display is
// tried: no OpenGL, window, menu, placard or alert. The settings' report hook is taken away, so
// a failed write is said on standard error alone.
void fQuitDisplayLost();

// Content size for a scale of blitterSize over a width × height frame: height from
// QB::Video::AspectRatio (1: 4:3 of the width, 2: 16:9, else the scaled frame height).
// Unsigned 32-bit arithmetic, the corrected heights derived from the width and rounded down.
inline void fWindowContentSize(uint32_t blitterSize, uint32_t width, uint32_t height,
                               int32_t aspect, uint32_t *contentWidth, uint32_t *contentHeight) {
    const uint32_t w = blitterSize * width;
    *contentWidth = w;
    *contentHeight = aspect == 1 ? (w * 3) / 4 : aspect == 2 ? (w * 9) / 16 : blitterSize * height;
}
