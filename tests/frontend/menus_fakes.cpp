// Stand-ins for what the menu bar, the recent list and the screenshots call outside
// themselves.
#include "menus_fakes.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "console/tesquin_qb.h"
#include "qb_file.h"
#include "qb_main.h"
#include "qb_main_loop.h"
#include "qb_render.h"
#include "qb_sound.h"

MenuFakes gMenuFakes;

// Globals the code under test reads; after menu_fakes_reset, gConfigParameters points at the
// test's cfg.
QBConfigParameters *gConfigParameters;
std::string gCurrentFileURL;
uint32_t gBackVideoWidth, gBackVideoHeight;
Pixel555 *gBackVideoBuffer[2];
uint32_t gBackBufferIndex;

namespace {
// Owns the back buffer's pixels; gBackVideoBuffer[1] points into it, so that pointer holds only
// until the next menu_fakes_set_frame.
std::vector<Pixel555> pFrame;
}

void menu_fakes_reset(QBConfigParameters *cfg) {
    gMenuFakes = MenuFakes{};
    // Fills the console's block, then copies it into the caller's cfg, which must outlive every
    // use through gConfigParameters.
    tesquin_qb_fill_config();
    *cfg = tesquin_config;
    gConfigParameters = cfg;
    gCurrentFileURL.clear();
    menu_fakes_set_frame(0, 0, nullptr);
}

void menu_fakes_set_frame(uint32_t width, uint32_t height, uint16_t (*pixel)(int x, int y)) {
    gBackBufferIndex = 1;
    // Buffer 0 is never set and buffer 1 only once pixels are drawn, so a zero size or null pixel
    // leaves both null while width and height still take the given values.
    gBackVideoBuffer[0] = gBackVideoBuffer[1] = nullptr;
    gBackVideoWidth = width;
    gBackVideoHeight = height;
    // The size_t cast keeps width × height from wrapping in 32 bits; pixels are row-major, so at
    // width 4 the pixel (1, 2) lands at index 9.
    pFrame.assign(size_t(width) * height, 0);
    if (!pixel || !width || !height) return;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            pFrame[y * width + x] = pixel(int(x), int(y));
    gBackVideoBuffer[1] = pFrame.data();
}

void fAssert(const char *expression, const char *, int32_t) {
    fprintf(stderr, "ASSERT: %s\n", expression ? expression : "");
    fflush(stderr);
    // _exit skips stdio flushing and static destructors, hence the flush; death tests match status
    // 1 and the printed expression.
    _exit(1);
}

void fDisplayPlacard(const char *text) { gMenuFakes.placards.push_back(text ? text : ""); }
void fHeadsUpAlert(const char *message, const char *) {
    gMenuFakes.alerts.push_back(message ? message : "");
}

void fAppDelegatePerform(QBMenuAction action, uint32_t tag) {
    gMenuFakes.performed.push_back({action, tag});
}

uint8_t fAppDelegateValidate(QBMenuAction action, uint32_t tag) {
    gMenuFakes.validated.push_back({action, tag});
    // Custom items follow the console's answer, as the delegate's rule says.
    if (action == QB_ACTION_CUSTOM && gConfigParameters->handle_menuupdate)
        return gConfigParameters->handle_menuupdate(tag, 1, 0) ? 1 : 0;
    auto it = gMenuFakes.answers.find(action);
    return it == gMenuFakes.answers.end() ? 1 : it->second;
}

const char *fSoundRecordMenuTitle() { return "Start Recording Audio..."; }
void fSoundSetRecordMenuHook(void (*hook)(const char *title)) { gMenuFakes.recordHook = hook; }

uint8_t fFileOpenURL(const char *path) {
    gMenuFakes.opened.push_back(path ? path : "");
    // Every path is recorded, a refused one too; null counts as the empty string.
    return gMenuFakes.refused.count(path ? path : "") ? 0 : 1;
}

// What the console's callbacks call after a load; not reached by these tests.
const char *fGetOutput(int32_t, const char *) { return nullptr; }
void fSetFreezePath(const char *) {}
void fSetHardwareCRCs(uint32_t, uint32_t, uint32_t, uint32_t) {}
void fFileStandardInputRefused(int32_t, size_t) { abort(); }
void fSetPathFile(const char *, uint32_t) {}
