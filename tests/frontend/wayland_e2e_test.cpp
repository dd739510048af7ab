// End to end on native Wayland: weston runs nested in a private Xvfb with its X11 back end, on a
// socket in a private runtime folder, and the program runs on it through the toolkit's Wayland
// platform. Keys go to weston's window through XTEST (xdotool) and reach the program as Wayland
// keys; the picture is read back from weston's window. The input cartridge's screen is dark
// blue, so the blue area is the view. Changing the window's size many times (the scaler size in
// Preferences, the compositor's maximise) leaves the program running with the picture at the new
// size, and so does the compositor maximising any of its windows; a compositor that goes away,
// or that ends the program's connection for a protocol error, ends it with status 1, our line
// and its thumbnail kept; a view whose first picture comes late still shows it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "e2e_process.h"
#include "tests/cartridges/test_cartridges.h"

namespace {

// The bounding box of the dark blue pixels: the view showing the input cartridge.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

class ProgramUnderWeston : public testing::Test {
  protected:
    std::string tmp, display;
    pid_t xvfb = -1, weston = -1, program = -1;
    Display *dpy = nullptr;
    Window output = 0; // weston's window
    int offX = 0, offY = 0;                // a point of the X screen beside weston's window
    int outputWidth = 0, outputHeight = 0; // from the last capture()

    void SetUp() override {
        char tmpl[] = "/tmp/ombrel_wl_XXXXXX";
        tmp = mkdtemp(tmpl);
        for (const char *d : {"/home", "/config", "/data", "/runtime"})
            ASSERT_EQ(mkdir((tmp + d).c_str(), 0700), 0);
        xvfb = startXvfb("1280x1024x24", tmp + "/xvfb.log", &display);
        ASSERT_GT(xvfb, 0) << "Xvfb could not be started";
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        ASSERT_TRUE(waitFor(10, [&] { return (dpy = XOpenDisplay(display.c_str())) != nullptr; }));

        weston = startWeston(display, tmp, tmp + "/runtime", "ombrel-wl", 1200, 1000);
        ASSERT_GT(weston, 0) << "weston could not be started";
        struct stat st;
        ASSERT_TRUE(waitFor(20, [&] {
            return stat((tmp + "/runtime/ombrel-wl").c_str(), &st) == 0 && (output = findOutput());
        })) << "weston did not come up:\n"
            << fileText(tmp + "/weston.log");
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(dpy, output, &a));
        offX = a.x + a.width + 8;
        offY = a.y + a.height / 2;
        ASSERT_LT(offX, DisplayWidth(dpy, DefaultScreen(dpy)))
            << "weston's window fills the screen";
        // weston's desktop shell starts its panel; the first window comes after it.
        sleepMs(1500);
    }

    void TearDown() override {
        if (HasFailure()) keepEvidence(); // the picture as the failure left it
        if (program > 0 && reap(program, 0) < 0) {
            kill(program, SIGKILL);
            reap(program, 5);
        }
        if (HasFailure() && !getenv("OMBREL_WAYLAND_EVIDENCE")) {
            printf("program output:\n%s\n", fileText(tmp + "/program.log").c_str());
            printf("weston output:\n%s\n", fileText(tmp + "/weston.log").c_str());
        }
        if (dpy) XCloseDisplay(dpy);
        dpy = nullptr;
        for (pid_t *p : {&weston, &xvfb}) {
            if (*p <= 0) continue;
            kill(*p, SIGTERM);
            if (reap(*p, 5) < 0) {
                kill(*p, SIGKILL);
                reap(*p, 5);
            }
        }
        const std::string cmd = "rm -rf '" + tmp + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    // With OMBREL_WAYLAND_EVIDENCE naming a folder, a failed case leaves there its logs (the
    // program's with its Wayland traffic) and weston's output as a PPM image, to be studied by
    // hand; the run itself is the same either way.
    void keepEvidence() {
        const char *folder = getenv("OMBREL_WAYLAND_EVIDENCE");
        if (!folder || !*folder || !dpy || !output) return;
        const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
        const std::string into = std::string(folder) + "/" + info->name() + "-" +
                                 std::to_string(getpid()) + "-" + std::to_string(time(nullptr));
        const std::vector<uint32_t> px = capture();
        {
            std::ofstream ppm(tmp + "/output.ppm", std::ios::binary);
            ppm << "P6\n" << outputWidth << " " << outputHeight << "\n255\n";
            for (uint32_t p : px)
                ppm << char((p >> 16) & 255) << char((p >> 8) & 255) << char(p & 255);
        }
        const std::string cmd = "mkdir -p '" + into + "' && cp '" + tmp + "'/*.log '" + tmp +
                                "/output.ppm' '" + into + "/'";
        if (system(cmd.c_str()) != 0) printf("evidence not kept in %s\n", into.c_str());
    }

    Window findOutput() {
        Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(dpy, root, &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && !found; i++) {
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
        }
        if (children) XFree(children);
        return found;
    }

    std::vector<std::string> programEnv() const {
        std::vector<std::string> e = {pathEnv(),
                                      "HOME=" + tmp + "/home",
                                      "XDG_CONFIG_HOME=" + tmp + "/config",
                                      "XDG_DATA_HOME=" + tmp + "/data",
                                      "XDG_RUNTIME_DIR=" + tmp + "/runtime",
                                      "WAYLAND_DISPLAY=ombrel-wl",
                                      "QT_QPA_PLATFORM=wayland",
                                      // A loaded test machine can keep weston's frame callbacks
                                      // past the toolkit's 100 ms, after which it takes the view
                                      // for hidden; ten seconds keep that guess out of the test.
                                      "QT_WAYLAND_FRAME_CALLBACK_TIMEOUT=10000",
                                      "SDL_AUDIODRIVER=dummy"};
        if (const char *evidence = getenv("OMBREL_WAYLAND_EVIDENCE"); evidence && *evidence)
            e.push_back("WAYLAND_DEBUG=client");
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char *value = getenv(name)) e.push_back(std::string(name) + "=" + value);
        return e;
    }

    // The scaler size, Plain; the game runs whether or not the shell gave the window the
    // keyboard, so that its picture shows from the start.
    void writePrefs(int scale) {
        ASSERT_EQ(mkdir((tmp + "/config/Quenlaven").c_str(), 0700), 0);
        std::ofstream ini(tmp + "/config/Quenlaven/Ombrel.ini");
        ini << "[General]\nQB%3A%3AVideo%3A%3ABlitterSize=" << scale
            << "\nQB%3A%3AVideo%3A%3ABlitterType=Plain"
            << "\nQB%3A%3AInterface%3A%3APauseInBackground=false\n";
    }

    void start(const std::vector<std::string> &extraEnv = {}) {
        std::vector<std::string> env = programEnv();
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        program = spawn({OMBREL_PROGRAM, OMBREL_CART_INPUT}, env, tmp + "/program.log");
        ASSERT_GT(program, 0);
    }

    bool running() { return program > 0 && reap(program, 0) < 0; }

    // The view: the longest row of the cartridge's dark blue, and the longest column of it
    // through that row's middle (small blue marks elsewhere, as icons, are never that long).
    Box blue() {
        Box b;
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, output, &a)) return b;
        XImage *img = XGetImage(dpy, output, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (!img) return b;
        auto isBlue = [&](int x, int y) {
            const unsigned long p = XGetPixel(img, x, y);
            const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), bl = int(p & 255);
            return bl > 150 && g < 90 && r < 90;
        };
        int bestRow = -1, bestX = 0, bestW = 0;
        for (int y = 0; y < a.height; y++)
            for (int x = 0; x < a.width;) {
                if (!isBlue(x, y)) {
                    x++;
                    continue;
                }
                int end = x;
                while (end < a.width && isBlue(end, y))
                    end++;
                if (end - x > bestW) bestRow = y, bestX = x, bestW = end - x;
                x = end;
            }
        if (bestRow >= 0) {
            const int cx = bestX + bestW / 2;
            int top = bestRow, bottom = bestRow;
            while (top > 0 && isBlue(cx, top - 1))
                top--;
            while (bottom + 1 < a.height && isBlue(cx, bottom + 1))
                bottom++;
            b = {bestX, top, bestW, bottom - top + 1};
        }
        XDestroyImage(img);
        return b;
    }

    // Waits until the view shows w × h; false (with the last box) when it does not.
    bool viewIs(int w, int h, Box *last, double seconds = 10) {
        return waitFor(seconds, [&] {
            *last = blue();
            return last->w == w && last->h == h;
        });
    }

    void keys(const std::vector<std::string> &names, int gapMs = 0) {
        for (const std::string &k : names) {
            const pid_t p = spawn({"xdotool", "key", k}, {pathEnv(), "DISPLAY=" + display},
                                  tmp + "/xdotool.log");
            ASSERT_GT(p, 0) << "xdotool missing";
            ASSERT_EQ(reap(p, 10), 0) << "xdotool key " << k;
            if (gapMs) sleepMs(gapMs);
        }
    }

    // weston's output as 0xRRGGBB pixels, row by row.
    std::vector<uint32_t> capture() {
        std::vector<uint32_t> px;
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, output, &a)) return px;
        XImage *img = XGetImage(dpy, output, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (!img) return px;
        px.resize(size_t(a.width) * size_t(a.height));
        for (int y = 0; y < a.height; y++)
            for (int x = 0; x < a.width; x++)
                px[size_t(y) * size_t(a.width) + size_t(x)] = uint32_t(XGetPixel(img, x, y));
        outputWidth = a.width;
        outputHeight = a.height;
        XDestroyImage(img);
        return px;
    }

    // How many pixels outside the box differ between two captures.
    int changedOutside(const std::vector<uint32_t> &before, const Box &box) {
        const std::vector<uint32_t> now = capture();
        if (now.size() != before.size() || outputWidth <= 0) return 0;
        int n = 0;
        for (size_t i = 0; i < now.size(); i++) {
            const int x = int(i % size_t(outputWidth)), y = int(i / size_t(outputWidth));
            const bool inside = x >= box.x - 8 && x < box.x + box.w + 8 && y >= box.y - 60 &&
                                y < box.y + box.h + 8;
            if (!inside && now[i] != before[i]) n++;
        }
        return n;
    }

    // A click at (x, y) of weston's output. weston's X11 back end moves its pointer by the X
    // pointer's steps, and at times it comes up with its pointer in its output's corner rather
    // than under the X pointer: a click then lands up and to the left of its place, on the
    // panel's terminal launcher for one above and left of the middle, and the terminal opened
    // takes the keys meant for the program. Coming into weston's window from beside it puts
    // its pointer where the X pointer is, so every click starts there.
    void click(int x, int y) {
        const pid_t p = spawn({"xdotool", "mousemove", std::to_string(offX), std::to_string(offY),
                               "mousemove", std::to_string(x), std::to_string(y), "click", "1"},
                              {pathEnv(), "DISPLAY=" + display}, tmp + "/xdotool.log");
        ASSERT_GT(p, 0);
        ASSERT_EQ(reap(p, 10), 0);
        sleepMs(200);
    }

    // Holds the quick-quit key until the program ends; its exit status.
    int quickQuit() {
        const std::vector<std::string> env = {pathEnv(), "DISPLAY=" + display};
        const pid_t down = spawn({"xdotool", "keydown", "F4"}, env, tmp + "/xdotool.log");
        if (reap(down, 10) != 0) return -2;
        const int status = reap(program, 15);
        reap(spawn({"xdotool", "keyup", "F4"}, env, tmp + "/xdotool.log"), 10);
        if (status >= 0) program = -1;
        return status;
    }

    void focusOutput() {
        XSetInputFocus(dpy, output, RevertToPointerRoot, CurrentTime);
        XSync(dpy, False);
    }

    // Light pixels on weston's output: a Preferences window or an alert over the game's.
    int lightPixels() {
        int n = 0;
        for (uint32_t p : capture())
            n += ((p >> 16) & 255) > 200 && ((p >> 8) & 255) > 200 && (p & 255) > 200;
        return n;
    }

    // The program ended as on a lost display, given its status: 1, our one line, and the
    // recent list holding the game with its thumbnail, as a quit leaves it.
    void expectEndedAsALostDisplay(int status) {
        EXPECT_EQ(status, 1);
        const std::string log = fileText(tmp + "/program.log");
        EXPECT_NE(
            log.find("ombrel: the connection to the display was lost (WAYLAND_DISPLAY=ombrel-wl)"),
            std::string::npos)
            << log;
        const std::string ini = fileText(tmp + "/config/Quenlaven/Ombrel.ini");
        EXPECT_NE(ini.find("Recent%3A%3AFilepath0=file://" + std::string(OMBREL_CART_INPUT)),
                  std::string::npos)
            << ini;
        EXPECT_NE(ini.find("Recent%3A%3AScreenshot0="), std::string::npos) << ini;
    }

    // Starts the program at 1x, waits for its first picture (its place in *first), and opens
    // Preferences over it with Ctrl+comma; that window shows as pixels changing away from the
    // picture.
    void startAndOpenPreferences(Box *first) {
        writePrefs(1);
        start();
        Box b;
        ASSERT_TRUE(viewIs(256, 192, &b, 30)) << b.w << "x" << b.h;
        *first = b;
        focusOutput();
        click(b.x + 20, b.y + 20);
        const std::vector<uint32_t> before = capture();
        keys({"ctrl+comma"});
        ASSERT_TRUE(waitFor(20, [&] { return changedOutside(before, b) > 20000; }))
            << "no Preferences window";
        sleepMs(500);
    }
};

} // namespace

// The scaler size from 1x to 4x and back in Preferences, each step a change of the window's
// size a few frames after the last; the program survives every one of them, the window then
// shows the last size's picture, and the quick-quit key ends the program with status 0.
TEST_F(ProgramUnderWeston, ScalerSizesInPreferencesKeepThePictureAndQuickQuitEnds) {
    Box first, b;
    ASSERT_NO_FATAL_FAILURE(startAndOpenPreferences(&first));
    const Box covered = blue(); // Preferences may cover some of the picture
    // The scaler type popup has the keyboard first; Tab moves to the size popup, whose arrows
    // step through the sizes. The first step (2x) is waited for; the others follow a few frames
    // apart: 3x, 4x, then back to 1x, up to 4x, back to 1x and up to 4x again.
    keys({"Tab", "Down"});
    ASSERT_TRUE(waitFor(10, [&] {
        b = blue();
        return b.w != covered.w || b.h != covered.h;
    })) << "the window kept its size: "
        << b.w << "x" << b.h;
    const std::vector<std::string> steps = {"Down", "Down", "Up",   "Up",   "Up",
                                            "Down", "Down", "Down", "Up",   "Up",
                                            "Up",   "Down", "Down", "Down"};
    for (size_t i = 0; i < steps.size(); i++) {
        SCOPED_TRACE("step " + std::to_string(i + 2));
        keys({steps[i]}, 100);
        ASSERT_TRUE(running()) << "the program ended on a change of size";
    }
    sleepMs(500);
    ASSERT_TRUE(running());
    // A click on the picture brings the window over Preferences: 4x from the same corner, as
    // far as weston's output shows it.
    click(first.x + 10, first.y + 10);
    const int w = std::min(1024, outputWidth - first.x), h = std::min(768, outputHeight - first.y);
    EXPECT_TRUE(viewIs(w, h, &b)) << b.w << "x" << b.h << ", not " << w << "x" << h;
    EXPECT_EQ(b.x, first.x);
    EXPECT_EQ(b.y, first.y);
    EXPECT_EQ(quickQuit(), 0);
}

// The compositor maximises and restores the window twenty times, each change a few frames
// after the last was shown, which changes its size and its shape; the picture follows each
// time, and the quick-quit key then ends the program with status 0.
TEST_F(ProgramUnderWeston, MaximiseAndRestoreKeepThePictureAndQuickQuitEnds) {
    writePrefs(2);
    start();
    Box b;
    ASSERT_TRUE(viewIs(512, 384, &b, 30)) << b.w << "x" << b.h;
    const Box restored = b;
    focusOutput();
    click(b.x + 20, b.y + 20);
    for (int i = 0; i < 20; i++) {
        SCOPED_TRACE("change " + std::to_string(i + 1));
        keys({"super+shift+m"});
        ASSERT_TRUE(running()) << "the program ended on a change of size";
        if (i % 2 == 0) {
            // Maximised: wider and taller than the output's half, another shape than 4:3.
            ASSERT_TRUE(waitFor(10, [&] { return (b = blue()).w > 1000 && b.h > 700; }))
                << b.w << "x" << b.h;
            EXPECT_NE(b.w * 3, b.h * 4) << b.w << "x" << b.h;
        } else {
            ASSERT_TRUE(viewIs(512, 384, &b)) << b.w << "x" << b.h;
        }
        sleepMs(50);
    }
    // A click in the picture gives it the keyboard back, whatever the shell did with it.
    click(restored.x + 20, restored.y + 20);
    EXPECT_EQ(quickQuit(), 0);
}

// Quitting hides and deletes the window while the toolkit's own thread may be handling the
// compositor's answer to one of its frame callbacks. With each answer held on that thread for
// a good part of a second (so that one is nearly always being handled), three quits from the
// running game in turn, each asked by SIGTERM, end with status 0: the window goes only once no
// answer is outstanding.
TEST_F(ProgramUnderWeston, QuittingWhileAFrameAnswerIsHandledEndsWithStatus0) {
    writePrefs(2);
    for (int round = 1; round <= 3; round++) {
        SCOPED_TRACE("quit " + std::to_string(round));
        start({std::string("LD_PRELOAD=") + FRAME_ANSWER_HOLD});
        Box b;
        ASSERT_TRUE(viewIs(512, 384, &b, 30)) << b.w << "x" << b.h;
        sleepMs(500);
        ASSERT_TRUE(running());
        kill(program, SIGTERM);
        const int status = reap(program, 10);
        ASSERT_GE(status, 0) << "the program was still running ten seconds after SIGTERM";
        program = -1;
        const std::string log = fileText(tmp + "/program.log");
        EXPECT_EQ(status, 0) << log;
        EXPECT_EQ(log.find("frame answer hold:"), std::string::npos) << log;
        if (HasFailure()) return;
        // The next start sees the previous one's picture gone first.
        ASSERT_TRUE(waitFor(10, [&] { return blue().w < 256; }));
    }
}

// The compositor dies under the running game: the program ends within two seconds with status
// 1 and our one line, and the recent list holds the game with its thumbnail, as a quit leaves it.
TEST_F(ProgramUnderWeston, LosingTheCompositorEndsTheProgramAndKeepsTheRecentEntry) {
    writePrefs(1);
    start();
    Box b;
    ASSERT_TRUE(waitFor(30, [&] { return (b = blue()).w >= 256; })) << "no picture";
    kill(weston, SIGKILL);
    ASSERT_GE(reap(weston, 5), 0);
    weston = -1;
    const int status = reap(program, 2.0);
    ASSERT_GE(status, 0) << "the program was still running two seconds after its compositor went";
    program = -1;
    expectEndedAsALostDisplay(status);
}

// The compositor maximises the Preferences window and restores it, twice: the window takes the
// compositor's size (anything else is a protocol error, which ends the program), and a SIGTERM
// then ends the program with status 0.
TEST_F(ProgramUnderWeston, MaximisingPreferencesKeepsTheProgramRunning) {
    Box first;
    ASSERT_NO_FATAL_FAILURE(startAndOpenPreferences(&first));
    // Maximised, Preferences covers the whole game window (its blue icons are far smaller
    // than the picture); restored, it goes back to its own place, which the shell chose.
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE("change " + std::to_string(i + 1));
        keys({"super+shift+m"});
        if (i % 2 == 0) {
            EXPECT_TRUE(waitFor(10, [&] { return blue().w < 100 || !running(); }));
        }
        sleepMs(500);
        ASSERT_TRUE(running()) << "the program ended on maximising Preferences";
    }
    kill(program, SIGTERM);
    EXPECT_EQ(reap(program, 10), 0) << fileText(tmp + "/program.log");
    program = -1;
}

// A scaler size picked in Preferences while the compositor has the window maximised: the window
// keeps the compositor's size (anything else is a protocol error, which ends the program), and
// once restored it has the new size's picture, from the corner it had before.
TEST_F(ProgramUnderWeston, AScalerSizePickedWhileMaximisedComesOnRestoring) {
    writePrefs(1);
    start();
    Box b;
    ASSERT_TRUE(viewIs(256, 192, &b, 30)) << b.w << "x" << b.h;
    const Box first = b;
    capture(); // the output's size
    focusOutput();
    click(first.x + 20, first.y + 20);
    keys({"super+shift+m"});
    ASSERT_TRUE(waitFor(10, [&] { return (b = blue()).w > 1000; })) << b.w << "x" << b.h;
    const Box maximised = b;
    // Preferences... is Ctrl+comma; Tab moves to the size popup, Down picks 2x. Its window
    // shows as light pixels over the maximised window, which has only its menu bar's.
    const int lightBefore = lightPixels();
    keys({"ctrl+comma"});
    ASSERT_TRUE(waitFor(20, [&] { return lightPixels() > lightBefore + 50000 || !running(); }))
        << "no Preferences window";
    sleepMs(500);
    keys({"Tab", "Down"});
    sleepMs(1000);
    ASSERT_TRUE(running()) << "the program ended on a scaler size picked while maximised";
    // A click on the picture brings the window over Preferences: still the compositor's size.
    click(maximised.x + 20, maximised.y + maximised.h - 20);
    EXPECT_TRUE(viewIs(maximised.w, maximised.h, &b)) << b.w << "x" << b.h;
    keys({"super+shift+m"});
    const int w = std::min(512, outputWidth - first.x), h = std::min(384, outputHeight - first.y);
    EXPECT_TRUE(viewIs(w, h, &b)) << b.w << "x" << b.h << ", not " << w << "x" << h;
    ASSERT_TRUE(running());
    kill(program, SIGTERM);
    EXPECT_EQ(reap(program, 10), 0);
    program = -1;
}

// The compositor ends the program's connection for a protocol error of the program's while the
// game runs: as when the compositor goes, the program ends within two seconds with status 1 and
// our one line, and the recent list holds the game with its thumbnail.
TEST_F(ProgramUnderWeston, AProtocolErrorEndsTheProgramAsALostCompositorDoes) {
    writePrefs(1);
    start({std::string("LD_PRELOAD=") + PROTOCOL_ERROR});
    Box b;
    ASSERT_TRUE(viewIs(256, 192, &b, 30)) << b.w << "x" << b.h;
    kill(program, SIGUSR2);
    const int status = reap(program, 2.0);
    ASSERT_GE(status, 0) << "the program was still running two seconds after the error";
    program = -1;
    EXPECT_NE(fileText(tmp + "/program.log").find("protocol error: sent"), std::string::npos)
        << fileText(tmp + "/program.log");
    expectEndedAsALostDisplay(status);
    // weston still runs: the connection was the program's alone.
    EXPECT_LT(reap(weston, 0), 0);
}

// The view's first picture reaches the compositor well after the window's own, once the
// compositor has nothing left to repaint: the picture still shows.
TEST_F(ProgramUnderWeston, ALateFirstPictureStillShows) {
    writePrefs(1);
    start({std::string("LD_PRELOAD=") + LATE_FIRST_SWAP});
    Box b;
    EXPECT_TRUE(viewIs(256, 192, &b, 15)) << b.w << "x" << b.h;
    kill(program, SIGTERM);
    EXPECT_EQ(reap(program, 10), 0);
    program = -1;
}

// An alert (a file that is no cartridge, given at start) maximised by the compositor and
// restored: the box takes the compositor's size (anything else is a protocol error, which ends
// the program), Return then closes it, and a SIGTERM ends the program with status 0.
TEST_F(ProgramUnderWeston, MaximisingAnAlertKeepsTheProgramRunning) {
    writePrefs(1);
    {
        std::ofstream rom(tmp + "/bad.rom");
        rom << "not a cartridge";
    }
    program = spawn({OMBREL_PROGRAM, tmp + "/bad.rom"}, programEnv(), tmp + "/program.log");
    ASSERT_GT(program, 0);
    ASSERT_TRUE(waitFor(30, [&] {
        return fileText(tmp + "/program.log").find("It is not a cartridge image.") !=
               std::string::npos;
    })) << fileText(tmp + "/program.log");
    // The box's light pixels, which grow many times over once it is maximised.
    ASSERT_TRUE(waitFor(20, [&] { return lightPixels() > 20000; })) << "no alert";
    const int shown = lightPixels();
    keys({"super+shift+m"});
    EXPECT_TRUE(waitFor(10, [&] { return lightPixels() > 5 * shown || !running(); }));
    sleepMs(500);
    ASSERT_TRUE(running()) << "the program ended on maximising the alert";
    keys({"super+shift+m"});
    sleepMs(500);
    ASSERT_TRUE(running());
    keys({"Return"});
    sleepMs(500);
    ASSERT_TRUE(running());
    kill(program, SIGTERM);
    EXPECT_EQ(reap(program, 10), 0);
    program = -1;
}
