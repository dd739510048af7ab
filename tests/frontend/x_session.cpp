// The X session helpers of the end-to-end tests.
#include "x_session.h"

// Qt before Xlib: Xlib's macros (Bool, Status, CursorShape) clash with Qt's names.
#include <QSettings>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "console/tesquin.h"

// Seconds on the monotonic clock as a double, so the polling loops below measure timeouts by
// subtraction and are not thrown off by changes to the wall-clock time.
static double prvNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static void prvSleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The program's windows come and go while the tests walk the window tree: a request about a
// window that has just been destroyed (BadWindow, BadDrawable, BadMatch) answers as "not
// there" instead of ending the test program, as Xlib's default handler would.
static int prvIgnoreXError(Display *, XErrorEvent *) { return 0; }

// The template is a writable array because mkdtemp replaces the trailing X characters in place,
// and s->home then keeps the folder name it chose.
bool xsession_start(XSession *s, std::string *why) {
    char tmpl[] = "/tmp/ombrel-e2e-XXXXXX";
    if (!mkdtemp(tmpl)) {
        *why = "no temporary folder";
        return false;
    }
    s->home = tmpl;
    mkdir((s->home + "/config").c_str(), 0700);
    mkdir((s->home + "/data").c_str(), 0700);
    // Xvfb picks a free display number itself and writes it to the pipe, so parallel tests
    // never race for one.
    int fds[2];
    // Xvfb's -displayfd writes the display number it picked into the write end of this pipe,
    // followed by a newline, and the parent reads it from the read end.
    if (pipe(fds) != 0) {
        *why = "no pipe";
        return false;
    }
    const pid_t pid = fork();
    // Child: keeps only the pipe's write end, sends Xvfb's output to /dev/null, and searches PATH
    // for Xvfb; exit code 127 means the exec itself failed.
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlives a test that died
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", (char *)nullptr);
        _exit(127);
    }
    // The parent closes its copy of the write end, so if Xvfb dies before writing, the read below
    // sees end of file instead of blocking forever.
    close(fds[1]);
    if (pid > 0) {
        char digits[16] = {0};
        size_t got = 0;
        // Reads one byte at a time up to the newline or 15 characters; the zeroed array keeps the
        // text terminated. For example, "7\n" gives digits "7", n = 7 and the name ":7".
        while (got < sizeof digits - 1) {
            const ssize_t r = read(fds[0], digits + got, 1);
            if (r <= 0 || digits[got] == '\n') break;
            got++;
        }
        close(fds[0]);
        // With nothing read, n is -1 and the connect loop is skipped, so the server is killed and
        // start fails.
        const int n = got ? atoi(digits) : -1;
        const std::string name = ":" + std::to_string(n);
        // The server may report its number before it accepts connections, so this retries every
        // 0.05 s for up to 10 s.
        if (n >= 0)
            for (double t0 = prvNow(); prvNow() - t0 < 10 && !s->x; prvSleep(0.05))
                if (Display *d = XOpenDisplay(name.c_str())) {
                    // The error handler is process-wide and stays installed for every later Xlib
                    // call in the test program.
                    XSetErrorHandler(prvIgnoreXError);
                    s->display = n;
                    s->xvfb = pid;
                    s->x = d;
                    return true;
                }
        // Reached only when no connection was made; the child is reaped so it does not linger as a
        // zombie.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    } else {
        close(fds[0]);
    }
    *why = "Xvfb could not be started";
    return false;
}

// Closes the connection before killing the server, then reaps Xvfb and removes the temporary home
// with everything the program wrote into it.
void xsession_stop(XSession *s) {
    if (s->x) XCloseDisplay(static_cast<Display *>(s->x));
    s->x = nullptr;
    if (s->xvfb > 0) {
        kill(s->xvfb, SIGTERM);
        waitpid(s->xvfb, nullptr, 0);
    }
    s->xvfb = -1;
    if (!s->home.empty()) {
        const std::string cmd = "rm -rf '" + s->home + "'";
        if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", s->home.c_str());
    }
}

// The file lies where the program looks once xsession_launch points XDG_CONFIG_HOME at
// home/config, so write it before launching. A key given twice keeps its last value, and sync
// flushes the file to disk before returning.
void xsession_write_prefs(const XSession *s, const std::vector<std::pair<std::string, int>> &ints,
                          const std::vector<std::pair<std::string, std::string>> &strings) {
    QSettings store(QString::fromStdString(s->home + "/config/Quenlaven/Ombrel.ini"),
                    QSettings::IniFormat);
    for (auto &kv : ints)
        store.setValue(QString::fromStdString(kv.first), kv.second);
    for (auto &kv : strings)
        store.setValue(QString::fromStdString(kv.first), QString::fromStdString(kv.second));
    store.sync();
}

// Returns at once in the parent with the child's pid, or -1 when fork fails. Everything after this
// point runs only in the child.
pid_t xsession_launch(const XSession *s, const std::string &program,
                      const std::vector<std::string> &args, const std::string &stdinPath) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlives a test that died
    // Every location the program might write to is redirected into the session's temporary home,
    // and SDL gets the dummy audio driver so it needs no sound device.
    const std::string display = ":" + std::to_string(s->display);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("HOME", s->home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (s->home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (s->home + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", s->home.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Removed so that a platform setting inherited from the test's environment cannot steer Qt
    // away from the DISPLAY set above.
    unsetenv("QT_QPA_PLATFORM");
    if (!stdinPath.empty()) {
        // If the file cannot be opened, the child keeps the standard input it inherited.
        const int in = open(stdinPath.c_str(), O_RDONLY);
        if (in >= 0) dup2(in, 0);
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // execv does not search PATH, so program must be a path. argv[0] is the program itself and the
    // list ends with the required null pointer.
    execv(program.c_str(), argv.data());
    _exit(127);
}

// The window's title in UTF-8: _NET_WM_NAME, else WM_NAME; empty when it has none.
static std::string prvWindowName(Display *d, Window w) {
    std::string out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // Asks for up to 1024 32-bit units (4096 bytes) of the name as UTF8_STRING. An empty or
    // unreadable UTF-8 name falls through to WM_NAME.
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 8) out.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
        if (!out.empty()) return out;
    }
    char *name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        out = name;
        XFree(name);
    }
    return out;
}

// Depth-first search from w: a window matches only when its title equals title exactly and it is
// viewable. If a window has the title but is not mapped, the search still goes on into its
// children.
static Window prvFind(Display *d, Window w, const char *title) {
    if (prvWindowName(d, w) == title) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    // If the window has already gone, XQueryTree fails quietly through the ignoring error handler,
    // and that branch reports 0.
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; i++)
            found = prvFind(d, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

// Keeps only the part after the last slash: "/roms/game.rom" gives "game.rom — Ombrel", with the
// dash written as UTF-8.
std::string xsession_window_title(const char *path) {
    if (!path || !*path) return "Ombrel";
    const char *slash = strrchr(path, '/');
    return std::string(slash ? slash + 1 : path) + " \u2014 Ombrel";
}

unsigned long xsession_find_window(XSession *s, const char *title, double timeout) {
    Display *d = static_cast<Display *>(s->x);
    // Searches the whole tree every 0.1 s. With a timeout of 0 the loop body never runs and the
    // result is 0.
    for (double t0 = prvNow(); prvNow() - t0 < timeout; prvSleep(0.1)) {
        const Window w = prvFind(d, DefaultRootWindow(d), title);
        if (w) return w;
    }
    return 0;
}

bool xsession_capture(XSession *s, unsigned long window, int *width, int *height,
                      std::vector<uint32_t> *rgb) {
    Display *d = static_cast<Display *>(s->x);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, window, &a)) return false;
    // Captures the whole window at its current size. XGetPixel returns each pixel, and the mask
    // keeps its low 24 bits, giving 0xRRGGBB on Xvfb's 24-bit screen.
    XImage *image = XGetImage(d, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return false;
    *width = a.width;
    *height = a.height;
    // The pixels are stored row-major: in a 100-pixel-wide window, pixel (3, 2) sits at index 2 *
    // 100 + 3 = 203.
    rgb->assign(size_t(a.width) * a.height, 0);
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            (*rgb)[size_t(y) * a.width + x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return true;
}

void xsession_resize_window(XSession *s, unsigned long window, int width, int height) {
    Display *d = static_cast<Display *>(s->x);
    XResizeWindow(d, window, unsigned(width), unsigned(height));
    // XSync makes sure the server has handled the resize before polling starts. The function
    // returns after 5 s whether or not the size was reached, so callers check it with
    // xsession_window_size.
    XSync(d, False);
    for (double t0 = prvNow(); prvNow() - t0 < 5; prvSleep(0.05)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, window, &a) && a.width == width && a.height == height) return;
    }
}

void xsession_focus_window(XSession *s, unsigned long window) {
    Display *d = static_cast<Display *>(s->x);
    // There is no window manager, so the focus is set directly. XSync makes the change take effect
    // before any keys are sent.
    XSetInputFocus(d, Window(window), RevertToPointerRoot, CurrentTime);
    XSync(d, False);
}

// Runs "xdotool key --delay 100" followed by the keys, in a child pointed at the session's
// display. It returns true only when xdotool exits normally with status 0.
bool xsession_type_keys(XSession *s, unsigned long window, const std::vector<std::string> &keys) {
    xsession_focus_window(s, window);
    prvSleep(0.2); // the program takes the focus before the first key
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        setenv("DISPLAY", (":" + std::to_string(s->display)).c_str(), 1);
        std::vector<std::string> words = {"xdotool", "key", "--delay", "100"};
        words.insert(words.end(), keys.begin(), keys.end());
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execvp("xdotool", argv.data());
        _exit(127);
    }
    if (pid < 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void xsession_move_window(XSession *s, unsigned long window, int x, int y) {
    Display *d = static_cast<Display *>(s->x);
    XMoveWindow(d, Window(window), x, y);
    XSync(d, False);
}

bool xsession_window_size(XSession *s, unsigned long window, int *width, int *height) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(static_cast<Display *>(s->x), Window(window), &a)) return false;
    *width = a.width;
    *height = a.height;
    return true;
}

bool xsession_window_cardinals(XSession *s, unsigned long window, const char *name,
                               std::vector<uint32_t> *values) {
    Display *d = static_cast<Display *>(s->x);
    values->clear();
    const Atom property = XInternAtom(d, name, False);
    // Reads the property in chunks of 65536 32-bit units. offset counts those units, and each item
    // is one unit, so it advances by count until the server reports no bytes left.
    for (long offset = 0;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(d, Window(window), property, offset, 65536, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data) != Success)
            return false;
        // A missing property comes back with type None, which fails here. Values read from earlier
        // chunks stay in *values.
        if (type != XA_CARDINAL || format != 32) {
            if (data) XFree(data);
            return false;
        }
        // Xlib hands 32-bit items over as longs.
        const long *items = reinterpret_cast<const long *>(data);
        for (unsigned long i = 0; i < count; i++)
            values->push_back(uint32_t(items[i]));
        XFree(data);
        offset += long(count);
        if (after == 0) return true;
    }
}

void xsession_close_window(XSession *s, unsigned long window) {
    Display *d = static_cast<Display *>(s->x);
    XEvent e = {};
    // This is the ICCCM close request: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW and
    // a timestamp. With an empty event mask it goes to the client that created the window.
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    // XFlush sends the message without waiting for a reply. The program's reaction is observed
    // separately, for example with xsession_wait.
    XFlush(d);
}

int xsession_wait(pid_t child, double timeout) {
    int status = 0;
    // Polls every 0.05 s without blocking. A child ended by a signal also gives -1, the same as a
    // timeout.
    for (double t0 = prvNow(); prvNow() - t0 < timeout; prvSleep(0.05)) {
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // After the timeout the child is killed outright and then reaped, so it leaves no zombie
    // behind.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

double xsession_cpu_seconds(pid_t child) {
    const std::string path = "/proc/" + std::to_string(child) + "/stat";
    FILE *f = fopen(path.c_str(), "r");
    if (!f) return -1;
    char buffer[1024];
    const size_t got = fread(buffer, 1, sizeof buffer - 1, f);
    fclose(f);
    buffer[got] = 0;
    // Fields after the command name in parentheses; utime and stime are fields 14 and 15.
    const char *p = strrchr(buffer, ')');
    if (!p) return -1;
    unsigned long long utime = 0, stime = 0;
    if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    // Both times are in clock ticks: 250 ticks at 100 ticks per second give 2.5 s.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Reads the whole cartridge file in 4 KiB chunks, then starts the console and loads the bytes.
bool console_frame(const char *path, int frames, std::vector<uint16_t> *frame) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> rom;
    uint8_t buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, f)) > 0)
        rom.insert(rom.end(), buffer, buffer + got);
    fclose(f);
    if (tesquin_init() != 0 || tesquin_load(rom.data(), rom.size()) != 0) return false;
    frame->assign(size_t(VDP_SCREEN_WIDTH) * VDP_SCREEN_HEIGHT, 0);
    std::vector<int16_t> sound(TESQUIN_SAMPLES_PER_FRAME);
    // Runs tesquin_frame frames times into the same frame buffer and sound buffer, and the sound
    // is discarded. With frames 0 the frame stays all zero, and the call still returns true.
    for (int i = 0; i < frames; i++)
        tesquin_frame(frame->data(), sound.data());
    return true;
}
