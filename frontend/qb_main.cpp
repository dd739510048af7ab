// Start-up with the plug-in hand-over, the public entry points with their forwarding rule,
// the alerts and the fatal assertion.
#include "qb_main.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/alert.h"
#include "platform/folders.h"
#include "platform/plugin.h"
#include "platform/settings.h"
#include "qb_app.h"
#include "qb_file.h"
#include "qb_framerate.h"
#include "qb_input.h"
#include "qb_main_loop.h"
#include "qb_menus.h"
#include "qb_placard.h"
#include "qb_prefs.h"
#include "qb_recent.h"
#include "qb_render.h"
#include "qb_window.h"

uint8_t gPluginActive;
void *gPluginBundle;
QBPluginEntries gPlugin;
QBConfigParameters *gConfigParameters;
uint32_t gVideoWidth, gVideoHeight;

namespace {

// Static initialisation runs on the thread that runs main.
const std::thread::id pMainThread = std::this_thread::get_id();
std::atomic<bool> pAsserting{false};

// Largest frame the buffers are sized for: 50 bytes per pixel must stay far inside 32 bits.
constexpr uint32_t MAX_VIDEO_SIDE = 4096;

// The bundle's path inside one data folder.
constexpr const char *BUNDLE_PATH = "Zantifex/Zantifex 3.bundle";
std::string bundle_in(const std::string &dir) { return dir + "/" + BUNDLE_PATH; }

bool exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

[[noreturn]] void end_program(int status) {
    settings_sync();
    fflush(stdout);
    fflush(stderr);
    _exit(status);
}

struct EntryName {
    const char *symbol;
    void **slot;
};

} // namespace

uint8_t prvOffMainThread(void) { return std::this_thread::get_id() != pMainThread ? 1 : 0; }

void prvAssertText(char *out, size_t size, const char *expression, const char *file, int32_t line) {
    const char *name = file ? file : "";
    const char *slash = strrchr(name, '/');
    if (slash) name = slash + 1;
    size_t limit = size < 512 ? size : 512; // 511 characters and the terminator
    snprintf(out, limit, "%s\n%s, line %i", expression ? expression : "", name, int(line));
}

// The bundle in one data folder, loaded when it is there and passes the checks (a refused or
// unloadable one is reported on standard error and skipped); nullptr otherwise.
static void *prvPluginTry(const std::string &dir) {
    if (!exists(bundle_in(dir))) return nullptr;
    return plugin_open(dir.c_str(), BUNDLE_PATH);
}

void *prvPluginFind(void) {
    // The local folders are only searched; none existing means no plug-in there.
    for (const std::string &dir : folders_local_data())
        if (void *bundle = prvPluginTry(dir)) return bundle;
    std::string user;
    if (!folders_user_data(user)) {
        fHeadsUpAlert("Unable to find the NSUserDomainMask Application Support directory. This "
                      "should never happen.",
                      nullptr);
        end_program(1);
    }
    return prvPluginTry(user);
}

// ---- Start-up ----

void fInit(QBConfigParameters *cfg) {
    gPluginActive = 0;
    // Alerts carry the product's name as their title, from the first one on.
    if (cfg)
        alert_set_application_name(
            std::string(cfg->app_name, strnlen(cfg->app_name, sizeof cfg->app_name)).c_str());

    void *bundle = prvPluginFind();
    if (bundle) {
        gPluginBundle = bundle;
        gPlugin = QBPluginEntries{};
        gPlugin.ZAHandshake =
            reinterpret_cast<QBHandshakeProc>(plugin_symbol(bundle, "ZAHandshake"));
        bool complete = gPlugin.ZAHandshake != nullptr;
        if (complete) {
            if (gPlugin.ZAHandshake(QB_LIBRARY_VERSION, QB_LIBRARY_VERSION_STRING) == 0)
                end_program(1);
            const EntryName entries[] = {
                {"QBInit", reinterpret_cast<void **>(&gPlugin.QBInit)},
                {"QBExecute", reinterpret_cast<void **>(&gPlugin.QBExecute)},
                {"QBTerm", reinterpret_cast<void **>(&gPlugin.QBTerm)},
                {"QBSetProxyType", reinterpret_cast<void **>(&gPlugin.QBSetProxyType)},
                {"QBSetVideoDimensions", reinterpret_cast<void **>(&gPlugin.QBSetVideoDimensions)},
                {"QBSetVideoDisplayDimensions",
                 reinterpret_cast<void **>(&gPlugin.QBSetVideoDisplayDimensions)},
                {"QBSetFrameRate", reinterpret_cast<void **>(&gPlugin.QBSetFrameRate)},
                {"QBSetFreezePath", reinterpret_cast<void **>(&gPlugin.QBSetFreezePath)},
                {"QBHeadsUpAlert", reinterpret_cast<void **>(&gPlugin.QBHeadsUpAlert)},
                {"QBGetOutputPath", reinterpret_cast<void **>(&gPlugin.QBGetOutputPath)},
                {"QBAssert", reinterpret_cast<void **>(&gPlugin.QBAssert)},
                {"QBDisplayPlacard", reinterpret_cast<void **>(&gPlugin.QBDisplayPlacard)},
                {"QBSetPathFileType", reinterpret_cast<void **>(&gPlugin.QBSetPathFileType)},
                {"QBSetHardwareEnvironCRCs",
                 reinterpret_cast<void **>(&gPlugin.QBSetHardwareEnvironCRCs)},
                {"QBGetMouse", reinterpret_cast<void **>(&gPlugin.QBGetMouse)},
            };
            for (const EntryName &e : entries) {
                *e.slot = plugin_symbol(bundle, e.symbol);
                if (!*e.slot) complete = false;
            }
        }
        if (!complete) {
            fHeadsUpAlert("Unable to load Zantifex.",
                          "One of the required functions was missing from the Zantifex bundle. "
                          "Please download and install the latest release to resolve this "
                          "issue.");
            end_program(1);
        }
        gPluginActive = 1;
        gPlugin.QBInit(cfg);
        return;
    }

    printf("Quobrix Library v%s - the Ombrel desktop front end\n", QB_LIBRARY_VERSION_STRING);
    fflush(stdout);

    QB_ASSERT(cfg);
    if (!cfg) return;
    gConfigParameters = cfg;
    gFreezePath[0] = 0;
    // The application object and its delegates (gApplication, gAppDelegate, gWindowDelegate,
    // gViewDelegate) are made together.
    uint8_t made = fAppCreate();
    if (!made) fAssert("gAppDelegate", __FILE__, __LINE__);

    gVideoWidth = cfg->video_width;
    gVideoHeight = cfg->video_height;

    fPrefsDefaults();
    // A settings write that fails is said on standard error and, while running, on a placard.
    settings_set_report_hook(fDisplayPlacard);
    fRenderInit();
    fMenusBuild();
    fRecentInit();
    if (!cfg->file_bound_window) fWindowCreate();
}

// ---- Public entry points ----

void fExec(void) {
    if (gPluginActive) {
        QB_PLUGIN_SLOT(QBExecute, "fExec");
        gPlugin.QBExecute();
        return;
    }
    fAppExec();
}

void fTerm(void) {
    if (gPluginActive) {
        QB_PLUGIN_SLOT(QBTerm, "fTerm");
        gPlugin.QBTerm();
    }
}

void fSetProx(uint32_t hfsType) {
    if (gPluginActive) {
        QB_PLUGIN_SLOT(QBSetProxyType, "fSetProx");
        gPlugin.QBSetProxyType(hfsType);
        return;
    }
    if (gConfigParameters) gConfigParameters->proxy_type = hfsType;
}

void fSetVideoDims(uint32_t width, uint32_t height) {
    if (gPluginActive) {
        QB_PLUGIN_SLOT(QBSetVideoDimensions, "fSetVideoDims");
        gPlugin.QBSetVideoDimensions(width, height);
        return;
    }
    if (width == gVideoWidth && height == gVideoHeight) return;
    // The scalers need a width that is a multiple of 4 and an even height.
    QB_ASSERT(width > 0 && width <= MAX_VIDEO_SIDE && width % 4 == 0);
    QB_ASSERT(height > 0 && height <= MAX_VIDEO_SIDE && height % 2 == 0);
    if (width == 0 || width > MAX_VIDEO_SIDE || width % 4 || height == 0 ||
        height > MAX_VIDEO_SIDE || height % 2)
        return;
    gVideoWidth = width;
    gVideoHeight = height;
    if (fWindowExists()) {
        // Frees, reallocates and reselects under one hold of the render lock.
        fRenderSetVideoSize(width, height);
        fWindowSetMinSize();
    }
}

void fSetVideoDisplayDims(uint32_t width, uint32_t height) {
    if (gPluginActive) {
        QB_PLUGIN_SLOT(QBSetVideoDisplayDimensions, "fSetVideoDisplayDims");
        gPlugin.QBSetVideoDisplayDimensions(width, height);
        return;
    }
    if (fWindowExists()) fWindowSetMinSize();
}

void fSetFrameRate(uint32_t fps) {
    if (gPluginActive) {
        QB_PLUGIN_SLOT(QBSetFrameRate, "fSetFrameRate");
        gPlugin.QBSetFrameRate(fps);
        return;
    }
    fSetFrameRateBuiltIn(fps);
}

void fHeadsUpAlert(const char *message, const char *information) {
    if (gPluginActive) {
        QB_PLUGIN_SLOT(QBHeadsUpAlert, "fHeadsUpAlert");
        gPlugin.QBHeadsUpAlert(message, information);
        return;
    }
    alert_show(message, information, "OK");
}

void fAssert(const char *expression, const char *file, int32_t line) {
    if (gPluginActive && gPlugin.QBAssert) {
        gPlugin.QBAssert(expression, file, line);
        return;
    }
    if (!expression) return;
    char text[512];
    prvAssertText(text, sizeof text, expression, file, line);
    // Off the main thread, or when an assertion fails while the first one is being reported,
    // nothing of the user interface is touched.
    if (prvOffMainThread() || pAsserting.exchange(true)) {
        fprintf(stderr, "Fatal Assertion Failure\n%s\n", text);
        fflush(stderr);
        _exit(1);
    }
    // The alert runs its own event loop: the tick and the scaling thread must not run under it.
    fTimerStop();
    fRenderStopThread();
    alert_show("Fatal Assertion Failure", text, "Quit");
    end_program(1);
}

void fDisplayPlacard(const char *text) {
    if (gPluginActive) {
        QB_PLUGIN_SLOT(QBDisplayPlacard, "fDisplayPlacard");
        gPlugin.QBDisplayPlacard(text);
        return;
    }
    fDisplayPlacardBuiltIn(text);
}

void fSetHardwareCRCs(uint32_t crc0, uint32_t crc1, uint32_t crc2, uint32_t crc3) {
    if (gPluginActive) {
        QB_PLUGIN_SLOT(QBSetHardwareEnvironCRCs, "fSetHardwareCRCs");
        gPlugin.QBSetHardwareEnvironCRCs(crc0, crc1, crc2, crc3);
        return;
    }
    // Built in, the image's checksum keys the cartridge's quick state.
    fFileSetImageCRC(crc0);
}

uint8_t fGetMouse(int32_t *x, int32_t *y, uint8_t *button) {
    if (gPluginActive) {
        QB_PLUGIN_SLOT(QBGetMouse, "fGetMouse");
        return gPlugin.QBGetMouse(x, y, button);
    }
    return fGetMouseBuiltIn(x, y, button);
}
