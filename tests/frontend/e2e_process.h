// Child processes for the end-to-end tests that run the program in a private display server:
// starting one with its output in a file, waiting for it with a time limit, and reading what it
// wrote. Header-only; single-threaded.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

inline void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls `done` every 20 ms for up to `seconds`; its last answer.
inline bool waitFor(double seconds, const std::function<bool()> &done) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        sleepMs(20);
    }
    return done();
}

// Starts a program; its output goes to `output` when given, so that a child outliving a failed
// test never holds the test's own output open.
inline pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &env,
                   const std::string &output = std::string()) {
    std::vector<char *> argv, envp;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    const int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
}

// Waits up to `seconds` for the child; its exit status (128 + the signal for one killed), or -1
// while it still runs.
inline int reap(pid_t pid, double seconds) {
    int status = 0, result = -1;
    waitFor(seconds, [&] {
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    });
    return result;
}

// The text of a file, or "" when it cannot be read.
inline std::string fileText(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// How often `needle` occurs in `text`.
inline size_t occurrences(const std::string &text, const std::string &needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        n++;
    return n;
}

inline std::string pathEnv() {
    return std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin");
}

// Starts Xvfb on a display number of its own choosing, with one screen of `screen` (for
// example "800x600x24") and its output in `log`. Returns its pid and sets *display (":N"), or
// -1 when it did not start or gave no display within 20 seconds.
inline pid_t startXvfb(const std::string &screen, const std::string &log, std::string *display) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t xvfb = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                              "-nolisten", "tcp", "-noreset"},
                             {pathEnv()}, log);
    close(fds[1]);
    char buf[32] = {};
    ssize_t got = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (xvfb > 0 && got < ssize_t(sizeof buf) - 1 && std::chrono::steady_clock::now() < end) {
        struct pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        if (read(fds[0], buf + got, 1) != 1 || buf[got] == '\n') break;
        got++;
    }
    close(fds[0]);
    if (xvfb > 0 && got == 0) {
        kill(xvfb, SIGKILL);
        reap(xvfb, 5);
        return -1;
    }
    *display = ":" + std::string(buf, size_t(got));
    return xvfb;
}

// Starts weston nested in the X display (":N") with its X11 back end and an output window of
// width × height, its socket `socket` in the runtime folder `runtime` (mode 0700) and its home,
// configuration and output in `dir`. Keys repeat only after ten seconds: a loaded machine can
// hold a sent key long enough for a client to repeat it. Returns its pid or -1; its socket comes
// later.
inline pid_t startWeston(const std::string &display, const std::string &dir,
                         const std::string &runtime, const std::string &socket, int width,
                         int height) {
    {
        std::ofstream ini(dir + "/weston.ini");
        ini << "[keyboard]\nrepeat-delay=10000\n";
    }
    return spawn({"weston", "--backend=x11-backend.so", "--socket=" + socket,
                  "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                  "--idle-time=0", "--config=" + dir + "/weston.ini"},
                 {pathEnv(), "DISPLAY=" + display, "HOME=" + dir, "XDG_RUNTIME_DIR=" + runtime},
                 dir + "/weston.log");
}
