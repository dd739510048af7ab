// Stand-ins for everything the main loop, the video path and the overlays call outside
// themselves: the configuration block, the preferences, the assertion, the timer, the view,
// the window, OpenGL, the sound ring, the file quick keys, the scaler list and text rendering.
// Each records what it was asked so the tests can check calls and their order.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qb_config.h"
#include "scalers/blitter.h"

struct VideoFakes {
    // preferences
    std::map<std::string, int32_t> ints;
    std::map<std::string, std::string> strings;
    // assertion
    std::vector<std::string> asserts;
    // timer
    std::vector<double> timerStarts;    // intervals passed to platform_timer_start
    std::vector<double> timerIntervals; // intervals passed to platform_timer_set_interval
    int timerStops = 0;
    bool timerRunning = false;
    // clock
    double now = 1000.0;
    // view, window, OpenGL
    int draws = 0;
    bool windowExists = true;
    int quits = 0;
    int setupTextures = 0;
    int initGL = 0;
    int swapIntervals = 0;
    // placards as passed to fDisplayPlacard
    std::vector<std::string> placards;
    // sound ring: buffers available and waiting
    int16_t soundBuffer[735];
    int soundFree = 1000; // buffers fSoundNextBuffer may still hand out
    int soundWaiting = 0; // committed and not played
    int soundNext = 0, soundCommits = 0, soundStarts = 0, soundStopsCount = 0;
    double soundPace = 1.0; // what fSoundPace gives
    int soundPaces = 0;
    // quick keys
    int freezes = 0, defrosts = 0, screenshots = 0, records = 0;
    // text rendering: the bitmap size fPlacardRenderText makes, and its one colour
    int32_t placardW = 40, placardH = 20;
    Pixel555 placardColour = 0x7FFF;
    int renders = 0;
};

extern VideoFakes gFakes;

// Resets the fakes, installs the fake clock and fills a small configuration block with the
// given buttons (the end record added), framerate 60 and sound on.
void fakes_reset(std::vector<QBButton> buttons = {});

// A scaler list for the tests: "Plain" 1 and 2, "Twin" 2, "Twin" 3 (copies scaled by size).
extern BlitterEntry gFakeBlitterList[];
// Called by those scalers before they scale, on the scaling thread, when set (fakes_reset
// clears it): a test may hold a scale there.
extern void (*gFakeScaleHook)();
