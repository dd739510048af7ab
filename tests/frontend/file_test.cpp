// Files: open, refuse and close sequences against a recording console, the output paths, the
// quick states, the type codes in extended attributes and the Open panel's filter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zlib.h>

#include "console/tesquin_qb.h"
#include "core_fakes.h"
#include "platform/panels.h"
#include "platform/settings.h"
#include "platform/xattr.h"
#include "qb_file.h"
#include "qb_main.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::Pair;

namespace {

// A console that answers opens from a script and records what it is asked.
struct FakeConsole {
    std::vector<std::string> log;
    uint8_t answer = 1;
    int32_t state_answer = 1;
} gConsole;

uint8_t console_open(uint32_t, const char *path) {
    gConsole.log.push_back(std::string("open ") + fs::path(path).filename().string());
    gFake.calls.push_back("handle_open");
    return gConsole.answer;
}
int32_t console_command(uint32_t code) {
    gConsole.log.push_back(code == QB_STD_CLOSE ? "command QBcs" : "command other");
    return 1;
}
void console_close() { gConsole.log.push_back("close"); }
int32_t console_freeze(const char *path) {
    gConsole.log.push_back(std::string("freeze ") + path);
    return gConsole.state_answer;
}
int32_t console_defrost(const char *path) {
    gConsole.log.push_back(std::string("defrost ") + path);
    return gConsole.state_answer;
}

const char *gFolders[] = {"Saved States", "Screenshots", nullptr};

class Files : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ombrel-files-XXXXXX";
        dir = fs::canonical(mkdtemp(tmpl));
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        // The state panels keep their folder in the settings: a store of this case's own.
        settings_close();
        settings_open_file((dir / "settings.ini").c_str());
        fake_reset();
        gConsole = FakeConsole{};
        cfg = QBConfigParameters{};
        snprintf(cfg.app_name, sizeof cfg.app_name, "Ombrel");
        cfg.handle_open = console_open;
        cfg.handle_command = console_command;
        cfg.handle_freeze = console_freeze;
        cfg.handle_defrost = console_defrost;
        cfg.output_folders = gFolders;
        cfg.proxy_type = QB_FOURCC("TesC");
        cfg.creator_code = QB_FOURCC("TesC");
        gConfigParameters = &cfg;
        gPluginActive = 0;
        gCurrentFileURL.clear();
        // No quick state path, and none refused for its length.
        fSetFreezePath(nullptr);
        a = file("A.col", "\xAA\x55");
        b = file("B.col", "\x55\xAA");
    }
    void TearDown() override {
        settings_close();
        fs::remove_all(dir);
    }
    std::string file(const char *name, const std::string &bytes) {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path dir;
    QBConfigParameters cfg;
    std::string a, b;
};

} // namespace

TEST_F(Files, OpenThenOpenAnotherRecordsThePreviousFirst) {
    ASSERT_EQ(fFileOpenURL(a.c_str()), 1);
    EXPECT_EQ(gCurrentFileURL, a);
    EXPECT_EQ(gFake.represented, a);
    ASSERT_EQ(fFileOpenURL(b.c_str()), 1);
    EXPECT_EQ(gCurrentFileURL, b);
    EXPECT_THAT(gFake.recent, ElementsAre(Pair(a, 0), Pair(a, 1), Pair(b, 0)));
    // The window is made by the first open only, and the previous file is recorded with a
    // fresh screenshot before the console sees the next.
    EXPECT_THAT(gFake.calls, ElementsAre("handle_open", "fWindowCreate", "fRecentAdd", "fRecentAdd",
                                         "handle_open", "fRecentAdd"));
}

TEST_F(Files, RefusedOpenLeavesNoCurrentFileAndNoRecentEntry) {
    struct Case {
        bool has_close;
        uint8_t bound;
        const char *close_log;
        bool window_after;
    } cases[] = {
        {false, 0, "command QBcs", true},
        {true, 0, "close", true},
        {true, 1, "close", false},
    };
    for (const Case &c : cases) {
        fake_reset();
        gConsole = FakeConsole{};
        gCurrentFileURL.clear();
        cfg.handle_close = c.has_close ? console_close : nullptr;
        cfg.file_bound_window = c.bound;
        ASSERT_EQ(fFileOpenURL(a.c_str()), 1);
        snprintf(gFreezePath, sizeof gFreezePath, "%s", "/states/A.col.frz");
        gConsole.answer = 0;
        EXPECT_EQ(fFileOpenURL(b.c_str()), 0);
        EXPECT_THAT(gConsole.log, ElementsAre("open A.col", "open B.col", c.close_log));
        EXPECT_EQ(gCurrentFileURL, "");
        EXPECT_EQ(gFreezePath[0], 0);
        EXPECT_THAT(gFake.recent, ElementsAre(Pair(a, 0), Pair(a, 1)));
        EXPECT_EQ(gFake.represented, "<none>");
        EXPECT_EQ(gFake.window, c.window_after ? 1 : 0);
    }
}

TEST_F(Files, CloseRecordsTheFileAndEmptiesTheQuickStatePath) {
    ASSERT_EQ(fFileOpenURL(a.c_str()), 1);
    snprintf(gFreezePath, sizeof gFreezePath, "%s", "/states/A.col.frz");
    fFileClose();
    EXPECT_THAT(gConsole.log, ElementsAre("open A.col", "command QBcs"));
    EXPECT_EQ(gCurrentFileURL, "");
    EXPECT_EQ(gFreezePath[0], 0);
    EXPECT_THAT(gFake.recent, ElementsAre(Pair(a, 0), Pair(a, 1)));
    fFileClose(); // nothing open: the console still hears Close, the list does not change
    EXPECT_EQ(gFake.recent.size(), 2u);
}

TEST_F(Files, QuickStatesActOnlyWithAPathAndSayWhetherTheyWorked) {
    struct Case {
        const char *path;
        int32_t answer;
        bool freeze;
        std::vector<std::string> placards;
        size_t console_calls;
    } cases[] = {
        {"", 1, true, {}, 0},
        {"", 1, false, {}, 0},
        {"/s/G.frz", 1, true, {"Quick Freeze"}, 1},
        {"/s/G.frz", 0, true, {"Quick Freeze Failed"}, 1},
        {"/s/G.frz", 1, false, {"Quick Defrost"}, 1},
        {"/s/G.frz", 0, false, {"Quick Defrost Failed"}, 1},
    };
    for (const Case &c : cases) {
        fake_reset();
        gConsole = FakeConsole{};
        gConsole.state_answer = c.answer;
        snprintf(gFreezePath, sizeof gFreezePath, "%s", c.path);
        c.freeze ? fFileQuickFreeze() : fFileQuickDefrost();
        EXPECT_EQ(gFake.placards, c.placards);
        EXPECT_EQ(gConsole.log.size(), c.console_calls);
    }
}

TEST_F(Files, OutputPaths) {
    std::string base = (dir / "data" / "Quenlaven" / "Ombrel").string();
    EXPECT_STREQ(fGetOutput(0, "frz"), (base + "/Saved States/Untitled.frz").c_str());
    gCurrentFileURL = "/games/Game.col";
    EXPECT_STREQ(fGetOutput(0, "frz"), (base + "/Saved States/Game.col.frz").c_str());
    EXPECT_STREQ(fGetOutput(1, nullptr), (base + "/Screenshots").c_str());
    EXPECT_TRUE(fs::is_directory(base + "/Saved States"));
    EXPECT_TRUE(fs::is_directory(base + "/Screenshots"));
}

// An output folder that cannot be made: an alert, and quick states become unavailable; the
// program goes on.
TEST_F(Files, UncreatableOutputFolderLeavesQuickStatesUnavailable) {
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "Quenlaven") << "a file where the folder should be";
    snprintf(gFreezePath, sizeof gFreezePath, "%s", "/old/path.frz");
    fSetFreezePath(fGetOutput(0, "frz"));
    EXPECT_EQ(gFreezePath[0], 0);
    ASSERT_EQ(gFakeAlerts.size(), 1u);
    EXPECT_THAT(gFakeAlerts[0], testing::HasSubstr("Unable to create the Quenlaven directory"));
}

// Any quick state path the system takes is used; a longer one leaves quick states unavailable
// and they say so when asked, never a fatal error.
TEST_F(Files, FreezePathLength) {
    std::string ok(MAX_PATH_LENGTH - 1, 'p');
    fSetFreezePath(ok.c_str());
    EXPECT_EQ(std::string(gFreezePath), ok);
    fFileQuickFreeze();
    EXPECT_EQ(gConsole.log, std::vector<std::string>{"freeze " + ok});
    gConsole.log.clear();
    gFake.placards.clear();
    std::string too_long(MAX_PATH_LENGTH, 'p');
    fSetFreezePath(too_long.c_str());
    EXPECT_EQ(gFreezePath[0], 0);
    fFileQuickFreeze();
    fFileQuickDefrost();
    EXPECT_THAT(gFake.placards, ElementsAre("Quick Freeze Failed: Path Too Long",
                                            "Quick Defrost Failed: Path Too Long"));
    EXPECT_TRUE(gConsole.log.empty());
    EXPECT_TRUE(gFakeAlerts.empty());
}

// A data folder of any length the system takes: the game's quick state path is made in it, and
// where that path would pass the system's limit the quick keys say so. The program goes on.
TEST_F(Files, LongDataFolder) {
    const std::string name = "A.col";
    const size_t tail = std::string("/Quenlaven/Ombrel/Saved States/").size() + name.size() + 4;
    struct Case {
        size_t length; // of the data folder's path
        bool quick_states;
    } cases[] = {{2200, true}, {MAX_PATH_LENGTH - 1 - tail, true}, {MAX_PATH_LENGTH - tail, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        fake_reset();
        gConsole = FakeConsole{};
        fs::path data = dir;
        while (data.string().size() < c.length) {
            const size_t room = c.length - data.string().size() - 1;
            data /= std::string(std::min<size_t>(room, 200), 'd');
        }
        ASSERT_EQ(data.string().size(), c.length);
        ASSERT_TRUE(fs::create_directories(data));
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        gCurrentFileURL = (dir / name).string();
        fSetFreezePath(fGetOutput(0, "frz"));
        const std::string expected = data.string() + "/Quenlaven/Ombrel/Saved States/A.col.frz";
        fFileQuickFreeze();
        if (c.quick_states) {
            EXPECT_EQ(std::string(gFreezePath), expected);
            EXPECT_EQ(gConsole.log, std::vector<std::string>{"freeze " + expected});
        } else {
            EXPECT_EQ(gFreezePath[0], 0);
            EXPECT_THAT(gFake.placards, ElementsAre("Quick Freeze Failed: Path Too Long"));
            EXPECT_TRUE(gConsole.log.empty());
        }
        EXPECT_TRUE(fs::is_directory(data.string() + "/Quenlaven/Ombrel/Saved States"));
        EXPECT_TRUE(gFakeAlerts.empty());
        fs::remove_all(dir / std::string(200, 'd'));
    }
}

TEST_F(Files, TypeCodesRoundTripThroughExtendedAttributes) {
    if (!xattr_set_codes(a.c_str(), QB_FOURCC("TesF"), QB_FOURCC("TesC")))
        GTEST_SKIP() << "this file system refuses user extended attributes";
    EXPECT_EQ(xattr_get_type(a.c_str()), QB_FOURCC("TesF"));
    EXPECT_EQ(xattr_get_creator(a.c_str()), QB_FOURCC("TesC"));
    unsigned char raw[4];
    ASSERT_EQ(getxattr(a.c_str(), "user.hfs.type", raw, 4), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(raw), 4), "TesF"); // first character first
    // An opened file is stamped with the product's codes; a state file through fSetPathFile.
    ASSERT_EQ(fFileOpenURL(b.c_str()), 1);
    EXPECT_EQ(xattr_get_type(b.c_str()), QB_FOURCC("TesC"));
    fSetPathFile(a.c_str(), QB_FOURCC("Xyzw"));
    EXPECT_EQ(xattr_get_type(a.c_str()), QB_FOURCC("Xyzw"));
    EXPECT_EQ(xattr_get_creator(a.c_str()), QB_FOURCC("TesC"));
    EXPECT_EQ(xattr_get_type((dir / "none").c_str()), 0u);
}

// The Open panel's filter with the console's own filter behind it.
TEST_F(Files, OpenPanelFilter) {
    cfg.handle_openfilter = tesquin_handle_openfilter;
    auto gz = [&](const char *name, const std::string &bytes) {
        std::string p = (dir / name).string();
        gzFile f = gzopen(p.c_str(), "wb");
        gzwrite(f, bytes.data(), unsigned(bytes.size()));
        gzclose(f);
        return p;
    };
    fs::create_directories(dir / "folder");
    std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        uint8_t enabled;
    } cases[] = {
        {a, 1},
        {b, 1},
        {gz("c.col.gz", std::string("\xAA\x55") + std::string(300, '\1')), 1},
        {gz("d.gz", "\x55\xAA"), 1},
        {file("e.zip", "PK\3\4"), 1},
        {file("notes.txt", "hello"), 0},
        {file("short", "\xAA"), 0},
        {file("empty", ""), 0},
        {(dir / "folder").string(), 1},
        {fifo, 0}, // never opened, so never waits for a writer
        {(dir / "missing").string(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fFileFilterAccepts(c.path.c_str()), c.enabled) << c.path;
    // A FIFO with a cartridge's header waiting in it and a writer still attached is refused
    // without a byte taken from it.
    const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const std::string waiting = std::string("\x55\xAA") + std::string(200, '\1');
    ASSERT_EQ(write(fd, waiting.data(), waiting.size()), ssize_t(waiting.size()));
    EXPECT_EQ(fFileFilterAccepts(fifo.c_str()), 0);
    char back[512];
    EXPECT_EQ(read(fd, back, sizeof back), ssize_t(waiting.size()));
    close(fd);
    cfg.handle_openfilter = nullptr;
    EXPECT_EQ(fFileFilterAccepts((dir / "notes.txt").c_str()), 1);
}

namespace {
std::vector<std::string> gPanels;
std::string gChoice;
// Stands in for the dialog: the console's customisation sees a panel before it runs.
bool answer_open(const OpenPanelOptions &o, std::string &path) {
    if (o.customise) o.customise(const_cast<OpenPanelOptions *>(&o));
    gPanels.push_back(std::string("open:") + o.message + (o.filter ? "+filter" : ""));
    path = gChoice;
    return !gChoice.empty();
}
bool answer_save(const SavePanelOptions &o, std::string &path) {
    gPanels.push_back(std::string("save:") + o.message + ":" + o.proposed_name + ":" + o.extension);
    path = gChoice;
    return !gChoice.empty();
}
void customise(void *panel) { gPanels.push_back(panel ? "customise" : "customise done"); }
uint8_t accept_all(uint32_t, uint32_t, const uint8_t *, const int64_t *) { return 1; }
} // namespace

// Which panel each command shows and where the chosen file goes.
TEST_F(Files, PanelsHandTheChosenFileToTheRightCallback) {
    panels_set_hooks(answer_open, answer_save);
    struct Case {
        void (*command)();
        bool openpanel, filter, cancel;
        std::vector<std::string> panels;
        std::vector<std::string> console;
    } cases[] = {
        {fFileOpenPanel, false, true, false, {"open:Select a file to open+filter"}, {"open A.col"}},
        {fFileOpenPanel, false, false, false, {"open:Select a file to open"}, {"open A.col"}},
        {fFileOpenPanel,
         true,
         true,
         true,
         {"customise", "open:Select a file to open+filter", "customise done"},
         {}},
        {fFileDefrostPanel, false, true, false, {"open:Defrost Game State"}, {"defrost " + a}},
        {fFileDefrostPanel,
         true,
         false,
         false,
         {"customise", "open:Select a file to open", "customise done"},
         {"open A.col"}},
        {fFileFreezePanel,
         false,
         false,
         false,
         {"save:Freeze Game State:Game State.frz:frz"},
         {"freeze " + a + ".frz"}}, // the state's extension added to the chosen name
        {fFileFreezePanel, false, false, true, {"save:Freeze Game State:Game State.frz:frz"}, {}},
    };
    for (const Case &c : cases) {
        fake_reset();
        gConsole = FakeConsole{};
        gPanels.clear();
        gCurrentFileURL.clear();
        cfg.handle_openpanel = c.openpanel ? customise : nullptr;
        cfg.handle_openfilter = c.filter ? accept_all : nullptr;
        gChoice = c.cancel ? "" : a;
        c.command();
        EXPECT_EQ(gPanels, c.panels);
        EXPECT_EQ(gConsole.log, c.console);
    }
    panels_set_hooks(nullptr, nullptr);
}

namespace {
std::vector<std::string> gStartedIn;
bool record_open(const OpenPanelOptions &o, std::string &path) {
    gStartedIn.push_back(o.folder ? o.folder : "<none>");
    path = gChoice;
    return !gChoice.empty();
}
bool record_save(const SavePanelOptions &o, std::string &path) {
    gStartedIn.push_back(o.folder ? o.folder : "<none>");
    path = gChoice;
    return !gChoice.empty();
}
} // namespace

// The Freeze and Defrost panels start in the folder a state was last chosen in, kept across
// runs, or in the Saved States folder the first time and once that folder is gone.
TEST_F(Files, StatePanelsStartInTheFolderLastUsed) {
    const std::string ini = (dir / "settings.ini").string();
    gStartedIn.clear();
    panels_set_hooks(record_open, record_save);
    fs::create_directories(dir / "one");
    fs::create_directories(dir / "two");
    const std::string saved = (dir / "data" / "Quenlaven" / "Ombrel" / "Saved States").string();
    struct Step {
        void (*panel)();
        std::string choice; // empty: cancelled
        bool restart;       // the program ends and starts again after this step
    } steps[] = {
        {fFileFreezePanel, (dir / "one" / "A.frz").string(), true},
        {fFileDefrostPanel, (dir / "two" / "B.frz").string(), false},
        {fFileFreezePanel, "", false},
        {fFileDefrostPanel, (dir / "two" / "B.frz").string(), false},
    };
    for (const Step &step : steps) {
        gChoice = step.choice;
        step.panel();
        if (step.restart) {
            settings_close();
            settings_open_file(ini.c_str());
        }
    }
    fs::remove_all(dir / "two");
    fFileDefrostPanel();
    EXPECT_EQ(gStartedIn,
              (std::vector<std::string>{saved, (dir / "one").string(), (dir / "two").string(),
                                        (dir / "two").string(), saved}));
    panels_set_hooks(nullptr, nullptr);
}

// Files that cannot be used are refused before the console hears of them: the game that runs
// carries on, and one alert names the file and says why.
TEST_F(Files, UnusableFilesLeaveTheRunningGameAndSayWhy) {
    cfg.handle_openfilter = tesquin_handle_openfilter;
    const std::string cart = std::string("\x55\xAA", 2) + std::string(4000, '\x11');
    auto gz = [&](const char *name, const std::string &bytes, size_t keep) {
        std::string p = (dir / name).string();
        gzFile f = gzopen(p.c_str(), "wb");
        gzwrite(f, bytes.data(), unsigned(bytes.size()));
        gzclose(f);
        if (keep) fs::resize_file(p, keep);
        return p;
    };
    std::string large = (dir / "large.col").string();
    {
        std::ofstream out(large, std::ios::binary);
        out << cart;
        out.seekp(20 * 1024 * 1024 - 1);
        out.put('\0');
    }
    std::string fifo = (dir / "pipe.col").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir / "folder.col");
    // The end record of a zip archive that holds no file.
    const std::string empty_zip = std::string("PK\5\6", 4) + std::string(18, '\0');
    struct Case {
        std::string path;
        const char *reason;
    } cases[] = {
        {file("notes.txt", "hello, world\n"), "It is not a cartridge image."},
        {file("empty.col", ""), "It is not a cartridge image: it is empty."},
        {gz("cut.col.gz", cart, 30), "It is a damaged archive."},
        {file("empty.zip", empty_zip), "It is a zip archive that holds no file."},
        {large, "It is too large for a cartridge image (more than 16 MB)."},
        {gz("huge.col.gz", cart + std::string(17 * 1024 * 1024, '\0'), 0),
         "It is too large for a cartridge image (more than 16 MB)."},
        {(dir / "gone.col").string(), "It cannot be read: No such file or directory."},
        {fifo, "It cannot be read: it is not a regular file."},
        {(dir / "folder.col").string(), "It is a folder, not a cartridge image."},
        // A game state, as the console writes it: a gzip stream that starts with its magic.
        {gz("Game State.frz", std::string("rbmO\0\0\0\0", 8) + std::string(2000, '\0'), 0),
         "It is a game state, not a cartridge image: open its game first, then choose "
         "Options > Defrost Game State... and pick this file."},
    };
    for (const Case &c : cases) {
        fake_reset();
        gConsole = FakeConsole{};
        gCurrentFileURL.clear();
        ASSERT_EQ(fFileOpenURL(a.c_str()), 1);
        snprintf(gFreezePath, sizeof gFreezePath, "%s", "/states/A.col.frz");
        gFakeAlerts.clear();
        EXPECT_EQ(fFileOpenURL(c.path.c_str()), 0) << c.path;
        EXPECT_THAT(gConsole.log, ElementsAre("open A.col")) << c.path;
        EXPECT_EQ(gCurrentFileURL, a);
        EXPECT_EQ(gFake.represented, a);
        EXPECT_STREQ(gFreezePath, "/states/A.col.frz");
        EXPECT_THAT(gFake.recent, ElementsAre(Pair(a, 0))) << c.path;
        const std::string name = fs::path(c.path).filename().string();
        EXPECT_THAT(gFakeAlerts,
                    ElementsAre("The file \u201C" + name + "\u201D cannot be opened. | " +
                                c.reason + "\n" + c.path));
    }
    // A usable image in a gzip stream or a zip archive passes the checks.
    gConsole = FakeConsole{};
    gFakeAlerts.clear();
    EXPECT_EQ(fFileOpenURL(gz("good.col.gz", cart, 0).c_str()), 1);
    EXPECT_THAT(gConsole.log, ElementsAre("open good.col.gz"));
    EXPECT_THAT(gFakeAlerts, ElementsAre());
}

// The console refusing a file that passed the checks closes the game, as the attempt has
// emptied the slot, and says so.
TEST_F(Files, ConsoleRefusalIsReported) {
    ASSERT_EQ(fFileOpenURL(a.c_str()), 1);
    gConsole.answer = 0;
    EXPECT_EQ(fFileOpenURL(b.c_str()), 0);
    EXPECT_THAT(gFakeAlerts, ElementsAre("The file \u201CB.col\u201D cannot be opened. | It is not "
                                         "a cartridge image this console can use.\n" +
                                         b));
}

// Freeze and Defrost through their panels: a state that cannot be written or read is reported
// with its name and the reason; a success says nothing.
TEST_F(Files, StatePanelsReportFailures) {
    panels_set_hooks(answer_open, answer_save);
    const std::string text = file("notes.txt", "hello");
    struct Case {
        void (*command)();
        std::string choice;
        int32_t answer;
        std::vector<std::string> alerts;
    } cases[] = {
        {fFileFreezePanel, (dir / "Game State.frz").string(), 1, {}},
        {fFileFreezePanel,
         text + "/Game State.frz",
         0,
         {"The game state \u201CGame State.frz\u201D could not be saved. | Its folder cannot be "
          "used: Not a directory.\n" +
          text + "/Game State.frz"}},
        {fFileFreezePanel,
         (dir / "Game State.frz").string(),
         0,
         {"The game state \u201CGame State.frz\u201D could not be saved. | It could not be written "
          "completely; the disk may be full.\n" +
          (dir / "Game State.frz").string()}},
        {fFileDefrostPanel, text, 1, {}},
        {fFileDefrostPanel,
         text,
         0,
         {"The game state \u201Cnotes.txt\u201D could not be restored. | It is not a game state of "
          "this program, or it is damaged.\n" +
          text}},
        {fFileDefrostPanel,
         (dir / "gone.frz").string(),
         0,
         {"The game state \u201Cgone.frz\u201D could not be restored. | It cannot be read: No such "
          "file or directory.\n" +
          (dir / "gone.frz").string()}},
    };
    for (const Case &c : cases) {
        fake_reset();
        gConsole = FakeConsole{};
        gConsole.state_answer = c.answer;
        cfg.handle_openpanel = nullptr;
        gChoice = c.choice;
        c.command();
        EXPECT_EQ(gConsole.log.size(), 1u) << c.choice;
        EXPECT_EQ(gFakeAlerts, c.alerts) << c.choice;
    }
    panels_set_hooks(nullptr, nullptr);
}
