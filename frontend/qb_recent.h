// The recent-files list (nine entries with thumbnails, the Open Recent submenu). Called by
// fInit, the file routines and the teardown; main thread.
#pragma once

#include <cstdint>
#include <string>

void fRecentInit(void);
// Puts path first; refresh 1 asks for a new thumbnail. An empty path does nothing.
void fRecentAdd(const std::string &path, uint8_t refresh);
void fRecentClear(void);
void fRecentSelect(int32_t slot);
int32_t fRecentPicker(int32_t mode); // always 0
