// End to end, under a private Xvfb: the program started with one of our test cartridges shows
// the console's own frame in its window (at 1x and, through the preferences, 2x), the same
// when the cartridge comes through "-stdin", the window follows the scaler chosen in the
// Preferences window, closing the window ends it with status 0, and the window carries the
// program's icon without Qt's SVG plug-in.
#include <gtest/gtest.h>

#include <QImage>
#include <QLibraryInfo>
#include <QRgb>
#include <QString>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <csignal>
#include <cstring>
#include <thread>

#include "scalers/blitter.h"
#include "tests/cartridges/test_cartridges.h"
#include "x_session.h"

namespace {

XSession gSession;
std::string gStartProblem;

class EndToEnd : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!xsession_start(&gSession, &gStartProblem)) gSession.display = -1;
    }
    static void TearDownTestSuite() { xsession_stop(&gSession); }
};

// Pixels of the captured window's view (below the menu bar) that differ from the console's
// frame scaled by scale (the window shows each 5-bit channel expanded to 8 bits).
int mismatches(const std::vector<uint32_t> &rgb, int w, int h, const std::vector<uint16_t> &frame,
               int scale) {
    const int top = h - 192 * scale; // the menu bar's rows
    if (w != 256 * scale || top < 0) return w * h + 1;
    int bad = 0;
    for (int y = 0; y < 192 * scale; y++)
        for (int x = 0; x < w; x++) {
            const uint16_t p = frame[size_t(y / scale) * 256 + x / scale];
            const uint32_t c = rgb[size_t(y + top) * w + x];
            const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if ((r >> 3) != ((p >> 10) & 31u) || (g >> 3) != ((p >> 5) & 31u) ||
                (b >> 3) != (p & 31u))
                bad++;
        }
    return bad;
}

struct Case {
    const char *name;
    int scale; // the scaler's size
    const char *type;
    bool viaStdin;
    int stretch; // the window resized to this multiple of the frame afterwards, or 0
};

// Polls the window until it shows frame at scale (the picture settles once the cartridge has
// drawn it and the view has caught up); the last count of differing pixels.
int settle(unsigned long window, const std::vector<uint16_t> &frame, int scale, int *w, int *h) {
    int bad = -1;
    std::vector<uint32_t> rgb;
    for (int attempt = 0; attempt < 100 && bad != 0; attempt++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (xsession_capture(&gSession, window, w, h, &rgb))
            bad = mismatches(rgb, *w, *h, frame, scale);
    }
    return bad;
}

// Starts program on the picture cartridge at Plain 1x and finds its window: 0, with the child
// ended, when none shows.
unsigned long launch_picture(const std::string &program, pid_t *child) {
    xsession_write_prefs(&gSession, {{"QB::Video::BlitterSize", 1}},
                         {{"QB::Video::BlitterType", "Plain"}});
    *child = xsession_launch(&gSession, program, {OMBREL_CART_PICTURE}, "");
    if (*child <= 0) return 0;
    const unsigned long window =
        xsession_find_window(&gSession, xsession_window_title(OMBREL_CART_PICTURE).c_str(), 20);
    if (!window) xsession_wait(*child, 0);
    return window;
}

TEST_F(EndToEnd, WindowShowsTheConsoleFrameAndClosingEndsTheProgram) {
    ASSERT_GE(gSession.display, 0) << gStartProblem;
    std::vector<uint16_t> frame;
    ASSERT_TRUE(console_frame(OMBREL_CART_PICTURE, 120, &frame));
    const Case cases[] = {
        {"Plain 1x", 1, "Plain", false, 0},
        {"Plain 2x", 2, "Plain", false, 0},
        {"standard input", 1, "Plain", true, 0},
        // Resized to twice the front image: each pixel covers 2 × 2, unfiltered.
        {"Plain 1x stretched", 1, "Plain", false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        xsession_write_prefs(&gSession, {{"QB::Video::BlitterSize", c.scale}},
                             {{"QB::Video::BlitterType", c.type}});
        const std::vector<std::string> args = c.viaStdin
                                                  ? std::vector<std::string>{"-stdin"}
                                                  : std::vector<std::string>{OMBREL_CART_PICTURE};
        const pid_t child =
            xsession_launch(&gSession, OMBREL_PROGRAM, args, c.viaStdin ? OMBREL_CART_PICTURE : "");
        ASSERT_GT(child, 0);
        // A cartridge from standard input has no file to name in the title.
        const std::string title = xsession_window_title(c.viaStdin ? "" : OMBREL_CART_PICTURE);
        const unsigned long window = xsession_find_window(&gSession, title.c_str(), 20);
        if (!window) {
            xsession_wait(child, 0);
            FAIL() << "no window";
        }
        int w = 0, h = 0;
        EXPECT_EQ(settle(window, frame, c.scale, &w, &h), 0);
        EXPECT_EQ(w, 256 * c.scale);
        // The view is the scaled frame; the menu bar above it adds a row of menus.
        const int bar = h - 192 * c.scale;
        EXPECT_GT(bar, 0);
        EXPECT_LT(bar, 64);
        if (c.stretch) {
            xsession_resize_window(&gSession, window, 256 * c.stretch, 192 * c.stretch + bar);
            EXPECT_EQ(settle(window, frame, c.stretch, &w, &h), 0);
            EXPECT_EQ(w, 256 * c.stretch);
        }
        xsession_close_window(&gSession, window);
        EXPECT_EQ(xsession_wait(child, 15), 0);
    }
}

// The scaler named type at size over frame, as the program's scaling thread runs it: from a
// back buffer with its guard rows, with a cleared delta buffer, into a front image of
// 256·size × 192·size. Empty when the library has no such scaler.
std::vector<uint16_t> scaled(const std::vector<uint16_t> &frame, const char *type, int size) {
    static BlitterEntry *list = blitter_init();
    BlitterFunc func = nullptr;
    for (const BlitterEntry *e = list; e && e->size != 0; e++)
        if (e->size == size && strcmp(e->name, type) == 0) func = e->func;
    if (!func) return {};
    const size_t w = 256, rows = 192 + 16 + 112;
    std::vector<uint16_t> back(rows * w, 0);
    std::copy(frame.begin(), frame.end(), back.begin() + 16 * w);
    std::vector<uint8_t> delta(16 * rows * w, 0);
    std::vector<uint16_t> front(rows * w * 25, 0);
    func(back.data() + 16 * w, 2 * w, delta.data(), front.data(), uint32_t(2 * w * size), 256,
         192);
    front.resize(size_t(256 * size) * 192 * size);
    return front;
}

// Pixels of the captured window's view (below the menu bar) that differ from image, which is
// width pixels wide.
int image_mismatches(const std::vector<uint32_t> &rgb, int w, int h,
                     const std::vector<uint16_t> &image, int width) {
    const int height = int(image.size()) / width, top = h - height;
    if (w != width || top < 0) return w * h + 1;
    int bad = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < w; x++) {
            const uint16_t p = image[size_t(y) * width + x];
            const uint32_t c = rgb[size_t(y + top) * w + x];
            if (((c >> 19) & 31) != ((p >> 10) & 31u) || ((c >> 11) & 31) != ((p >> 5) & 31u) ||
                ((c >> 3) & 31) != (p & 31u))
                bad++;
        }
    return bad;
}

// Pixels of image that are not black.
int lit_pixels(const std::vector<uint16_t> &image) {
    int n = 0;
    for (uint16_t p : image)
        n += (p & 0x7FFF) != 0;
    return n;
}

// Waits until the window is width pixels wide; its last height, or -1.
int wait_for_width(unsigned long window, int width) {
    int w = 0, h = -1;
    for (int attempt = 0; attempt < 100; attempt++) {
        if (xsession_window_size(&gSession, window, &w, &h) && w == width) return h;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
}

// Preferences > General, driven from the keyboard as a user would: the window takes each new
// scaler size at once and shows that scaler's image whole. Arcade has no 1x, so choosing it at
// 1x moves to 2x, and the window with it (a 2x image squeezed into a 1x window is black).
TEST_F(EndToEnd, WindowFollowsTheScalerChosenInPreferences) {
    ASSERT_GE(gSession.display, 0) << gStartProblem;
    std::vector<uint16_t> frame;
    ASSERT_TRUE(console_frame(OMBREL_CART_PICTURE, 120, &frame));
    pid_t child = -1;
    const unsigned long window = launch_picture(OMBREL_PROGRAM, &child);
    ASSERT_NE(window, 0u) << "no window";
    int w = 0, h = 0;
    ASSERT_EQ(settle(window, frame, 1, &w, &h), 0);
    const int bar = h - 192;

    // Preferences... is Ctrl+comma; asked again while no window shows (a second ask only
    // brings the same window to the front).
    unsigned long prefs = 0;
    for (int attempt = 0; attempt < 4 && !prefs; attempt++) {
        ASSERT_TRUE(xsession_type_keys(&gSession, window, {"ctrl+comma"}));
        prefs = xsession_find_window(&gSession, "Preferences \u2014 Ombrel", 5);
    }
    ASSERT_NE(prefs, 0u) << "no Preferences window";
    // Without a window manager both windows open in the middle of the screen: the Preferences
    // window goes to the corner, where it covers no part of the emulation window.
    xsession_move_window(&gSession, prefs, 0, 0);
    // The scaler type popup has the keyboard first; Tab moves to the size popup. Typing picks
    // a name by its first letters, the arrows step through the enabled sizes.
    struct Step {
        const char *what;
        std::vector<std::string> keys;
        const char *type;
        int scale;
    } steps[] = {
        {"Arcade chosen at 1x", {"A"}, "Arcade", 2},
        {"its next size", {"Tab", "Down"}, "Arcade", 3},
        {"back to 2x; 1x is not Arcade's", {"Up", "Up"}, "Arcade", 2},
        {"Plain keeps 2x", {"shift+Tab", "P"}, "Plain", 2},
        {"Plain at 1x", {"Tab", "Up"}, "Plain", 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const std::vector<uint16_t> image = scaled(frame, s.type, s.scale);
        ASSERT_FALSE(image.empty());
        // A lit picture: at least a fifth of its pixels are not black.
        ASSERT_GT(lit_pixels(image), int(image.size()) / 5);
        ASSERT_TRUE(xsession_type_keys(&gSession, prefs, s.keys));
        EXPECT_EQ(wait_for_width(window, 256 * s.scale), 192 * s.scale + bar);
        int bad = -1;
        std::vector<uint32_t> rgb;
        for (int attempt = 0; attempt < 50 && bad != 0; attempt++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (xsession_capture(&gSession, window, &w, &h, &rgb))
                bad = image_mismatches(rgb, w, h, image, 256 * s.scale);
        }
        EXPECT_EQ(bad, 0);
    }
    xsession_close_window(&gSession, prefs);
    xsession_close_window(&gSession, window);
    EXPECT_EQ(xsession_wait(child, 15), 0);
}

TEST_F(EndToEnd, TerminationSignalRunsTheTeardownAndEndsCleanly) {
    ASSERT_GE(gSession.display, 0) << gStartProblem;
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    for (int sig : signals) {
        pid_t child = -1;
        const unsigned long window = launch_picture(OMBREL_PROGRAM, &child);
        ASSERT_NE(window, 0u) << "no window, signal " << sig;
        kill(child, sig);
        EXPECT_EQ(xsession_wait(child, 15), 0) << sig;
    }
}

// A file manager opens a cartridge through the desktop entry: its Exec line, with the file in
// place of %f, starts the program on that file.
TEST_F(EndToEnd, DesktopEntryOpensTheFile) {
    ASSERT_GE(gSession.display, 0) << gStartProblem;
    std::ifstream entry(OMBREL_DESKTOP_ENTRY);
    std::string line, exec;
    while (std::getline(entry, line))
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    ASSERT_FALSE(exec.empty()) << "no Exec line";
    std::istringstream words(exec);
    std::string word;
    std::vector<std::string> args;
    ASSERT_TRUE(bool(words >> word));
    EXPECT_EQ(word, "ombrel"); // the installed program, found on the PATH
    while (words >> word)
        args.push_back(word == "%f" ? OMBREL_CART_PICTURE : word);
    EXPECT_EQ(args, std::vector<std::string>{OMBREL_CART_PICTURE});
    std::vector<uint16_t> frame;
    ASSERT_TRUE(console_frame(OMBREL_CART_PICTURE, 120, &frame));
    xsession_write_prefs(&gSession, {{"QB::Video::BlitterSize", 1}},
                         {{"QB::Video::BlitterType", "Plain"}});
    const pid_t child = xsession_launch(&gSession, OMBREL_PROGRAM, args, "");
    ASSERT_GT(child, 0);
    const unsigned long window =
        xsession_find_window(&gSession, xsession_window_title(OMBREL_CART_PICTURE).c_str(), 20);
    if (!window) {
        xsession_wait(child, 0);
        FAIL() << "no window titled with the file's name";
    }
    int w = 0, h = 0;
    EXPECT_EQ(settle(window, frame, 1, &w, &h), 0);
    xsession_close_window(&gSession, window);
    EXPECT_EQ(xsession_wait(child, 15), 0);
}

// The window's icon as a window manager and a task switcher read it (_NET_WM_ICON), from a copy
// of the program whose toolkit finds every plug-in of the system but the SVG ones: the
// program's own picture at each size it ships, pixel for pixel.
TEST_F(EndToEnd, WindowCarriesTheProgramsIconWithoutTheSvgPlugin) {
    ASSERT_GE(gSession.display, 0) << gStartProblem;
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(gSession.home) / "no-svg";
    const fs::path plugins = dir / "plugins";
    fs::remove_all(dir);
    fs::create_directories(plugins);
    const fs::path system = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
    for (const fs::directory_entry &kind : fs::directory_iterator(system)) {
        if (!kind.is_directory()) continue;
        const fs::path into = plugins / kind.path().filename();
        fs::create_directory(into);
        for (const fs::directory_entry &plugin : fs::directory_iterator(kind.path()))
            if (plugin.path().filename().string().find("svg") == std::string::npos)
                fs::create_symlink(plugin.path(), into / plugin.path().filename());
    }
    ASSERT_TRUE(fs::exists(plugins / "platforms" / "libqxcb.so"));
    // The toolkit takes its plug-in folder from the qt.conf beside the program, and no other.
    fs::copy_file(OMBREL_PROGRAM, dir / "ombrel");
    std::ofstream(dir / "qt.conf") << "[Paths]\nPlugins = " << plugins.string() << "\n";
    unsetenv("QT_PLUGIN_PATH");

    pid_t child = -1;
    const unsigned long window = launch_picture((dir / "ombrel").string(), &child);
    ASSERT_NE(window, 0u) << "no window";
    // Pictures of width, height and that many ARGB pixels, one after the other.
    std::vector<uint32_t> icons;
    const bool has = xsession_window_cardinals(&gSession, window, "_NET_WM_ICON", &icons);
    xsession_close_window(&gSession, window);
    EXPECT_EQ(xsession_wait(child, 15), 0);
    ASSERT_TRUE(has) << "the window has no icon";
    std::map<int, std::vector<uint32_t>> shown;
    for (size_t at = 0; at + 2 <= icons.size();) {
        const size_t w = icons[at], h = icons[at + 1], n = w * h;
        ASSERT_EQ(w, h);
        ASSERT_LE(at + 2 + n, icons.size()) << "a picture runs past the property's end";
        shown[int(w)].assign(icons.begin() + long(at + 2), icons.begin() + long(at + 2 + n));
        at += 2 + n;
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage picture = QImage(QString(OMBREL_ICON_DIR "/ombrel-%1.png").arg(size))
                                   .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(picture.width(), size);
        if (!shown.count(size)) {
            ADD_FAILURE() << "no picture of this size";
            continue;
        }
        // The toolkit keeps pictures with their colours premultiplied by their opacity, and so
        // hands partly transparent pixels over with those colours rounded.
        int bad = 0;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++)
                bad += qPremultiply(shown[size][size_t(y) * size + x]) !=
                       qPremultiply(picture.pixel(x, y));
        EXPECT_EQ(bad, 0);
    }
}

} // namespace
