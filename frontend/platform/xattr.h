// The HFS type and creator codes of files, kept in the extended attributes user.hfs.type and
// user.hfs.creator (4 bytes, first character most significant). A file without them, or on a
// file system that refuses them, reads 0; writing there silently stores nothing. Any thread.
#pragma once

#include <cstdint>

uint32_t xattr_get_type(const char *path);
uint32_t xattr_get_creator(const char *path);
// true when both codes were stored.
bool xattr_set_codes(const char *path, uint32_t type, uint32_t creator);
