// The recent-files list: nine slots, moving to the front, duplicates, the tenth file, Clear,
// the submenu, a restart through a temporary INI file, vanished files, refused files, and
// hostile stored values (bad Base64, foreign pictures, paths that are not file URLs).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QMenu>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "menus_fakes.h"
#include "platform/settings.h"
#include "qb_file.h"
#include "qb_menus.h"
#include "qb_recent.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

uint16_t gradient(int x, int y) { return uint16_t(((x & 31) << 10) | ((y & 31) << 5) | 7); }

class Recent : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ombrel-recent-XXXXXX";
        dir = mkdtemp(tmpl);
        ini = dir / "Ombrel.ini";
        prvMenusReset();
        menu_fakes_reset(&cfg);
        menu_fakes_set_frame(256, 192, gradient);
        fMenusBuild();
        start();
    }
    void TearDown() override {
        settings_close();
        prvRecentReset();
        prvMenusReset();
        fs::remove_all(dir);
    }
    // A run of the program: the store reopened, the list loaded again.
    void start() {
        settings_close();
        settings_open_file(ini.c_str());
        prvRecentReset();
        fRecentInit();
    }
    std::string game(int i) {
        fs::path p = dir / ("Game " + std::to_string(i) + ".col");
        if (!fs::exists(p)) std::ofstream(p) << "\x55\xAA";
        return p.string();
    }
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (int n = 0; n < QB_RECENT_COUNT; n++) {
            std::string path;
            if (fRecentEntry(n, &path, nullptr)) out.push_back(fs::path(path).filename().string());
        }
        return out;
    }
    std::vector<std::string> menu() {
        std::vector<std::string> out;
        for (QAction *a : gOpenRecentMenu->actions())
            out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return out;
    }
    std::string ini_text() {
        settings_sync();
        std::ifstream in(ini);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir, ini;
    QBConfigParameters cfg;
};

} // namespace

TEST_F(Recent, NineSlotsMostRecentFirst) {
    for (int i = 0; i < 10; i++)
        fRecentAdd(game(i), 1);
    // The tenth file drops the first.
    EXPECT_THAT(listed(),
                ElementsAre("Game 9.col", "Game 8.col", "Game 7.col", "Game 6.col", "Game 5.col",
                            "Game 4.col", "Game 3.col", "Game 2.col", "Game 1.col"));
    // Listed already: refresh 0 changes nothing, in memory or in the store.
    const std::string before = ini_text();
    fRecentAdd(game(5), 0);
    EXPECT_EQ(listed()[0], "Game 9.col");
    EXPECT_EQ(ini_text(), before);
    // Refresh 1 moves it to the top without a duplicate.
    fRecentAdd(game(5), 1);
    EXPECT_THAT(listed(),
                ElementsAre("Game 5.col", "Game 9.col", "Game 8.col", "Game 7.col", "Game 6.col",
                            "Game 4.col", "Game 3.col", "Game 2.col", "Game 1.col"));
    EXPECT_THAT(menu(), ElementsAre("Game 5.col", "Game 9.col", "Game 8.col", "Game 7.col",
                                    "Game 6.col", "Game 4.col", "Game 3.col", "Game 2.col",
                                    "Game 1.col", "-", "Clear Menu"));
    fRecentAdd("", 1);
    EXPECT_EQ(listed().size(), 9u);
}

TEST_F(Recent, OpeningGivesNoThumbnailClosingGivesOne) {
    fRecentAdd(game(1), 0);
    uint8_t thumb = 9;
    ASSERT_TRUE(fRecentEntry(0, nullptr, &thumb));
    EXPECT_EQ(thumb, 0);
    gCurrentFileURL = game(1);
    fRecentAdd(game(1), 1);
    ASSERT_TRUE(fRecentEntry(0, nullptr, &thumb));
    EXPECT_EQ(thumb, 1);
    EXPECT_EQ(listed().size(), 1u);
}

TEST_F(Recent, SurvivesARestartWithItsThumbnails) {
    for (int i = 0; i < 3; i++)
        fRecentAdd(game(i), 1);
    // The stored values: a file URL, and Base64 of a TIFF picture of the thumbnail's size.
    EXPECT_EQ(settings_get_string("QB::Recent::Filepath0"),
              "file://" + dir.string() + "/Game%202.col");
    const std::string b64 = settings_get_string("QB::Recent::Screenshot0");
    ASSERT_FALSE(b64.empty());
    EXPECT_EQ(b64.find('\n'), std::string::npos);
    QByteArray tiff = QByteArray::fromBase64(QByteArray::fromStdString(b64));
    EXPECT_TRUE(tiff.startsWith("II*") || tiff.startsWith("MM")) << tiff.left(4).toHex().data();
    QImage stored;
    ASSERT_TRUE(stored.loadFromData(tiff, "TIFF"));
    EXPECT_EQ(stored.size(), QSize(256, 214));

    start();
    EXPECT_THAT(listed(), ElementsAre("Game 2.col", "Game 1.col", "Game 0.col"));
    EXPECT_THAT(menu(), ElementsAre("Game 2.col", "Game 1.col", "Game 0.col", "-", "Clear Menu"));
    // The submenu's items carry their slot as tag.
    gMenuFakes.performed.clear();
    gOpenRecentMenu->actions().at(1)->trigger();
    EXPECT_THAT(gMenuFakes.performed, ElementsAre(std::make_pair(QB_ACTION_RECENT_SELECT, 1u)));
}

// A file opened in a run that never closed it (killed, crashed, its display lost) has no
// thumbnail: it stays listed, without one. A vanished file is dropped.
// A file name is bytes: one that is not UTF-8 (Latin-1 here) is stored percent-encoded byte by
// byte and opens again after a restart; a UTF-8 name is stored as its UTF-8 bytes.
TEST_F(Recent, FileNamesOfAnyBytesSurviveARestart) {
    struct Case {
        std::string name, stored;
    } cases[] = {
        {"caf\xE9.col", "caf%E9.col"},
        {"caf\xC3\xA9 #1.col", "caf%C3%A9%20%231.col"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string path = dir.string() + "/" + c.name;
        std::ofstream(path) << "\x55\xAA";
        fRecentAdd(path, 1);
        EXPECT_EQ(settings_get_string("QB::Recent::Filepath0"),
                  "file://" + dir.string() + "/" + c.stored);
        start();
        std::string listedPath;
        ASSERT_TRUE(fRecentEntry(0, &listedPath, nullptr));
        EXPECT_EQ(listedPath, path);
        gMenuFakes.opened.clear();
        fRecentSelect(0);
        EXPECT_THAT(gMenuFakes.opened, ElementsAre(path));
    }
}

TEST_F(Recent, VanishedFilesAreDroppedEntriesWithoutThumbnailKept) {
    for (int i = 0; i < 4; i++)
        fRecentAdd(game(i), 1);
    fRecentAdd(game(4), 0); // opened, never closed: no thumbnail
    fs::remove(game(1));
    fs::remove(dir / "Game 1.col");
    start();
    EXPECT_THAT(listed(), ElementsAre("Game 4.col", "Game 3.col", "Game 2.col", "Game 0.col"));
    uint8_t thumb = 9;
    ASSERT_TRUE(fRecentEntry(0, nullptr, &thumb));
    EXPECT_EQ(thumb, 0);
    ASSERT_TRUE(fRecentEntry(1, nullptr, &thumb));
    EXPECT_EQ(thumb, 1);
}

TEST_F(Recent, WithoutScreenshotsEntriesNeedNone) {
    cfg.no_recent_screenshots = 1;
    for (int i = 0; i < 2; i++)
        fRecentAdd(game(i), 1);
    uint8_t thumb = 9;
    ASSERT_TRUE(fRecentEntry(0, nullptr, &thumb));
    EXPECT_EQ(thumb, 0);
    EXPECT_FALSE(settings_has("QB::Recent::Screenshot0"));
    start();
    EXPECT_THAT(listed(), ElementsAre("Game 1.col", "Game 0.col"));
}

TEST_F(Recent, ClearEmptiesTheMenuAndTheStore) {
    for (int i = 0; i < 3; i++)
        fRecentAdd(game(i), 1);
    fRecentClear();
    EXPECT_TRUE(listed().empty());
    EXPECT_THAT(menu(), ElementsAre("-", "Clear Menu"));
    for (int n = 0; n < 9; n++) {
        EXPECT_FALSE(settings_has(("QB::Recent::Filepath" + std::to_string(n)).c_str()));
        EXPECT_FALSE(settings_has(("QB::Recent::Screenshot" + std::to_string(n)).c_str()));
    }
    start();
    EXPECT_TRUE(listed().empty());
}

TEST_F(Recent, ARefusedFileLeavesTheListForGood) {
    for (int i = 0; i < 3; i++)
        fRecentAdd(game(i), 1);
    gMenuFakes.refused.insert(game(1));
    fRecentSelect(1);
    EXPECT_THAT(gMenuFakes.opened, ElementsAre(game(1)));
    EXPECT_THAT(listed(), ElementsAre("Game 2.col", "Game 0.col"));
    start();
    EXPECT_THAT(listed(), ElementsAre("Game 2.col", "Game 0.col"));
    // An accepted file stays; empty slots and slots out of range open nothing.
    gMenuFakes.opened.clear();
    fRecentSelect(0);
    for (int slot : {5, 8, 9, -1, 1000})
        fRecentSelect(slot);
    EXPECT_THAT(gMenuFakes.opened, ElementsAre(game(2)));
    EXPECT_EQ(listed().size(), 2u);
}

TEST_F(Recent, HostileStoredValuesNeverCrash) {
    fRecentAdd(game(0), 1);
    const std::string goodThumb = settings_get_string("QB::Recent::Screenshot0");
    const std::string goodURL = settings_get_string("QB::Recent::Filepath0");
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_RGB32).save(&b, "PNG");
    }
    const std::string bigHeader =
        QByteArray("II*\0\x08\0\0\0", 8).append(QByteArray(64, '\xFF')).toBase64().toStdString();
    // A thumbnail that does not decode leaves its entry listed without one.
    struct Case {
        const char *name;
        std::string url, thumb;
        bool shown, thumbnail;
    } cases[] = {
        {"good", goodURL, goodThumb, true, true},
        {"no thumbnail", goodURL, "", true, false},
        {"bad base64", goodURL, "@@@not*base64@@@", true, false},
        {"base64 of noise", goodURL, QByteArray(300, 'x').toBase64().toStdString(), true, false},
        {"broken TIFF", goodURL, bigHeader, true, false},
        {"truncated TIFF", goodURL, goodThumb.substr(0, goodThumb.size() / 2 & ~size_t(3)), true,
         false},
        {"another picture format", goodURL, png.toBase64().toStdString(), true, true},
        {"plain path", game(0), goodThumb, false, false},
        {"web address", "https://example.org/Game.col", goodThumb, false, false},
        {"relative file URL", "file:Game.col", goodThumb, false, false},
        {"short", "file", goodThumb, false, false},
        {"missing file", "file:///nonexistent/Game.col", goodThumb, false, false},
        {"empty", "", "", false, false},
    };
    for (const Case &c : cases) {
        settings_set_string("QB::Recent::Filepath0", c.url.c_str());
        settings_set_string("QB::Recent::Screenshot0", c.thumb.c_str());
        start();
        EXPECT_EQ(listed().size(), c.shown ? 1u : 0u) << c.name;
        uint8_t thumbnail = 9;
        fRecentEntry(0, nullptr, &thumbnail);
        EXPECT_EQ(thumbnail, c.thumbnail ? 1 : 0) << c.name;
    }
}

// A stored thumbnail larger than any the program writes (the native frame above the strip)
// is refused; its entry stays, without a thumbnail.
TEST_F(Recent, OversizedThumbnailsAreRefusedTheEntryKept) {
    fRecentAdd(game(0), 1);
    const std::string url = settings_get_string("QB::Recent::Filepath0");
    const auto tiff = [](int w, int h) {
        QByteArray data;
        QBuffer b(&data);
        b.open(QIODevice::WriteOnly);
        QImage image(w, h, QImage::Format_RGB555);
        image.fill(0);
        QImageWriter writer(&b, "tiff");
        writer.setCompression(1);
        writer.write(image);
        return data.toBase64().toStdString();
    };
    struct Case {
        int w, h;
        bool thumbnail;
    } cases[] = {
        {256, 214, true},
        {257, 214, false},
        {256, 215, false},
        {2048, 2048, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        settings_set_string("QB::Recent::Filepath0", url.c_str());
        settings_set_string("QB::Recent::Screenshot0", tiff(c.w, c.h).c_str());
        start();
        std::string path;
        uint8_t thumbnail = 2;
        EXPECT_EQ(fRecentEntry(0, &path, &thumbnail), 1);
        EXPECT_EQ(path, game(0));
        EXPECT_EQ(thumbnail, c.thumbnail ? 1 : 0);
    }
    // Text far longer than any thumbnail is not even decoded; the entry stays.
    settings_set_string("QB::Recent::Filepath0", url.c_str());
    settings_set_string("QB::Recent::Screenshot0", std::string(4 << 20, 'A').c_str());
    start();
    uint8_t thumbnail = 2;
    EXPECT_EQ(fRecentEntry(0, nullptr, &thumbnail), 1);
    EXPECT_EQ(thumbnail, 0);
}

TEST_F(Recent, LoadingTwiceIsFatal) {
    EXPECT_EXIT(fRecentInit(), testing::ExitedWithCode(1), "pRecentInited == NO");
}
