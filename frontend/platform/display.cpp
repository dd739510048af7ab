// The display guard: a message handler for the span in which the application object opens the
// display, and a check of the environment before it. The display watch: what stays for the rest
// of the run to end the program when its display goes.
//
// X11: the toolkit's reader thread finds the X connection broken and wakes the main loop, whose
// dispatch then warns and calls exit(1); Xlib finds it inside any request (the OpenGL
// context's own, in the tick) and calls its I/O error handler, whose default also calls
// exit(1). The watch adds a main-loop source that runs before the toolkit's dispatch once the
// connection has an error, and takes over Xlib's handler.
// Wayland: the toolkit's client warns and then calls _exit(1), from its event thread or from
// the main thread. The watch judges the connection broken when the compositor has closed its
// end of the toolkit's own connection, as it does on a protocol error, or has closed a
// connection of the watch's own to the compositor's socket, as it does when it goes; a warning
// on the event thread asks the main thread to end from its event loop and waits there.
// Either way the toolkit's warnings reach the watch's message handler whatever the logging
// rules say, so that the warning, the last moment before the toolkit's own end, is never
// missed.
#include "display.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QString>
#include <QtGlobal>

#include <X11/Xlib.h>
#include <glib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QtMessageHandler pPrevious = nullptr;
std::vector<std::string> pHeld;

// Which displays the toolkit tried: the platforms QT_QPA_PLATFORM lists, or else its own
// order, Wayland first where WAYLAND_DISPLAY names a socket, then X.
void prvTried(bool *wayland, bool *x11) {
    const char *w = getenv("WAYLAND_DISPLAY");
    const char *qpa = getenv("QT_QPA_PLATFORM");
    if (!qpa || !*qpa) {
        *wayland = w && *w;
        *x11 = true;
        return;
    }
    *wayland = *x11 = false;
    for (const QString &entry : QString::fromLocal8Bit(qpa).split(QLatin1Char(';'))) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name.startsWith(QLatin1String("wayland"))) *wayland = true;
        if (name == QLatin1String("xcb")) *x11 = true;
    }
    if (!*wayland) *x11 = true; // another platform: the X display is the one to name
}

[[noreturn]] void prvNoDisplay() {
    bool wayland = false, x11 = false;
    prvTried(&wayland, &x11);
    const char *x = getenv("DISPLAY");
    const char *w = getenv("WAYLAND_DISPLAY");
    const std::string socket = std::string("the Wayland socket WAYLAND_DISPLAY=") +
                               (w && *w ? w : "wayland-0");
    if (wayland && x11 && x && *x)
        fprintf(stderr,
                "ombrel: no display could be opened at %s nor at the X display DISPLAY=%s; set "
                "WAYLAND_DISPLAY to a running Wayland compositor or DISPLAY to a running X "
                "server (for example DISPLAY=:0)\n",
                socket.c_str(), x);
    else if (wayland && x11)
        fprintf(stderr,
                "ombrel: no display could be opened at %s, and DISPLAY is not set; set "
                "WAYLAND_DISPLAY to a running Wayland compositor or DISPLAY to a running X "
                "server (for example DISPLAY=:0)\n",
                socket.c_str());
    else if (wayland)
        fprintf(stderr,
                "ombrel: no display could be opened at %s; set WAYLAND_DISPLAY to a running "
                "Wayland compositor, or QT_QPA_PLATFORM=xcb for an X server\n",
                socket.c_str());
    else if (x && *x)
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

// The toolkit's X connection, until the application object goes; read by any thread's warning.
std::atomic<xcb_connection_t *> pConnection{nullptr};
int pCompositor = -1;                 // a silent connection of our own to the Wayland socket
std::atomic<int> pToolkitWayland{-1}; // the toolkit's own connection to it, while it lasts
void (*pLost)(void) = nullptr;
std::thread::id pMainThread;
std::atomic<bool> pEnding{false}; // the end has begun: said and kept once, on the main thread
std::atomic<bool> pSaid{false};
std::atomic<bool> pAsked{false}; // another thread has asked the main thread to end
int pWake[2] = {-1, -1};
QtMessageHandler pChained = nullptr;
QLoggingCategory::CategoryFilter pPreviousFilter = nullptr;
std::atomic<bool> pWarningsShown{true}; // what the logging rules say of the default warnings

bool prvOnMainThread() { return std::this_thread::get_id() == pMainThread; }

// The compositor closes our connection when it goes, as it does the toolkit's; nothing is ever
// sent on ours, so readable means closed. A protocol error closes the toolkit's alone, right
// after the error is sent; only its hang-up is asked for, so the toolkit's own reading is left
// alone. Either closes as the toolkit finds the break, so a short wait covers the toolkit
// finding it first.
bool prvCompositorGone(int waitMs) {
    if (pCompositor < 0) return false;
    struct pollfd p[2] = {{pCompositor, POLLIN, 0}, {pToolkitWayland.load(), POLLRDHUP, 0}};
    if (poll(p, p[1].fd >= 0 ? 2 : 1, waitMs) <= 0) return false;
    char byte;
    return (p[0].revents & (POLLHUP | POLLERR)) != 0 ||
           ((p[0].revents & POLLIN) && recv(pCompositor, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) ||
           (p[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool prvX11Broken();

bool prvConnectionBroken(int waitMs) {
    if (prvX11Broken()) return true;
    return prvCompositorGone(waitMs);
}

void prvSayLost() {
    if (pSaid.exchange(true)) return;
    const char *name = pCompositor >= 0 ? "WAYLAND_DISPLAY" : "DISPLAY";
    const char *value = getenv(name);
    fprintf(stderr, "ombrel: the connection to the display was lost (%s=%s); the program ends\n",
            name, value ? value : "");
    fflush(stderr);
}

// The one way out, on the main thread, taken once: said, what a quit keeps is kept, and the
// process ends at once, before the static destructors (threads may still run).
void prvEnd() {
    if (pEnding.exchange(true)) return;
    prvSayLost();
    if (pLost) pLost();
    fflush(stdout);
    fflush(stderr);
    _exit(1);
}

// Another thread found the connection broken and would end the process when this returns: the
// main thread is asked to end it from its event loop, and this one waits. Should the main thread
// not get to it in time, the process ends here, having said so.
[[noreturn]] void prvEndFromOtherThread() {
    if (!pAsked.exchange(true) && pWake[1] >= 0) {
        const char byte = 1;
        ssize_t ignored = write(pWake[1], &byte, 1);
        (void)ignored;
    }
    for (int waited = 0; waited < 1800; waited += 10)
        usleep(10000);
    prvSayLost();
    _exit(1);
}

// Xlib calls exit() when this returns. Only the main thread makes Xlib requests here (the
// OpenGL context's, in the tick); on another one the process ends at once, having said so.
int prvWatchIOError(Display *) {
    if (prvOnMainThread()) prvEnd();
    prvSayLost();
    _exit(1);
}

// The toolkit ends the process right after its warning of a broken connection: with exit(1)
// from the main thread's event dispatch for X, with _exit(1) from its event thread or the main
// thread for Wayland. That warning is the last moment, so the handler sees it whatever the
// logging rules say (prvFilter), passes on only what they let through, and ends if the
// connection is broken. A warning from another thread waits there for the main thread's end.
void prvWatchMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    const bool silenced = type == QtWarningMsg && !pWarningsShown.load() && context.category &&
                          strcmp(context.category, "default") == 0;
    if (!silenced) pChained(type, context, text);
    // The toolkit's break is a warning; only a warning or worse waits for our own connection
    // to show the break too, so that debug and info lines never stall the caller.
    const int waitMs = type == QtDebugMsg || type == QtInfoMsg ? 0 : 20;
    if (!pEnding.load() && !prvConnectionBroken(waitMs)) return;
    // On the main thread once the end has begun, a warning raised while keeping: passed on.
    // Another thread never returns to the toolkit's _exit() while the main thread keeps.
    if (prvOnMainThread())
        prvEnd();
    else
        prvEndFromOtherThread();
}

// Keeps the default category's warnings reaching the handler; the rules' own answer is noted.
void prvFilter(QLoggingCategory *category) {
    if (pPreviousFilter) pPreviousFilter(category);
    if (strcmp(category->categoryName(), "default") != 0) return;
    pWarningsShown.store(category->isWarningEnabled());
    category->setEnabled(QtWarningMsg, true);
}

// X11: a main-loop source of a higher priority than the toolkit's own, ready once the X
// connection has an error. The toolkit's reader thread sets that error and wakes the loop; the
// loop then dispatches this source alone, so the end runs from the event loop before the
// toolkit's dispatch gets to the error (and to its exit()).
bool prvX11Broken() {
    xcb_connection_t *c = pConnection.load();
    return c && xcb_connection_has_error(c) != 0;
}
gboolean prvSourcePrepare(GSource *, gint *timeout) {
    *timeout = -1;
    return prvX11Broken();
}
gboolean prvSourceCheck(GSource *) { return prvX11Broken(); }
gboolean prvSourceDispatch(GSource *, GSourceFunc, gpointer) {
    prvEnd();
    return G_SOURCE_CONTINUE;
}
GSourceFuncs pSourceFuncs = {prvSourcePrepare, prvSourceCheck, prvSourceDispatch,
                             nullptr,          nullptr,        nullptr};

// The compositor's socket, as a client's library finds it; false if none can be named.
bool prvCompositorAddress(sockaddr_un *address) {
    const char *name = getenv("WAYLAND_DISPLAY");
    if (!name || !*name) name = "wayland-0";
    std::string path = name;
    if (path[0] != '/') {
        const char *runtime = getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return false;
        path = std::string(runtime) + "/" + path;
    }
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path) return false;
    memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The toolkit's connection: the one socket of the process, besides ours, whose peer is the
// compositor's socket (an accepted connection carries the listening socket's name); -1 if
// there is none or more than one.
int prvFindToolkitConnection(const sockaddr_un &compositor) {
    DIR *fds = opendir("/proc/self/fd");
    if (!fds) return -1;
    int found = -1, count = 0;
    while (const dirent *entry = readdir(fds)) {
        char *end = nullptr;
        const long fd = strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end || fd == dirfd(fds) || fd == pCompositor) continue;
        struct stat st;
        if (fstat(int(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_un peer = {};
        socklen_t length = sizeof peer;
        if (getpeername(int(fd), reinterpret_cast<sockaddr *>(&peer), &length) != 0 ||
            peer.sun_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path))
            continue;
        const size_t pathLength = strnlen(peer.sun_path, length - offsetof(sockaddr_un, sun_path));
        if (std::string(peer.sun_path, pathLength) != compositor.sun_path) continue;
        found = int(fd);
        count++;
    }
    closedir(fds);
    return count == 1 ? found : -1;
}

// A connection to the compositor's socket, as a client's library makes it; -1 if none.
int prvConnectCompositor(const sockaddr_un &address) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void display_watch(void (*lost)(void)) {
    if (!qGuiApp) return;
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        pConnection = x11->connection();
    sockaddr_un compositor;
    if (display_is_wayland() && prvCompositorAddress(&compositor)) {
        pCompositor = prvConnectCompositor(compositor);
        if (pCompositor >= 0) pToolkitWayland = prvFindToolkitConnection(compositor);
    }
    if (!pConnection.load() && pCompositor < 0) return;
    pLost = lost;
    pMainThread = std::this_thread::get_id();
    if (pipe2(pWake, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto *notifier = new QSocketNotifier(pWake[0], QSocketNotifier::Read, qGuiApp);
        QObject::connect(notifier, &QSocketNotifier::activated, [] { prvEnd(); });
    }
    // The X connection goes with the application object; an exit() after that is no loss.
    // The Wayland one is closed with it, and its number may then be reused.
    QObject::connect(qGuiApp, &QObject::destroyed, [] {
        pConnection = nullptr;
        pToolkitWayland = -1;
    });
    if (pConnection.load()) {
        XSetIOErrorHandler(prvWatchIOError);
        // The main thread's event loop runs on glib's default context (unless the toolkit is
        // told not to use glib; then the message handler alone ends).
        GSource *source = g_source_new(&pSourceFuncs, sizeof(GSource));
        g_source_set_priority(source, G_PRIORITY_HIGH);
        g_source_attach(source, g_main_context_default());
        g_source_unref(source);
    }
    pChained = qInstallMessageHandler(prvWatchMessage);
    pPreviousFilter = QLoggingCategory::installFilter(prvFilter);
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

bool display_is_wayland(void) {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
