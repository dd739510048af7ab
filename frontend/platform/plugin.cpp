// The plug-in's placement checks, walked one component at a time through open descriptors,
// and the load of the checked file through its descriptor.
#include "plugin.h"

#include <cstdio>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

void (*plugin_between_check_and_load)(void);

namespace {

// As many links as the kernel follows in one path.
constexpr int MAX_LINKS = 40;

bool owned(const struct stat &st) { return st.st_uid == getuid() || st.st_uid == 0; }
bool unshared(const struct stat &st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0; }

// The descriptors of the folders walked so far; back() is the folder the next name is in.
// Every one of them has passed the checks, so nobody else can change what it holds.
struct Walk {
    std::vector<int> dirs;
    std::string why;
    ~Walk() {
        for (int fd : dirs)
            close(fd);
    }
    bool refuse(const std::string &reason) {
        why = reason;
        return false;
    }
    // Adds the folder of that name in the current folder (or the path itself when at is
    // AT_FDCWD); a link in its place fails the open.
    bool enter(int at, const char *name, const std::string &shown, bool follow = false) {
        const int fd =
            openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
        if (fd < 0) return refuse("cannot open the folder " + shown);
        struct stat st;
        if (fstat(fd, &st) != 0 || !owned(st) || !unshared(st)) {
            close(fd);
            return refuse("the folder " + shown +
                          " belongs to another user or is writable by others");
        }
        dirs.push_back(fd);
        return true;
    }
    void restart_at_top() {
        for (int fd : dirs)
            close(fd);
        dirs.clear();
    }
};

void split(const std::string &path, std::deque<std::string> &names, bool in_front) {
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (in_front)
        names.insert(names.begin(), parts.begin(), parts.end());
    else
        names.insert(names.end(), parts.begin(), parts.end());
}

// The descriptor of the checked file, or -1 with the reason in walk.why.
int open_checked(const char *root, const char *relative, Walk &walk) {
    if (!root || !*root || !relative) {
        walk.why = "no path";
        return -1;
    }
    if (!walk.enter(AT_FDCWD, root, root, true)) return -1;
    std::deque<std::string> names;
    split(relative, names, false);
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        if (name == ".") continue;
        const int here = walk.dirs.back();
        if (name == "..") {
            if (walk.dirs.size() > 1) {
                close(here);
                walk.dirs.pop_back();
                continue;
            }
            // Above the first folder: its parent joins the checked folders.
            walk.dirs.pop_back();
            const bool entered = walk.enter(here, "..", "above the plug-in root");
            close(here);
            if (!entered) return -1;
            continue;
        }
        struct stat st;
        if (fstatat(here, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            walk.why = "no such file or folder: " + name;
            return -1;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!owned(st)) {
                walk.why = "the link " + name + " belongs to another user";
                return -1;
            }
            if (++links > MAX_LINKS) {
                walk.why = "too many links";
                return -1;
            }
            char target[4096];
            const ssize_t n = readlinkat(here, name.c_str(), target, sizeof target - 1);
            if (n <= 0) {
                walk.why = "cannot read the link " + name;
                return -1;
            }
            target[n] = 0;
            // The link's target is walked in its place, from "/" when absolute.
            split(target, names, true);
            if (target[0] == '/') {
                walk.restart_at_top();
                if (!walk.enter(AT_FDCWD, "/", "/")) return -1;
            }
            continue;
        }
        if (!names.empty()) {
            if (!walk.enter(here, name.c_str(), name)) return -1;
            continue;
        }
        // The file itself; O_NONBLOCK keeps a FIFO put in its place from stalling the open.
        const int fd = openat(here, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            walk.why = "cannot open " + name;
            return -1;
        }
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !owned(st) || !unshared(st)) {
            close(fd);
            walk.why = "not a regular file belonging to the user or root and writable by "
                       "nobody else: " +
                       name;
            return -1;
        }
        return fd;
    }
    walk.why = "the path names a folder";
    return -1;
}

} // namespace

void *plugin_open(const char *root, const char *relative) {
    Walk walk;
    const int fd = open_checked(root, relative, walk);
    if (fd < 0) {
        fprintf(stderr, "Plug-in refused (%s): %s/%s\n", walk.why.c_str(), root ? root : "",
                relative ? relative : "");
        return nullptr;
    }
    if (plugin_between_check_and_load) plugin_between_check_and_load();
    // The descriptor's own entry names the checked file whatever happened to the path since;
    // without /proc nothing is loaded.
    char fdpath[64];
    snprintf(fdpath, sizeof fdpath, "/proc/self/fd/%d", fd);
    void *handle = dlopen(fdpath, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *error = dlerror();
        fprintf(stderr, "Plug-in not loaded (%s): %s/%s\n", error ? error : "unknown error", root,
                relative);
    }
    close(fd);
    return handle;
}

void *plugin_symbol(void *handle, const char *name) {
    if (!handle || !name) return nullptr;
    return dlsym(handle, name);
}
