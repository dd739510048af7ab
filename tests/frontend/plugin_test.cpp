// The plug-in's placement checks against real files, folders and links, and the load of the
// checked file when the path is changed between the check and the load. Each load runs in a
// child process, so every case starts with nothing loaded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/plugin.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr const char *BUNDLE = "Zantifex/Zantifex 3.bundle";

// base (private to the test) / parent / root / Zantifex / "Zantifex 3.bundle"
struct Layout {
    fs::path base, parent, root, folder, bundle;
    Layout() {
        char tmpl[] = "/tmp/ombrel-plugin-XXXXXX";
        base = mkdtemp(tmpl);
        parent = base / "parent";
        root = parent / "root";
        folder = root / "Zantifex";
        bundle = folder / "Zantifex 3.bundle";
        fs::create_directories(folder);
        for (const fs::path &p : {parent, root, folder})
            chmod(p.c_str(), 0755);
    }
    ~Layout() {
        // Undo modes that would stop the removal.
        for (const fs::path &p : {parent, root, folder})
            chmod(p.c_str(), 0755);
        fs::remove_all(base);
    }
    // A copy of a built library (or a text file when from is null) with that mode.
    static void place(const fs::path &at, const char *from, mode_t mode = 0644) {
        fs::create_directories(at.parent_path());
        if (from)
            fs::copy_file(from, at, fs::copy_options::overwrite_existing);
        else
            std::ofstream(at) << "not a library\n";
        chmod(at.c_str(), mode);
    }
    void link(const fs::path &at, const std::string &target) const {
        fs::create_directories(at.parent_path());
        ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
    }
};

// What the hook does between the check and the load.
fs::path gSwapAt;
const char *gSwapTo;
// Replaces the bundle by another library in one rename, as an attacker would.
void swap_file() {
    const fs::path temp = gSwapAt.string() + ".new";
    Layout::place(temp, gSwapTo);
    rename(temp.c_str(), gSwapAt.c_str());
}
// Points the link at another library.
void swap_link() {
    const fs::path temp = gSwapAt.string() + ".new";
    symlink(gSwapTo, temp.c_str());
    rename(temp.c_str(), gSwapAt.c_str());
}

// Exit status of the child: 0 loaded the accepting library, 4 loaded the refusing one,
// 3 nothing loaded.
enum Outcome { LOADED = 0, LOADED_OTHER = 4, REFUSED = 3 };

[[noreturn]] void load(const fs::path &root, void (*hook)()) {
    plugin_between_check_and_load = hook;
    void *h = plugin_open(root.c_str(), BUNDLE);
    if (!h) _exit(REFUSED);
    auto handshake =
        reinterpret_cast<uint8_t (*)(uint32_t, const char *)>(plugin_symbol(h, "ZAHandshake"));
    _exit(handshake && handshake(0x3000, "3.0") ? LOADED : LOADED_OTHER);
}

struct Case {
    const char *what;
    void (*setup)(Layout &);
    void (*hook)();
    Outcome outcome;
    bool needs_root; // the case gives a file to another user
};

constexpr uid_t OTHER_USER = 65534;

const Case kCases[] = {
    {"plain file", [](Layout &l) { Layout::place(l.bundle, ZA_OK_PATH); }, nullptr, LOADED, false},
    {"group-writable file", [](Layout &l) { Layout::place(l.bundle, ZA_OK_PATH, 0664); }, nullptr,
     REFUSED, false},
    {"world-writable file", [](Layout &l) { Layout::place(l.bundle, ZA_OK_PATH, 0646); }, nullptr,
     REFUSED, false},
    {"file of another user",
     [](Layout &l) {
         Layout::place(l.bundle, ZA_OK_PATH);
         ASSERT_EQ(chown(l.bundle.c_str(), OTHER_USER, OTHER_USER), 0);
     },
     nullptr, REFUSED, true},
    {"group-writable bundle folder",
     [](Layout &l) {
         Layout::place(l.bundle, ZA_OK_PATH);
         chmod(l.folder.c_str(), 0775);
     },
     nullptr, REFUSED, false},
    {"sticky world-writable bundle folder",
     [](Layout &l) {
         Layout::place(l.bundle, ZA_OK_PATH);
         chmod(l.folder.c_str(), 01777);
     },
     nullptr, REFUSED, false},
    {"bundle folder of another user",
     [](Layout &l) {
         Layout::place(l.bundle, ZA_OK_PATH);
         ASSERT_EQ(chown(l.folder.c_str(), OTHER_USER, OTHER_USER), 0);
     },
     nullptr, REFUSED, true},
    {"world-writable plug-in root",
     [](Layout &l) {
         Layout::place(l.bundle, ZA_OK_PATH);
         chmod(l.root.c_str(), 0757);
     },
     nullptr, REFUSED, false},
    // Above the root nothing is looked at.
    {"world-writable folder above the root",
     [](Layout &l) {
         Layout::place(l.bundle, ZA_OK_PATH);
         chmod(l.parent.c_str(), 0777);
     },
     nullptr, LOADED, false},
    {"a folder in the bundle's place", [](Layout &l) { fs::create_directories(l.bundle); }, nullptr,
     REFUSED, false},
    {"a FIFO in the bundle's place",
     [](Layout &l) { ASSERT_EQ(mkfifo(l.bundle.c_str(), 0644), 0); }, nullptr, REFUSED, false},
    {"a file that is no library", [](Layout &l) { Layout::place(l.bundle, nullptr); }, nullptr,
     REFUSED, false},
    {"link to a library in a safe folder",
     [](Layout &l) {
         Layout::place(l.root / "lib" / "ok.so", ZA_OK_PATH);
         l.link(l.bundle, "../lib/ok.so");
     },
     nullptr, LOADED, false},
    {"link to a group-writable library",
     [](Layout &l) {
         Layout::place(l.root / "lib" / "ok.so", ZA_OK_PATH, 0664);
         l.link(l.bundle, "../lib/ok.so");
     },
     nullptr, REFUSED, false},
    {"link to a library in a world-writable folder",
     [](Layout &l) {
         Layout::place(l.root / "drop" / "ok.so", ZA_OK_PATH);
         chmod((l.root / "drop").c_str(), 0777);
         l.link(l.bundle, "../drop/ok.so");
     },
     nullptr, REFUSED, false},
    {"link leading above the root into a safe folder",
     [](Layout &l) {
         Layout::place(l.parent / "lib" / "ok.so", ZA_OK_PATH);
         l.link(l.bundle, "../../lib/ok.so");
     },
     nullptr, LOADED, false},
    {"link leading above the root into a world-writable one",
     [](Layout &l) {
         Layout::place(l.parent / "lib" / "ok.so", ZA_OK_PATH);
         chmod(l.parent.c_str(), 0777);
         l.link(l.bundle, "../../lib/ok.so");
     },
     nullptr, REFUSED, false},
    // An absolute target is checked from "/" down, and /tmp is writable by everyone.
    {"absolute link through /tmp",
     [](Layout &l) {
         Layout::place(l.root / "lib" / "ok.so", ZA_OK_PATH);
         l.link(l.bundle, (l.root / "lib" / "ok.so").string());
     },
     nullptr, REFUSED, false},
    {"link of another user",
     [](Layout &l) {
         Layout::place(l.root / "lib" / "ok.so", ZA_OK_PATH);
         l.link(l.bundle, "../lib/ok.so");
         ASSERT_EQ(lchown(l.bundle.c_str(), OTHER_USER, OTHER_USER), 0);
     },
     nullptr, REFUSED, true},
    {"bundle folder is a link to a safe folder",
     [](Layout &l) {
         fs::remove(l.folder);
         Layout::place(l.root / "real" / "Zantifex 3.bundle", ZA_OK_PATH);
         l.link(l.folder, "real");
     },
     nullptr, LOADED, false},
    {"bundle folder is a link to a group-writable folder",
     [](Layout &l) {
         fs::remove(l.folder);
         Layout::place(l.root / "real" / "Zantifex 3.bundle", ZA_OK_PATH);
         chmod((l.root / "real").c_str(), 0775);
         l.link(l.folder, "real");
     },
     nullptr, REFUSED, false},
    {"dangling link", [](Layout &l) { l.link(l.bundle, "missing.so"); }, nullptr, REFUSED, false},
    {"link loop", [](Layout &l) { l.link(l.bundle, "Zantifex 3.bundle"); }, nullptr, REFUSED,
     false},
    // Changes between the check and the load: what is loaded is what was checked, or nothing.
    {"file replaced by another library after the check",
     [](Layout &l) {
         Layout::place(l.bundle, ZA_OK_PATH);
         gSwapAt = l.bundle;
         gSwapTo = ZA_REFUSES_PATH;
     },
     swap_file, LOADED, false},
    {"unloadable file replaced by a library after the check",
     [](Layout &l) {
         Layout::place(l.bundle, nullptr);
         gSwapAt = l.bundle;
         gSwapTo = ZA_OK_PATH;
     },
     swap_file, REFUSED, false},
    {"link pointed elsewhere after the check",
     [](Layout &l) {
         Layout::place(l.root / "lib" / "ok.so", ZA_REFUSES_PATH);
         l.link(l.bundle, "../lib/ok.so");
         gSwapAt = l.bundle;
         gSwapTo = ZA_OK_PATH;
     },
     swap_link, LOADED_OTHER, false},
};

} // namespace

TEST(PluginPlacement, LoadedOnlyWhenEveryStepIsSafe) {
    int skipped = 0;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && geteuid() != 0) {
            skipped++;
            continue;
        }
        Layout l;
        c.setup(l);
        if (c.outcome == REFUSED)
            EXPECT_EXIT(load(l.root, c.hook), testing::ExitedWithCode(c.outcome),
                        HasSubstr("Plug-in "));
        else
            EXPECT_EXIT(load(l.root, c.hook), testing::ExitedWithCode(c.outcome),
                        Not(HasSubstr("Plug-in ")));
    }
    if (skipped) printf("%d cases need root to give files to another user\n", skipped);
}
