// The display guard: a message handler for the span in which the application object opens the
// display, and a check of the environment before it. The display watch: a message handler
// and an Xlib I/O error handler that stay for the rest of the run.
//
// The toolkit finds a broken X connection in its event dispatch and then warns and calls
// exit(1); Xlib finds it inside any request (the OpenGL context's own, in the tick) and calls
// its I/O error handler, whose default also calls exit(1). The watch sees the toolkit's warning
// while the connection has an error, and takes over Xlib's handler, so that both ways end here
// before exit() is reached.
#include "display.h"

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QtMessageHandler pPrevious = nullptr;
std::vector<std::string> pHeld;

[[noreturn]] void prvNoDisplay() {
    const char *x = getenv("DISPLAY");
    if (x && *x)
        fprintf(stderr,
                "ombrel: no display could be opened at DISPLAY=%s; set DISPLAY to a running X "
                "server (for example DISPLAY=:0)\n",
                x);
    else
        fprintf(stderr, "ombrel: no display could be opened; set DISPLAY to a running X server "
                        "(for example DISPLAY=:0)\n");
    fflush(stderr);
    _exit(1);
}

void prvHold(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtFatalMsg) prvNoDisplay();
    pHeld.push_back(text.toStdString());
}

bool prvSomeDisplayNamed() {
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *value = getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// ---- the watch ----

xcb_connection_t *pConnection = nullptr;
void (*pLost)(void) = nullptr;
QtMessageHandler pChained = nullptr;
std::thread::id pWatchThread;
std::atomic<bool> pEnding{false};

bool prvConnectionBroken() { return pConnection && xcb_connection_has_error(pConnection) != 0; }

void prvSayLost() {
    const char *x = getenv("DISPLAY");
    fprintf(stderr,
            "ombrel: the connection to the display was lost (DISPLAY=%s); the program ends\n",
            x ? x : "");
    fflush(stderr);
}

// The one way out, taken once (pEnding): said, what a quit keeps is kept, and the process ends
// at once. A warning while lost runs is only passed on.
[[noreturn]] void prvEnd() {
    prvSayLost();
    if (pLost) pLost();
    fflush(stdout);
    fflush(stderr);
    _exit(1);
}

bool prvOnWatchThread() { return std::this_thread::get_id() == pWatchThread; }

void prvWatchMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    pChained(type, context, text); // the toolkit's own handler when none was installed
    if (prvOnWatchThread() && prvConnectionBroken() && !pEnding.exchange(true)) prvEnd();
}

int prvWatchIOError(Display *) {
    // Xlib calls exit() when this returns. Only the main thread makes Xlib requests here (the
    // OpenGL context); on another one, or once the end has begun, the process ends at once.
    if (prvOnWatchThread() && !pEnding.exchange(true)) prvEnd();
    if (!pEnding.exchange(true)) prvSayLost();
    _exit(1);
}

} // namespace

void display_watch(void (*lost)(void)) {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    pConnection = x11->connection();
    pLost = lost;
    pWatchThread = std::this_thread::get_id();
    pChained = qInstallMessageHandler(prvWatchMessage);
    XSetIOErrorHandler(prvWatchIOError);
}

void display_guard_begin(void) {
    if (!prvSomeDisplayNamed()) prvNoDisplay();
    pHeld.clear();
    pPrevious = qInstallMessageHandler(prvHold);
}

void display_guard_end(void) {
    qInstallMessageHandler(pPrevious);
    pPrevious = nullptr;
    for (const std::string &line : pHeld)
        fprintf(stderr, "%s\n", line.c_str());
    pHeld.clear();
}
