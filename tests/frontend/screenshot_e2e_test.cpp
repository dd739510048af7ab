// End to end under a private Xvfb (label e2e): the quick-screenshot key writes the console's
// frame as a numbered PNG on the Desktop, and quitting records the game in the recent list
// with a thumbnail that shows the same frame above its strip.
#include <gtest/gtest.h>

// Qt before Xlib: Xlib's macros would rename Qt's names.
#include <QByteArray>
#include <QImage>
#include <QSettings>

#include <X11/Xlib.h>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/cartridges/test_cartridges.h"
#include "tests/frontend/x_session.h"

namespace fs = std::filesystem;

namespace {

XSession gSession;
std::string gStartProblem;

// Pixels of picture (rows from top) that differ from the frame in the rectangle x0..x1, y0..y1.
int mismatches(const QImage &picture, const std::vector<uint16_t> &frame, int x0, int y0, int x1,
               int y1) {
    const QImage p = picture.convertToFormat(QImage::Format_RGB555);
    int bad = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            bad += (reinterpret_cast<const uint16_t *>(p.constScanLine(y))[x] & 0x7FFF) !=
                   frame[size_t(y) * 256 + x];
    return bad;
}

class ScreenshotsUnderXvfb : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!xsession_start(&gSession, &gStartProblem)) gSession.display = -1;
    }
    static void TearDownTestSuite() { xsession_stop(&gSession); }
    void xdotool(const char *action, const char *name) {
        const pid_t p = xsession_launch(&gSession, "/usr/bin/xdotool", {action, name}, "");
        ASSERT_GT(p, 0);
        ASSERT_EQ(xsession_wait(p, 10), 0) << "xdotool " << action << " " << name;
    }
    // Held for a few frames, so that a tick sees it down.
    void key(const char *name) {
        xdotool("keydown", name);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        xdotool("keyup", name);
    }
    // Starts the program on the picture cartridge and gives its window the keyboard (there is
    // no window manager). Returns the window, or 0 after the program has been waited for.
    unsigned long launch_focused(pid_t *child) {
        *child = xsession_launch(&gSession, OMBREL_PROGRAM, {OMBREL_CART_PICTURE}, "");
        if (*child <= 0) return 0;
        const unsigned long window =
            xsession_find_window(&gSession, xsession_window_title(OMBREL_CART_PICTURE).c_str(), 20);
        if (!window) {
            xsession_wait(*child, 0);
            return 0;
        }
        Display *d = static_cast<Display *>(gSession.x);
        XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
        XSync(d, False);
        return window;
    }
};

} // namespace

TEST_F(ScreenshotsUnderXvfb, QuickScreenshotAndRecentThumbnailShowTheFrame) {
    ASSERT_GE(gSession.display, 0) << gStartProblem;
    ASSERT_TRUE(fs::exists("/usr/bin/xdotool"));
    std::vector<uint16_t> frame;
    ASSERT_TRUE(console_frame(OMBREL_CART_PICTURE, 120, &frame));
    xsession_write_prefs(&gSession, {{"QB::Video::BlitterSize", 1}},
                         {{"QB::Video::BlitterType", "Plain"}});
    pid_t child = 0;
    const unsigned long window = launch_focused(&child);
    ASSERT_NE(window, 0u) << "no window";
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the picture settles

    const fs::path desktop = fs::path(gSession.home) / "Desktop";
    const std::string name = fs::path(OMBREL_CART_PICTURE).filename().string();
    key("F6");
    const fs::path first = desktop / (name + ".000.png");
    for (int i = 0; i < 100 && !fs::exists(first); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(fs::exists(first));
    key("F6");
    const fs::path second = desktop / (name + ".001.png");
    for (int i = 0; i < 100 && !fs::exists(second); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(fs::exists(second));

    QImage png(QString::fromStdString(first.string()), "PNG");
    ASSERT_EQ(png.width(), 256);
    ASSERT_EQ(png.height(), 192);
    EXPECT_EQ(mismatches(png, frame, 0, 0, 256, 192), 0);

    xsession_close_window(&gSession, window);
    ASSERT_EQ(xsession_wait(child, 15), 0);

    // The teardown recorded the game with a thumbnail of its last frame.
    QSettings store(QString::fromStdString(gSession.home + "/config/Quenlaven/Ombrel.ini"),
                    QSettings::IniFormat);
    const QString url = store.value("QB::Recent::Filepath0").toString();
    EXPECT_TRUE(url.startsWith("file:///")) << url.toStdString();
    EXPECT_TRUE(url.endsWith(QString::fromStdString(name))) << url.toStdString();
    const QByteArray tiff =
        QByteArray::fromBase64(store.value("QB::Recent::Screenshot0").toString().toLatin1());
    QImage thumbnail;
    ASSERT_TRUE(thumbnail.loadFromData(tiff, "TIFF"));
    ASSERT_EQ(thumbnail.width(), 256);
    ASSERT_EQ(thumbnail.height(), 214);
    // Inside its border the frame is unchanged.
    EXPECT_EQ(mismatches(thumbnail, frame, 1, 1, 255, 191), 0);
}

TEST_F(ScreenshotsUnderXvfb, MenuShortcutQuitsThroughTheMenuBar) {
    ASSERT_GE(gSession.display, 0) << gStartProblem;
    pid_t child = 0;
    const unsigned long window = launch_focused(&child);
    ASSERT_NE(window, 0u) << "no window";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdotool("key", "ctrl+q");
    EXPECT_EQ(xsession_wait(child, 15), 0);
}
