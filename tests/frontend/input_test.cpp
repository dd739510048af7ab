// Keyboard and mouse input: the key table (by key group and for every default key of the
// console's button table), the key state machine driven by key events as the view passes them,
// and the mouse in video pixels.
#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qb_file.h"
#include "qb_input.h"
#include "qb_keymap.h"
#include "qb_main.h"
#include "tesquin_qb.h"

// ---- Stand-ins for what the input module and the console's table file call ----
QBConfigParameters *gConfigParameters = nullptr;
uint32_t gVideoWidth = 256, gVideoHeight = 192;
static std::vector<std::string> pAsserts;
static uint8_t pWindow = 1;
void fAssert(const char *expression, const char *, int32_t) { pAsserts.push_back(expression); }
uint8_t fWindowExists() { return pWindow; }
const char *fGetOutput(int32_t, const char *) { return ""; }
void fSetFreezePath(const char *) {}
void fSetHardwareCRCs(uint32_t, uint32_t, uint32_t, uint32_t) {}
void fFileStandardInputRefused(int32_t, size_t) { abort(); }
void fSetPathFile(const char *, uint32_t) {}

// ---- Key table ----

struct KeyRow {
    uint32_t x11;
    uint8_t mac;
};

TEST(KeyTable, KeyGroupsByPosition) {
    // clang-format off
    const KeyRow rows[] = {
        // letters
        {38, 0}, {56, 11}, {24, 12}, {52, 6}, {58, 46},
        // digits
        {10, 18}, {14, 23}, {15, 22}, {19, 29},
        // punctuation
        {20, 27}, {21, 24}, {34, 33}, {35, 30}, {47, 41}, {48, 39}, {49, 50}, {51, 42},
        {59, 43}, {60, 47}, {61, 44}, {94, 10},
        // arrows
        {113, 123}, {114, 124}, {116, 125}, {111, 126},
        // function keys
        {67, 122}, {68, 120}, {69, 99}, {70, 118}, {76, 109}, {95, 103}, {96, 111},
        {191, 105}, {192, 107}, {193, 113},
        // keypad
        {90, 82}, {87, 83}, {79, 89}, {81, 92}, {63, 67}, {82, 78}, {86, 69}, {91, 65},
        {104, 76}, {106, 75}, {125, 81}, {77, 71},
        // navigation and editing
        {118, 114}, {110, 115}, {115, 119}, {112, 116}, {117, 121}, {119, 117},
        {9, 53}, {36, 36}, {23, 48}, {65, 49}, {22, 51},
        // modifiers, each side its own code
        {133, 55}, {134, 54}, {50, 56}, {62, 60}, {66, 57}, {64, 58}, {108, 61}, {37, 59},
        {105, 62},
        // the Menu key as the contextual-menu key
        {135, 110},
        // keys without a Mac counterpart, and codes outside the table
        {0, QB_KEY_UNMAPPED}, {8, QB_KEY_UNMAPPED}, {92, QB_KEY_UNMAPPED},
        {255, QB_KEY_UNMAPPED}, {256, QB_KEY_UNMAPPED}, {0xFFFFFFFFu, QB_KEY_UNMAPPED},
    };
    // clang-format on
    for (const KeyRow &r : rows)
        EXPECT_EQ(int(fKeymapFromX11(r.x11)), int(r.mac)) << "X11 key code " << r.x11;
    // Nothing the table gives can index a 128-entry table except real key codes.
    for (uint32_t c = 0; c < 256; c++) {
        const uint8_t m = fKeymapFromX11(c);
        EXPECT_TRUE(m < MAX_KEYS || m == QB_KEY_UNMAPPED) << c;
        EXPECT_NE(int(m), QB_NO_KEY) << c;
    }
}

// The key of a US keyboard each button is meant to sit on gives the button's default code.
TEST(KeyTable, EveryDefaultKeyOfTheConsole) {
    struct Default {
        const char *button;
        uint32_t x11;
    };
    // clang-format off
    const Default defaults[] = {
        {"P1 Left", 113},  {"P1 Right", 114},   {"P1 Down", 116},       {"P1 Up", 111},
        {"P1 Fire 1", 64}, {"P1 Fire 2", 50},   {"P1 0", 19},           {"P1 1", 10},
        {"P1 2", 11},      {"P1 3", 12},        {"P1 4", 13},           {"P1 5", 14},
        {"P1 6", 15},      {"P1 7", 16},        {"P1 8", 17},           {"P1 9", 18},
        {"P1 #", 20},      {"P1 .", 21},        {"P2 Left", 44},        {"P2 Right", 46},
        {"P2 Down", 45},   {"P2 Up", 31},       {"P2 Fire 1", 118},     {"P2 Fire 2", 110},
        {"P2 0", 90},      {"P2 1", 87},        {"P2 2", 88},           {"P2 3", 89},
        {"P2 4", 83},      {"P2 5", 84},        {"P2 6", 85},           {"P2 7", 79},
        {"P2 8", 80},      {"P2 9", 81},        {"P2 #", 106},          {"P2 .", 91},
        {"Turbo", 28},     {"Full Screen", 9},  {"Quick Quit", 70},     {"Quick Record", 71},
        {"Quick Screenshot", 72}, {"Quick Freeze", 73}, {"Quick Defrost", 74},
    };
    // clang-format on
    ASSERT_EQ(sizeof defaults / sizeof defaults[0], size_t(TESQUIN_BUTTON_COUNT));
    for (int i = 0; i < TESQUIN_BUTTON_COUNT; i++) {
        const QBButton &b = tesquin_buttons[i];
        ASSERT_STREQ(b.name, defaults[i].button);
        EXPECT_EQ(int(fKeymapTranslate(defaults[i].x11, 0)), b.masterKeyCode) << b.name;
    }
}

TEST(KeyTable, QtKeyFallbackWithoutNativeCode) {
    struct QtRow {
        int32_t qt;
        uint8_t mac;
    };
    // clang-format off
    const QtRow rows[] = {
        {Qt::Key_A, 0},         {Qt::Key_Z, 6},           {Qt::Key_T, 17},
        {Qt::Key_0, 29},        {Qt::Key_1, 18},          {Qt::Key_Exclam, 18},
        {Qt::Key_Minus, 27},    {Qt::Key_Equal, 24},      {Qt::Key_Plus, 24},
        {Qt::Key_Space, 49},    {Qt::Key_Escape, 53},     {Qt::Key_Return, 36},
        {Qt::Key_Enter, 76},    {Qt::Key_Tab, 48},        {Qt::Key_Backspace, 51},
        {Qt::Key_Delete, 117},  {Qt::Key_Insert, 114},    {Qt::Key_Help, 114},
        {Qt::Key_Home, 115},    {Qt::Key_End, 119},       {Qt::Key_PageUp, 116},
        {Qt::Key_PageDown, 121}, {Qt::Key_Left, 123},     {Qt::Key_Right, 124},
        {Qt::Key_Down, 125},    {Qt::Key_Up, 126},        {Qt::Key_F1, 122},
        {Qt::Key_F4, 118},      {Qt::Key_F5, 96},         {Qt::Key_F8, 100},
        {Qt::Key_F12, 111},     {Qt::Key_F15, 113},       {Qt::Key_Shift, 56},
        {Qt::Key_Control, 59},  {Qt::Key_Alt, 58},        {Qt::Key_Meta, 55},
        {Qt::Key_CapsLock, 57}, {Qt::Key_Super_R, 54},    {Qt::Key_unknown, QB_KEY_UNMAPPED},
        {Qt::Key_F35, QB_KEY_UNMAPPED}, {0, QB_KEY_UNMAPPED}, {-1, QB_KEY_UNMAPPED},
    };
    // clang-format on
    for (const QtRow &r : rows) {
        EXPECT_EQ(int(fKeymapTranslate(0, r.qt)), int(r.mac)) << std::hex << r.qt;
    }
    // A native code wins over Qt's value.
    EXPECT_EQ(int(fKeymapTranslate(38, Qt::Key_Z)), 0);
}

// From a stored Mac code back to the key in its place, whose label the layout is asked for.
TEST(KeyTable, BackToTheKeyInItsPlace) {
    // clang-format off
    const KeyRow rows[] = {
        {38, 0}, {24, 12}, {52, 6}, {29, 16}, {20, 27}, {21, 24}, {10, 18}, {49, 50},
        {94, 10}, {113, 123}, {90, 82}, {50, 56}, {62, 60},
        // Codes that two keys give come back as the lower one.
        {103, 95}, {107, 105},
        // Codes no key gives.
        {0, 52}, {0, 127},
    };
    // clang-format on
    for (const KeyRow &r : rows)
        EXPECT_EQ(fKeymapToX11(r.mac), r.x11) << "Mac key code " << int(r.mac);
    for (uint32_t mac = 0; mac < MAX_KEYS; mac++) {
        const uint32_t x11 = fKeymapToX11(uint8_t(mac));
        if (x11 != 0) {
            EXPECT_EQ(int(fKeymapFromX11(x11)), int(mac)) << mac;
        }
    }
}

// ---- Key state machine ----

namespace {

std::string pLog;
void prvDown(uint32_t code, uint16_t ch) {
    pLog += "d" + std::to_string(code) + (ch ? std::string(":") + char(ch) : "") + " ";
}
void prvUp(uint32_t code, uint16_t ch) {
    pLog += "u" + std::to_string(code) + (ch ? std::string(":") + char(ch) : "") + " ";
}

// One event as the view passes it: 'd' key down, 'u' key up (X11 code and character), 'D' and
// 'U' their auto-repeats, 'R' release all (focus lost), 'C' clear gKeyState of the code.
struct Ev {
    char kind;
    uint32_t x11;
    char ch;
};

struct ScriptCase {
    const char *name;
    bool callbacks;
    bool raw;
    std::vector<Ev> events;
    const char *log;       // callbacks made, in order
    std::vector<int> down; // key codes whose gKeyState reads 1 at the end
    int stored;            // entries left in the held-key list
};

class KeyState : public testing::Test {
  protected:
    QBConfigParameters config{};
    void SetUp() override {
        config = QBConfigParameters{};
        gConfigParameters = &config;
        fKeysReleaseAll();
        // Caps Lock ends unlocked: a press and release unlocks a lock left by an earlier case.
        if (fInputModifierFlags() & QB_FLAG_CAPS_LOCK) {
            fInputKeyDown(66, 0, 0, 0);
            fInputKeyUp(66, 0, 0, 0);
        }
        fKeysReleaseAll();
        pLog.clear();
        pAsserts.clear();
    }
    void run(const std::vector<Ev> &events) {
        for (const Ev &e : events) {
            const uint16_t ch = uint16_t(uint8_t(e.ch));
            switch (e.kind) {
            case 'd': fInputKeyDown(e.x11, 0, ch, 0); break;
            case 'u': fInputKeyUp(e.x11, 0, ch, 0); break;
            case 'D': fInputKeyDown(e.x11, 0, ch, 1); break;
            case 'U': fInputKeyUp(e.x11, 0, ch, 1); break;
            case 'R': fKeysReleaseAll(); break;
            case 'C': gKeyState[fKeymapFromX11(e.x11)] = 0; break;
            }
        }
    }
    std::vector<int> down() {
        std::vector<int> v;
        for (int i = 0; i < MAX_KEYS; i++)
            if (gKeyState[i]) v.push_back(i);
        return v;
    }
};

// X11 codes: a 38, s 39, d 40, Shift 50 / 62, Command (Super) 133 / 134, Option (Alt) 64,
// Caps Lock 66, Control 37 / 105.
// clang-format off
const ScriptCase kCases[] = {
    {"press sets the key", false, false, {{'d', 38, 'a'}}, "", {0}, 0},
    {"release clears", false, false, {{'d', 38, 'a'}, {'u', 38, 'a'}}, "", {}, 0},
    {"repeats change nothing", false, false,
     {{'d', 38, 'a'}, {'U', 38, 'a'}, {'D', 38, 'a'}, {'U', 38, 'a'}}, "", {0}, 0},
    {"held key reported once", true, false,
     {{'d', 38, 'a'}, {'D', 38, 'a'}, {'D', 38, 'a'}, {'U', 38, 'a'}}, "d0:a ", {0}, 1},
    {"a second press of a held key does nothing, not even its state", true, false,
     {{'d', 38, 'a'}, {'C', 38, 0}, {'d', 38, 'a'}}, "d0:a ", {}, 1},
    {"press and release", true, false, {{'d', 38, 'a'}, {'u', 38, 'a'}}, "d0:a u0:a ", {}, 0},
    {"release after Shift carries the character of the press", true, false,
     {{'d', 38, 'a'}, {'d', 50, 0}, {'u', 38, 'A'}}, "d0:a u0:a ", {56}, 0},
    {"release with an empty list releases every key", true, false,
     {{'d', 50, 0}, {'u', 38, 'a'}}, "", {}, 0},
    {"a release that matches nothing releases every held key", true, false,
     {{'d', 38, 'a'}, {'d', 39, 's'}, {'u', 40, 'd'}}, "d0:a d1:s u0:a u1:s ", {}, 0},
    {"release-all reports every held key in pressing order", true, false,
     {{'d', 39, 's'}, {'d', 38, 'a'}, {'d', 133, 0}, {'R', 0, 0}}, "d1:s d0:a u1:s u0:a ", {},
     0},
    {"Command counts as key 55, either side", false, false,
     {{'d', 133, 0}, {'u', 133, 0}, {'d', 134, 0}}, "", {55}, 0},
    {"both Shift keys: one released keeps 56 down", false, false,
     {{'d', 50, 0}, {'d', 62, 0}, {'u', 50, 0}}, "", {56}, 0},
    {"both Shift keys released", false, false,
     {{'d', 50, 0}, {'d', 62, 0}, {'u', 50, 0}, {'u', 62, 0}}, "", {}, 0},
    {"Option and Control", false, false, {{'d', 64, 0}, {'d', 37, 0}}, "", {58, 59}, 0},
    {"right Control counts as Control, 59", false, false, {{'d', 105, 0}}, "", {59}, 0},
    {"both Control keys: one released keeps 59 down", false, false,
     {{'d', 37, 0}, {'d', 105, 0}, {'u', 37, 0}}, "", {59}, 0},
    {"right Control released", false, false, {{'d', 105, 0}, {'u', 105, 0}}, "", {}, 0},
    {"modifiers make no callbacks outside raw mode", true, false,
     {{'d', 64, 0}, {'u', 64, 0}, {'d', 37, 0}}, "", {59}, 0},
    {"Caps Lock is its lock state", false, false, {{'d', 66, 0}, {'u', 66, 0}}, "", {57}, 0},
    {"Caps Lock unlocks at the release of the second press", false, false,
     {{'d', 66, 0}, {'u', 66, 0}, {'d', 66, 0}}, "", {57}, 0},
    {"Caps Lock unlocked", false, false,
     {{'d', 66, 0}, {'u', 66, 0}, {'d', 66, 0}, {'u', 66, 0}}, "", {}, 0},
    {"raw mode: keys reach only the callbacks", true, true,
     {{'d', 38, 'a'}, {'d', 39, 's'}, {'u', 38, 'a'}}, "d0:a d1:s u0:a ", {}, 1},
    {"raw mode: Shift then Command", true, true, {{'d', 50, 0}, {'d', 133, 0}},
     "d56 d55 ", {}, 0},
    {"raw mode: modifiers released", true, true,
     {{'d', 50, 0}, {'d', 133, 0}, {'u', 50, 0}, {'u', 133, 0}}, "d56 d55 u56 u55 ", {}, 0},
    {"raw mode: Caps Lock", true, true, {{'d', 66, 0}, {'u', 66, 0}}, "d57 ", {}, 0},
    {"raw mode: right Control", true, true, {{'d', 105, 0}, {'u', 105, 0}}, "d59 u59 ", {}, 0},
    {"raw mode: release-all forgets the modifiers without callbacks", true, true,
     {{'d', 50, 0}, {'R', 0, 0}, {'d', 64, 0}}, "d56 d58 ", {}, 0},
    {"keys without a Mac code are dropped", true, false,
     {{'d', 92, 'm'}, {'d', 0, 'x'}, {'u', 92, 'm'}}, "", {}, 0},
};
// clang-format on

} // namespace

TEST_F(KeyState, ScriptedEvents) {
    for (const ScriptCase &c : kCases) {
        SetUp();
        config.handle_keydown = c.callbacks ? prvDown : nullptr;
        config.handle_keyup = c.callbacks ? prvUp : nullptr;
        config.raw_keyboard = c.raw ? 1 : 0;
        run(c.events);
        EXPECT_EQ(pLog, c.log) << c.name;
        EXPECT_EQ(down(), c.down) << c.name;
        EXPECT_EQ(stored_key_count, c.stored) << c.name;
        EXPECT_TRUE(pAsserts.empty()) << c.name;
    }
}

TEST_F(KeyState, ReleaseClearsTheLatch) {
    fInputKeyDown(70, 0, 0, 0); // F4
    gKeyLatch[118] = 1;
    fInputKeyUp(70, 0, 0, 1); // a repeat's release leaves the latch
    EXPECT_EQ(gKeyLatch[118], 1);
    fInputKeyUp(70, 0, 0, 0);
    EXPECT_EQ(gKeyLatch[118], 0);
    // A modifier's release clears its latch too.
    fInputKeyDown(133, 0, 0, 0);
    gKeyLatch[55] = 1;
    fInputKeyUp(133, 0, 0, 0);
    EXPECT_EQ(gKeyState[55], 0);
    EXPECT_EQ(gKeyLatch[55], 0);
}

TEST_F(KeyState, CodesOf128AndAboveNeverIndexATable) {
    for (uint32_t code : {128u, 200u, 255u, 0x7FFFFFFFu}) {
        fInputKeyCodeDown(code, 'x');
        fInputKeyCodeUp(code, 'x');
    }
    EXPECT_TRUE(down().empty());
    for (int i = 0; i < MAX_KEYS; i++)
        EXPECT_EQ(gKeyLatch[i], 0);
    // With callbacks the console still hears of them; the list is not indexed by code.
    config.handle_keydown = prvDown;
    config.handle_keyup = prvUp;
    fInputKeyCodeDown(200, 'x');
    fInputKeyCodeUp(200, 'x');
    EXPECT_EQ(pLog, "d200:x u200:x ");
    EXPECT_TRUE(down().empty());
    EXPECT_TRUE(pAsserts.empty());
}

TEST_F(KeyState, CapsLockFollowsTheKeyboardsReport) {
    // Locked before the program started: the first key event reporting it sets key 57.
    fInputSyncCapsLock(1);
    EXPECT_EQ(gKeyState[57], 1);
    fInputSyncCapsLock(1);
    EXPECT_EQ(gKeyState[57], 1);
    // The lock's own press and release report the state before them, which agrees.
    fInputSyncCapsLock(1);
    fInputKeyDown(66, 0, 0, 0);
    fInputSyncCapsLock(1);
    fInputKeyUp(66, 0, 0, 0);
    EXPECT_EQ(gKeyState[57], 0);
    fInputSyncCapsLock(0);
    EXPECT_EQ(gKeyState[57], 0);
}

TEST_F(KeyState, RawModeModifiersReleasedInOneEvent) {
    config.handle_keydown = prvDown;
    config.handle_keyup = prvUp;
    config.raw_keyboard = 1;
    fInputFlagsChanged(QB_FLAG_SHIFT);
    fInputFlagsChanged(QB_FLAG_SHIFT | QB_FLAG_COMMAND);
    fInputFlagsChanged(0);
    EXPECT_EQ(pLog, "d56 d55 u55 u56 ");
    // Either callback missing: nothing happens.
    pLog.clear();
    config.handle_keyup = nullptr;
    fInputFlagsChanged(QB_FLAG_OPTION);
    EXPECT_EQ(pLog, "");
    EXPECT_EQ(gKeyLatch[58], 0);
}

TEST_F(KeyState, HeldKeyListStopsAtItsCapacity) {
    config.handle_keydown = prvDown;
    config.handle_keyup = prvUp;
    for (uint32_t c = 0; c < uint32_t(MAX_STORED_KEYS); c++)
        fInputKeyCodeDown(c, 'k');
    ASSERT_EQ(stored_key_count, MAX_STORED_KEYS);
    pLog.clear();
    fInputKeyCodeDown(100, 'z'); // one more distinct key
    EXPECT_EQ(stored_key_count, MAX_STORED_KEYS);
    EXPECT_EQ(pLog, "");          // not reported: its release could never be matched
    EXPECT_EQ(gKeyState[100], 1); // the button still works
    EXPECT_EQ(gStoredKeyCodes[MAX_STORED_KEYS - 1], uint32_t(MAX_STORED_KEYS - 1));
    // Its release is a lost key: everything is released and reported.
    fInputKeyCodeUp(100, 'z');
    EXPECT_EQ(stored_key_count, 0);
    EXPECT_EQ(gKeyState[100], 0);
    EXPECT_EQ(std::count(pLog.begin(), pLog.end(), 'u'), MAX_STORED_KEYS);
}

// ---- Mouse ----

TEST(Mouse, PositionInVideoPixels) {
    QBConfigParameters config{};
    config.uses_mouse = 1;
    gConfigParameters = &config;
    pWindow = 1;
    struct Move {
        double x, y, w, h;
        int32_t mx, my; // expected position afterwards
    };
    // View 512 × 384 over the 256 × 192 frame; window coordinates from the bottom left.
    // clang-format off
    const Move moves[] = {
        {100, 100, 512, 384, 50, 142},
        {512, 200, 512, 384, 256, 92},  // right edge
        {0, 384, 512, 384, 0, 0},       // top edge
        {10, 0, 512, 384, 5, 192},      // bottom edge
        {-1, 50, 512, 384, 5, 192},     // outside: ignored
        {513, 50, 512, 384, 5, 192},
        {50, 385, 512, 384, 5, 192},
        {0, 0, 0, 0, 5, 192},           // a view without size: ignored
        {3, 3, 512, 0, 5, 192},
        {101, 99, 512, 384, 50, 142},   // truncated toward zero
    };
    // clang-format on
    for (const Move &m : moves) {
        fInputMouseMoved(m.x, m.y, m.w, m.h);
        EXPECT_EQ(gMouseX, m.mx) << m.x << "," << m.y;
        EXPECT_EQ(gMouseY, m.my) << m.x << "," << m.y;
    }
    int32_t x = -1, y = -1;
    uint8_t button = 9;
    fInputMouseDown();
    fInputMouseMoved(200, 200, 512, 384); // moves while the button is held still count
    EXPECT_EQ(fGetMouseBuiltIn(&x, &y, &button), 1);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 92);
    EXPECT_EQ(button, 1);
    fInputMouseUp();
    EXPECT_EQ(fGetMouseBuiltIn(&x, &y, &button), 1);
    EXPECT_EQ(button, 0);

    pWindow = 0; // no window: 0 and the outputs untouched
    x = y = -7;
    button = 9;
    EXPECT_EQ(fGetMouseBuiltIn(&x, &y, &button), 0);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(button, 9);
    pWindow = 1;

    pAsserts.clear();
    config.uses_mouse = 0;
    fGetMouseBuiltIn(&x, &y, &button);
    ASSERT_EQ(pAsserts.size(), 1u);
    EXPECT_EQ(pAsserts[0], "gConfigParameters->uses_mouse == YES");
}
