// The console's entry point side: the configuration block, the controller word from the
// button records, the Open filter, menu enabling, the version text and the callbacks against
// the real machine and loader. The front end's public entry points are caught by putting
// recorders into the plug-in slots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <zlib.h>

#include "console/tesquin.h"
#include "console/tesquin_qb.h"
#include "frontend/mkofile/mkofile.h"
#include "core_fakes.h"
#include "qb_main.h"

namespace fs = std::filesystem;

namespace {

// Holds what the recorders were handed. freeze_path starts as "<unset>" and a null path is stored
// as "<null>", so a case can tell a slot never called from one called with null.
struct Calls {
    std::vector<uint32_t> crcs;
    std::string freeze_path = "<unset>";
    std::vector<std::pair<std::string, uint32_t>> stamped;
} gCalls;

// Replaces the whole vector on each call: an empty vector means the slot was never called, and
// after a call it holds exactly the four values.
void rec_crcs(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { gCalls.crcs = {a, b, c, d}; }
// The result lives in one static string, so the pointer stays valid only until the next call. For
// example, folder 0 with ext "frz" gives "/out/0/game.frz", the freeze path the Open case expects.
const char *rec_output(int32_t folder, const char *ext) {
    static std::string out;
    out = "/out/" + std::to_string(folder) + "/game." + (ext ? ext : "");
    return out.c_str();
}
void rec_freeze_path(const char *p) { gCalls.freeze_path = p ? p : "<null>"; }
void rec_stamp(const char *p, uint32_t t) { gCalls.stamped.push_back({p, t}); }
// Prints the expression and ends the process with status 1, so a death test sees "ASSERTED"
// followed by the expression on standard error.
void rec_assert(const char *e, const char *, int32_t) {
    fprintf(stderr, "ASSERTED %s\n", e);
    _exit(1);
}

// Each case gets its own temporary folder, cleared records and a plug-in table whose only filled
// slots are the five recorders. The machine itself is set up once for the whole suite.
class HostCallbacks : public testing::Test {
  protected:
    // An ASSERT in this static hook only leaves the hook. A failed init shows up as a failure, but
    // the cases still run.
    static void SetUpTestSuite() { ASSERT_EQ(tesquin_init(), 0); }
    void SetUp() override {
        char tmpl[] = "/tmp/ombrel-host-XXXXXX";
        dir = mkdtemp(tmpl);
        gCalls = Calls{};
        gPlugin = QBPluginEntries{};
        gPlugin.QBSetHardwareEnvironCRCs = rec_crcs;
        gPlugin.QBGetOutputPath = rec_output;
        gPlugin.QBSetFreezePath = rec_freeze_path;
        gPlugin.QBSetPathFileType = rec_stamp;
        gPlugin.QBAssert = rec_assert;
        gPluginActive = 1;
        // Every case starts with no game loaded, whatever the case before it left.
        tesquin_game_loaded = 0;
    }
    void TearDown() override {
        gPluginActive = 0;
        gPlugin = QBPluginEntries{};
        fs::remove_all(dir);
    }
    // Writes bytes under the case's folder and returns the path. An empty vector gives an empty
    // file.
    std::string image(const char *name, std::vector<uint8_t> bytes) {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<char *>(bytes.data()), bytes.size());
        return p.string();
    }
    fs::path dir;
};

} // namespace

TEST(ConfigBlock, FilledAsTheFrontEndExpects) {
    tesquin_qb_fill_config();
    const QBConfigParameters &c = tesquin_config;
    EXPECT_EQ(c.version, 0x30000u);
    EXPECT_STREQ(c.app_name, "Ombrel");
    EXPECT_EQ(c.framerate, 60u);
    EXPECT_EQ(c.frequency, 44100u);
    // Packs both sizes into one number: 256 * 1000 + 192 = 256192.
    EXPECT_EQ(c.video_width * 1000 + c.video_height, 256192u);
    EXPECT_EQ(c.reserved_flag, 1);
    EXPECT_EQ(c.handle_close, nullptr);
    // The null name at index 43 ends the button table, so index 42, "Quick Defrost", is its last
    // button.
    EXPECT_EQ(c.buttons[43].name, nullptr);
    EXPECT_STREQ(c.buttons[42].name, "Quick Defrost");
    EXPECT_EQ(c.menuitems[15].menuID, 0u);
    EXPECT_EQ(c.prefs[3].kind, QB_PREF_END);
    EXPECT_STREQ(c.output_folders[0], "Saved States");
    // A four-character code keeps its first character in the most significant byte.
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&c.proxy_type);
    // A four-character code is an integer. On a little-endian host its lowest byte, the last
    // character, comes first in memory.
    EXPECT_EQ(bytes[0], 'C'); // little-endian host: the last character first in memory
    EXPECT_EQ(QB_STD_RESET, 0x51427273u);
}

// From the cases, the word has four bytes. Bits 0-7 are P1's keypad byte, 8-15 P1's joystick byte,
// 16-23 P2's keypad byte and 24-31 P2's joystick byte.
TEST(ControllerWord, FromTheButtonRecords) {
    struct Case {
        std::vector<int> pressed;
        uint32_t word;
    } cases[] = {
        {{}, 0},
        {{3, 4}, 0x4100},    // P1 Up and Fire 1: joystick byte 0x41
        {{0, 1, 2}, 0x0E00}, // P1 Left, Right, Down
        {{7, 8}, 0x000A},    // P1 keys 1 and 2 give 0x2 | 0x8, as key 7 does
        {{13}, 0x000A},
        {{5}, 0x0040},          // P1 Fire 2 in the keypad byte
        {{16, 17}, 0x000F},     // # (0x9) and . (0x6)
        {{23}, 0x00400000},     // P2 Fire 2: bit 6 of controller 2's keypad byte only
        {{18, 22}, 0x48000000}, // P2 Left and Fire 1
        {{24}, 0x00050000},     // P2 key 0
        {{9}, 0x0003},          // P1 keys 3, 4, 5 and 6
        {{10}, 0x000D},
        {{11}, 0x000C},
        {{12}, 0x0001},
        {{32}, 0x000E0000}, // P2 keys 8 and 9
        {{33}, 0x00040000},
        {{36, 41}, 0}, // front-end keys never reach the controllers
    };
    for (const Case &c : cases) {
        QBButton buttons[TESQUIN_BUTTON_COUNT + 1];
        // Copies TESQUIN_BUTTON_COUNT + 1 records, so the table must hold at least that many,
        // terminator included.
        memcpy(buttons, tesquin_buttons, sizeof buttons);
        for (QBButton &b : buttons)
            b.state = 0;
        for (int i : c.pressed)
            buttons[i].state = 1;
        EXPECT_EQ(tesquin_qb_controller_word(buttons), c.word) << testing::PrintToString(c.pressed);
    }
}

// Each keypad key, held alone on either controller, read back on the keypad side as the
// console's software reads it: the low four bits of the port byte, a pressed key pulling its
// lines low, name the key (0-9, and * for the key labelled ".").
TEST(ControllerWord, KeypadKeysReadThroughThePorts) {
    struct Case {
        const char *key;
        uint8_t low_bits; // of the port byte
    } cases[] = {{"0", 0xA}, {"1", 0xD}, {"2", 0x7}, {"3", 0xC}, {"4", 0x2}, {"5", 0x3},
                 {"6", 0xE}, {"7", 0x5}, {"8", 0x1}, {"9", 0xB}, {"#", 0x6}, {".", 0x9}};
    for (int pad = 0; pad < 2; pad++) {
        for (int k = 0; k < 12; k++) {
            SCOPED_TRACE(testing::Message() << "P" << pad + 1 << " " << cases[k].key);
            QBButton buttons[TESQUIN_BUTTON_COUNT + 1];
            memcpy(buttons, tesquin_buttons, sizeof buttons);
            for (QBButton &b : buttons)
                b.state = 0;
            // Each controller's keypad keys follow its first six inputs. For pad 1 and k 0 the key
            // is at TESQUIN_CONTROLLER_INPUTS + 6 and is named "P2 0".
            QBButton &key = buttons[pad * TESQUIN_CONTROLLER_INPUTS + 6 + k];
            EXPECT_STREQ(key.name, (std::string(pad ? "P2 " : "P1 ") + cases[k].key).c_str());
            key.state = 1;
            tesquin_controller_word = tesquin_qb_controller_word(buttons);
            // Selects the keypad side, so the reads below return keypad lines and not the
            // joystick.
            tesquin_port_write(0x80, 0); // keypad side
            // P1 is read at 0xFC and P2 at 0xFF. For example, P1 "0" reads 0x7A there, and the
            // released controller reads 0x7F.
            EXPECT_EQ(tesquin_port_read(pad ? 0xFF : 0xFC), 0x70 | cases[k].low_bits);
            EXPECT_EQ(tesquin_port_read(pad ? 0xFC : 0xFF), 0x7F) << "the other controller";
        }
    }
    // Clears the shared word so cases run later in this process see no key held.
    tesquin_controller_word = 0;
}

TEST(OpenFilter, AcceptsCartridgeHeadersAndZipArchives) {
    struct Case {
        uint8_t b0, b1, ok;
    } cases[] = {{0xAA, 0x55, 1}, {0x55, 0xAA, 1}, {'P', 'K', 1}, {'P', 'k', 0},
                 {0xAA, 0xAA, 0}, {0x55, 0x55, 0}, {0, 0, 0},     {'h', 'e', 0}};
    for (const Case &c : cases) {
        // Only the first two bytes differ between cases, and the other 126 are zero. The match is
        // case-sensitive: "Pk" is refused.
        uint8_t header[128] = {c.b0, c.b1};
        EXPECT_EQ(tesquin_handle_openfilter(0, 0, header, nullptr), c.ok)
            << int(c.b0) << "," << int(c.b1);
    }
}

TEST(MenuUpdate, GameItemsFollowTheLoadedGame) {
    const uint32_t game_items[] = {QB_STD_CLOSE,    QB_STD_DEFROST,     QB_STD_FREEZE,
                                   QB_STD_MAKEICON, QB_STD_NETWORKHOST, QB_STD_NETWORKJOIN};
    // Each of the six game items must be enabled exactly when a game is loaded.
    for (uint8_t loaded : {0, 1}) {
        tesquin_game_loaded = loaded;
        for (uint32_t code : game_items)
            EXPECT_EQ(tesquin_handle_menuupdate(code, 1, 0), loaded);
    }
    tesquin_game_loaded = 0;
    fake_reset();
    // Any other code, here Reset, ends in the fatal assertion. Its expression text is "0", and it
    // reaches the fake alert hook because fake_reset ran and no plug-in is active outside the
    // fixture.
    EXPECT_EXIT(tesquin_handle_menuupdate(QB_STD_RESET, 1, 0), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal Assertion Failure | 0\n"));
}

TEST(VersionText, FromTheBuildDate) {
    // The date has the preprocessor's __DATE__ shape: a three-letter month and a space-padded day.
    // "Mar  5 2018" becomes "March 05, 2018".
    struct Case {
        const char *date, *text;
    } cases[] = {
        {"Mar 10 2018", "v0.4.4 (March 10, 2018)"},
        {"Mar  5 2018", "v0.4.4 (March 05, 2018)"},
        {"Dec 31 2026", "v0.4.4 (December 31, 2026)"},
        {"May  1 2020", "v0.4.4 (May 01, 2020)"},
    };
    for (const Case &c : cases) {
        char out[128];
        tesquin_version_string_from(out, "v0.4.4", c.date);
        EXPECT_STREQ(out, c.text);
    }
    char built[128];
    tesquin_version_string(built, "v0.4.4");
    // The built-in date is unknown in advance, so only the shape of the text is checked.
    EXPECT_THAT(built, testing::MatchesRegex(R"(v0\.4\.4 \([A-Z][a-z]+ [0-9]{2}, 20[0-9]{2}\))"));
}

TEST_F(HostCallbacks, OpenLoadsTheCartridgeAndPassesTheWholeImagesChecksum) {
    // The image is 40000 bytes, more than 0x8000. The byte at 0x7FFF shows the first 32 KiB were
    // loaded, while the checksum covers all 40000 bytes.
    std::vector<uint8_t> big(40000, 0x11);
    big[0] = 0xAA;
    big[1] = 0x55;
    std::string path = image("Big.col", big);
    ASSERT_EQ(tesquin_handle_open(0, path.c_str()), 1);
    EXPECT_EQ(tesquin_game_loaded, 1);
    uint32_t crc = uint32_t(crc32(0, big.data(), uInt(big.size())));
    EXPECT_EQ(gCalls.crcs, (std::vector<uint32_t>{crc, 0, 0, 0}));
    EXPECT_EQ(gCalls.freeze_path, "/out/0/game.frz");
    EXPECT_EQ(tesquin_cartridge[0x7FFF], 0x11);
}

TEST_F(HostCallbacks, RefusedOpensLeaveTheGameStateAsItWas) {
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        bool create;
    } cases[] = {
        {"wrong header", {0x12, 0x34, 0x56}, true},
        {"empty", {}, true},
        {"missing", {}, false},
    };
    // A wrong header, an empty file and a missing file must each leave the game unloaded and call
    // neither recorder.
    for (const Case &c : cases) {
        std::string path = c.create ? image("bad.col", c.bytes) : (dir / "missing.col").string();
        tesquin_game_loaded = 0;
        EXPECT_EQ(tesquin_handle_open(0, path.c_str()), 0) << c.what;
        EXPECT_EQ(tesquin_game_loaded, 0) << c.what;
        EXPECT_TRUE(gCalls.crcs.empty()) << c.what;
        EXPECT_EQ(gCalls.freeze_path, "<unset>") << c.what;
    }
}

TEST_F(HostCallbacks, CommandsCloseAndReset) {
    tesquin_game_loaded = 1;
    // Reset keeps the loaded game and Close clears it. Open is not handled here, so it returns 0.
    EXPECT_EQ(tesquin_handle_command(QB_STD_RESET), 1);
    EXPECT_EQ(tesquin_game_loaded, 1);
    EXPECT_EQ(tesquin_handle_command(QB_STD_OPEN), 0);
    EXPECT_EQ(tesquin_handle_command(QB_STD_CLOSE), 1);
    EXPECT_EQ(tesquin_game_loaded, 0);
}

TEST_F(HostCallbacks, FreezeReportsFailureAndStampsOnlyWrittenFiles) {
    std::string state = (dir / "Game State.frz").string();
    EXPECT_EQ(tesquin_handle_freeze(state.c_str()), 1);
    ASSERT_EQ(gCalls.stamped.size(), 1u);
    // Only a written state file is stamped with the state type, so a failed freeze leaves the
    // count at 1.
    EXPECT_EQ(gCalls.stamped[0].second, QB_FOURCC("TesF"));
    EXPECT_EQ(tesquin_handle_defrost(state.c_str()), 1);

    std::string nowhere = (dir / "no-such-folder" / "x.frz").string();
    EXPECT_EQ(tesquin_handle_freeze(nowhere.c_str()), 0);
    EXPECT_EQ(gCalls.stamped.size(), 1u);
    EXPECT_EQ(tesquin_handle_defrost(nowhere.c_str()), 0);
    // A three-byte file that is no game state is refused like a missing one.
    EXPECT_EQ(tesquin_handle_defrost(image("foreign.frz", {1, 2, 3}).c_str()), 0);
}

TEST_F(HostCallbacks, OptionChangesReachTheLayerSwitches) {
    // From the checks, option 1 drives the background layer and option 2 the sprites. Both are
    // read only when the update callback runs.
    tesquin_prefs[1].currentValue = 0;
    tesquin_prefs[2].currentValue = 1;
    tesquin_handle_prefsupdate();
    EXPECT_EQ(tesquin_show_background, 0);
    EXPECT_EQ(tesquin_show_sprites, 1);
    tesquin_prefs[1].currentValue = 1;
    tesquin_handle_prefsupdate();
    EXPECT_EQ(tesquin_show_background, 1);
}

namespace {

// Little-endian, as zip headers store numbers: put32(0x04034B50) writes 50 4B 03 04.
void put16(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t> &out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A zip archive holding data as its one stored entry.
std::vector<uint8_t> stored_zip(const std::vector<uint8_t> &data) {
    const uint32_t crc = uint32_t(crc32(0, data.data(), uInt(data.size())));
    const uint32_t size = uint32_t(data.size());
    const std::string name = "game.col";
    std::vector<uint8_t> z;
    put32(z, 0x04034B50);
    // These are version needed 20, then flags, method 0 (stored), time and date, all zero.
    for (uint32_t v : {20u, 0u, 0u, 0u, 0u})
        put16(z, v);
    put32(z, crc);
    put32(z, size);
    // A stored entry's compressed and uncompressed sizes are equal.
    put32(z, size);
    put16(z, uint32_t(name.size()));
    put16(z, 0);
    z.insert(z.end(), name.begin(), name.end());
    z.insert(z.end(), data.begin(), data.end());
    // The central directory starts right after the data. Its offset is recorded here and its size
    // is taken once the entry is written.
    const uint32_t directory = uint32_t(z.size());
    put32(z, 0x02014B50);
    // These are version made by and version needed (both 20), then flags, method, time and date.
    for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u})
        put16(z, v);
    put32(z, crc);
    put32(z, size);
    put32(z, size);
    put16(z, uint32_t(name.size()));
    // These are extra length, comment length, disk start and internal attributes. The two 32-bit
    // zeros after them are the external attributes and the local header's offset, 0 since it opens
    // the archive.
    for (uint32_t v : {0u, 0u, 0u, 0u})
        put16(z, v);
    put32(z, 0);
    put32(z, 0);
    z.insert(z.end(), name.begin(), name.end());
    const uint32_t directory_size = uint32_t(z.size()) - directory;
    put32(z, 0x06054B50);
    // This is disk 0, the directory's disk 0, then one entry on this disk and one in all.
    for (uint32_t v : {0u, 0u, 1u, 1u})
        put16(z, v);
    put32(z, directory_size);
    put32(z, directory);
    put16(z, 0);
    return z;
}

std::vector<uint8_t> gzipped(const std::vector<uint8_t> &data) {
    // windowBits 15 + 16 below asks zlib for a gzip wrapper. The extra 32 bytes leave room for its
    // header and trailer, so one Z_FINISH call ends the stream, and the output is then trimmed to
    // total_out.
    uLongf size = compressBound(uLong(data.size())) + 32;
    std::vector<uint8_t> out(size);
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef *>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Runs the standard-input load with the file at path as standard input.
void load_from_stdin(const std::string &path) {
    const int in = open(path.c_str(), O_RDONLY);
    // On failure this ASSERT returns from the helper before standard input is touched.
    ASSERT_GE(in, 0);
    // Keeps a copy of the real standard input to put back afterwards.
    const int saved = dup(STDIN_FILENO);
    dup2(in, STDIN_FILENO);
    close(in);
    // Clears the end-of-file and error flags earlier reads may have left on stdin, before the load
    // reads the new input and again after the swap back.
    clearerr(stdin);
    tesquin_qb_load_stdin();
    dup2(saved, STDIN_FILENO);
    close(saved);
    clearerr(stdin);
}

} // namespace

// A cartridge on standard input, plain, gzip-compressed or zipped, is loaded and counts as the
// user's game; anything else ends the program with status 1 and the reason on standard error.
TEST_F(HostCallbacks, StandardInputCartridgeCountsAsTheLoadedGame) {
    std::vector<uint8_t> cart(8192, 0x22);
    cart[0] = 0x55;
    cart[1] = 0xAA;
    cart[100] = 0x77;
    // The first half of a gzip stream, which the loader must report as a damaged archive.
    std::vector<uint8_t> cut = gzipped(cart);
    cut.resize(cut.size() / 2);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *refusal; // the reason on standard error, or NULL when it loads
    } cases[] = {
        {"plain", cart, nullptr},
        {"gzip", gzipped(cart), nullptr},
        {"zip", stored_zip(cart), nullptr},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "cannot be used: it is not a cartridge image\\.\n"},
        {"empty", {}, "cannot be used: it is not a cartridge image: it is empty\\.\n"},
        {"truncated gzip", cut, "cannot be used: it is a damaged archive\\.\n"},
    };
    for (const Case &c : cases) {
        tesquin_game_loaded = 0;
        // Filling with 0xFF first means the checks at 100 and 8191 can only pass if this load
        // wrote those bytes.
        memset(tesquin_cartridge, 0xFF, 0x8000);
        const std::string input = image("input", c.bytes);
        if (c.refusal) {
            // A refusal runs in a child process. The pattern is anchored, so the reason must be
            // one line: a prefix with no line break, then the fixed text.
            EXPECT_EXIT(load_from_stdin(input), testing::ExitedWithCode(1),
                        std::string("^[^\n]*: the cartridge image on standard input ") +
                            c.refusal + "$")
                << c.what;
            continue;
        }
        load_from_stdin(input);
        EXPECT_EQ(tesquin_game_loaded, 1) << c.what;
        EXPECT_EQ(tesquin_cartridge[100], 0x77) << c.what;
        EXPECT_EQ(tesquin_cartridge[8191], 0x22) << c.what;
        // After a load, whether plain, gzip or zip, mkofile must no longer hold a buffer.
        EXPECT_EQ(mkofile_getbuffer(), nullptr) << c.what; // the loader holds nothing after
    }
}
