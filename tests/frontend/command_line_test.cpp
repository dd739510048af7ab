// The program as a process, without a display: --help, --version and unknown options answer
// without opening a window, a missing display is one clear line and status 1, a cartridge on
// standard input that cannot be used is one line and status 1 before any window, and a program
// waiting for its cartridge on standard input ends on SIGINT and SIGTERM; a window on a display
// without OpenGL runs and ends cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "tests/cartridges/test_cartridges.h"

namespace {

struct Outcome {
    int status = -1; // exit status, or 128 + signal
    std::string out, err;
};

class CommandLine : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ombrel-cli-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override {
        const std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    // An environment without any display, with the temporary folder as home.
    std::vector<std::string> env(const std::vector<std::string> &extra = {}) const {
        std::vector<std::string> e = {"PATH=/usr/bin:/bin", "HOME=" + dir,
                                      "XDG_CONFIG_HOME=" + dir + "/config",
                                      "XDG_DATA_HOME=" + dir + "/data", "SDL_AUDIODRIVER=dummy"};
        // Sanitizer settings reach the program under test.
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char *value = getenv(name)) e.push_back(std::string(name) + "=" + value);
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    }

    // argv0 is the program's name as it sees it, output where its standard output goes.
    pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &environment,
                int input = -1, const char *argv0 = OMBREL_PROGRAM, const char *output = nullptr) {
        std::vector<char *> argv = {const_cast<char *>(argv0)}, envp;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string &v : environment)
            envp.push_back(const_cast<char *>(v.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (input >= 0)
            posix_spawn_file_actions_adddup2(&actions, input, 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string out = output ? output : dir + "/out";
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, (dir + "/err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        if (posix_spawn(&pid, OMBREL_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    std::string text(const char *name) const {
        std::ifstream in(dir + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Waits for the child; a child still running after a minute is killed and fails the test.
    Outcome finish(pid_t pid) {
        Outcome r;
        int status = 0;
        for (int i = 0; i < 6000; i++) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (r.status < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end";
        }
        r.out = text("out");
        r.err = text("err");
        return r;
    }

    Outcome run(const std::vector<std::string> &args, const std::vector<std::string> &environment) {
        const pid_t pid = spawn(args, environment);
        EXPECT_GT(pid, 0);
        return pid > 0 ? finish(pid) : Outcome{};
    }

    std::string dir;
};

int lines(const std::string &s) {
    int n = 0;
    for (char c : s)
        n += c == '\n';
    return n;
}

// Without a display: an attempt to open a window would end with status 1, so each answer here
// is given before any window.
TEST_F(CommandLine, HelpVersionAndUnknownOptions) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> out, err;
    } cases[] = {
        {{"--help"},
         0,
         {"Usage: ombrel [CARTRIDGE...]", "-stdin", "--version", ".col", ".zip",
          "/config/Quenlaven/Ombrel.ini", "/data/Quenlaven/Ombrel/Saved States",
          "quick screenshots"},
         {}},
        {{"-h"}, 0, {"Usage: ombrel"}, {}},
        {{"--version"}, 0, {"Ombrel v0.4.4 (", "Quobrix Library v3.0"}, {}},
        {{"game.col", "--version"}, 0, {"Ombrel v0.4.4 ("}, {}},
        {{"--bogus"}, 2, {}, {"unknown option \"--bogus\"", "ombrel --help"}},
        {{"-x", "--help"}, 2, {}, {"unknown option \"-x\""}},
    };
    for (const Case &c : cases) {
        const Outcome r = run(c.args, env());
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string &s : c.out)
            EXPECT_NE(r.out.find(s), std::string::npos) << s << " in\n" << r.out;
        for (const std::string &s : c.err)
            EXPECT_NE(r.err.find(s), std::string::npos) << s << " in\n" << r.err;
        if (c.out.empty()) {
            EXPECT_EQ(r.out, "");
        }
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        }
    }
}

// The help names the Desktop the quick keys use, by its bytes: a home folder's name need not
// be UTF-8.
TEST_F(CommandLine, HelpNamesTheDesktopByItsBytes) {
    std::vector<std::string> environment = env();
    const std::string home = dir + "/caf\xE9";
    for (std::string &v : environment)
        if (v.rfind("HOME=", 0) == 0) v = "HOME=" + home;
    const Outcome r = run({"--help"}, environment);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("quick screenshots          " + home + "/Desktop\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("quick audio recordings     " + home + "/Desktop\n"), std::string::npos)
        << r.out;
}

// Help or version text that cannot be written ends with status 1 and says why.
TEST_F(CommandLine, HelpOrVersionThatCannotBeWrittenIsStatus1) {
    for (const char *option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const pid_t pid = spawn({option}, env(), -1, OMBREL_PROGRAM, "/dev/full");
        ASSERT_GT(pid, 0);
        const Outcome r = finish(pid);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        EXPECT_EQ(lines(r.err), 1) << r.err;
    }
}

// "-stdin", in any case, reads the cartridge from standard input (empty here, so it is refused);
// after "--" every argument is a file name, and the program's own name is none of its
// arguments. Without a display, a program that does not read standard input says that.
TEST_F(CommandLine, OnlyAnOptionMakesTheProgramReadStandardInput) {
    const std::string empty = "the cartridge image on standard input cannot be used";
    const std::string noDisplay = "no display could be opened";
    struct Case {
        const char *argv0;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {OMBREL_PROGRAM, {"-stdin"}, 1, empty},
        {OMBREL_PROGRAM, {"-STDIN"}, 1, empty},
        {OMBREL_PROGRAM, {"game.rom", "-StdIn"}, 1, empty},
        {OMBREL_PROGRAM, {"--", "-stdin"}, 1, noDisplay},
        {"-stdin", {}, 1, noDisplay},
        {OMBREL_PROGRAM, {"stdin"}, 1, noDisplay},
        {OMBREL_PROGRAM, {"--stdin"}, 2, "unknown option \"--stdin\""},
        {OMBREL_PROGRAM, {"-stdin2"}, 2, "unknown option \"-stdin2\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.argv0) + (c.args.empty() ? "" : " " + c.args.back()));
        const pid_t pid = spawn(c.args, env({"DISPLAY=:9999"}), -1, c.argv0);
        ASSERT_GT(pid, 0);
        const Outcome r = finish(pid);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

// No display, or one that cannot be reached: one line that says so and how to name one, and
// status 1 (not the toolkit's abort).
TEST_F(CommandLine, NoDisplayIsOneClearLine) {
    struct Case {
        std::vector<std::string> extra;
        const char *line;
    } cases[] = {
        {{},
         "ombrel: no display could be opened; set DISPLAY to a running X server (for "
         "example DISPLAY=:0)\n"},
        {{"DISPLAY=:9999"},
         "ombrel: no display could be opened at DISPLAY=:9999; set DISPLAY "
         "to a running X server (for example DISPLAY=:0)\n"},
        // A Wayland socket named: the toolkit tries it first, then the X display if any.
        {{"XDG_RUNTIME_DIR=" + dir, "WAYLAND_DISPLAY=no-compositor"},
         "ombrel: no display could be opened at the Wayland socket WAYLAND_DISPLAY=no-compositor, "
         "and DISPLAY is not set; set WAYLAND_DISPLAY to a running Wayland compositor or DISPLAY "
         "to a running X server (for example DISPLAY=:0)\n"},
        {{"XDG_RUNTIME_DIR=" + dir, "WAYLAND_DISPLAY=no-compositor", "DISPLAY=:9999"},
         "ombrel: no display could be opened at the Wayland socket WAYLAND_DISPLAY=no-compositor "
         "nor at the X display DISPLAY=:9999; set WAYLAND_DISPLAY to a running Wayland "
         "compositor or DISPLAY to a running X server (for example DISPLAY=:0)\n"},
        {{"XDG_RUNTIME_DIR=" + dir, "WAYLAND_DISPLAY=no-compositor", "QT_QPA_PLATFORM=wayland"},
         "ombrel: no display could be opened at the Wayland socket WAYLAND_DISPLAY=no-compositor; "
         "set WAYLAND_DISPLAY to a running Wayland compositor, or QT_QPA_PLATFORM=xcb for an X "
         "server\n"},
        {{"WAYLAND_DISPLAY=no-compositor", "DISPLAY=:9999", "QT_QPA_PLATFORM=xcb"},
         "ombrel: no display could be opened at DISPLAY=:9999; set DISPLAY "
         "to a running X server (for example DISPLAY=:0)\n"},
    };
    for (const Case &c : cases) {
        const Outcome r = run({OMBREL_CART_PICTURE}, env(c.extra));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(lines(r.err), 1);
    }
}

// Standard input that is no cartridge: one line on standard error says why and the program
// ends with status 1 before it looks for a display (the display named does not exist, so any
// attempt at a window would say so instead). A good cartridge gets as far as the display.
TEST_F(CommandLine, BadCartridgeOnStandardInputIsOneLineAndStatus1) {
    std::string picture;
    {
        std::ifstream in(OMBREL_CART_PICTURE, std::ios::binary);
        picture.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(picture.size(), 2u);
    // The picture cartridge gzip-compressed, then cut in half.
    std::string cut(compressBound(uLong(picture.size())) + 64, '\0');
    {
        z_stream z = {};
        ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
        z.next_in = reinterpret_cast<Bytef *>(picture.data());
        z.avail_in = uInt(picture.size());
        z.next_out = reinterpret_cast<Bytef *>(cut.data());
        z.avail_out = uInt(cut.size());
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        cut.resize(z.total_out / 2);
        deflateEnd(&z);
    }
    std::string huge = picture;
    huge.resize(16 * 1024 * 1024 + 1, '\x11');
    const std::string noDisplay = "ombrel: no display could be opened at DISPLAY=:9999";
    const std::string refused = "ombrel: the cartridge image on standard input cannot be used: ";
    struct Case {
        const char *what;
        std::string bytes;
        std::string line; // the start of the one line on standard error
    } cases[] = {
        {"empty", "", refused + "it is not a cartridge image: it is empty."},
        {"text", "hello, world\n", refused + "it is not a cartridge image."},
        {"truncated gzip", cut, refused + "it is a damaged archive."},
        // The end record of a zip archive that holds no file.
        {"empty zip", std::string("PK\5\6", 4) + std::string(18, '\0'),
         refused + "it is a zip archive that holds no file."},
        {"more than 16 MB", huge,
         refused + "it is too large for a cartridge image (more than 16 MB)."},
        {"a cartridge", picture, noDisplay},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/input";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const int input = open(path.c_str(), O_RDONLY);
        ASSERT_GE(input, 0);
        const pid_t pid = spawn({"-stdin"}, env({"DISPLAY=:9999"}), input);
        close(input);
        ASSERT_GT(pid, 0);
        const Outcome r = finish(pid);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(lines(r.err), 1) << r.err;
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
        if (c.line != noDisplay) {
            EXPECT_EQ(r.out, "");
        }
    }
}

// The first argument of the system call the process waits in, as /proc shows it: "0 0x0" is
// read from standard input.
std::string syscall_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string number, first;
    in >> number >> first;
    return number + " " + first;
}

// Standard input that stays open without data: the program waits for it before any window, and
// SIGINT or SIGTERM ends it there.
// A display without OpenGL (the offscreen platform): the window opens, its view gets no
// context, frames run without a picture, and a termination signal ends it through the
// teardown with status 0.
TEST_F(CommandLine, WindowWithoutOpenGLRunsAndEndsCleanly) {
    const pid_t pid = spawn({OMBREL_CART_PICTURE}, env({"QT_QPA_PLATFORM=offscreen"}));
    ASSERT_GT(pid, 0);
    // The front end's banner comes just before the application object, whose making installs
    // the signal handlers and starts the first threads; then the window and its frames.
    // Its thread count, or -1 once it has ended.
    auto threads = [pid] {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        int count = -1;
        while (std::getline(in, line)) {
            if (line.rfind("State:", 0) == 0 && line.find('Z') != std::string::npos) return -1;
            if (line.rfind("Threads:", 0) == 0) count = atoi(line.c_str() + 8);
        }
        return count;
    };
    bool started = false;
    for (int i = 0; i < 6000 && !started && threads() >= 0; i++) {
        started = text("out").find("Quobrix Library") != std::string::npos && threads() > 1;
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(started) << text("err");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    kill(pid, SIGTERM);
    const Outcome r = finish(pid);
    EXPECT_EQ(r.status, 0) << r.err;
}

// A file name is bytes: a cartridge named in Latin-1 on the command line opens (no alert says
// it cannot be read) and joins the recent list under its own bytes.
TEST_F(CommandLine, ACartridgeNamedInBytesThatAreNotUTF8Opens) {
    const std::string cart = dir + "/caf\xE9.rom";
    {
        std::ifstream in(OMBREL_CART_PICTURE, std::ios::binary);
        std::ofstream(cart, std::ios::binary) << in.rdbuf();
    }
    const pid_t pid = spawn({cart}, env({"QT_QPA_PLATFORM=offscreen"}));
    ASSERT_GT(pid, 0);
    const std::string stored = "Filepath0=file://" + dir + "/caf%E9.rom";
    const std::string ini = dir + "/config/Quenlaven/Ombrel.ini";
    bool listed = false, alerted = false;
    for (int i = 0; i < 3000 && !listed && !alerted; i++) {
        std::ifstream in(ini);
        std::stringstream s;
        s << in.rdbuf();
        listed = s.str().find(stored) != std::string::npos;
        alerted = text("err").find("cannot be opened") != std::string::npos;
        if (!listed && !alerted) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(listed);
    kill(pid, SIGTERM);
    const Outcome r = finish(pid);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("cannot be opened"), std::string::npos) << r.err;
}

TEST_F(CommandLine, SignalsEndAProgramWaitingOnStandardInput) {
    for (int sig : {SIGTERM, SIGINT}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = spawn({"-stdin"}, env({"DISPLAY=:9999"}), fds[0]);
        close(fds[0]);
        ASSERT_GT(pid, 0);
        bool waiting = false;
        for (int i = 0; i < 6000 && !waiting; i++) {
            waiting = syscall_of(pid) == "0 0x0";
            if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(waiting) << "never read standard input";
        kill(pid, sig);
        const Outcome r = finish(pid);
        close(fds[1]);
        EXPECT_EQ(r.status, 128 + sig) << r.err;
    }
}

} // namespace
