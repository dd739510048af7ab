// End to end, under a private Xvfb: the program started with one of our test cartridges shows
// the console's own frame in its window (at 1x and, through the preferences, 2x), the same
// when the cartridge comes through "-stdin", and closing the window ends it with status 0.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <csignal>
#include <thread>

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

TEST_F(EndToEnd, TerminationSignalRunsTheTeardownAndEndsCleanly) {
    ASSERT_GE(gSession.display, 0) << gStartProblem;
    xsession_write_prefs(&gSession, {{"QB::Video::BlitterSize", 1}},
                         {{"QB::Video::BlitterType", "Plain"}});
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    for (int sig : signals) {
        const pid_t child = xsession_launch(&gSession, OMBREL_PROGRAM, {OMBREL_CART_PICTURE}, "");
        ASSERT_GT(child, 0);
        const unsigned long window =
            xsession_find_window(&gSession, xsession_window_title(OMBREL_CART_PICTURE).c_str(), 20);
        EXPECT_NE(window, 0u) << sig;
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

} // namespace
