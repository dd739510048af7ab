// The recent-files list: nine slots (0 the most recent), each a file and the thumbnail of its
// game's screen when it was last closed, kept in the settings store under
// "QB::Recent::Filepath" n (the file's URL) and "QB::Recent::Screenshot" n (Base64 of the
// thumbnail as LZW-compressed TIFF), and shown in the "Open Recent" submenu. Called by fInit,
// the file routines, the teardown and the submenu's items; main thread only.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t QB_RECENT_COUNT = 9;

// Loads the list from the store and fills the submenu; once per run (a second call is a
// fatal assertion). Entries whose file is gone are dropped; one without a readable thumbnail
// is kept without one.
void fRecentInit(void);
// Puts path (an absolute path) first; refresh 1 asks for a new thumbnail and moves an entry
// already listed to the top, refresh 0 leaves a listed file where it is. An empty path does
// nothing.
void fRecentAdd(const std::string &path, uint8_t refresh);
// As fRecentAdd(path, 1), the list written to the store, but the menu is left as it is: the way
// out once the display is gone.
void fRecentAddUnshown(const std::string &path);
// Empties the list and the eighteen keys.
void fRecentClear(void);
// Opens the slot's file; when the console refuses it, its entry is removed.
void fRecentSelect(int32_t slot);
int32_t fRecentPicker(int32_t mode); // always 0

// ---- For the tests ----
// 1 when the slot holds an entry; its path and whether it has a thumbnail.
uint8_t fRecentEntry(int32_t slot, std::string *path, uint8_t *hasThumbnail);
// Forgets the loaded list, as at the start of a run.
void prvRecentReset(void);
