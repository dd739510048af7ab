// Writers on a full disk: this program's write() stands in for the C library's and, while
// armed, fails every write to a regular file with ENOSPC, as a full file system does. Each
// writer must report the failure and leave the earlier file as it was, with no leftovers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "console/tesquin.h"
#include "console/tesquin_state.h"
#include "menus_fakes.h"
#include "platform/panels.h"
#include "platform/settings.h"
#include "qb_capture.h"
#include "qb_file.h"
#include "qb_main.h"
#include "qb_screenshot.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {
bool gDiskFull;
} // namespace

extern "C" ssize_t write(int fd, const void *data, size_t size) {
    using WriteProc = ssize_t (*)(int, const void *, size_t);
    static const WriteProc real = reinterpret_cast<WriteProc>(dlsym(RTLD_NEXT, "write"));
    struct stat st;
    if (gDiskFull && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, data, size);
}

namespace {

uint16_t red(int, int) { return 0x7C00; } // compresses into a few bytes: all of it buffered

std::string contents(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> names(const fs::path &d) {
    std::vector<std::string> out;
    if (!fs::is_directory(d)) return out;
    for (auto &e : fs::directory_iterator(d))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class FullDisk : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ombrel-full-XXXXXX";
        home = mkdtemp(tmpl);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        menu_fakes_reset(&cfg);
        menu_fakes_set_frame(256, 192, red);
        gCurrentFileURL = "/games/Game.col";
        fs::create_directories(home / "out");
    }
    void TearDown() override {
        gDiskFull = false;
        panels_set_hooks(nullptr, nullptr);
        fs::remove_all(home);
    }
    void earlier(const fs::path &p) { std::ofstream(p, std::ios::binary) << "earlier file"; }
    fs::path home;
    QBConfigParameters cfg;
};

std::string gSaveAnswer;
bool answer_save(const SavePanelOptions &, std::string &path) {
    path = gSaveAnswer;
    return true;
}

} // namespace

TEST_F(FullDisk, ScreenshotReportsTheFailureAndKeepsTheEarlierFile) {
    const fs::path target = home / "out" / "Screenshot.png";
    earlier(target);
    QString error;
    gDiskFull = true;
    EXPECT_EQ(fScreenshotWritePNG(fCaptureImage(0), target.string(), &error), 0);
    gDiskFull = false;
    EXPECT_THAT(error.toStdString(), HasSubstr("No space left"));
    EXPECT_EQ(contents(target), "earlier file");
    EXPECT_THAT(names(home / "out"), ElementsAre("Screenshot.png"));

    // The Save Screenshot panel over the same file: an alert, the file untouched.
    panels_set_hooks(nullptr, answer_save);
    gSaveAnswer = target.string();
    gDiskFull = true;
    fSaveScreenshot();
    gDiskFull = false;
    EXPECT_THAT(gMenuFakes.alerts, ElementsAre("The screenshot could not be saved."));
    EXPECT_EQ(contents(target), "earlier file");
    EXPECT_THAT(names(home / "out"), ElementsAre("Screenshot.png"));
}

TEST_F(FullDisk, QuickScreenshotShowsTheFailurePlacardAndLeavesNoFile) {
    gDiskFull = true;
    fQuickScreenshot();
    gDiskFull = false;
    EXPECT_THAT(gMenuFakes.placards, ElementsAre("Quick Screenshot Failed"));
    EXPECT_THAT(names(home / "Desktop"), ElementsAre());
    // With room again the same key works.
    fQuickScreenshot();
    EXPECT_THAT(names(home / "Desktop"), ElementsAre("Game.col.000.png"));
}

// The settings file (the preferences and the recent list) keeps its earlier contents and the
// changes stay pending until a write succeeds. The failure is said once, on standard error and
// on a placard, however many writes fail.
TEST_F(FullDisk, SettingsFileKeepsItsEarlierContents) {
    const fs::path ini = home / "out" / "Ombrel.ini";
    settings_set_report_hook(fDisplayPlacard);
    settings_open_file(ini.c_str());
    settings_set_int("Kept", 1);
    EXPECT_EQ(settings_sync(), 1);
    const std::string before = contents(ini);
    ASSERT_THAT(before, HasSubstr("Kept=1"));
    testing::internal::CaptureStderr();
    gDiskFull = true;
    for (int kept : {2, 3}) {
        settings_set_int("Kept", kept);
        EXPECT_EQ(settings_sync(), 0);
    }
    gDiskFull = false;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_THAT(said, testing::MatchesRegex("Settings: cannot write [^\n]*Ombrel.ini[^\n]*\n"));
    EXPECT_THAT(gMenuFakes.placards, ElementsAre("Settings Could Not Be Saved"));
    settings_set_report_hook(nullptr);
    EXPECT_EQ(contents(ini), before);
    EXPECT_THAT(names(home / "out"), ElementsAre("Ombrel.ini"));
    settings_close();
    EXPECT_THAT(contents(ini), HasSubstr("Kept=3"));
}

TEST_F(FullDisk, GameStateSaveFailsAndKeepsTheEarlierFile) {
    ASSERT_EQ(tesquin_init(), 0);
    const fs::path target = home / "out" / "Game.frz";
    earlier(target);
    gDiskFull = true;
    EXPECT_NE(tesquin_state_save(target.c_str()), 0);
    gDiskFull = false;
    EXPECT_EQ(contents(target), "earlier file");
    EXPECT_THAT(names(home / "out"), ElementsAre("Game.frz"));
}
