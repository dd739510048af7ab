// ROM-file loader: standard input, zip (first file), gzip or plain files. See mkofile.h.
#include "frontend/mkofile/mkofile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unzip.h>
#include <zlib.h>

uint8_t *mkofile_buffer = nullptr;
size_t mkofile_size = 0;
size_t mkofile_length = 0;
MkofileError mkofile_error = MKOFILE_OK;
int mkofile_error_number = 0;

namespace {

// Records why a load failed; returns the load's result, 0.
int32_t refuse(MkofileError error, int number = 0) {
    mkofile_error = error;
    mkofile_error_number = number;
    return 0;
}

constexpr size_t STDIN_STEP = 1024;
constexpr unsigned COUNT_PIECE = 65536;

// A broken invariant of the caller ends the program, in Release builds too.
void mkofile_assert(bool ok, const char *expression) {
    if (ok) return;
    std::fprintf(stderr, "mkofile: assertion failed: %s\n", expression);
    std::abort();
}

void mkofile_clear() {
    std::free(mkofile_buffer);
    mkofile_buffer = nullptr;
    mkofile_size = 0;
    mkofile_length = 0;
}

// An allocation of at least one byte, so an empty image is still a held image.
uint8_t *mkofile_alloc(size_t bytes) {
    return static_cast<uint8_t *>(std::malloc(bytes ? bytes : 1));
}

bool probe_is_zip(int fd) {
    unsigned char magic[2] = {0, 0};
    return pread(fd, magic, 2, 0) == 2 && magic[0] == 0x50 && magic[1] == 0x4B;
}

// minizip opens its file through this: the "path" it is handed is the loader's descriptor, so
// the archive read is the file that was checked. The stream gets a duplicate it may close.
voidpf ZCALLBACK open_descriptor(voidpf, const void *filename, int) {
    const int fd = fcntl(*static_cast<const int *>(filename), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    FILE *file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}

// An archive of no entry is its end record alone (and its comment), which minizip does not
// open: it finds the record only past the file's first byte.
bool empty_archive(int fd) {
    unsigned char end[22];
    struct stat st;
    if (pread(fd, end, sizeof end, 0) != ssize_t(sizeof end) || fstat(fd, &st) != 0) return false;
    static const unsigned char zeros[16] = {};
    const unsigned comment = end[20] | unsigned(end[21]) << 8;
    return memcmp(end, "PK\5\6", 4) == 0 && memcmp(end + 4, zeros, sizeof zeros) == 0 &&
           st.st_size == off_t(sizeof end + comment);
}

// A folder's entry is named with a closing "/".
bool entry_is_folder(unzFile zip, const unz_file_info64 &info) {
    if (info.size_filename == 0) return false;
    std::string name(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(zip, nullptr, name.data(), uLong(name.size()), nullptr, 0, nullptr,
                                0) != UNZ_OK)
        return false;
    return name.back() == '/';
}

int32_t load_zip(int fd) {
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = open_descriptor;
    unzFile zip = unzOpen2_64(&fd, &functions);
    if (!zip) return refuse(empty_archive(fd) ? MKOFILE_NO_FILE : MKOFILE_DAMAGED);
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
        unzClose(zip);
        return refuse(MKOFILE_DAMAGED);
    }
    // The first entry that is a file: an archive made from a folder lists the folder first.
    unz_file_info64 info;
    int step = global.number_entry ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE;
    while (step == UNZ_OK) {
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            step = UNZ_BADZIPFILE;
            break;
        }
        if (!entry_is_folder(zip, info)) break;
        step = unzGoToNextFile(zip);
    }
    if (step != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        unzClose(zip);
        return refuse(step == UNZ_END_OF_LIST_OF_FILE ? MKOFILE_NO_FILE : MKOFILE_DAMAGED);
    }
    if (info.uncompressed_size > MKOFILE_MAX_IMAGE) {
        unzCloseCurrentFile(zip);
        unzClose(zip);
        return refuse(MKOFILE_TOO_LARGE);
    }
    size_t size = static_cast<size_t>(info.uncompressed_size);
    uint8_t *image = mkofile_alloc(size);
    if (!image) {
        unzCloseCurrentFile(zip);
        unzClose(zip);
        return refuse(MKOFILE_UNREADABLE, ENOMEM);
    }
    // Read until the declared size is reached or the entry ends; a damaged entry gives a
    // negative result, a short one a count below the declared size.
    size_t got = 0;
    while (got < size) {
        int n = unzReadCurrentFile(zip, image + got, static_cast<unsigned>(size - got));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got != size) {
        std::free(image);
        unzCloseCurrentFile(zip);
        unzClose(zip);
        return refuse(MKOFILE_DAMAGED);
    }
    // Closing a fully read entry checks its CRC.
    if (unzCloseCurrentFile(zip) != UNZ_OK) {
        std::free(image);
        unzClose(zip);
        return refuse(MKOFILE_DAMAGED);
    }
    if (unzClose(zip) != UNZ_OK) {
        std::free(image);
        return refuse(MKOFILE_DAMAGED);
    }
    mkofile_buffer = image;
    mkofile_size = size;
    mkofile_length = size;
    return 1;
}

// True when the stream has met no error; a truncated gzip stream reports Z_BUF_ERROR here.
bool gz_clean(gzFile gz) {
    int errnum = Z_OK;
    gzerror(gz, &errnum);
    return errnum == Z_OK;
}

int32_t load_gzip(int fd) {
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    gzFile gz = own < 0 ? nullptr : gzdopen(own, "rb");
    if (!gz) {
        const int error = errno;
        if (own >= 0) close(own);
        return refuse(MKOFILE_UNREADABLE, error);
    }
    // First pass: learn the decompressed size.
    uint8_t *scratch = static_cast<uint8_t *>(std::malloc(COUNT_PIECE));
    if (!scratch) {
        gzclose(gz);
        return refuse(MKOFILE_UNREADABLE, ENOMEM);
    }
    size_t count = 0;
    bool failed = gzrewind(gz) != 0, too_large = false;
    while (!failed) {
        int n = gzread(gz, scratch, COUNT_PIECE);
        if (n < 0) failed = true;
        if (n <= 0) break;
        count += static_cast<size_t>(n);
        if (count > MKOFILE_MAX_IMAGE) failed = too_large = true;
        if (gzeof(gz)) break;
    }
    std::free(scratch);
    // A plain file is read through the same stream; only a compressed one can be damaged.
    const MkofileError unreadable = gzdirect(gz) ? MKOFILE_UNREADABLE : MKOFILE_DAMAGED;
    if (failed || !gz_clean(gz) || gzrewind(gz) != 0) {
        gzclose(gz);
        return refuse(too_large ? MKOFILE_TOO_LARGE : unreadable);
    }
    // Second pass: read exactly that many bytes.
    uint8_t *image = mkofile_alloc(count);
    if (!image) {
        gzclose(gz);
        return refuse(MKOFILE_UNREADABLE, ENOMEM);
    }
    size_t got = 0;
    while (got < count) {
        int n = gzread(gz, image + got, static_cast<unsigned>(count - got));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    bool clean = got == count && gz_clean(gz);
    if (gzclose(gz) != Z_OK) clean = false;
    if (!clean) {
        std::free(image);
        return refuse(unreadable);
    }
    mkofile_buffer = image;
    mkofile_size = count;
    mkofile_length = count;
    return 1;
}

// A gzip stream or a zip archive read from standard input is unpacked as the same bytes in a
// file would be: written to an unnamed temporary file and read by the file loaders. Anything
// else stays as it was read. After a failure an empty image is held.
int32_t unpack_held() {
    const bool gzip = mkofile_length >= 2 && mkofile_buffer[0] == 0x1F && mkofile_buffer[1] == 0x8B;
    const bool zip = mkofile_length >= 2 && mkofile_buffer[0] == 'P' && mkofile_buffer[1] == 'K';
    if (!gzip && !zip) return 1;
    FILE *file = std::tmpfile();
    const bool written = file &&
                         std::fwrite(mkofile_buffer, 1, mkofile_length, file) == mkofile_length &&
                         std::fflush(file) == 0 && lseek(fileno(file), 0, SEEK_SET) == 0;
    const int error = errno;
    mkofile_clear();
    int32_t loaded = 0;
    if (written)
        loaded = zip ? load_zip(fileno(file)) : load_gzip(fileno(file));
    else
        refuse(MKOFILE_UNREADABLE, error);
    if (file) std::fclose(file);
    if (!loaded) {
        mkofile_buffer = mkofile_alloc(0);
        mkofile_assert(mkofile_buffer != nullptr, "mkofile_buffer");
    }
    return loaded;
}

} // namespace

int32_t mkofile_load_stdin() {
    mkofile_assert(mkofile_buffer == nullptr, "mkofile_buffer == 0L");
    mkofile_error = MKOFILE_OK;
    mkofile_error_number = 0;
    // The image grows by 1024 bytes per full read; the memory behind it grows by doubling and
    // is cut to mkofile_size at the end, so a long input costs no quadratic copying.
    size_t capacity = STDIN_STEP;
    mkofile_buffer = mkofile_alloc(capacity);
    mkofile_assert(mkofile_buffer != nullptr, "mkofile_buffer");
    mkofile_size = STDIN_STEP;
    mkofile_length = 0;
    bool failed = false;
    for (;;) {
        size_t n = std::fread(mkofile_buffer + mkofile_size - STDIN_STEP, 1, STDIN_STEP, stdin);
        if (n == 0) break;
        mkofile_length += n;
        if (mkofile_length > MKOFILE_MAX_IMAGE) {
            failed = true; // too long for a cartridge
            break;
        }
        if (n < STDIN_STEP) break;
        if (mkofile_size + STDIN_STEP > capacity) {
            capacity *= 2;
            void *grown = std::realloc(mkofile_buffer, capacity);
            mkofile_assert(grown != nullptr, "mkofile_buffer");
            mkofile_buffer = static_cast<uint8_t *>(grown);
        }
        mkofile_size += STDIN_STEP;
    }
    if (failed || std::ferror(stdin)) {
        if (failed)
            refuse(MKOFILE_TOO_LARGE);
        else
            refuse(MKOFILE_UNREADABLE, errno);
        // An empty image stays held, so the caller's load-then-unload sequence still holds.
        mkofile_length = 0;
        mkofile_size = STDIN_STEP;
    }
    if (capacity != mkofile_size) {
        void *cut = std::realloc(mkofile_buffer, mkofile_size);
        if (cut) mkofile_buffer = static_cast<uint8_t *>(cut);
    }
    if (failed || std::ferror(stdin)) return 0;
    return unpack_held();
}

int32_t mkofile_load_path(const char *path) {
    mkofile_assert(mkofile_buffer == nullptr, "mkofile_buffer == 0L");
    mkofile_error = MKOFILE_OK;
    mkofile_error_number = 0;
    if (!path) return refuse(MKOFILE_UNREADABLE, ENOENT);
    // Opened without blocking, and only a regular file is read: a FIFO or a device named as a
    // cartridge would otherwise stall the caller forever.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return refuse(MKOFILE_UNREADABLE, error);
    }
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        const int number = known ? 0 : errno;
        const MkofileError error = !known                ? MKOFILE_UNREADABLE
                                   : S_ISDIR(st.st_mode) ? MKOFILE_FOLDER
                                                         : MKOFILE_NOT_REGULAR;
        close(fd);
        return refuse(error, number);
    }
    const int32_t loaded = probe_is_zip(fd) ? load_zip(fd) : load_gzip(fd);
    close(fd);
    return loaded;
}

uint8_t *mkofile_getbuffer() { return mkofile_buffer; }

size_t mkofile_getlength() { return mkofile_length; }

void mkofile_unload() {
    mkofile_assert(mkofile_buffer != nullptr, "mkofile_buffer != 0L");
    mkofile_clear();
}

void mkofile_setbuffer(uint8_t *buffer, size_t length) {
    mkofile_assert(mkofile_buffer == nullptr, "mkofile_buffer == 0L");
    mkofile_buffer = buffer;
    mkofile_size = length;
    mkofile_length = length;
}

int32_t mkofile_save_path(const char *path) {
    if (!mkofile_buffer || !path || mkofile_length > MKOFILE_MAX_IMAGE) return 0;
    gzFile gz = gzopen(path, "wb");
    if (!gz) return 0;
    // Only the bytes of data are written: after a standard-input load the allocation is larger.
    int written =
        mkofile_length ? gzwrite(gz, mkofile_buffer, static_cast<unsigned>(mkofile_length)) : 0;
    bool ok = written >= 0 && static_cast<size_t>(written) == mkofile_length;
    if (gzclose(gz) != Z_OK) ok = false;
    return ok ? 1 : 0;
}
