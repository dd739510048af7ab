// The settings store's file: used only while it is a regular file (through links to one) or
// missing; a FIFO, a device, a folder or a link to nothing is left alone, said once on standard
// error, and the store runs from memory. A write that fails is said once and the file keeps
// its earlier contents. The cases that would wait forever on a FIFO run in a child process
// with an alarm, so a fault fails the test instead of stalling it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSettings>

#include "platform/settings.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

std::string contents(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int gReports;
std::string gReportText;
void count_report(const char *text) {
    gReports++;
    gReportText = text;
}

class SettingsFile : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ombrel-settings-XXXXXX";
        dir = fs::canonical(mkdtemp(tmpl));
        settings_close();
        gReports = 0;
        gReportText.clear();
        settings_set_report_hook(count_report);
    }
    void TearDown() override {
        settings_close();
        settings_set_report_hook(nullptr);
        chmod(dir.c_str(), 0755);
        fs::remove_all(dir);
    }
    // A device node of the test's own (the null device's numbers) when it may make one, else
    // the null device itself: a fault that replaced the target never touches the system's.
    fs::path device() {
        fs::path node = dir / "null";
        if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return node;
        return "/dev/null";
    }
    fs::path dir;
};

// The settings a run of the program sees on a file it must leave alone.
void expectDefaultsInMemory() {
    settings_register_int("Number", 7);
    EXPECT_EQ(settings_get_int("Number"), 7);
    EXPECT_EQ(settings_saves_to_file(), 0);
    settings_set_int("Number", 9);
    EXPECT_EQ(settings_get_int("Number"), 9); // the run goes on with what it sets
    settings_sync();
}

} // namespace

// A FIFO with settings waiting in it is neither read (its bytes stay in it) nor written.
TEST_F(SettingsFile, AFifoIsLeftAloneAndTheStoreStartsWithDefaults) {
    const fs::path fifo = dir / "Ombrel.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            alarm(10);
            // The test holds the writing end, so a read would wait instead of ending.
            const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            const std::string text = "[General]\nNumber=5\n";
            if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) _exit(2);
            settings_open_file(fifo.c_str());
            expectDefaultsInMemory();
            settings_close();
            char back[64];
            const bool kept = read(fd, back, sizeof back) == ssize_t(text.size());
            _exit(!testing::Test::HasFailure() && kept ? 0 : 3);
        },
        testing::ExitedWithCode(0), "Ombrel.ini is a named pipe, not a regular file");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Links are followed to a regular file only; a link to a device, a folder or nothing is left
// as it is, and so is what it leads to.
TEST_F(SettingsFile, LinksAreFollowedOnlyToARegularFile) {
    const fs::path real = dir / "real.ini";
    std::ofstream(real) << "[General]\nNumber=5\n";
    const fs::path null = device();
    fs::create_directory(dir / "folder");
    struct Case {
        const char *name;
        fs::path target;
        const char *said; // "" for a usable file
    } cases[] = {
        {"to a regular file", real, ""},
        {"to a device", null, "is a device"},
        {"to a folder", dir / "folder", "is a folder"},
        {"to nothing", dir / "missing.ini", "is a link to nothing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path link = dir / "Ombrel.ini";
        fs::remove(link);
        fs::create_symlink(c.target, link);
        testing::internal::CaptureStderr();
        settings_open_file(link.c_str());
        if (*c.said) {
            expectDefaultsInMemory();
        } else {
            EXPECT_EQ(settings_get_int("Number"), 5);
            settings_set_int("Number", 6);
            EXPECT_EQ(settings_sync(), 1);
        }
        settings_close();
        const std::string said = testing::internal::GetCapturedStderr();
        if (*c.said)
            EXPECT_THAT(said, HasSubstr(c.said));
        else
            EXPECT_EQ(said, "");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), c.target);
    }
    EXPECT_THAT(contents(real), HasSubstr("Number=6"));
    EXPECT_TRUE(fs::is_character_file(null));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_FALSE(fs::exists(dir / "missing.ini"));
    EXPECT_EQ(gReports, 0);
}

// A file that turns into a FIFO while the program runs is not written again: the run keeps
// its values in memory.
TEST_F(SettingsFile, AFileReplacedByAFifoIsNotWritten) {
    const fs::path ini = dir / "Ombrel.ini";
    std::ofstream(ini) << "[General]\nNumber=5\n";
    EXPECT_EXIT(
        {
            alarm(10);
            settings_open_file(ini.c_str());
            if (settings_get_int("Number") != 5) _exit(2);
            fs::remove(ini);
            if (mkfifo(ini.c_str(), 0600) != 0) _exit(2);
            settings_set_int("Number", 6);
            settings_sync();
            const bool ok = settings_get_int("Number") == 6 && settings_saves_to_file() == 0;
            settings_close();
            _exit(ok ? 0 : 3);
        },
        testing::ExitedWithCode(0), "Ombrel.ini is a named pipe");
}

// A configuration folder that cannot be written: one report (a line on standard error and the
// hook) however many writes fail, and the file keeps what it held. Run as a user the folder's
// permissions hold for.
TEST_F(SettingsFile, AReadOnlyFolderIsSaidOnceAndKeepsTheFile) {
    const fs::path ini = dir / "Ombrel.ini";
    std::ofstream(ini) << "[General]\nNumber=5\n";
    const std::string before = contents(ini);
    EXPECT_EXIT(
        {
            if (geteuid() == 0) {
                // Root writes anywhere: the folder and the file go to an ordinary user first.
                if (chown(dir.c_str(), 65534, 65534) != 0 ||
                    chown(ini.c_str(), 65534, 65534) != 0 || setgid(65534) != 0 ||
                    setuid(65534) != 0)
                    _exit(2);
            }
            settings_set_report_hook(count_report);
            settings_open_file(ini.c_str());
            if (chmod(dir.c_str(), 0555) != 0) _exit(2);
            settings_set_int("Number", 6);
            const uint8_t first = settings_sync();
            settings_set_int("Number", 7);
            const uint8_t second = settings_sync();
            settings_close();
            const bool ok = first == 0 && second == 0 && gReports == 1 &&
                            gReportText == "Settings Could Not Be Saved";
            _exit(ok ? 0 : 3);
        },
        testing::ExitedWithCode(0),
        testing::ContainsRegex("^Settings: cannot write [^\n]*Ombrel.ini[^\n]*\n$"));
    EXPECT_EQ(contents(ini), before);
}

// The per-user file is the one QSettings itself gives ($XDG_CONFIG_HOME, else ~/.config), found
// without opening it. QSettings learns the place once per process, so each case runs in a
// fresh one.
TEST(SettingsUserFile, IsTheFileQSettingsUses) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char *home, *xdg;
    } cases[] = {{"/tmp/h", nullptr},
                 {"/tmp/h", "/tmp/c"},
                 {"/tmp/h", "/tmp/c/"},
                 {"/tmp/h", "relative/c"},
                 {"/tmp/h", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        EXPECT_EXIT(
            {
                setenv("HOME", c.home, 1);
                if (c.xdg)
                    setenv("XDG_CONFIG_HOME", c.xdg, 1);
                else
                    unsetenv("XDG_CONFIG_HOME");
                const std::string mine = settings_user_file("Quenlaven", "Ombrel");
                const std::string qt =
                    QSettings(QSettings::IniFormat, QSettings::UserScope, "Quenlaven", "Ombrel")
                        .fileName()
                        .toStdString();
                fprintf(stderr, "%s\n%s\n", mine.c_str(), qt.c_str());
                _exit(mine == qt ? 0 : 3);
            },
            testing::ExitedWithCode(0), "");
    }
}
