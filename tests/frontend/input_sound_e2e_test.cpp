// End to end under a private Xvfb: the program with a test cartridge of ours, keys sent through
// XTEST (xdotool), the picture read back from the X server and the sound written by SDL's
// disk driver. Holding P1 Up (the Up arrow) turns the input cartridge's screen from dark blue
// to green; the tone cartridge's sound arrives in the audio file after the priming silence;
// holding the quick-quit key (F4) ends the program with status 0; an X server that goes away
// under the program ends it with status 1, its recording and settings kept; a sound server
// (a private PulseAudio) that restarts under the program, whose sink goes away and another
// comes, or whose socket a mute listener takes for a while, gets its sound again; a mute one
// from the start holds neither the game nor a quit; the server gets its larger buffer while
// the environment the program's children get is the user's.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "e2e_process.h"
#include "tests/cartridges/test_cartridges.h"
#include "wav_file.h"

extern char **environ;

namespace {

// The value of `key` in an INI file as the settings store writes it, its key's characters
// percent-escaped (":" as "%3A"); "" when the key is absent.
std::string iniValue(const std::string &ini, const std::string &key) {
    std::istringstream lines(ini);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(0, eq);
        for (size_t at; (at = name.find("%3A")) != std::string::npos;)
            name.replace(at, 3, ":");
        if (name == key) return line.substr(eq + 1);
    }
    return "";
}

const char *const DISPLAY_LOST = "ombrel: the connection to the display was lost";

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class ProgramUnderXvfb : public testing::Test {
  protected:
    std::string tmp, display, audioFile;
    pid_t xvfb = -1, program = -1;
    pid_t pulse = -1, monitor = -1;
    int mute = -1; // the mute listener on the server's socket
    // Set by a test before start(): more of the program's environment.
    std::vector<std::string> extraEnv;
    // Set by a test before start(): the program plays through the private PulseAudio (see
    // startPulse) instead of SDL's disk driver.
    bool throughPulse = false;
    Display *dpy = nullptr;
    Window window = 0;

    void SetUp() override {
        char tmpl[] = "/tmp/ombrel_e2e_XXXXXX";
        tmp = mkdtemp(tmpl);
        for (const char *d : {"/home", "/config", "/data", "/runtime"})
            ASSERT_EQ(mkdir((tmp + d).c_str(), 0700), 0);
        audioFile = tmp + "/audio.raw";
        xvfb = startXvfb("800x600x24", tmp + "/xvfb.log", &display);
        ASSERT_GT(xvfb, 0) << "Xvfb could not be started";
        // A window that goes away between two requests is no reason to end the test program.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        ASSERT_TRUE(waitFor(10, [&] { return (dpy = XOpenDisplay(display.c_str())) != nullptr; }));
    }

    void TearDown() override {
        if (program > 0 && reap(program, 0) < 0) {
            kill(program, SIGKILL);
            reap(program, 5);
        }
        stopPulse();
        endMute();
        if (HasFailure()) printf("program output:\n%s\n", fileText(tmp + "/program.log").c_str());
        if (dpy) XCloseDisplay(dpy);
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            if (reap(xvfb, 5) < 0) {
                kill(xvfb, SIGKILL);
                reap(xvfb, 5);
            }
        }
        const std::string cmd = "rm -rf '" + tmp + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    std::vector<std::string> env() const {
        std::vector<std::string> e = {"DISPLAY=" + display,
                                      "PATH=" +
                                          std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin"),
                                      "HOME=" + tmp + "/home",
                                      "XDG_CONFIG_HOME=" + tmp + "/config",
                                      "XDG_DATA_HOME=" + tmp + "/data",
                                      "XDG_RUNTIME_DIR=" + tmp + "/runtime",
                                      "QT_QPA_PLATFORM=xcb"};
        if (throughPulse) {
            e.push_back("SDL_AUDIODRIVER=pulseaudio");
            for (const std::string &v : pulseEnv())
                e.push_back(v);
        } else {
            e.push_back("SDL_AUDIODRIVER=disk");
            e.push_back("SDL_DISKAUDIOFILE=" + audioFile);
        }
        e.insert(e.end(), extraEnv.begin(), extraEnv.end());
        // Sanitizer settings reach the program under test.
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char *value = getenv(name)) e.push_back(std::string(name) + "=" + value);
        return e;
    }

    void start(const char *cartridge) {
        program = spawn({OMBREL_PROGRAM, cartridge}, env(), tmp + "/program.log");
        ASSERT_GT(program, 0);
        ASSERT_TRUE(waitFor(20, [&] { return (window = findWindow()) != 0; }))
            << "no program window appeared";
        // No window manager: the test gives the window the keyboard itself.
        XSetInputFocus(dpy, window, RevertToPointerRoot, CurrentTime);
        XSync(dpy, False);
    }

    // The mapped top-level window titled "Ombrel".
    Window findWindow() {
        Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(dpy, root, &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && !found; i++) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
            char *name = nullptr;
            if (XFetchName(dpy, children[i], &name) && name) {
                if (strstr(name, "Ombrel")) found = children[i];
                XFree(name);
            }
        }
        if (children) XFree(children);
        return found;
    }

    Rgb centre() {
        XWindowAttributes a;
        Rgb c;
        if (!XGetWindowAttributes(dpy, window, &a)) return c;
        XImage *img = XGetImage(dpy, window, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (!img) return c;
        const unsigned long p = XGetPixel(img, 0, 0);
        c.r = int((p & img->red_mask) >> __builtin_ctzl(img->red_mask));
        c.g = int((p & img->green_mask) >> __builtin_ctzl(img->green_mask));
        c.b = int((p & img->blue_mask) >> __builtin_ctzl(img->blue_mask));
        XDestroyImage(img);
        return c;
    }

    void key(const char *action, const char *name) {
        const pid_t p = spawn({"xdotool", action, name}, env());
        ASSERT_GT(p, 0) << "xdotool missing";
        ASSERT_EQ(reap(p, 10), 0) << "xdotool " << action << " " << name;
    }

    // Holds the quick-quit key until the program ends; its exit status.
    int quickQuit() {
        key("keydown", "F4");
        const int status = reap(program, 15);
        key("keyup", "F4");
        if (status >= 0) program = -1;
        return status;
    }

    // Ctrl+Q; the program's exit status within two seconds, -1 while it still runs then.
    int quitShortcut() {
        key("key", "ctrl+q");
        const int status = reap(program, 2.0);
        if (status >= 0) program = -1;
        return status;
    }

    // P1 Up held turns the input cartridge's picture green; released, blue again.
    void holdUpThenRelease();

    // The steady tone plays through the private PulseAudio and a quick recording (F5) runs;
    // then `lose` takes the output away and `regain` gives a new one whose monitor it records
    // into the file it is given. The program says once that its output went away, runs on at
    // full speed with the recording still being written, and within five seconds of `regain`
    // plays the tone into the new output, saying once that the output is back.
    void outputGoesAndComesBack(const std::function<void()> &lose,
                                const std::function<void(const std::string &)> &regain);

    // A private PulseAudio: its socket in the test's runtime folder, one null sink "e2e" of
    // 44,100 Hz mono s16; no client of it starts a server of its own.
    std::vector<std::string> pulseEnv() const {
        return {"PULSE_RUNTIME_PATH=" + tmp + "/runtime/pulse",
                "PULSE_SERVER=unix:" + tmp + "/runtime/pulse/native",
                "PULSE_CLIENTCONFIG=" + tmp + "/client.conf"};
    }

    // The environment of the server and of the test's own clients of it.
    std::vector<std::string> pulseToolEnv() const {
        std::vector<std::string> e = {
            "HOME=" + tmp + "/home", "XDG_RUNTIME_DIR=" + tmp + "/runtime",
            "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin")};
        for (const std::string &v : pulseEnv())
            e.push_back(v);
        return e;
    }

    // Runs pactl with `args` on the private server; its exit status.
    int pactl(const std::vector<std::string> &args) const {
        std::vector<std::string> command = {"pactl"};
        command.insert(command.end(), args.begin(), args.end());
        const pid_t p = spawn(command, pulseToolEnv(), tmp + "/pactl.log");
        return p > 0 ? reap(p, 5) : -1;
    }

    void writeClientConf() const {
        std::ofstream conf(tmp + "/client.conf");
        conf << "autospawn = no\n";
    }

    // Starts the server and a recording of its sink's monitor into `recording` (raw s16).
    void startPulse(const std::string &recording) {
        writeClientConf();
        pulse = spawn({"pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
                       "--disallow-exit", "--use-pid-file=no", "--log-level=info", "-L",
                       "module-null-sink sink_name=e2e rate=44100 channels=1 format=s16le", "-L",
                       "module-native-protocol-unix"},
                      pulseToolEnv(), tmp + "/pulse.log");
        ASSERT_GT(pulse, 0) << "pulseaudio could not be started";
        ASSERT_TRUE(waitFor(10, [&] { return pactl({"info"}) == 0; }))
            << fileText(tmp + "/pulse.log");
        recordMonitor("e2e", recording);
    }

    // Records the monitor of the sink `sink` into `recording` (raw s16), in place of any
    // recording still running.
    void recordMonitor(const std::string &sink, const std::string &recording) {
        stopMonitor();
        monitor = spawn({"sh", "-c",
                         "exec parec -d " + sink +
                             ".monitor --raw --format=s16le --rate=44100 "
                             "--channels=1 >'" +
                             recording + "' 2>/dev/null"},
                        pulseToolEnv());
        ASSERT_GT(monitor, 0) << "parec could not be started";
    }

    void stopMonitor() {
        if (monitor <= 0) return;
        kill(monitor, SIGTERM);
        if (reap(monitor, 5) < 0) {
            kill(monitor, SIGKILL);
            reap(monitor, 5);
        }
        monitor = -1;
    }

    // Ends the monitor's recording and the server, as a crash or a restart of it would.
    void stopPulse() {
        for (pid_t *p : {&monitor, &pulse}) {
            if (*p <= 0) continue;
            kill(*p, SIGTERM);
            if (reap(*p, 5) < 0) {
                kill(*p, SIGKILL);
                reap(*p, 5);
            }
            *p = -1;
        }
    }

    // A listener that takes connections on the server's socket and never answers, as a hung or
    // stopped server does, or a socket-activated one whose service has not come up.
    void muteSocket() {
        const std::string dir = tmp + "/runtime/pulse", path = dir + "/native";
        mkdir(dir.c_str(), 0700);
        unlink(path.c_str());
        mute = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(mute, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ASSERT_EQ(bind(mute, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ASSERT_EQ(listen(mute, 16), 0);
    }

    void endMute() {
        if (mute < 0) return;
        close(mute);
        mute = -1;
        unlink((tmp + "/runtime/pulse/native").c_str());
    }

    // The console and the recording `wav` run on at the real rate: a second adds 60 frames (a
    // slow sanitizer build may lag, never lead; the test itself may wake late, so the bound is
    // taken from the time that really passed).
    void expectRecordingAtTheRealRate(const std::string &wav) {
        const auto from = std::chrono::steady_clock::now();
        const size_t before = fileText(wav).size();
        sleepMs(1000);
        const size_t grown = fileText(wav).size() - before;
        const double passed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        EXPECT_GT(grown, size_t(30 * 735 * 2)) << "the recording stalled";
        EXPECT_LT(grown, size_t((passed * 60 + 15) * 735 * 2)) << passed << " s";
    }

    // Starts a quick recording (F5) of the game; its file.
    std::string quickRecording() {
        const std::string wav = tmp + "/home/Desktop/steadytone.rom.000.wav";
        key("key", "F5");
        EXPECT_TRUE(waitFor(10, [&] { return fileText(wav).size() > 44 + 4 * 735 * 2; }))
            << "no quick recording was written";
        return wav;
    }

    // The X server goes away at once, as at a log-out; the test's own connection goes first, so
    // that nothing of the test waits on a dead server.
    void loseTheDisplay() {
        XCloseDisplay(dpy);
        dpy = nullptr;
        kill(xvfb, SIGKILL);
        ASSERT_GE(reap(xvfb, 5), 0);
        xvfb = -1;
    }
};

// Whether a raw s16 recording holds, past its first `from` samples, a tenth of a second of the
// steady tone: loud, never negative, its square wave changing at least 80 times.
bool toneIn(const std::string &path, size_t from) {
    const std::string bytes = fileText(path);
    const size_t count = bytes.size() / 2;
    constexpr size_t SPAN = 4410;
    for (size_t start = from; start + SPAN <= count; start += SPAN / 2) {
        int16_t hi = 0, lo = 0, prev = 0;
        size_t changes = 0;
        for (size_t i = start; i < start + SPAN; i++) {
            int16_t v;
            memcpy(&v, bytes.data() + 2 * i, 2);
            hi = std::max(hi, v);
            lo = std::min(lo, v);
            if (i > start && v != prev) changes++;
            prev = v;
        }
        if (hi > 4000 && lo >= 0 && changes >= 80) return true;
    }
    return false;
}

bool blue(const Rgb &c) { return c.b > 120 && c.b > c.g + 40 && c.b > c.r + 40; }
bool green(const Rgb &c) { return c.g > 120 && c.g > c.b + 40 && c.g > c.r + 40; }
bool red(const Rgb &c) { return c.r > 120 && c.r > c.b + 40 && c.r > c.g + 40; }

void ProgramUnderXvfb::holdUpThenRelease() {
    Rgb c;
    key("keydown", "Up");
    EXPECT_TRUE(waitFor(5, [&] { return green(c = centre()); }))
        << "P1 Up held: " << c.r << "," << c.g << "," << c.b;
    key("keyup", "Up");
    EXPECT_TRUE(waitFor(5, [&] { return blue(c = centre()); }))
        << "released: " << c.r << "," << c.g << "," << c.b;
}

} // namespace

TEST_F(ProgramUnderXvfb, HeldControllerKeyChangesThePictureAndQuickQuitEnds) {
    start(OMBREL_CART_INPUT);
    Rgb c;
    ASSERT_TRUE(waitFor(10, [&] { return blue(c = centre()); }))
        << "nothing pressed: " << c.r << "," << c.g << "," << c.b;
    holdUpThenRelease();
    EXPECT_EQ(quickQuit(), 0);
}

// A window manager gives the keyboard to the top-level window, as when the user comes back to
// it, after the picture's own window had it (as at the start or after a click in it): the
// top-level then has no focus widget of its own, and a key held there still reaches the game.
// Both moves are made here, in that order, so that the race for the keyboard at the start
// decides nothing.
TEST_F(ProgramUnderXvfb, HeldControllerKeyReachesTheGameWhenTheTopLevelHasTheKeyboard) {
    start(OMBREL_CART_INPUT);
    Rgb c;
    ASSERT_TRUE(waitFor(10, [&] { return blue(c = centre()); }));
    Window root, parent, *children = nullptr, picture = 0;
    unsigned count = 0;
    if (XQueryTree(dpy, window, &root, &parent, &children, &count) && count == 1)
        picture = children[0];
    if (children) XFree(children);
    ASSERT_NE(picture, Window(0)) << "the window holds no single native picture window";
    for (Window w : {picture, window}) {
        XSetInputFocus(dpy, w, RevertToPointerRoot, CurrentTime);
        XSync(dpy, False);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        ASSERT_EQ(focus, w) << "the keyboard could not be given to window " << w;
    }
    holdUpThenRelease();
    EXPECT_EQ(quickQuit(), 0);
}

// Keys the toolkit could keep for itself or report only as a state: Tab (48) mapped to P1 Up,
// Caps Lock (57, down while locked) mapped to P1 Fire 1, in the stored preferences. The lock is
// already on when the program starts; the first key event tells the program so.
TEST_F(ProgramUnderXvfb, TabAndCapsLockWorkAsButtons) {
    ASSERT_EQ(mkdir((tmp + "/config/Quenlaven").c_str(), 0700), 0);
    {
        std::ofstream ini(tmp + "/config/Quenlaven/Ombrel.ini");
        ini << "[General]\nQB::Input::P1::Up::KeyCode=48\nQB::Input::P1::Fire::1::KeyCode=57\n";
    }
    key("key", "Caps_Lock");
    start(OMBREL_CART_INPUT);
    Rgb c;
    ASSERT_TRUE(waitFor(10, [&] { return blue(c = centre()); }));
    key("key", "x");
    EXPECT_TRUE(waitFor(5, [&] { return red(c = centre()); }))
        << "Caps Lock on since the start: " << c.r << "," << c.g << "," << c.b;
    key("key", "Caps_Lock");
    EXPECT_TRUE(waitFor(5, [&] { return blue(c = centre()); }))
        << "Caps Lock off: " << c.r << "," << c.g << "," << c.b;
    key("keydown", "Tab");
    EXPECT_TRUE(waitFor(5, [&] { return green(c = centre()); }))
        << "Tab held: " << c.r << "," << c.g << "," << c.b;
    key("keyup", "Tab");
    EXPECT_TRUE(waitFor(5, [&] { return blue(c = centre()); }));
    EXPECT_EQ(quickQuit(), 0);
}

// A key sent by an automation tool goes down and up at once, between two frames: the quick
// freeze key (F7) sent so still freezes the game, into its quick state file.
TEST_F(ProgramUnderXvfb, QuickFreezeKeyTappedByAToolFreezes) {
    start(OMBREL_CART_INPUT);
    Rgb c;
    ASSERT_TRUE(waitFor(10, [&] { return blue(c = centre()); }));
    const std::filesystem::path states = tmp + "/data/Quenlaven/Ombrel/Saved States";
    auto stateFiles = [&] {
        int n = 0;
        std::error_code ignored;
        for (const auto &e : std::filesystem::directory_iterator(states, ignored))
            n += e.path().extension() == ".frz";
        return n;
    };
    EXPECT_EQ(stateFiles(), 0);
    key("key", "F7");
    EXPECT_TRUE(waitFor(5, [&] { return stateFiles() == 1; })) << "no quick state written";
    EXPECT_EQ(quickQuit(), 0);
}

TEST_F(ProgramUnderXvfb, ToneArrivesAfterThePrimingSilence) {
    start(OMBREL_CART_TONE);
    sleepMs(1500);
    ASSERT_EQ(quickQuit(), 0);

    std::ifstream f(audioFile, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t count = bytes.size() / 2;
    ASSERT_GT(count, size_t(44100)) << "less than a second of sound was written";
    std::vector<int16_t> s(count);
    memcpy(s.data(), bytes.data(), count * 2);
    size_t first = 0;
    while (first < count && s[first] == 0)
        first++;
    // Eight queue buffers of silence go out before anything the console made.
    EXPECT_GE(first, size_t(8 * 735));
    ASSERT_LT(first, count) << "no sound at all";
    // After that the tone: loud and changing, never negative.
    int16_t lo = INT16_MAX, hi = INT16_MIN;
    size_t changes = 0;
    for (size_t i = first; i < count; i++) {
        lo = std::min(lo, s[i]);
        hi = std::max(hi, s[i]);
        if (i > first && s[i] != s[i - 1]) changes++;
    }
    EXPECT_GE(lo, 0);
    EXPECT_GT(hi, 4000);
    EXPECT_GT(changes, size_t(440)); // a 440 Hz square wave alone changes 880 times a second
}

// The X server goes away (a log-out, a dropped forwarded display) while the game runs and a
// quick audio recording (F5) is being written: the program says so once and ends within two
// seconds with status 1, the recording's header matching its file and the recent list holding
// the game with its thumbnail, as a quit leaves them.
TEST_F(ProgramUnderXvfb, LosingTheDisplayEndsTheProgramAndKeepsTheRecording) {
    start(OMBREL_CART_TONE);
    const std::string wav = tmp + "/home/Desktop/tone.rom.000.wav";
    key("key", "F5");
    ASSERT_TRUE(waitFor(10, [&] { return fileText(wav).size() > 44 + 4 * 735 * 2; }))
        << "no quick recording was written";
    loseTheDisplay();
    const int status = reap(program, 2.0);
    ASSERT_GE(status, 0) << "the program was still running two seconds after its display went";
    program = -1;
    EXPECT_EQ(status, 1);

    const std::string log = fileText(tmp + "/program.log");
    EXPECT_EQ(occurrences(log, DISPLAY_LOST), 1u) << log;

    EXPECT_TRUE(readWav(wav).valid) << "the recording's RIFF and data sizes match its file";

    const std::string ini = fileText(tmp + "/config/Quenlaven/Ombrel.ini");
    EXPECT_EQ(iniValue(ini, "QB::Recent::Filepath0"), "file://" + std::string(OMBREL_CART_TONE));
    EXPECT_FALSE(iniValue(ini, "QB::Recent::Screenshot0").empty())
        << "the game's thumbnail, taken as the program ends\n"
        << ini;
}

// Each way the broken connection can be found, alone: the toolkit's check in its event loop,
// and Xlib's I/O error handler inside a request; and the toolkit's check with a logging rule
// that silences every warning, the toolkit's own included. Each ends the probe within two
// seconds with status 1, having said so once and kept what a quit keeps once.
struct WatchWay {
    const char *way;   // the probe's argument
    const char *rules; // QT_LOGGING_RULES, or nullptr
};

class DisplayWatchUnderXvfb : public ProgramUnderXvfb,
                              public testing::WithParamInterface<WatchWay> {};

TEST_P(DisplayWatchUnderXvfb, EndsTheProgramOnce) {
    const std::string log = tmp + "/program.log";
    std::vector<std::string> e = env();
    if (GetParam().rules) e.push_back(std::string("QT_LOGGING_RULES=") + GetParam().rules);
    program = spawn({DISPLAY_WATCH_PROBE, GetParam().way}, e, log);
    ASSERT_GT(program, 0);
    ASSERT_TRUE(waitFor(20, [&] { return fileText(log).find("ready\n") != std::string::npos; }))
        << fileText(log);
    loseTheDisplay();
    const int status = reap(program, 2.0);
    ASSERT_GE(status, 0) << "the probe was still running two seconds after its display went";
    program = -1;
    const std::string out = fileText(log);
    EXPECT_EQ(status, 1) << out;
    EXPECT_EQ(occurrences(out, DISPLAY_LOST), 1u) << out;
    EXPECT_EQ(occurrences(out, "kept\n"), 1u) << out;
}

INSTANTIATE_TEST_SUITE_P(EachWay, DisplayWatchUnderXvfb,
                         testing::Values(WatchWay{"toolkit", nullptr}, WatchWay{"xlib", nullptr},
                                         WatchWay{"toolkit", "*.warning=false"}),
                         [](const testing::TestParamInfo<WatchWay> &info) {
                             return std::string(info.param.way) +
                                    (info.param.rules ? "WarningsSilenced" : "");
                         });

void ProgramUnderXvfb::outputGoesAndComesBack(
    const std::function<void()> &lose, const std::function<void(const std::string &)> &regain) {
    throughPulse = true;
    const std::string first = tmp + "/monitor1.raw", second = tmp + "/monitor2.raw";
    startPulse(first);
    start(OMBREL_CART_STEADYTONE);
    ASSERT_TRUE(waitFor(10, [&] { return toneIn(first, 0); })) << "no tone in the first output";
    const std::string wav = quickRecording();
    ASSERT_FALSE(HasFailure());

    lose();
    const std::string log = tmp + "/program.log";
    const char *const GONE = "The sound output went away; running silently until it is back.";
    const char *const BACK = "The sound output is back";
    EXPECT_TRUE(waitFor(5, [&] { return occurrences(fileText(log), GONE) == 1; })) << fileText(log);
    // Without an output the console and the recording run on at the real rate.
    expectRecordingAtTheRealRate(wav);

    regain(second);
    EXPECT_TRUE(waitFor(5, [&] { return toneIn(second, 0); }))
        << "no tone in the new output within five seconds\n"
        << fileText(log);
    const std::string out = fileText(log);
    EXPECT_EQ(occurrences(out, GONE), 1u) << out;
    EXPECT_EQ(occurrences(out, BACK), 1u) << out;
    EXPECT_EQ(quickQuit(), 0);
    EXPECT_TRUE(readWav(wav).valid);
}

// The sound server goes away under the running program (a crash, a restart) and a new one
// starts on the same socket.
TEST_F(ProgramUnderXvfb, SoundComesBackWhenTheSoundServerRestarts) {
    outputGoesAndComesBack([&] { stopPulse(); },
                           [&](const std::string &recording) { startPulse(recording); });
}

// The server stays, the sink the program plays to goes away (a device unplugged), and a new
// sink is plugged in and made the default.
TEST_F(ProgramUnderXvfb, SoundComesBackWhenItsDeviceIsRemovedAndAnotherAdded) {
    outputGoesAndComesBack(
        [&] {
            ASSERT_EQ(pactl({"unload-module", "module-null-sink"}), 0);
        },
        [&](const std::string &recording) {
            ASSERT_EQ(pactl({"load-module", "module-null-sink", "sink_name=e2e2", "rate=44100",
                             "channels=1", "format=s16le"}),
                      0);
            ASSERT_EQ(pactl({"set-default-sink", "e2e2"}), 0);
            recordMonitor("e2e2", recording);
        });
}

// The server is killed and a listener that never answers takes its socket for a while, across
// several retries; then a real server comes back on it.
TEST_F(ProgramUnderXvfb, SoundComesBackWhenAMuteServerGivesWayToARealOne) {
    outputGoesAndComesBack(
        [&] {
            stopPulse();
            muteSocket();
            sleepMs(2500);
        },
        [&](const std::string &recording) {
            endMute();
            startPulse(recording);
        });
}

// The listener is there before the program: the game runs silently, one line says why, and the
// quit shortcut ends the program at once.
TEST_F(ProgramUnderXvfb, AMuteSoundServerAtTheStartHoldsNeitherTheGameNorAQuit) {
    throughPulse = true;
    writeClientConf();
    muteSocket();
    start(OMBREL_CART_STEADYTONE);
    const std::string wav = quickRecording();
    ASSERT_FALSE(HasFailure());
    sleepMs(1500);
    expectRecordingAtTheRealRate(wav);
    EXPECT_EQ(quitShortcut(), 0);
    const std::string log = fileText(tmp + "/program.log");
    EXPECT_EQ(occurrences(log, "No audio output (the sound server does not answer); running "
                               "silently.\n"),
              1u)
        << log;
    EXPECT_EQ(occurrences(log, "No audio output"), 1u) << log;
}

// The server is stopped (SIGSTOP) while it plays the game, so that SDL's own thread waits on it
// for good: the quit shortcut still ends the program within two seconds.
TEST_F(ProgramUnderXvfb, AStoppedSoundServerDoesNotHoldTheQuit) {
    throughPulse = true;
    const std::string recording = tmp + "/monitor.raw";
    startPulse(recording);
    start(OMBREL_CART_STEADYTONE);
    ASSERT_TRUE(waitFor(10, [&] { return toneIn(recording, 0); })) << "no tone";
    ASSERT_EQ(kill(pulse, SIGSTOP), 0);
    sleepMs(1000);
    EXPECT_EQ(quitShortcut(), 0);
    kill(pulse, SIGCONT);
}

// The server's buffer and what the program's children get (a child started on SIGUSR1 by a
// library preloaded into the program): with the user's PULSE_LATENCY_MSEC the stream asks the
// server for that much and the child gets the user's value; with none set, the stream asks for
// the program's 100 ms and the child gets none.
struct LatencyCase {
    const char *name;
    const char *user;    // PULSE_LATENCY_MSEC in the program's environment, or nullptr
    const char *request; // what the server's log says the stream asked for
};

void PrintTo(const LatencyCase &c, std::ostream *os) { *os << c.name; }

class LatencyUnderXvfb : public ProgramUnderXvfb,
                         public testing::WithParamInterface<LatencyCase> {};

TEST_P(LatencyUnderXvfb, TheServerHoldsItsBufferAndChildrenGetTheUsersEnvironment) {
    throughPulse = true;
    const std::string recording = tmp + "/monitor.raw", childEnv = tmp + "/child.env";
    startPulse(recording);
    extraEnv = {std::string("LD_PRELOAD=") + CHILD_ENV, "OMBREL_CHILD_ENV=" + childEnv};
    if (GetParam().user) extraEnv.push_back(std::string("PULSE_LATENCY_MSEC=") + GetParam().user);
    start(OMBREL_CART_STEADYTONE);
    ASSERT_TRUE(waitFor(10, [&] { return toneIn(recording, 0); })) << "no tone";

    // The server's log (its info level) has a line for each playing stream's request.
    const std::string log = fileText(tmp + "/pulse.log");
    EXPECT_EQ(occurrences(log, "Requested tlength="), 1u) << log;
    EXPECT_EQ(occurrences(log, GetParam().request), 1u) << log;

    ASSERT_EQ(kill(program, SIGUSR1), 0);
    ASSERT_TRUE(waitFor(5, [&] { return !fileText(childEnv).empty(); })) << "no child started";
    const std::string env = "\n" + fileText(childEnv);
    const std::string set =
        std::string("\nPULSE_LATENCY_MSEC=") + (GetParam().user ? GetParam().user : "") + "\n";
    EXPECT_EQ(occurrences(env, "\nPULSE_LATENCY_MSEC="), GetParam().user ? 1u : 0u) << env;
    EXPECT_EQ(occurrences(env, set), GetParam().user ? 1u : 0u) << env;
    EXPECT_EQ(quickQuit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    UserSetting, LatencyUnderXvfb,
    testing::Values(LatencyCase{"None", nullptr, "Requested tlength=100.00 ms"},
                    LatencyCase{"Forty", "40", "Requested tlength=40.00 ms"}),
    [](const testing::TestParamInfo<LatencyCase> &info) { return std::string(info.param.name); });
