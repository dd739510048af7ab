// Game state files through the front end's state commands and the console's own callbacks:
// a state path that is not a regular file fails at once instead of blocking, and a save
// removes the temporaries that killed saves of the same file left behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/tesquin.h"
#include "console/tesquin_qb.h"
#include "console/tesquin_state.h"
#include "core_fakes.h"
#include "platform/panels.h"
#include "qb_file.h"
#include "qb_main.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::UnorderedElementsAreArray;

namespace {

// A blocked open is ended by this alarm, which fails the case instead of hanging the run.
constexpr unsigned HANG_GUARD_SECONDS = 60;

class StateFiles : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ombrel-states-XXXXXX";
        dir = mkdtemp(tmpl);
        fake_reset();
        cfg = QBConfigParameters{};
        cfg.handle_freeze = tesquin_handle_freeze;
        cfg.handle_defrost = defrost;
        gConfigParameters = &cfg;
        gPluginActive = 0;
        ASSERT_EQ(tesquin_init(), 0);
        good = (dir / "Good.frz").string();
        ASSERT_EQ(tesquin_state_save(good.c_str()), 0);
        fifo = (dir / "Pipe.frz").string();
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        fs::create_directories(dir / "Folder.frz");
    }
    void TearDown() override {
        panels_set_hooks(nullptr, nullptr);
        fs::remove_all(dir);
    }
    static int32_t defrost(const char *path) {
        sDefrostResult = tesquin_handle_defrost(path);
        return sDefrostResult;
    }
    static inline int32_t sDefrostResult = -1;
    fs::path dir;
    std::string good, fifo;
    QBConfigParameters cfg;
};

std::string gChoice;
bool choose(const OpenPanelOptions &, std::string &path) {
    path = gChoice;
    return true;
}

std::vector<std::string> names(const fs::path &d) {
    std::vector<std::string> out;
    for (auto &e : fs::directory_iterator(d))
        out.push_back(e.path().filename().string());
    return out;
}

} // namespace

// Each case runs in a child under the guard; its status says whether the placard and the
// console's answer were the expected ones.
TEST_F(StateFiles, OnlyRegularFilesAreDefrosted) {
    struct Case {
        const char *what;
        std::string path;
        const char *placard;
    } cases[] = {
        {"a state file", good, "Quick Defrost"},
        {"a FIFO", fifo, "Quick Defrost Failed"},
        {"a character device", "/dev/zero", "Quick Defrost Failed"},
        {"a folder", (dir / "Folder.frz").string(), "Quick Defrost Failed"},
        {"a missing file", (dir / "Missing.frz").string(), "Quick Defrost Failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bool works = std::string(c.placard) == "Quick Defrost";
        // The quick key.
        EXPECT_EXIT(
            {
                alarm(HANG_GUARD_SECONDS);
                snprintf(gFreezePath, sizeof gFreezePath, "%s", c.path.c_str());
                fFileQuickDefrost();
                _exit(gFake.placards == std::vector<std::string>{c.placard} ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
        // The Defrost panel's choice.
        EXPECT_EXIT(
            {
                alarm(HANG_GUARD_SECONDS);
                panels_set_hooks(choose, nullptr);
                gChoice = c.path;
                fFileDefrostPanel();
                _exit(sDefrostResult == (works ? 1 : 0) ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

// Temporaries of the same target whose process is gone go; a living process's save in
// progress, other targets' files and names of another shape stay.
TEST_F(StateFiles, SaveRemovesStaleTemporariesOfItsTarget) {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone), alive = std::to_string(getppid());
    fs::remove(good);
    const std::vector<std::string> stale = {
        "Good.frz.tmp-" + dead + "-0",
        "Good.frz.tmp-" + dead + "-17",
    };
    const std::vector<std::string> kept = {
        "Good.frz.tmp-" + alive + "-0", // its process still runs
        "Other.frz.tmp-" + dead + "-0", // another target
        "Good.frz.tmp-" + dead + "-1x", // not a name the save makes
        "Good.frz.tmp--" + dead + "-1", // nor this
        "Good.frz.tmp-" + dead + "-",   // nor this
        "Good.frzz.tmp-" + dead + "-0", // a longer name
    };
    for (const std::string &n : stale)
        std::ofstream(dir / n) << "left by a killed save";
    for (const std::string &n : kept)
        std::ofstream(dir / n) << "not ours to remove";
    fs::create_directories(dir / ("Good.frz.tmp-" + dead + "-3")); // a folder is never removed

    snprintf(gFreezePath, sizeof gFreezePath, "%s", good.c_str());
    fFileQuickFreeze();
    EXPECT_THAT(gFake.placards, ElementsAre("Quick Freeze"));

    std::vector<std::string> expected = kept;
    expected.push_back("Good.frz");
    expected.push_back("Good.frz.tmp-" + dead + "-3");
    expected.push_back("Pipe.frz");
    expected.push_back("Folder.frz");
    EXPECT_THAT(names(dir), UnorderedElementsAreArray(expected));
}
