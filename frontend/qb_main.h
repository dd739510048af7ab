// The front end's public face: start-up (fInit) with the plug-in hand-over, the event loop
// (fExec), the public entry points the console calls, the alerts and the fatal assertion.
// Owns gPluginActive, gPlugin, gConfigParameters and the requested frame size gVideoWidth and
// gVideoHeight. Every public entry point first tests gPluginActive and, when set, forwards to
// its slot in gPlugin. Called by the console's entry point and callbacks and by every front-end
// module, on the main thread; fAssert may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/qb_config.h"

constexpr uint32_t QB_LIBRARY_VERSION = 0x3000;
#define QB_LIBRARY_VERSION_STRING "3.0"

// ---- The plug-in's entry points, in lookup order ----

typedef uint8_t (*QBHandshakeProc)(uint32_t libraryVersion, const char *libraryVersionText);

struct QBPluginEntries {
    void (*QBInit)(QBConfigParameters *cfg);
    void (*QBExecute)(void);
    void (*QBTerm)(void);
    void (*QBSetProxyType)(uint32_t hfsType);
    void (*QBSetVideoDimensions)(uint32_t width, uint32_t height);
    void (*QBSetVideoDisplayDimensions)(uint32_t width, uint32_t height);
    void (*QBSetFrameRate)(uint32_t fps);
    void (*QBSetFreezePath)(const char *path);
    void (*QBHeadsUpAlert)(const char *message, const char *information);
    const char *(*QBGetOutputPath)(int32_t folder, const char *extension);
    void (*QBAssert)(const char *expression, const char *file, int32_t line);
    void (*QBDisplayPlacard)(const char *text);
    void (*QBSetPathFileType)(const char *path, uint32_t hfsType);
    void (*QBSetHardwareEnvironCRCs)(uint32_t crc0, uint32_t crc1, uint32_t crc2, uint32_t crc3);
    uint8_t (*QBGetMouse)(int32_t *x, int32_t *y, uint8_t *button);
    QBHandshakeProc ZAHandshake;
};

extern uint8_t gPluginActive; // 1 once fInit has accepted the plug-in
extern void *gPluginBundle;   // the loaded plug-in, kept for the whole run
extern QBPluginEntries gPlugin;

extern QBConfigParameters *gConfigParameters; // set by the built-in fInit only
extern uint32_t gVideoWidth, gVideoHeight;    // the requested emulated frame size

// ---- Public entry points ----

void fInit(QBConfigParameters *cfg);
void fExec(void);
void fTerm(void);
void fSetProx(uint32_t hfsType);
void fSetVideoDims(uint32_t width, uint32_t height);
void fSetVideoDisplayDims(uint32_t width, uint32_t height);
// All fifteen forwarding wrappers live here and in qb_file; the built-in bodies of
// fSetFrameRate and fDisplayPlacard are fSetFrameRateBuiltIn (qb_framerate) and
// fDisplayPlacardBuiltIn (qb_placard), and of fGetMouse fGetMouseBuiltIn (qb_input).
void fSetFrameRate(uint32_t fps);
void fSetFreezePath(const char *path); // qb_file
void fHeadsUpAlert(const char *message, const char *information);
const char *fGetOutput(int32_t folder, const char *extension); // qb_file
void fAssert(const char *expression, const char *file, int32_t line);
void fDisplayPlacard(const char *text);                // built in: qb_placard
void fSetPathFile(const char *path, uint32_t hfsType); // qb_file
void fSetHardwareCRCs(uint32_t crc0, uint32_t crc1, uint32_t crc2, uint32_t crc3);
uint8_t fGetMouse(int32_t *x, int32_t *y, uint8_t *button); // built in: qb_input

// The assertion check of the front-end modules: the failed expression's text, file and line.
#define QB_ASSERT(expr)                                                                            \
    do {                                                                                           \
        if (!(expr)) fAssert(#expr, __FILE__, __LINE__);                                           \
    } while (0)

// Used by the forwarding rule: with the plug-in active, an empty slot is a fatal assertion
// named after the entry point.
#define QB_PLUGIN_SLOT(slot, name)                                                                 \
    do {                                                                                           \
        if (!gPlugin.slot) fAssert(name, __FILE__, __LINE__);                                      \
    } while (0)

// ---- Start-up internals, for the tests ----

// The text of the fatal assertion's informative line: "%s\n%s, line %i" of expression, the
// path's last component and line, at most 511 characters.
void prvAssertText(char *out, size_t size, const char *expression, const char *file, int32_t line);

// Looks for the plug-in in the local data folders, then the user's, and loads the first one
// that passes the checks. Returns the loaded bundle, or nullptr when there is none.
void *prvPluginFind(void);

// 1 when a main thread has been recorded and the caller is not on it.
uint8_t prvOffMainThread(void);
