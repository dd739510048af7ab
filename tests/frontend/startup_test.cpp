// Start-up: the plug-in hand-over with real shared objects found through the XDG data folders,
// the fatal assertion's text and exit, and fSetVideoDims.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <dlfcn.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "core_fakes.h"
#include "qb_main.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

namespace {

struct ZATestRecord {
    uint32_t handshake_version;
    char handshake_text[16];
    void *init_cfg;
    uint32_t crcs[4];
    int crc_calls;
};

struct DataFolders {
    fs::path root, local, user;
    DataFolders() {
        char tmpl[] = "/tmp/ombrel-startup-XXXXXX";
        root = mkdtemp(tmpl);
        local = root / "local";
        user = root / "user";
        fs::create_directories(local);
        setenv("XDG_DATA_DIRS", local.c_str(), 1);
        setenv("XDG_DATA_HOME", user.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    }
    ~DataFolders() { fs::remove_all(root); }
    // Copies a built plug-in into a data folder as "Zantifex/Zantifex 3.bundle".
    void install(const fs::path &dir, const char *plugin, fs::perms perms = fs::perms(0644)) {
        fs::create_directories(dir / "Zantifex");
        fs::path target = dir / "Zantifex" / "Zantifex 3.bundle";
        fs::copy_file(plugin, target, fs::copy_options::overwrite_existing);
        fs::permissions(target, perms);
    }
};

QBConfigParameters make_config() {
    QBConfigParameters cfg{};
    cfg.version = QB_CONFIG_VERSION;
    snprintf(cfg.app_name, sizeof cfg.app_name, "Tester");
    cfg.framerate = 60;
    cfg.video_width = 256;
    cfg.video_height = 192;
    cfg.file_bound_window = 1; // no window: the fake records whether one would be made
    static QBButton none[] = {{nullptr, 0, 0, 0, 0, 0, 0}};
    cfg.buttons = none;
    return cfg;
}

// The globals as a program that has just started has them, whatever the cases run before in
// this process left there: no configuration block, no plug-in, no front-end call yet.
void as_at_start() {
    fake_reset();
    gConfigParameters = nullptr;
    gPluginActive = 0;
}

// Runs fInit in this (child) process and exits 0 when the plug-in took the block, forwarded
// fSetHardwareCRCs and saw the library version; another status names the first failure.
[[noreturn]] void accept_and_forward() {
    static QBConfigParameters cfg = make_config();
    as_at_start();
    fInit(&cfg);
    if (!gPluginActive) _exit(10);
    auto *rec = static_cast<ZATestRecord *>(dlsym(gPluginBundle, "za_test_record"));
    if (!rec) _exit(11);
    if (rec->init_cfg != &cfg) _exit(12);
    if (rec->handshake_version != 0x3000 || std::string(rec->handshake_text) != "3.0") _exit(13);
    if (gConfigParameters != nullptr) _exit(14); // the built-in start-up never ran
    fSetHardwareCRCs(0xDEADBEEF, 0, 0, 0);
    if (rec->crc_calls != 1 || rec->crcs[0] != 0xDEADBEEF || rec->crcs[1] || rec->crcs[3])
        _exit(15);
    if (std::string(fGetOutput(0, "frz")) != "/plug-in/out") _exit(16);
    if (gFake.app_created) _exit(17);
    _exit(0);
}

// Exits 0 when the built-in start-up ran in its order, with a window only when the block does
// not bind the window to an open file.
[[noreturn]] void start_built_in(uint8_t file_bound = 1) {
    static QBConfigParameters cfg = make_config();
    cfg.file_bound_window = file_bound;
    cfg.video_width = 320;
    as_at_start();
    fInit(&cfg);
    if (gPluginActive) _exit(20);
    if (gConfigParameters != &cfg || gVideoWidth != 320) _exit(21);
    std::vector<std::string> expected = {"fAppCreate", "fRenderInit", "fRecentInit"};
    if (!file_bound) expected.push_back("fWindowCreate");
    _exit(gFake.calls == expected ? 0 : 22);
}

} // namespace

TEST(PluginHandOver, AcceptedPluginGetsTheBlockAndTheForwardedCalls) {
    DataFolders d;
    d.install(d.local, ZA_OK_PATH);
    EXPECT_EXIT(accept_and_forward(), testing::ExitedWithCode(0), "");
}

TEST(PluginHandOver, LocalPluginWinsOverTheUsersOne) {
    DataFolders d;
    d.install(d.local, ZA_OK_PATH);
    d.install(d.user, ZA_REFUSES_PATH);
    EXPECT_EXIT(accept_and_forward(), testing::ExitedWithCode(0), "");
}

TEST(PluginHandOver, UserPluginIsUsedWithoutALocalOne) {
    DataFolders d;
    d.install(d.user, ZA_OK_PATH);
    EXPECT_EXIT(accept_and_forward(), testing::ExitedWithCode(0), "");
}

// Each refusal ends the program with status 1; only a missing entry shows the alert.
TEST(PluginHandOver, RefusalsEndWithStatusOne) {
    struct Case {
        const char *plugin;
        bool alert;
    } cases[] = {
        {ZA_REFUSES_PATH, false},
        {ZA_NO_HANDSHAKE_PATH, true},
        {ZA_NO_MOUSE_PATH, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plugin);
        DataFolders d;
        d.install(d.local, c.plugin);
        static QBConfigParameters cfg = make_config();
        if (c.alert)
            EXPECT_EXIT(fInit(&cfg), testing::ExitedWithCode(1),
                        HasSubstr("ALERT-HOOK [Unable to load Zantifex. | One of the required "
                                  "functions was missing from the Zantifex bundle."));
        else
            EXPECT_EXIT(fInit(&cfg), testing::ExitedWithCode(1), Not(HasSubstr("ALERT")));
    }
}

// A plug-in that others could have replaced is never loaded; start-up goes on built in.
TEST(PluginHandOver, UnsafeOrAbsentPluginMeansBuiltIn) {
    struct Case {
        const char *what;
        fs::perms perms;
        bool install;
    } cases[] = {
        {"group-writable", fs::perms(0664), true},
        {"world-writable", fs::perms(0646), true},
        {"none", fs::perms(0644), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DataFolders d;
        if (c.install) d.install(d.local, ZA_OK_PATH, c.perms);
        // A refused plug-in is named on standard error; no plug-in means no message.
        if (c.install)
            EXPECT_EXIT(start_built_in(), testing::ExitedWithCode(0), HasSubstr("Plug-in refused"));
        else
            EXPECT_EXIT(start_built_in(), testing::ExitedWithCode(0), Not(HasSubstr("Plug-in")));
    }
}

// Standard output into the stream the death tests read.
[[noreturn]] void with_stdout_seen(void (*start)()) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    start();
    _exit(30);
}

// The built-in front end announces itself and its version at start; the plug-in does not.
TEST(BuiltInStartUp, BannerNamesTheLibraryAndItsVersion) {
    {
        DataFolders d;
        EXPECT_EXIT(with_stdout_seen([] { start_built_in(); }), testing::ExitedWithCode(0),
                    testing::ContainsRegex("(^|\n)Quobrix Library v3\\.0 [^\n]+\n"));
    }
    DataFolders d;
    d.install(d.local, ZA_OK_PATH);
    EXPECT_EXIT(with_stdout_seen([] { accept_and_forward(); }), testing::ExitedWithCode(0),
                Not(HasSubstr("Quobrix")));
}

TEST(BuiltInStartUp, WindowOnlyWhenNotBoundToAFile) {
    DataFolders d;
    EXPECT_EXIT(start_built_in(0), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(start_built_in(1), testing::ExitedWithCode(0), "");
}

// The alerts' title is the application's display name, the product's (not the program's file
// name), from the start on.
TEST(BuiltInStartUp, TheDisplayNameIsTheProducts) {
    DataFolders d;
    EXPECT_EXIT(
        {
            static QBConfigParameters cfg = make_config();
            fInit(&cfg);
            _exit(QGuiApplication::applicationDisplayName() == "Tester" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PluginHandOver, LocalFoldersAreNeverCreated) {
    DataFolders d;
    fs::path missing = d.root / "no-such-share";
    setenv("XDG_DATA_DIRS", missing.c_str(), 1);
    EXPECT_EXIT(start_built_in(), testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(fs::is_directory(d.user)); // the user's folder is made when missing
}

TEST(FatalAssertion, InformativeTextShowsTheFileNameAndLine) {
    struct Case {
        const char *expr, *file;
        int line;
        std::string text;
    } cases[] = {
        {"gAppDelegate", "/home/dev/ombrel/frontend/qb_main.cpp", 42,
         "gAppDelegate\nqb_main.cpp, line 42"},
        {"code < MAX_KEYS", "qb_input.cpp", 7, "code < MAX_KEYS\nqb_input.cpp, line 7"},
        {"x", "dir/", 1, "x\n, line 1"},
    };
    for (const Case &c : cases) {
        char out[512];
        prvAssertText(out, sizeof out, c.expr, c.file, c.line);
        EXPECT_EQ(out, c.text);
    }
    std::string long_expr(600, 'e');
    char out[512];
    prvAssertText(out, sizeof out, long_expr.c_str(), "f.cpp", 1);
    EXPECT_EQ(strlen(out), 511u);
}

TEST(FatalAssertion, NullExpressionReturns) {
    fake_reset();
    fAssert(nullptr, "f.cpp", 1);
    EXPECT_TRUE(gFake.calls.empty());
}

TEST(FatalAssertion, MainThreadStopsTimerAndThreadThenAlertsAndExits) {
    fake_reset();
    EXPECT_EXIT(fAssert("p != NULL", "/src/frontend/qb_file.cpp", 99), testing::ExitedWithCode(1),
                HasSubstr("ALERT-HOOK [Fatal Assertion Failure | p != NULL\nqb_file.cpp, line 99] "
                          "calls: fTimerStop,fRenderStopThread,alert,"));
}

TEST(FatalAssertion, OffTheMainThreadPrintsAndExitsWithoutTheInterface) {
    fake_reset();
    auto off_thread = [] {
        std::thread t([] { fAssert("ready", "/src/x.cpp", 5); });
        t.join();
    };
    EXPECT_EXIT(off_thread(), testing::ExitedWithCode(1),
                testing::AllOf(HasSubstr("Fatal Assertion Failure\nready\nx.cpp, line 5"),
                               Not(HasSubstr("ALERT-HOOK"))));
}

TEST(VideoDims, OnlyAChangeReachesTheBuffers) {
    struct Case {
        uint8_t window;
        uint32_t w, h;
        bool resized;
    } cases[] = {
        {1, 256, 192, false}, // the current size: nothing waits, nothing changes
        {0, 256, 192, false},
        {0, 320, 240, false}, // no window yet: only recorded, the window uses it later
        {1, 320, 240, true},
    };
    for (const Case &c : cases) {
        fake_reset();
        gVideoWidth = 256;
        gVideoHeight = 192;
        gFake.window = c.window;
        fSetVideoDims(c.w, c.h);
        EXPECT_EQ(gVideoWidth, c.w);
        EXPECT_EQ(gVideoHeight, c.h);
        EXPECT_EQ(!gFake.calls.empty(), c.resized);
        if (c.resized) {
            EXPECT_THAT(gFake.calls,
                        testing::ElementsAre("fRenderSetVideoSize", "fWindowSetMinSize"));
            EXPECT_EQ(gFake.resized_w, c.w);
            EXPECT_EQ(gFake.resized_h, c.h);
        }
    }
}

TEST(VideoDims, SizesTheScalersCannotTakeAreFatal) {
    gVideoWidth = 256;
    gVideoHeight = 192;
    EXPECT_EXIT(fSetVideoDims(250, 192), testing::ExitedWithCode(1), HasSubstr("width % 4 == 0"));
    EXPECT_EXIT(fSetVideoDims(256, 0), testing::ExitedWithCode(1), HasSubstr("height > 0"));
}

TEST(BuiltInStartUp, MouseComesFromTheInputModule) {
    int32_t x = -1, y = -1;
    uint8_t button = 0;
    EXPECT_EQ(fGetMouse(&x, &y, &button), 1);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    EXPECT_EQ(button, 1);
}
