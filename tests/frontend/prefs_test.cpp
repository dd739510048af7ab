// Preferences: registered defaults on a fresh store, the button preference names, values that
// survive a restart through the INI file, and values a hand-edited file must not pass on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/tesquin_qb.h"
#include "core_fakes.h"
#include "platform/settings.h"
#include "qb_main.h"
#include "qb_prefs.h"
#include "qb_prefs_window.h"

namespace fs = std::filesystem;

namespace {

// Counts calls to the console's preferences-update handler. SetUp resets it, so each test sees
// only the notifications from its own start() calls.
int gUpdates;
void count_update() { gUpdates++; }

// Each test gets a new temporary directory with an INI path inside it. It also gets a copy of the
// console config whose update handler is count_update, installed as gConfigParameters.
class Prefs : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template has to be a writable array, not a
        // string literal.
        char tmpl[] = "/tmp/ombrel-prefs-XXXXXX";
        dir = mkdtemp(tmpl);
        ini = dir / "Ombrel.ini";
        tesquin_qb_fill_config();
        // The copy is taken after tesquin_qb_fill_config, so tests can change cfg fields such as
        // uses_sound or prefs without touching tesquin_config.
        cfg = tesquin_config;
        cfg.handle_prefsupdate = count_update;
        gConfigParameters = &cfg;
        gUpdates = 0;
    }
    void TearDown() override {
        settings_close();
        fs::remove_all(dir);
    }
    // A run of the program: open the store and load.
    void start() {
        // Closing first lets one test call start() several times, each call acting as a new run
        // against whatever file ini names at that moment.
        settings_close();
        settings_open_file(ini.c_str());
        fPrefsDefaults();
    }
    fs::path dir, ini;
    QBConfigParameters cfg;
};

} // namespace

// The key codes and the two console option values are zeroed first, so the checks show that
// fPrefsDefaults itself restores them from masterKeyCode and the option defaults.
TEST_F(Prefs, FreshStoreGivesEveryDefault) {
    for (int i = 0; i < TESQUIN_BUTTON_COUNT; i++)
        tesquin_buttons[i].keyCode = 0;
    tesquin_prefs[1].currentValue = tesquin_prefs[2].currentValue = 0;
    start();
    EXPECT_EQ(pButtonCount, TESQUIN_BUTTON_COUNT);
    for (int i = 0; i < pButtonCount; i++)
        EXPECT_EQ(cfg.buttons[i].keyCode, cfg.buttons[i].masterKeyCode) << cfg.buttons[i].name;
    EXPECT_EQ(tesquin_prefs[1].currentValue, 1);
    EXPECT_EQ(tesquin_prefs[2].currentValue, 1);
    // One notification per start() with a non-null option table;
    // EmptyOptionTableStillNotifiesOnceAndNullNever covers the other cases.
    EXPECT_EQ(gUpdates, 1);
    EXPECT_EQ(fPrefsGetString(QB_PREF_BLITTER_TYPE), "Plain");
    struct Key {
        const char *key;
        int value;
    } keys[] = {
        {QB_PREF_BLITTER_SIZE, 1},        {QB_PREF_SOUND_ENABLED, 1},
        {QB_PREF_LIMIT_SPEED, 1},         {QB_PREF_DISPLAY_PLACARDS, 1},
        {QB_PREF_PAUSE_IN_BACKGROUND, 1}, {QB_PREF_OPEN_AT_START, 1},
        {QB_PREF_DISPLAY_FRAME_RATE, 0},  {QB_PREF_ASPECT_RATIO, 0},
        {"QB::Video::VBLSync", 0},
    };
    for (const Key &k : keys)
        EXPECT_EQ(fPrefsGetInt(k.key), k.value) << k.key;
    EXPECT_EQ(fPrefsGetString("QB::Recent::Filepath8"), "");
    // fPrefsDefaults registers no scalers itself; they are added later with fPrefsAddBlitter.
    EXPECT_EQ(gBlitterCount, 0);
    // Registered defaults are never written.
    EXPECT_FALSE(settings_has(QB_PREF_BLITTER_TYPE));
}

TEST_F(Prefs, SoundHasNoDefaultWithoutSound) {
    cfg.uses_sound = 0;
    start();
    EXPECT_EQ(fPrefsGetBool(QB_PREF_SOUND_ENABLED), 0);
}

TEST_F(Prefs, ButtonPreferenceNames) {
    start();
    struct Case {
        int index;
        const char *key;
    } cases[] = {
        {0, "QB::Input::P1::Left::KeyCode"},         {4, "QB::Input::P1::Fire::1::KeyCode"},
        {34, "QB::Input::P2::#::KeyCode"},           {35, "QB::Input::P2::.::KeyCode"},
        {36, "QB::Input::Turbo::KeyCode"},           {37, "QB::Input::FullScreen::KeyCode"},
        {40, "QB::Input::QuickScreenshot::KeyCode"}, {41, "QB::Input::QuickFreeze::KeyCode"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fPrefsButtonKey(c.index), c.key);
        EXPECT_EQ(fPrefsButtonKey(c.index), c.key); // the second from the cache
    }
}

TEST_F(Prefs, ValuesSurviveARestart) {
    start();
    fPrefsSetInt(fPrefsButtonKey(3).c_str(), 12);  // P1 Up on Q
    fPrefsSetInt(fPrefsButtonKey(34).c_str(), 44); // P2 # on /
    fPrefsSetInt("Ombrel::DispBack", 0);
    fPrefsSetString(QB_PREF_BLITTER_TYPE, "HQ2X");
    fPrefsSetInt(QB_PREF_BLITTER_SIZE, 2);
    settings_close();
    std::stringstream file;
    file << std::ifstream(ini).rdbuf();
    // The INI file percent-encodes each ':' as %3A, so the check looks for the encoded key.
    EXPECT_THAT(file.str(), testing::HasSubstr("P1%3A%3AUp%3A%3AKeyCode=12"));
    // Clearing the in-memory code shows that the 12 read after start() came from the file and not
    // from memory left over.
    tesquin_buttons[3].keyCode = 0;
    start();
    EXPECT_EQ(tesquin_buttons[3].keyCode, 12);
    EXPECT_EQ(tesquin_buttons[34].keyCode, 44);
    // Button 0 was never set, so after the restart it holds its default, 123.
    EXPECT_EQ(tesquin_buttons[0].keyCode, 123);
    // "Ombrel::DispBack" is the key of tesquin_prefs[1], so the 0 stored earlier reaches the
    // console option.
    EXPECT_EQ(tesquin_prefs[1].currentValue, 0);
    EXPECT_EQ(fPrefsGetString(QB_PREF_BLITTER_TYPE), "HQ2X");
    EXPECT_EQ(fPrefsGetInt(QB_PREF_BLITTER_SIZE), 2);
}

// A hand-edited file: key codes outside 0-127 become 127 (no key); option values no control
// could write become the option's default.
TEST_F(Prefs, BadStoredValuesAreClamped) {
    // A number too large for 32 bits becomes 127 like any other out-of-range code. "x" is not a
    // number, so P1 Up keeps its default, 126.
    struct Case {
        const char *stored;
        int key_code;
    } codes[] = {{"-1", 127}, {"128", 127}, {"4294967307", 127},
                 {"0", 0},    {"126", 126}, {"x", 126}};
    static QBEmulatorPref options[] = {
        {QB_PREF_CHECKBOX, "Box", "T::Box", 1, 0},
        {QB_PREF_POPUP, "Speed\nSlow\nFast\nFastest", "T::Popup", 2, 0},
        {QB_PREF_END, nullptr, nullptr, 0, 0},
    };
    // A popup takes values 1 to its item count (3 here: Slow, Fast, Fastest), and a checkbox takes
    // 0 or 1. Anything else falls back to the default, so popup "0", "4" and "-7" give 2, and box
    // "2", "256" and "-1" give 1.
    struct Option {
        const char *box, *popup;
        int box_value, popup_value;
    } values[] = {{"0", "3", 0, 3}, {"2", "0", 1, 2}, {"256", "4", 1, 2}, {"-1", "-7", 1, 2}};
    cfg.prefs = options;
    for (size_t i = 0; i < std::size(codes); i++) {
        // Six codes run against four option rows, so files 4 and 5 reuse the first two option
        // rows.
        const Option &o = values[i % std::size(values)];
        // A new file each time: the store recognises a file it has read by its size and time.
        ini = dir / ("edited" + std::to_string(i) + ".ini");
        std::ofstream(ini) << "[General]\n"
                           << "QB%3A%3AInput%3A%3AP1%3A%3AUp%3A%3AKeyCode=" << codes[i].stored
                           << "\n"
                           << "T%3A%3ABox=" << o.box << "\nT%3A%3APopup=" << o.popup << "\n";
        start();
        EXPECT_EQ(tesquin_buttons[3].keyCode, codes[i].key_code) << codes[i].stored;
        EXPECT_EQ(options[0].currentValue, o.box_value) << o.box;
        EXPECT_EQ(options[1].currentValue, o.popup_value) << o.popup;
    }
}

// A table holding only QB_PREF_END still calls the handler once. A null table skips it, so the
// count stays at 1 after the second start().
TEST_F(Prefs, EmptyOptionTableStillNotifiesOnceAndNullNever) {
    static QBEmulatorPref empty[] = {{QB_PREF_END, nullptr, nullptr, 0, 0}};
    cfg.prefs = empty;
    start();
    EXPECT_EQ(gUpdates, 1);
    cfg.prefs = nullptr;
    start();
    EXPECT_EQ(gUpdates, 1);
}

// Each broken table makes start() exit with code 1 and print the failed assertion: a checkbox
// default other than 1, a popup default below 1, and a kind 7. EXPECT_EXIT runs start() in a child
// process.
TEST_F(Prefs, BrokenConsoleTablesAreFatal) {
    static QBEmulatorPref box2[] = {{QB_PREF_CHECKBOX, "B", "T::B", 2, 0},
                                    {QB_PREF_END, nullptr, nullptr, 0, 0}};
    static QBEmulatorPref popup0[] = {{QB_PREF_POPUP, "P\na", "T::P", 0, 0},
                                      {QB_PREF_END, nullptr, nullptr, 0, 0}};
    static QBEmulatorPref kind7[] = {{7, "K", "T::K", 0, 0}, {QB_PREF_END, nullptr, nullptr, 0, 0}};
    struct Case {
        QBEmulatorPref *table;
        const char *text;
    } cases[] = {
        {box2, "(gConfigParameters->prefs[i].defaultValue == 1)"},
        {popup0, "gConfigParameters->prefs[i].defaultValue >= 1"},
        {kind7, "[Fatal Assertion Failure | 0\n"},
    };
    for (const Case &c : cases) {
        cfg.prefs = c.table;
        EXPECT_EXIT(start(), testing::ExitedWithCode(1), testing::HasSubstr(c.text));
    }
    cfg.prefs = tesquin_prefs;
    // Assigned in the parent process, before the child runs start(), so the assertion on master <
    // MAX_KEYS sees 128.
    tesquin_buttons[5].masterKeyCode = 128;
    EXPECT_EXIT(start(), testing::ExitedWithCode(1), testing::HasSubstr("master < MAX_KEYS"));
    // tesquin_buttons is global and outlives this test, so the master code is put back for the
    // tests that follow.
    tesquin_buttons[5].masterKeyCode = 56;
}

// Entries merge by name. A name's first appearance fixes its index, and each size sets bit 1<<size
// in that name's mask: Plain at sizes 1, 2 and 5 gives 2+4+32 = 38, and Blur, third, gives 8.
TEST(BlitterRegistry, NamesGainSizesInListOrder) {
    // The registry is global, so entries left by earlier tests are cleared before counting.
    fPrefsClearBlitters();
    const struct {
        const char *name;
        uint16_t size;
    } list[] = {{"Plain", 1}, {"Plain", 2}, {"HQ2X", 2}, {"Plain", 5}, {"Blur", 3}};
    for (auto &e : list)
        fPrefsAddBlitter(e.name, e.size);
    ASSERT_EQ(gBlitterCount, 3);
    EXPECT_STREQ(gBlitterNames[0], "Plain");
    EXPECT_EQ(gBlitterSizeMasks[0], (1u << 1) | (1u << 2) | (1u << 5));
    EXPECT_STREQ(gBlitterNames[1], "HQ2X");
    EXPECT_EQ(gBlitterSizeMasks[2], 1u << 3);
    fPrefsClearBlitters();
    EXPECT_EQ(gBlitterCount, 0);
}
