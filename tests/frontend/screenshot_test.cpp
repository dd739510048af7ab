// Screenshots: the plain capture and the thumbnail against the frame, quick screenshots
// numbered on a temporary Desktop with PNG files equal to the frame, failed writes reported
// without a partial file, the save panel, the clipboard (offscreen) and the About credits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "menus_fakes.h"
#include "platform/folders.h"
#include "platform/panels.h"
#include "qb_capture.h"
#include "qb_file.h"
#include "qb_screenshot.h"

namespace fs = std::filesystem;
using testing::ElementsAre;

namespace {

uint16_t gradient(int x, int y) {
    return uint16_t(((x & 31) << 10) | ((y & 31) << 5) | (x ^ y) % 31);
}
uint16_t red(int, int) { return 0x7C00; }

uint16_t at(const QImage &image, int x, int y) {
    return reinterpret_cast<const uint16_t *>(image.constScanLine(y))[x] & 0x7FFF;
}

// Counts the pixels of image that differ from the frame, read back as 5 bits per channel.
int differences(QImage image, uint16_t (*pixel)(int, int)) {
    image = image.convertToFormat(QImage::Format_RGB555);
    int n = 0;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            n += at(image, x, y) != pixel(x, y);
    return n;
}

class Screenshots : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ombrel-shots-XXXXXX";
        home = mkdtemp(tmpl);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        desktop = home / "Desktop";
        menu_fakes_reset(&cfg);
        menu_fakes_set_frame(256, 192, gradient);
        gCurrentFileURL = "/games/Game.col";
    }
    void TearDown() override {
        panels_set_hooks(nullptr, nullptr);
        fs::permissions(home, fs::perms::owner_all);
        fs::remove_all(home);
    }
    std::vector<std::string> files(const fs::path &d) {
        std::vector<std::string> out;
        if (!fs::is_directory(d)) return out;
        for (auto &e : fs::directory_iterator(d))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path home, desktop;
    QBConfigParameters cfg;
};

SavePanelOptions gSaveAsked;
std::string gSaveAnswer;
bool answer_save(const SavePanelOptions &options, std::string &path) {
    gSaveAsked = options;
    path = gSaveAnswer;
    return !gSaveAnswer.empty();
}

} // namespace

TEST_F(Screenshots, PlainCaptureIsTheFrame) {
    QImage image = fCaptureImage(0);
    ASSERT_EQ(image.size(), QSize(256, 192));
    EXPECT_EQ(image.format(), QImage::Format_RGB555);
    EXPECT_EQ(differences(image, gradient), 0);
    menu_fakes_set_frame(0, 0, nullptr);
    EXPECT_TRUE(fCaptureImage(0).isNull());
    EXPECT_TRUE(fCaptureImage(1).isNull());
}

TEST_F(Screenshots, ThumbnailPlacesTheFrameAboveTheStrip) {
    struct Case {
        uint32_t bw, bh;
        uint8_t stretch;
        int left, top; // where frame pixel (0, 0) lands, unscaled; -1: drawn scaled
    } cases[] = {
        {256, 192, 0, 0, 0},   {128, 96, 0, 64, 59},  {256, 160, 0, 0, 27}, // (192 - 160) / 2 + 11
        {512, 384, 0, -1, -1}, {512, 384, 1, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bw << "x" << c.bh << " stretch " << int(c.stretch));
        cfg.stretch_recent_screenshot = c.stretch;
        menu_fakes_set_frame(c.bw, c.bh, c.left < 0 ? red : gradient);
        QImage t = fCaptureImage(1);
        ASSERT_EQ(t.size(), QSize(256, 214));
        // The border and the strip are black (the name is drawn from x = 6).
        EXPECT_EQ(at(t, 0, 100), 0);
        EXPECT_EQ(at(t, 255, 100), 0);
        EXPECT_EQ(at(t, 3, 200), 0);
        EXPECT_EQ(at(t, 250, 193), 0);
        if (c.left >= 0) {
            for (int y = 1; y < int(c.bh) - 1; y += 7) {
                for (int x = 1; x < int(c.bw) - 1; x += 5) {
                    ASSERT_EQ(at(t, c.left + x, c.top + y), gradient(x, y)) << x << "," << y;
                }
            }
            if (c.left > 0) {
                EXPECT_EQ(at(t, c.left - 1, c.top + 10), 0);
            }
        } else {
            // Halved into (0, 22, 256, 192) from the bottom: the top 192 rows, framed.
            EXPECT_EQ(at(t, 128, 96), 0x7C00);
            EXPECT_EQ(at(t, 20, 190), 0x7C00);
            EXPECT_EQ(at(t, 128, 191), 0);
        }
    }
    // The strip holds the name in white: some pixels there are light.
    menu_fakes_set_frame(256, 192, gradient);
    QImage t = fCaptureImage(1);
    int light = 0;
    for (int y = 192; y < 214; y++)
        for (int x = 0; x < 256; x++)
            light += ((at(t, x, y) >> 10) & 31) > 20;
    EXPECT_GT(light, 10);
    gCurrentFileURL.clear();
    t = fCaptureImage(1);
    light = 0;
    for (int y = 192; y < 214; y++)
        for (int x = 0; x < 256; x++)
            light += at(t, x, y) != 0;
    EXPECT_EQ(light, 0);
}

TEST_F(Screenshots, QuickScreenshotsAreNumberedOnTheDesktop) {
    for (int i = 0; i < 3; i++)
        fQuickScreenshot();
    EXPECT_THAT(files(desktop),
                ElementsAre("Game.col.000.png", "Game.col.001.png", "Game.col.002.png"));
    EXPECT_THAT(gMenuFakes.placards, ElementsAre("Quick Screenshot (000)", "Quick Screenshot (001)",
                                                 "Quick Screenshot (002)"));
    fs::remove(desktop / "Game.col.001.png");
    fQuickScreenshot();
    EXPECT_TRUE(fs::exists(desktop / "Game.col.001.png"));
    EXPECT_EQ(gMenuFakes.placards.back(), "Quick Screenshot (001)");

    QImage png(QString::fromStdString((desktop / "Game.col.000.png").string()), "PNG");
    ASSERT_EQ(png.size(), QSize(256, 192));
    EXPECT_EQ(differences(png, gradient), 0);
    // The written file has the usual permissions, not a temporary's.
    const auto perms = fs::status(desktop / "Game.col.000.png").permissions();
    EXPECT_NE(perms & fs::perms::group_read, fs::perms::none);

    // A dangling link takes its number: nothing is written through it.
    fs::create_symlink(home / "elsewhere.png", desktop / "Game.col.003.png");
    fQuickScreenshot();
    EXPECT_FALSE(fs::exists(home / "elsewhere.png"));
    EXPECT_TRUE(fs::exists(desktop / "Game.col.004.png"));

    gCurrentFileURL.clear();
    fQuickScreenshot();
    EXPECT_TRUE(fs::exists(desktop / "Untitled.000.png"));
}

// A Desktop whose path is not UTF-8 (a Latin-1 byte in the home folder's name, or in the
// folder user-dirs.dirs names) is used with its bytes, and so is a cartridge name that is not
// UTF-8: the toolkit's text would put U+FFFD in their place.
TEST_F(Screenshots, QuickScreenshotsKeepTheBytesOfTheirPath) {
    const fs::path latin = home / "caf\xE9";
    struct Case {
        const char *what;
        fs::path home;
        std::string user_dirs; // the line of config/user-dirs.dirs, none when empty
        fs::path desktop;
    } cases[] = {
        {"the home folder", latin, "", latin / "Desktop"},
        {"user-dirs.dirs from the home folder", home, "XDG_DESKTOP_DIR=\"$HOME/Bureau\xE9\"",
         home / "Bureau\xE9"},
        {"user-dirs.dirs, absolute", home,
         "XDG_DESKTOP_DIR=\"" + (latin / "Tisch").string() + "/\"", latin / "Tisch"},
    };
    gCurrentFileURL = "/games/Jeu\xE9.col";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gMenuFakes.placards.clear();
        setenv("HOME", c.home.c_str(), 1);
        fs::remove_all(home / "config");
        if (!c.user_dirs.empty()) {
            fs::create_directories(home / "config");
            std::ofstream(home / "config" / "user-dirs.dirs")
                << "# written by a test\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
                << c.user_dirs << "\n";
        }
        std::string found;
        EXPECT_TRUE(folders_desktop(found));
        EXPECT_EQ(found, c.desktop.string());
        fQuickScreenshot();
        EXPECT_THAT(gMenuFakes.placards, ElementsAre("Quick Screenshot (000)"));
        EXPECT_THAT(files(c.desktop), ElementsAre("Jeu\xE9.col.000.png"));
        QImage png;
        std::ifstream in(c.desktop / "Jeu\xE9.col.000.png", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_TRUE(png.loadFromData(QByteArray::fromStdString(bytes), "PNG"));
        EXPECT_EQ(differences(png, gradient), 0);
    }
    // Where everything is UTF-8, the Desktop is the one the toolkit finds.
    setenv("HOME", home.c_str(), 1);
    const std::string dirs[] = {
        "",
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"",
        "XDG_DESKTOP_DIR=\"" + (home / "abs").string() + "\"",
        "XDG_DESKTOP_DIR=\"$HOME/one\"\nXDG_DESKTOP_DIR=\"$HOME/two/\"",
        "XDG_DESKTOP_DIR=$HOME/bare",
        "# XDG_DESKTOP_DIR=\"$HOME/commented\"",
    };
    for (const std::string &line : dirs) {
        SCOPED_TRACE(line);
        fs::create_directories(home / "config");
        std::ofstream(home / "config" / "user-dirs.dirs") << line << "\n";
        std::string found;
        EXPECT_TRUE(folders_desktop(found));
        EXPECT_EQ(found,
                  QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString());
    }
}

// A cartridge name of 247 bytes: with ".000.png", the 255 bytes a file name may have. A new
// screenshot takes its name only once written, and needs no room for a temporary's suffix.
TEST_F(Screenshots, QuickScreenshotOfALongName) {
    const std::string name = std::string(243, 'g') + ".col";
    gCurrentFileURL = "/games/" + name;
    fQuickScreenshot();
    EXPECT_THAT(gMenuFakes.placards, ElementsAre("Quick Screenshot (000)"));
    EXPECT_THAT(files(desktop), ElementsAre(name + ".000.png"));
}

TEST_F(Screenshots, FailedWritesReportAndLeaveNoPartialFile) {
    // The target is a folder: the finished temporary cannot replace it.
    fs::create_directories(home / "out" / "Screenshot.png");
    QString error;
    EXPECT_EQ(fScreenshotWritePNG(fCaptureImage(0), (home / "out/Screenshot.png").string(), &error),
              0);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_THAT(files(home / "out"), ElementsAre("Screenshot.png"));
    EXPECT_TRUE(files(home / "out" / "Screenshot.png").empty());

    // No Desktop can be made: a placard says so and nothing is written.
    std::ofstream(desktop) << "a file where the Desktop should be";
    fQuickScreenshot();
    EXPECT_THAT(gMenuFakes.placards, ElementsAre("Quick Screenshot Failed"));

    // The save panel's choice cannot be written: an alert, and no file.
    panels_set_hooks(nullptr, answer_save);
    gSaveAnswer = (home / "no such folder" / "shot.png").string();
    fSaveScreenshot();
    EXPECT_THAT(gMenuFakes.alerts, ElementsAre("The screenshot could not be saved."));
    EXPECT_FALSE(fs::exists(gSaveAnswer));
}

TEST_F(Screenshots, SaveScreenshotWritesTheChosenFile) {
    panels_set_hooks(nullptr, answer_save);
    gSaveAnswer = (home / "picked.png").string();
    fSaveScreenshot();
    EXPECT_STREQ(gSaveAsked.message, "Save Screenshot as PNG File");
    EXPECT_STREQ(gSaveAsked.proposed_name, "Screenshot.png");
    EXPECT_STREQ(gSaveAsked.extension, "png");
    QImage png(QString::fromStdString(gSaveAnswer), "PNG");
    EXPECT_EQ(differences(png, gradient), 0);
    EXPECT_TRUE(gMenuFakes.alerts.empty());
    // Over an existing file: replaced whole, its permissions kept, no temporary left.
    std::ofstream(gSaveAnswer, std::ios::trunc) << "earlier";
    const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(gSaveAnswer, own);
    fSaveScreenshot();
    EXPECT_EQ(differences(QImage(QString::fromStdString(gSaveAnswer), "PNG"), gradient), 0);
    EXPECT_EQ(fs::status(gSaveAnswer).permissions(), own);
    EXPECT_THAT(files(home), ElementsAre("picked.png"));
    EXPECT_TRUE(gMenuFakes.alerts.empty());
    // Cancelled: nothing written.
    fs::remove(gSaveAnswer);
    gSaveAnswer.clear();
    fSaveScreenshot();
    EXPECT_TRUE(files(home).empty());
}

TEST_F(Screenshots, ClipboardHoldsTheFrame) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText("before");
    menu_fakes_set_frame(0, 0, nullptr);
    fCopyToClipboard(); // no frame: the clipboard keeps what it had
    EXPECT_EQ(clipboard->text().toStdString(), "before");
    menu_fakes_set_frame(256, 192, gradient);
    fCopyToClipboard();
    QImage image = clipboard->image();
    ASSERT_EQ(image.size(), QSize(256, 192));
    EXPECT_EQ(differences(image, gradient), 0);
}

TEST_F(Screenshots, AboutCreditsKeepTheirLineBreak) {
    snprintf(cfg.original_author, sizeof cfg.original_author, "Ada Example");
    snprintf(cfg.macintosh_author, sizeof cfg.macintosh_author, "Bo Sample");
    EXPECT_EQ(fAboutCredits().toStdString(),
              "Original version by Ada Example\nLinux version by Bo Sample");
    // Fields filled to their last byte without an end are read no further.
    memset(cfg.original_author, 'a', sizeof cfg.original_author);
    memset(cfg.macintosh_author, 'b', sizeof cfg.macintosh_author);
    const std::string credits = fAboutCredits().toStdString();
    EXPECT_EQ(credits, "Original version by " + std::string(64, 'a') + "\nLinux version by " +
                           std::string(64, 'b'));
}

TEST_F(Screenshots, PrintingPutsThePictureOnAPage) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = (home / "page.pdf").string();
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_EQ(fScreenshotPrint(&printer, fCaptureImage(0), 256, 192), 1);
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, 0);
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    EXPECT_GT(fs::file_size(pdf), 1000u);
    EXPECT_EQ(fScreenshotPrint(&printer, QImage(), 256, 192), 0);
}
