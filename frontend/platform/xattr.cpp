// HFS codes in the user namespace of extended attributes, as 4 bytes, first character first.
#include "xattr.h"

#include <sys/xattr.h>

namespace {

// Returns 0 for a null path, a missing attribute or a value of a length other than 4. Bytes 41 42
// 43 44 give 0x41424344.
uint32_t get_code(const char *path, const char *name) {
    if (!path) return 0;
    unsigned char b[4];
    ssize_t n = getxattr(path, name, b, sizeof b);
    if (n != 4) return 0;
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

// Flags 0 create the attribute or replace an existing one.
bool set_code(const char *path, const char *name, uint32_t code) {
    unsigned char b[4] = {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8),
                          uint8_t(code)};
    return setxattr(path, name, b, sizeof b, 0) == 0;
}

} // namespace

uint32_t xattr_get_type(const char *path) { return get_code(path, "user.hfs.type"); }
uint32_t xattr_get_creator(const char *path) { return get_code(path, "user.hfs.creator"); }

// Both codes are attempted even when the first one fails, so one code may be stored without the
// other.
bool xattr_set_codes(const char *path, uint32_t type, uint32_t creator) {
    if (!path) return false;
    bool a = set_code(path, "user.hfs.type", type);
    bool b = set_code(path, "user.hfs.creator", creator);
    return a && b;
}
