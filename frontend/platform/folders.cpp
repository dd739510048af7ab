// Data folders after the XDG base-directory rules, the Desktop after the xdg-user-dirs rules,
// and path helpers on POSIX calls.
#include "folders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// XDG paths must be absolute; a relative entry is ignored.
bool absolute(const std::string &p) { return !p.empty() && p[0] == '/'; }

std::string trim_slashes(std::string p) {
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

} // namespace

bool folders_is_dir(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool folders_make_path(const std::string &path) {
    if (path.empty()) return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        size_t next = path.find('/', pos + 1);
        partial = path.substr(0, next);
        if (!partial.empty() && partial != "/" && !folders_is_dir(partial)) {
            if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
        pos = next;
    }
    return folders_is_dir(path);
}

bool folders_user_data_path(std::string &out) {
    const char *xdg = getenv("XDG_DATA_HOME");
    std::string dir;
    if (xdg && absolute(xdg)) {
        dir = xdg;
    } else {
        const char *home = getenv("HOME");
        if (!home || !absolute(home)) return false;
        dir = std::string(home) + "/.local/share";
    }
    out = trim_slashes(dir);
    return true;
}

bool folders_user_data(std::string &out) {
    std::string dir;
    if (!folders_user_data_path(dir) || !folders_make_path(dir)) return false;
    out = dir;
    return true;
}

std::vector<std::string> folders_local_data(void) {
    const char *xdg = getenv("XDG_DATA_DIRS");
    std::string list = (xdg && *xdg) ? xdg : "/usr/local/share/:/usr/share/";
    std::vector<std::string> dirs;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string entry = list.substr(start, end - start);
        if (absolute(entry) && folders_is_dir(entry)) dirs.push_back(trim_slashes(entry));
        start = end + 1;
    }
    return dirs;
}

// The Desktop after the xdg-user-dirs rules, as the toolkit finds it, but in bytes, since a
// folder's name need not be UTF-8: the last XDG_DESKTOP_DIR line of user-dirs.dirs in the
// configuration folder (quotes around the value dropped, "$HOME" at its start standing for the
// home folder), else the home folder's "Desktop".
std::string folders_desktop_path(void) {
    const char *home_variable = getenv("HOME");
    const std::string home = trim_slashes(home_variable && *home_variable ? home_variable : "/");
    const char *xdg = getenv("XDG_CONFIG_HOME");
    const std::string config = xdg && absolute(xdg) ? trim_slashes(xdg) : home + "/.config";
    std::string d;
    if (FILE *f = fopen((config + "/user-dirs.dirs").c_str(), "re")) {
        static const char kKey[] = "XDG_DESKTOP_DIR=";
        char line[PATH_MAX + 64];
        while (fgets(line, sizeof line, f)) {
            std::string value(line);
            while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
                value.pop_back();
            if (value.compare(0, strlen(kKey), kKey) != 0) continue;
            value.erase(0, strlen(kKey));
            if (value.size() > 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
            if (value.size() > 1 && value.back() == '/') value.pop_back();
            if (absolute(value)) d = value;
        }
        fclose(f);
    }
    if (d.empty()) d = (home == "/" ? "" : home) + "/Desktop";
    return d;
}

bool folders_desktop(std::string &out) {
    const std::string d = folders_desktop_path();
    if (!folders_make_path(d)) return false;
    out = d;
    return true;
}

std::string folders_resolve(const std::string &path) {
    if (path.empty()) return path;
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer)) return buffer;
    // Resolve the longest existing prefix and keep the rest as it is.
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) return path;
    std::string head = cut == 0 ? "/" : path.substr(0, cut);
    std::string resolved = folders_resolve(head);
    if (resolved == "/") return "/" + path.substr(cut + 1);
    return resolved + path.substr(cut);
}

std::string folders_last_component(const std::string &path) {
    size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
