// The display guard: a message handler for the span in which the application object opens the
// display, and a check of the environment before it.
#include "display.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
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

} // namespace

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
