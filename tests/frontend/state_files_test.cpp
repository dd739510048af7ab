// Game state files through the front end's state commands and the console's own callbacks:
// a state path that is not a regular file fails at once instead of blocking, a save removes
// the temporaries that killed saves of the same file left behind, and each cartridge keeps a
// quick state of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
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
#include "platform/settings.h"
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
        // The state panels keep their folder in the settings: a store of this case's own.
        settings_close();
        settings_open_file((dir / "settings.ini").c_str());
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
        settings_close();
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
// console's answer were the expected ones. A failed quick defrost says why on standard error,
// one line, as a failed quick freeze does; one that works says nothing.
TEST_F(StateFiles, OnlyRegularFilesAreDefrosted) {
    const std::string junk = (dir / "Junk.frz").string();
    std::ofstream(junk) << "not a game state";
    const std::string notRegular = "It cannot be read: it is not a regular file.";
    struct Case {
        const char *what;
        std::string path;
        const char *placard;
        std::string reason; // on standard error, empty when it works
    } cases[] = {
        {"a state file", good, "Quick Defrost", ""},
        {"a FIFO", fifo, "Quick Defrost Failed", notRegular},
        {"a character device", "/dev/zero", "Quick Defrost Failed", notRegular},
        {"a folder", (dir / "Folder.frz").string(), "Quick Defrost Failed", notRegular},
        {"a missing file", (dir / "Missing.frz").string(), "Quick Defrost Failed",
         "It cannot be read: No such file or directory."},
        {"a file that is no state", junk, "Quick Defrost Failed",
         "It is not a game state of this program, or it is damaged."},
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
            testing::ExitedWithCode(0),
            works ? testing::Eq(std::string())
                  : testing::Eq("Quick defrost: " + c.path + ": " + c.reason + "\n"));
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

// Cartridges opened through the front end and the console's own open callback: two of one file
// name in two folders keep apart quick states, copies of one cartridge share theirs, and a
// state under the file's name alone (how quick states were named before) is still defrosted
// while the cartridge has none of its own.
TEST_F(StateFiles, EachCartridgeHasItsOwnQuickState) {
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    tesquin_qb_fill_config();
    gConfigParameters = &tesquin_config;
    auto cartridge = [&](const char *path, uint8_t fill) {
        fs::create_directories((dir / path).parent_path());
        std::string image = "\x55\xAA" + std::string(4094, char(fill));
        std::ofstream(dir / path, std::ios::binary) << image;
        return (dir / path).string();
    };
    const std::string a = cartridge("one/game.rom", 1), b = cartridge("two/game.rom", 2),
                      copyOfA = cartridge("three/game.rom", 1),
                      other = cartridge("four/old.rom", 3), otherToo = cartridge("five/old.rom", 4);
    const fs::path states = dir / "data" / "Quenlaven" / "Ombrel" / "Saved States";
    // Opens path and quick-freezes a machine whose first RAM byte is mark.
    auto freeze = [&](const std::string &path, uint8_t mark) {
        ASSERT_EQ(fFileOpenURL(path.c_str()), 1) << path;
        tesquin_ram[0] = mark;
        fFileQuickFreeze();
    };
    // Opens path and quick-defrosts; the first RAM byte after it, 0 when nothing was restored.
    auto defrost = [&](const std::string &path) {
        EXPECT_EQ(fFileOpenURL(path.c_str()), 1) << path;
        tesquin_ram[0] = 0;
        fFileQuickDefrost();
        return int(tesquin_ram[0]);
    };
    freeze(a, 0xA1);
    freeze(b, 0xB2);
    EXPECT_EQ(defrost(a), 0xA1);
    EXPECT_EQ(defrost(b), 0xB2);
    EXPECT_EQ(defrost(copyOfA), 0xA1);
    EXPECT_EQ(names(states).size(), 2u);

    // A state of the old naming: read by a cartridge of that name until it saves its own.
    tesquin_ram[0] = 0xC3;
    ASSERT_EQ(tesquin_state_save((states / "old.rom.frz").c_str()), 0);
    EXPECT_EQ(defrost(other), 0xC3);
    freeze(other, 0xD4);
    EXPECT_EQ(defrost(other), 0xD4);
    EXPECT_EQ(defrost(otherToo), 0xC3);
    EXPECT_EQ(defrost(a), 0xA1);
    const std::vector<std::string> placards = gFake.placards;
    EXPECT_EQ(std::count(placards.begin(), placards.end(), "Quick Defrost"), 7);
    EXPECT_EQ(std::count(placards.begin(), placards.end(), "Quick Freeze"), 3);
    fFileClose();
}

// A cartridge name of any length the system takes has a quick state: the state's name (the
// name, ".", the image's checksum in 8 hex digits, ".frz") and the temporary file a save writes
// first (".tmp-", a process number of up to 7 digits, "-", a serial number of up to 10) fit
// the 255 bytes a file name may have. A name that fits keeps its whole stem; a longer one is
// cut, never inside a UTF-8 character, and its freeze and defrost use the same file.
TEST_F(StateFiles, ALongCartridgeNameHasAQuickState) {
    ASSERT_EQ(pathconf(dir.c_str(), _PC_NAME_MAX), 255);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    tesquin_qb_fill_config();
    gConfigParameters = &tesquin_config;
    const fs::path states = dir / "data" / "Quenlaven" / "Ombrel" / "Saved States";
    // 255 - 23 - 9 - 4: the longest stem kept whole.
    constexpr size_t room = 219;
    auto run = [](size_t n, const char *c) {
        std::string s;
        for (size_t i = 0; i < n; i++)
            s += c;
        return s;
    };
    const std::string x = "x";
    struct Case {
        const char *what;
        std::string name;
        std::string stem; // of the quick state's name
    } cases[] = {
        {"ASCII, under", run(room - 5, "g") + ".rom", run(room - 5, "g") + ".rom"},
        {"ASCII, at", run(room - 4, "g") + ".rom", run(room - 4, "g") + ".rom"},
        {"ASCII, over", run(room - 3, "g") + ".rom", run(room - 3, "g") + ".ro"},
        {"ASCII, the longest file name", run(255, "g"), run(room, "g")},
        {"2-byte, at", run(room - 2, "x") + "\u00e9", run(room - 2, "x") + "\u00e9"},
        {"2-byte, cut inside", run(room - 1, "x") + run(10, "\u00e9"), run(room - 1, "x")},
        {"2-byte, cut between", run(room - 3, "x") + run(10, "\u00e9"),
         run(room - 3, "x") + "\u00e9"},
        {"3-byte, under", run(room - 4, "x") + "\u65e5", run(room - 4, "x") + "\u65e5"},
        {"3-byte, cut inside", run(room - 1, "x") + run(5, "\u65e5"), run(room - 1, "x")},
        {"3-byte, cut inside, later", run(room - 2, "x") + run(5, "\u65e5"), run(room - 2, "x")},
        {"4-byte, at", run(room - 4, "x") + "\U0001F600", run(room - 4, "x") + "\U0001F600"},
        {"4-byte, cut inside", run(room - 3, "x") + run(3, "\U0001F600"), run(room - 3, "x")},
        {"4-byte, longest", run(63, "\U0001F600") + "xyz", run(54, "\U0001F600")},
    };
    uint8_t mark = 0x10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.name.size(), 255u); // a name the system takes
        fs::remove_all(states);
        fake_reset();
        const fs::path cartridge = dir / c.name;
        std::ofstream(cartridge, std::ios::binary) << "\x55\xAA" + std::string(4094, char(mark));
        ASSERT_EQ(fFileOpenURL(cartridge.c_str()), 1);
        tesquin_ram[0] = ++mark;
        testing::internal::CaptureStderr();
        fFileQuickFreeze();
        tesquin_ram[0] = 0;
        fFileQuickDefrost();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_THAT(gFake.placards, ElementsAre("Quick Freeze", "Quick Defrost"));
        EXPECT_EQ(tesquin_ram[0], mark);
        const std::vector<std::string> saved = names(states);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_THAT(saved[0], testing::MatchesRegex(".*\\.[0-9a-f]{8}\\.frz"));
        EXPECT_EQ(saved[0].substr(0, saved[0].size() - 13), c.stem);
        fFileClose();
        fs::remove(cartridge);
    }

    // A state under the uncut name, which a save with a short process number can write, is
    // defrosted while the cut one is missing; once a freeze writes the cut one, that is read.
    fs::remove_all(states);
    const fs::path cartridge = dir / (run(room - 3, "g") + ".rom");
    std::ofstream(cartridge, std::ios::binary) << "\x55\xAA" + std::string(4094, '\1');
    ASSERT_EQ(fFileOpenURL(cartridge.c_str()), 1);
    fFileQuickFreeze();
    std::vector<std::string> saved = names(states);
    ASSERT_EQ(saved.size(), 1u);
    fs::remove(states / saved[0]);
    const std::string uncut = cartridge.filename().string() + saved[0].substr(saved[0].size() - 13);
    tesquin_ram[0] = 0x52;
    ASSERT_EQ(tesquin_state_save((states / uncut).c_str()), 0);
    tesquin_ram[0] = 0;
    fFileQuickDefrost();
    EXPECT_EQ(tesquin_ram[0], 0x52);
    tesquin_ram[0] = 0x53;
    fFileQuickFreeze();
    tesquin_ram[0] = 0;
    fFileQuickDefrost();
    EXPECT_EQ(tesquin_ram[0], 0x53);
    EXPECT_THAT(names(states), UnorderedElementsAreArray({saved[0], uncut}));
    fFileClose();
}

// A quick freeze that fails says why on standard error: here a folder holds the state's name.
TEST_F(StateFiles, AFailedQuickFreezeSaysWhy) {
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    tesquin_qb_fill_config();
    gConfigParameters = &tesquin_config;
    const fs::path cartridge = dir / "game.rom";
    std::ofstream(cartridge, std::ios::binary) << "\x55\xAA" + std::string(4094, '\1');
    ASSERT_EQ(fFileOpenURL(cartridge.c_str()), 1);
    fFileQuickFreeze();
    const fs::path states = dir / "data" / "Quenlaven" / "Ombrel" / "Saved States";
    const std::vector<std::string> saved = names(states);
    ASSERT_EQ(saved.size(), 1u);
    fs::remove(states / saved[0]);
    fs::create_directory(states / saved[0]);
    fake_reset();
    testing::internal::CaptureStderr();
    fFileQuickFreeze();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_THAT(gFake.placards, ElementsAre("Quick Freeze Failed"));
    EXPECT_EQ(said, "Quick freeze: " + (states / saved[0]).string() +
                        ": The file there cannot be replaced.\n");
    fFileClose();
}

// A quick state path the system takes whose temporary file's path (the same with ".tmp-", the
// process number, "-" and a serial number) passes the 4095 bytes a path may have: the quick
// freeze fails and says that, not a full disk.
TEST_F(StateFiles, AQuickFreezeWhoseTemporaryPathIsTooLongSaysSo) {
    const std::string name = "game.rom";
    const size_t tail = std::string("/Quenlaven/Ombrel/Saved States/").size() + name.size() +
                        std::string(".01234567.frz").size();
    fs::path data = dir;
    while (data.string().size() < MAX_PATH_LENGTH - 6 - tail) {
        const size_t room = MAX_PATH_LENGTH - 6 - tail - data.string().size() - 1;
        data /= std::string(std::min<size_t>(room, 200), 'd');
    }
    ASSERT_TRUE(fs::create_directories(data));
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    tesquin_qb_fill_config();
    gConfigParameters = &tesquin_config;
    const fs::path cartridge = dir / name;
    std::ofstream(cartridge, std::ios::binary) << "\x55\xAA" + std::string(4094, '\1');
    ASSERT_EQ(fFileOpenURL(cartridge.c_str()), 1);
    testing::internal::CaptureStderr();
    fFileQuickFreeze();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_THAT(gFake.placards, ElementsAre("Quick Freeze Failed"));
    EXPECT_THAT(said,
                testing::MatchesRegex("Quick freeze: " + data.string() +
                                      "/Quenlaven/Ombrel/Saved States/game\\.rom\\.[0-9a-f]{8}"
                                      "\\.frz: Its path is 4090 bytes long: with the suffix "
                                      "of the temporary file a save writes first, it passes "
                                      "the 4095 bytes the system takes\\.\n"));
    fFileClose();
}

// A cartridge from standard input names no file, so its game has no quick state path: the
// quick keys say that they failed, and why on standard error. Once it is closed they do nothing.
TEST_F(StateFiles, QuickKeysFailForACartridgeFromStandardInput) {
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    tesquin_qb_fill_config();
    gConfigParameters = &tesquin_config;
    // No file open and no quick state path, as at start.
    gCurrentFileURL.clear();
    fSetFreezePath(nullptr);
    const std::string image = "\x55\xAA" + std::string(4094, '\1');
    int feed[2];
    ASSERT_EQ(pipe(feed), 0);
    ASSERT_EQ(write(feed[1], image.data(), image.size()), ssize_t(image.size()));
    close(feed[1]);
    const int stdin_kept = dup(STDIN_FILENO);
    dup2(feed[0], STDIN_FILENO);
    close(feed[0]);
    clearerr(stdin);
    tesquin_qb_load_stdin();
    dup2(stdin_kept, STDIN_FILENO);
    close(stdin_kept);
    clearerr(stdin);

    testing::internal::CaptureStderr();
    fFileQuickFreeze();
    fFileQuickDefrost();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_THAT(gFake.placards, ElementsAre("Quick Freeze Failed", "Quick Defrost Failed"));
    EXPECT_THAT(said, testing::HasSubstr("Quick freeze: a cartridge from standard input"));
    EXPECT_THAT(said, testing::HasSubstr("Quick defrost: a cartridge from standard input"));
    fFileClose();
    gFake.placards.clear();
    fFileQuickFreeze();
    fFileQuickDefrost();
    EXPECT_TRUE(gFake.placards.empty());
}
