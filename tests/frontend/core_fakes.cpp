// Recording stand-ins for the parts of the front end the tested code calls.
#include "core_fakes.h"

#include <cstdio>

#include "platform/alert.h"
#include "qb_app.h"
#include "qb_framerate.h"
#include "qb_input.h"
#include "qb_main_loop.h"
#include "qb_menus.h"
#include "qb_placard.h"
#include "qb_recent.h"
#include "qb_render.h"
#include "qb_window.h"

FakeFrontEnd gFake;
std::vector<std::string> gFakeAlerts;

void fake_reset() {
    gFake = FakeFrontEnd{};
    gFakeAlerts.clear();
}

namespace {

void record_alert(const char *message, const char *information, const char *) {
    std::string text =
        std::string(message ? message : "") + " | " + (information ? information : "");
    gFakeAlerts.push_back(text);
    gFake.calls.push_back("alert");
    // Death tests read what the child printed: the calls before the alert tell the order.
    std::string before;
    for (const std::string &c : gFake.calls)
        before += c + ",";
    fprintf(stderr, "ALERT-HOOK [%s] calls: %s\n", text.c_str(), before.c_str());
}

} // namespace

void fake_install_hooks() { alert_set_hook(record_alert); }

uint8_t fAppCreate() {
    gFake.calls.push_back("fAppCreate");
    gFake.app_created = 1;
    return 1;
}
int fAppExec() {
    gFake.calls.push_back("fAppExec");
    return 0;
}
void fRenderInit() { gFake.calls.push_back("fRenderInit"); }
void fWindowCreate() {
    gFake.calls.push_back("fWindowCreate");
    gFake.window = 1;
}
void fWindowClose() {
    gFake.calls.push_back("fWindowClose");
    gFake.window = 0;
    gFake.represented = "<none>";
}
uint8_t fWindowExists() { return gFake.window; }
uint8_t fNetworkActive() { return 0; }
void fWindowSetRepresentedURL(const char *path) { gFake.represented = path ? path : "<none>"; }
void fWindowSetMinSize() { gFake.calls.push_back("fWindowSetMinSize"); }
void fRenderSetVideoSize(uint32_t width, uint32_t height) {
    gFake.calls.push_back("fRenderSetVideoSize");
    gFake.resized_w = width;
    gFake.resized_h = height;
}
void fTimerStop() { gFake.calls.push_back("fTimerStop"); }
void fRenderStopThread() { gFake.calls.push_back("fRenderStopThread"); }
void fSetFrameRateBuiltIn(uint32_t) { gFake.calls.push_back("fSetFrameRateBuiltIn"); }
void fDisplayPlacardBuiltIn(const char *text) { gFake.placards.push_back(text ? text : ""); }
// The mouse as the input module would report it: at (12, 34) with the button down.
uint8_t fGetMouseBuiltIn(int32_t *x, int32_t *y, uint8_t *button) {
    *x = 12;
    *y = 34;
    *button = 1;
    return 1;
}

// The menu bar needs the application object, which these tests do not make.
void fMenusBuild() {}
void fRecentInit() { gFake.calls.push_back("fRecentInit"); }
void fRecentAdd(const std::string &path, uint8_t refresh) {
    if (path.empty()) return;
    gFake.calls.push_back("fRecentAdd");
    gFake.recent.push_back({path, refresh});
}
void fRecentClear() {}
void fRecentSelect(int32_t) {}
int32_t fRecentPicker(int32_t) { return 0; }
