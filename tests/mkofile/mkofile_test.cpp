// Loader tests: every fixture is written at test time into a scratch folder.
#include "frontend/mkofile/mkofile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Deterministic bytes: the same size and seed always give the same data. Each step multiplies and
// adds to a 32-bit state and keeps bits 16 to 23, so different seeds give unrelated images.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        b[i] = static_cast<uint8_t>(x >> 16);
    }
    return b;
}

// Each test gets a fresh, unique folder from mkdtemp, and the destructor removes it with
// everything inside, including FIFOs, links and subfolders.
struct Scratch {
    fs::path dir;
    Scratch() {
        char tmpl[] = "/tmp/mkofile-test-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string path(const std::string &name) const { return (dir / name).string(); }
};

void write_file(const std::string &path, const Bytes &data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

Bytes read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writing is skipped for empty data, which leaves a valid gzip file that decompresses to zero
// bytes. The ASSERTs only return from this helper, so a failure is reported without stopping the
// calling test.
void write_gzip(const std::string &path, const Bytes &data) {
    gzFile gz = gzopen(path.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    if (!data.empty()) {
        ASSERT_EQ(gzwrite(gz, data.data(), static_cast<unsigned>(data.size())), (int)data.size());
    }
    ASSERT_EQ(gzclose(gz), Z_OK);
}

struct Entry {
    std::string name;
    Bytes data;
    int method; // 0 stored, Z_DEFLATED
};

// Entries are written in the order given, and that order is what the loader's "first entry" means.
// An entry with empty data is only opened and closed, so a name ending in "/" becomes a folder
// entry.
void write_zip(const std::string &path, const std::vector<Entry> &entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const Entry &e : entries) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      e.method, Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        if (!e.data.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())),
                      ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Checks that all three views of the loader's state agree that no image is held.
void expect_empty() {
    EXPECT_EQ(mkofile_getbuffer(), nullptr);
    EXPECT_EQ(mkofile_getlength(), 0u);
    EXPECT_EQ(mkofile_size, 0u);
}

// Copies exactly the loaded length: mkofile_size may be larger than the data, as after a
// standard-input load.
Bytes held() { return Bytes(mkofile_getbuffer(), mkofile_getbuffer() + mkofile_getlength()); }

// Every test starts and ends with nothing held: a test that fails while the loader holds an
// image must not trip the next test's load over the held-image precondition, which aborts.
class LoaderFixture : public ::testing::Test {
  protected:
    void SetUp() override { release(); }
    void TearDown() override { release(); }
    static void release() {
        if (mkofile_getbuffer()) mkofile_unload();
    }
};

class LoaderTest : public LoaderFixture {
  protected:
    // The Scratch member is constructed anew for each test, so tests never share files.
    Scratch scratch;
};
using LoaderStdin = LoaderFixture;
using LoaderDeath = LoaderFixture;

// The loader takes the first entry in archive order, not by name. So stored.zip gives
// "z-last-by-name.bin", and empty-entry.zip gives an empty image even though "b" holds data.
TEST_F(LoaderTest, GoodImagesLoadWithTheirBytes) {
    const Bytes image = pattern(32768, 1);
    const Bytes other = pattern(1000, 2);
    write_file(scratch.path("plain.rom"), image);
    write_gzip(scratch.path("packed.gz"), image);
    write_zip(scratch.path("deflated.zip"),
              {{"game.rom", image, Z_DEFLATED}, {"readme.txt", other, Z_DEFLATED}});
    write_zip(scratch.path("stored.zip"), {{"z-last-by-name.bin", image, 0}, {"a.bin", other, 0}});
    write_file(scratch.path("empty.rom"), {});
    write_gzip(scratch.path("empty.gz"), {});
    write_zip(scratch.path("empty-entry.zip"), {{"nothing", {}, Z_DEFLATED}, {"b", other, 0}});
    write_file(scratch.path("one.rom"), {0xAA});
    // Exactly at the limit is still accepted.
    write_gzip(scratch.path("limit.gz"), Bytes(MKOFILE_MAX_IMAGE, 0x55));

    struct Case {
        const char *file;
        Bytes expected;
    } cases[] = {
        {"plain.rom", image},    {"packed.gz", image}, {"deflated.zip", image},
        {"stored.zip", image},   {"empty.rom", {}},    {"empty.gz", {}},
        {"empty-entry.zip", {}}, {"one.rom", {0xAA}},  {"limit.gz", Bytes(MKOFILE_MAX_IMAGE, 0x55)},
    };
    // Even an empty image leaves a non-null buffer, with mkofile_size 0. Each image is unloaded
    // before the next load, because loading while an image is held aborts.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(mkofile_load_path(scratch.path(c.file).c_str()), 1);
        ASSERT_NE(mkofile_getbuffer(), nullptr);
        EXPECT_EQ(mkofile_size, c.expected.size());
        EXPECT_TRUE(held() == c.expected);
        mkofile_unload();
        expect_empty();
    }
}

TEST_F(LoaderTest, BadImagesFailAndHoldNothing) {
    const Bytes image = pattern(32768, 3);
    write_gzip(scratch.path("good.gz"), image);
    Bytes gz = read_file(scratch.path("good.gz"));

    // Cutting 12 bytes removes the 8-byte gzip trailer plus the last 4 bytes of deflate data.
    Bytes truncated(gz.begin(), gz.end() - 12);
    write_file(scratch.path("truncated.gz"), truncated);
    Bytes bad_crc = gz;
    bad_crc[bad_crc.size() - 6] ^= 0xFF; // inside the trailer's CRC-32
    write_file(scratch.path("bad-crc.gz"), bad_crc);
    Bytes bad_data = gz;
    // Bytes 20 to 59 lie past gzip's 10-byte header, inside the compressed data.
    for (size_t i = 20; i < 60; i++)
        bad_data[i] ^= 0xA5; // the deflate stream itself
    write_file(scratch.path("bad-data.gz"), bad_data);
    // Only gzip's fixed 10-byte header, with no compressed data after it.
    Bytes header_only(gz.begin(), gz.begin() + 10);
    write_file(scratch.path("header-only.gz"), header_only);

    // A stored first entry whose payload is altered fails its CRC check at close.
    write_zip(scratch.path("stored.zip"), {{"game.rom", image, 0}, {"x", image, 0}});
    Bytes zip = read_file(scratch.path("stored.zip"));
    // The first match of the image's first 64 bytes is the first entry's stored payload. The
    // flipped bit at offset 1000 lies within it, and the CRC in the headers stays as it was.
    auto at = std::search(zip.begin(), zip.end(), image.begin(), image.begin() + 64);
    ASSERT_NE(at, zip.end());
    at[1000] ^= 0x01;
    write_file(scratch.path("damaged-stored.zip"), zip);
    write_zip(scratch.path("deflated.zip"), {{"game.rom", image, Z_DEFLATED}});
    Bytes dz = read_file(scratch.path("deflated.zip"));
    // Bytes 60 to 119 lie past the first local header and its 8-character name, so they fall in
    // the deflate data.
    for (size_t i = 60; i < 120; i++)
        dz[i] ^= 0x5A;
    write_file(scratch.path("damaged-deflated.zip"), dz);
    // The first half of the file keeps its first local header but loses the central directory at
    // the end.
    Bytes cut_zip(dz.begin(), dz.begin() + static_cast<long>(dz.size() / 2));
    write_file(scratch.path("cut.zip"), cut_zip);
    write_file(scratch.path("pk-only.zip"), {'P', 'K', 3, 4, 0, 0});
    write_zip(scratch.path("no-entries.zip"), {});

    // Over the 16 MiB limit, declared by the archive or found by decompressing.
    Bytes big(MKOFILE_MAX_IMAGE + 1, 0);
    write_gzip(scratch.path("big.gz"), big);
    write_zip(scratch.path("big.zip"), {{"big", big, Z_DEFLATED}});
    fs::create_directory(scratch.path("folder"));

    const char *cases[] = {"truncated.gz",
                           "bad-crc.gz",
                           "bad-data.gz",
                           "header-only.gz",
                           "damaged-stored.zip",
                           "damaged-deflated.zip",
                           "cut.zip",
                           "pk-only.zip",
                           "no-entries.zip",
                           "big.gz",
                           "big.zip",
                           "folder",
                           "missing.rom"};
    for (const char *name : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(mkofile_load_path(scratch.path(name).c_str()), 0);
        expect_empty();
        // After each failure, a good load must succeed: it proves the failed load left nothing
        // held, which would otherwise trip the held-image abort.
        if (mkofile_getbuffer()) mkofile_unload(); // already reported; keeps the loop going
        // Nothing is held, so the next load works.
        ASSERT_EQ(mkofile_load_path(scratch.path("good.gz").c_str()), 1);
        EXPECT_TRUE(held() == image);
        mkofile_unload();
    }
}

// An archive made from a folder ("zip -r game.zip game/") lists the folder first: the first
// entry that is a file is loaded. An archive without any file says so, apart from damage.
TEST_F(LoaderTest, AZipsFirstFileIsLoadedPastItsFolders) {
    const Bytes image = pattern(4096, 7);
    const Bytes other = pattern(100, 8);
    // Entries whose names end in "/" are folders and are skipped. In nested.zip, a/b/c.rom wins
    // over the later d.rom.
    write_zip(scratch.path("folder-first.zip"),
              {{"game/", {}, 0}, {"game/game.rom", image, Z_DEFLATED}, {"game/b", other, 0}});
    write_zip(scratch.path("nested.zip"),
              {{"a/", {}, 0}, {"a/b/", {}, 0}, {"a/b/c.rom", image, 0}, {"d.rom", other, 0}});
    // An archive with only folders reports MKOFILE_NO_FILE, the same as an archive with no entries
    // at all, rather than damage.
    write_zip(scratch.path("folders-only.zip"), {{"a/", {}, 0}, {"a/b/", {}, 0}});
    write_zip(scratch.path("no-entries.zip"), {});
    struct Case {
        const char *file;
        int32_t result;
        MkofileError error;
    } cases[] = {
        {"folder-first.zip", 1, MKOFILE_OK},
        {"nested.zip", 1, MKOFILE_OK},
        {"folders-only.zip", 0, MKOFILE_NO_FILE},
        {"no-entries.zip", 0, MKOFILE_NO_FILE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(mkofile_load_path(scratch.path(c.file).c_str()), c.result);
        EXPECT_EQ(mkofile_error, c.error);
        if (c.result) {
            EXPECT_TRUE(held() == image);
            mkofile_unload();
        }
        expect_empty();
    }
}

// An archive whose first entry holds fewer bytes than its headers declare (the data and its
// CRC intact, both headers claiming 500 bytes more) is damaged, never an image padded out.
TEST_F(LoaderTest, AZipEntryShorterThanItsHeadersSayIsDamaged) {
    const Bytes image = pattern(4000, 9);
    // Runs once stored (method 0) and once deflated, with a fresh archive each time at the same
    // path.
    for (int method : {0, Z_DEFLATED}) {
        SCOPED_TRACE(method);
        const std::string path = scratch.path("short.zip");
        write_zip(path, {{"game.rom", image, method}});
        Bytes zip = read_file(path);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; i++)
                zip[at + i] = uint8_t(v >> (8 * i));
        };
        auto find = [&](const char *signature) {
            auto at = std::search(zip.begin(), zip.end(), signature, signature + 4);
            EXPECT_NE(at, zip.end());
            return size_t(at - zip.begin());
        };
        const uint32_t declared = uint32_t(image.size()) + 500;
        put32(find("PK\3\4") + 22, declared); // the local header's uncompressed size
        put32(find("PK\1\2") + 24, declared); // the central directory's
        write_file(path, zip);
        EXPECT_EQ(mkofile_load_path(path.c_str()), 0);
        EXPECT_EQ(mkofile_error, MKOFILE_DAMAGED);
        expect_empty();
        if (mkofile_getbuffer()) mkofile_unload(); // already reported; keeps the loop going
    }
}

// The loader prints nothing; the reason is left for its caller to say.
TEST_F(LoaderTest, MissingFileIsAReasonNotOutput) {
    // Standard output is captured to prove the loader printed nothing. The reason is left in
    // mkofile_error, and the errno value in mkofile_error_number.
    testing::internal::CaptureStdout();
    int32_t r = mkofile_load_path(scratch.path("nowhere/game.rom").c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(mkofile_error, MKOFILE_UNREADABLE);
    EXPECT_EQ(mkofile_error_number, ENOENT);
    expect_empty();
}

// Runs from SIGALRM, so it uses only write and _exit, and the process stops with status 1 and a
// message instead of hanging.
void stalled(int) {
    static const char message[] = "mkofile_load_path blocked on a file that is not regular\n";
    (void)!write(2, message, sizeof message - 1);
    _exit(1);
}

// A FIFO with no writer, devices (endless or empty) and a folder are refused at once; the alarm
// turns a load that blocks into a failure instead of a stalled run.
TEST_F(LoaderTest, OnlyRegularFilesAreRead) {
    const Bytes image = pattern(2048, 5);
    write_file(scratch.path("game.rom"), image);
    ASSERT_EQ(mkfifo(scratch.path("fifo.rom").c_str(), 0600), 0);
    fs::create_directory(scratch.path("folder.rom"));
    // The link points to the FIFO and is refused as not regular, so the loader judges the file the
    // link leads to.
    fs::create_symlink(scratch.path("fifo.rom"), scratch.path("link.rom"));
    struct Case {
        std::string path;
        int32_t result;
        MkofileError error;
    } cases[] = {
        {scratch.path("fifo.rom"), 0, MKOFILE_NOT_REGULAR},
        {scratch.path("link.rom"), 0, MKOFILE_NOT_REGULAR},
        {"/dev/zero", 0, MKOFILE_NOT_REGULAR},
        {"/dev/null", 0, MKOFILE_NOT_REGULAR},
        {scratch.path("folder.rom"), 0, MKOFILE_FOLDER},
        {scratch.path("game.rom"), 1, MKOFILE_OK},
    };
    signal(SIGALRM, stalled);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStdout();
        // Each load gets 10 s. alarm(0) cancels the alarm once the load returns, so it cannot fire
        // during the checks.
        alarm(10);
        const int32_t r = mkofile_load_path(c.path.c_str());
        alarm(0);
        // Nothing on standard output: the caller says why.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(mkofile_error, c.error);
        if (c.result) {
            EXPECT_TRUE(held() == image);
            mkofile_unload();
        }
        expect_empty();
    }
    // Restores the default action so the handler does not outlive this test.
    signal(SIGALRM, SIG_DFL);
}

TEST_F(LoaderTest, SaveWritesOnlyTheDataAsGzip) {
    Bytes data = pattern(1500, 4);
    // The buffer comes from malloc and is handed over through mkofile_setbuffer, then released by
    // mkofile_unload below.
    uint8_t *copy = static_cast<uint8_t *>(malloc(data.size()));
    std::copy(data.begin(), data.end(), copy);
    mkofile_setbuffer(copy, data.size());
    mkofile_size = 2048; // as after a standard-input load: allocation larger than the data
    ASSERT_EQ(mkofile_save_path(scratch.path("saved.gz").c_str()), 1);
    // A folder that does not exist makes the save fail with 0. The image held from before stays
    // loaded for the unload below.
    EXPECT_EQ(mkofile_save_path(scratch.path("nowhere/saved.gz").c_str()), 0);
    mkofile_unload();
    Bytes raw = read_file(scratch.path("saved.gz"));
    ASSERT_GE(raw.size(), 2u);
    // 0x1F 0x8B is the gzip magic number. Reloading gives back exactly 1500 bytes, not 2048, which
    // shows that only the data length was written.
    EXPECT_EQ(raw[0], 0x1F);
    EXPECT_EQ(raw[1], 0x8B);
    ASSERT_EQ(mkofile_load_path(scratch.path("saved.gz").c_str()), 1);
    EXPECT_TRUE(held() == data);
}

// Runs mkofile_load_stdin with standard input replaced by a pipe fed from a thread.
int32_t load_through_pipe(const Bytes &data) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    // Saves the real standard input so it can be restored afterwards. The pipe's read end then
    // becomes fd 0, and its original descriptor is closed.
    int saved = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    // The writer runs on its own thread because a large input would fill the pipe and block before
    // the loader began reading. Closing the write end gives the loader its end of file.
    std::thread writer([&] {
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = write(fds[1], data.data() + done, data.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fds[1]);
    });
    // Clears any end-of-file or error flag left on stdin by an earlier run, before and after the
    // load.
    clearerr(stdin);
    int32_t r = mkofile_load_stdin();
    // The thread is joined before returning, because it refers to data and fds, which live in this
    // function.
    writer.join();
    dup2(saved, 0);
    close(saved);
    clearerr(stdin);
    return r;
}

TEST_F(LoaderStdin, ReadsAPipeInKilobyteSteps) {
    struct Case {
        size_t bytes;
        size_t allocated;
    } cases[] = {{0, 1024}, {100, 1024}, {1023, 1024}, {1024, 2048}, {2048, 3072}, {40000, 40960}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        Bytes data = pattern(c.bytes, 5);
        ASSERT_EQ(load_through_pipe(data), 1);
        ASSERT_NE(mkofile_getbuffer(), nullptr);
        EXPECT_EQ(mkofile_size, c.allocated);
        EXPECT_TRUE(held() == data);
        mkofile_unload();
        expect_empty();
    }
}

TEST_F(LoaderStdin, OversizeInputLeavesAnEmptyImage) {
    Bytes data(MKOFILE_MAX_IMAGE + 1, 0x11);
    EXPECT_EQ(load_through_pipe(data), 0);
    EXPECT_EQ(mkofile_error, MKOFILE_TOO_LARGE);
    // Too large leaves a held, non-null, empty buffer, so the caller's unload still has something
    // to release.
    ASSERT_NE(mkofile_getbuffer(), nullptr); // the caller's unload stays valid
    EXPECT_EQ(mkofile_getlength(), 0u);
    mkofile_unload();
    expect_empty();
    // The next load starts without the old reason.
    EXPECT_EQ(load_through_pipe(pattern(100, 1)), 1);
    EXPECT_EQ(mkofile_error, MKOFILE_OK);
    mkofile_unload();
}

TEST_F(LoaderDeath, BrokenCallingOrderAborts) {
    // The threadsafe style starts a fresh copy of the test program for each death statement
    // instead of a plain fork, since other tests here start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(mkofile_unload(), "mkofile_buffer != 0L");
    // A buffer set by hand counts as held, so the following load aborts on the held-image
    // precondition.
    EXPECT_DEATH(
        {
            mkofile_setbuffer(static_cast<uint8_t *>(malloc(4)), 4);
            mkofile_load_path("/nonexistent");
        },
        "mkofile_buffer == 0L");
}

} // namespace
