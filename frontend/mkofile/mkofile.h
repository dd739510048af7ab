// ROM-file loader: reads one whole cartridge image into memory, from standard input or from a
// path holding a zip archive (its first file), a gzip-compressed file or a plain file.
// Owns the one image it holds (mkofile_buffer) from a successful load until mkofile_unload.
// Called by the console's entry point and open callback, on the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// Images larger than this are refused: a cartridge is at most 32 KiB, and the limit keeps a
// hostile archive or stream from claiming a huge allocation.
constexpr size_t MKOFILE_MAX_IMAGE = 16u * 1024u * 1024u;

extern uint8_t *mkofile_buffer; // the image, nullptr when nothing is held
extern size_t mkofile_size;     // bytes allocated for the image
extern size_t mkofile_length;   // bytes of data in it

// Reads all of standard input into a new image; a gzip stream or a zip archive is unpacked as
// from a file. Returns 1 on success. On a read error, an input longer than MKOFILE_MAX_IMAGE or
// compressed data that cannot be unpacked it returns 0 and holds an empty image (length 0), so
// the usual load-then-unload sequence stays valid and the cartridge load refuses it.
int32_t mkofile_load_stdin();

// Loads the regular file at path; 1 on success, 0 on failure (nothing held after a failure).
// Anything else (a FIFO, a device, a folder) is refused at once, without blocking.
int32_t mkofile_load_path(const char *path);

// Why the last mkofile_load_path or mkofile_load_stdin failed; MKOFILE_OK after a success. The
// loader prints nothing: its callers say why.
enum MkofileError : int32_t {
    MKOFILE_OK,
    MKOFILE_UNREADABLE,  // cannot be opened or read; mkofile_error_number holds errno, or 0
    MKOFILE_FOLDER,      // the path names a folder
    MKOFILE_NOT_REGULAR, // a FIFO, a device or a socket
    MKOFILE_DAMAGED,     // a zip archive or gzip stream that cannot be unpacked whole
    MKOFILE_TOO_LARGE,   // more than MKOFILE_MAX_IMAGE bytes once unpacked
    MKOFILE_NO_FILE,     // a zip archive that holds no file (nothing, or folders only)
};
extern MkofileError mkofile_error;
extern int mkofile_error_number;

uint8_t *mkofile_getbuffer();
size_t mkofile_getlength();

// Frees the image; requires that one is held.
void mkofile_unload();

// Adopts a buffer allocated with malloc by the caller; requires that none is held.
void mkofile_setbuffer(uint8_t *buffer, size_t length);

// Writes the image as a gzip file; 1 when every byte and the close succeeded.
int32_t mkofile_save_path(const char *path);
