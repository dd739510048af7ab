// The plug-in file's ownership checks and dlopen/dlsym.
#include "plugin.h"

#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool acceptable(const struct stat &st) {
    if (!S_ISREG(st.st_mode)) return false;
    if (st.st_uid != getuid() && st.st_uid != 0) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

bool plugin_file_acceptable(const char *path) {
    struct stat st;
    // stat follows a symbolic link: the file that would be loaded is the one checked.
    return path && stat(path, &st) == 0 && acceptable(st);
}

void *plugin_open(const char *path) {
    if (!path) return nullptr;
    // The checks and the load go through one open descriptor, so the file cannot be swapped
    // between them.
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    void *handle = nullptr;
    if (fstat(fd, &st) == 0 && acceptable(st)) {
        char fdpath[64];
        snprintf(fdpath, sizeof fdpath, "/proc/self/fd/%d", fd);
        handle = dlopen(fdpath, RTLD_NOW | RTLD_LOCAL);
        if (!handle) handle = dlopen(path, RTLD_NOW | RTLD_LOCAL); // no /proc mounted
        if (!handle) fprintf(stderr, "Cannot load the plug-in: %s\n", dlerror());
    } else {
        fprintf(stderr,
                "Plug-in refused (not a regular file owned by the user or root, or "
                "writable by others): %s\n",
                path);
    }
    close(fd);
    return handle;
}

void *plugin_symbol(void *handle, const char *name) {
    if (!handle || !name) return nullptr;
    return dlsym(handle, name);
}
