// Files: the Open panel with its per-file filter, opening through the console's handle_open and
// stamping the type codes, closing, the Freeze and Defrost panels, the quick states, and the
// per-product output folders. Owns gCurrentFileURL and gFreezePath, and the public entry points
// fGetOutput, fSetFreezePath and fSetPathFile (forwarded to the plug-in when it is active).
// Called by the menus and the application delegate, the recent list, the main loop's quick
// keys and the console; main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The longest path the system takes, with its terminating zero (PATH_MAX): a longer quick
// state path is refused (quick states then say so), never a fatal error.
constexpr size_t MAX_PATH_LENGTH = 4096;
constexpr size_t QB_FREEZE_PATH_SIZE = 16384;

// The file currently open, as an absolute UTF-8 path; empty when none is open.
extern std::string gCurrentFileURL;
// The quick freeze and defrost path; empty while no game is loaded.
extern char gFreezePath[QB_FREEZE_PATH_SIZE];

void fFileOpenPanel(void);
uint8_t fFileOpenURL(const char *path); // 1 when the console opened it
void fFileClose(void);
// The state panels start in the folder a state was last chosen in (QB::Files::StateFolder, kept
// across runs) while it is a folder, else in the Saved States folder.
void fFileDefrostPanel(void);
void fFileFreezePanel(void);

// Why an image the loader read cannot be used, as a sentence ("It is a damaged archive."):
// with loaded 0 (the loader's answer) the loader's reason, else, for the image of length bytes
// that the console refused, that it is empty or not a cartridge image.
std::string fFileImageProblem(int32_t loaded, size_t length);

// A cartridge image from standard input that cannot be used, read before any window exists:
// one line on standard error says why, as the alert does for a file, and the program ends with
// status 1. loaded is the loader's answer, length the bytes it read.
[[noreturn]] void fFileStandardInputRefused(int32_t loaded, size_t length);

// The Open panel's filter for one path: folders are enabled, files when the console's filter
// accepts their first 128 bytes (after gzip decompression). Without a filter every file passes.
uint8_t fFileFilterAccepts(const char *path);

// The quick keys (main loop): with a freeze path, freeze or defrost it and show a placard that
// says whether it worked (a freeze that failed says why on standard error). Without one, while
// a game runs (a cartridge from standard input), the failed placard and the reason on standard
// error; without a game nothing happens.
// Each cartridge has a quick state of its own, keyed by its image's checksum (see
// fFileSetImageCRC) beside the file name of the freeze path; a state under the freeze path itself
// (the file's name alone) is defrosted while the cartridge has none of its own.
void fFileQuickFreeze(void);
void fFileQuickDefrost(void);

// The loaded image's CRC-32, as the console reports it while it opens a file (fSetHardwareCRCs);
// forgotten when the next file is opened or the file is closed.
void fFileSetImageCRC(uint32_t crc);
