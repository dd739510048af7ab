// The display watch alone, for the end-to-end tests: the application object on $DISPLAY, the
// watch installed with a stand-in for the program's own way out, then "ready" on standard output.
// Once the test's X server has gone, one way of finding that is left open by the argument:
//   toolkit  the event loop runs and no Xlib request is made: the toolkit's own check finds it;
//   xlib     the event loop never runs and Xlib requests are made: Xlib's I/O error handler.
// The stand-in says "kept" each time it runs. Status 1 once the watch has ended the probe; 3 when
// anything else ended it.
#include <QGuiApplication>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/display.h"

int main(int argc, char **argv) {
    const bool xlib = argc > 1 && strcmp(argv[1], "xlib") == 0;
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    display_watch([] {
        printf("kept\n");
        fflush(stdout);
    });
    auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return 3;
    printf("ready\n");
    fflush(stdout);
    if (xlib) {
        for (;;) {
            XNoOp(x11->display());
            XSync(x11->display(), False);
            usleep(10000);
        }
    }
    app.exec();
    return 3;
}
