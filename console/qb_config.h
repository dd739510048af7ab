// The configuration block: the one record through which the console describes itself to the
// front-end library (names, frame rate, sound format, video size, type codes, its button, menu,
// web-link, output-folder and option tables, and the callbacks the front end drives it with).
// The console's entry point fills one instance before fInit; the front end keeps its address
// in gConfigParameters and writes only framerate, proxy_type, the buttons' state and keyCode
// and the options' currentValue. A plug-in built apart from this program receives the same
// address, so every width and offset below is fixed and checked. Every callback runs on the
// main thread.
#pragma once

#include <cstddef>
#include <cstdint>

// 16 bits in host order, bit 15 ignored: red 14-10, green 9-5, blue 4-0.
typedef uint16_t Pixel555;

// Four-character codes: the first character is the most significant byte.
constexpr uint32_t QB_FOURCC(const char (&c)[5]) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
           (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

constexpr uint32_t QB_CONFIG_VERSION = 0x30000;

constexpr int32_t MAX_KEYS = 128; // key codes 0-127; 127 means no key
constexpr int32_t QB_NO_KEY = 127;
constexpr int32_t MAX_HID_INPUTS = 128; // buttons in one table
constexpr int32_t MAX_EMULATOR_PREFS = 20;
constexpr int32_t MAX_CUSTOM_MENU_LENGTH = 128;

// ---- Buttons ----

enum QBButtonKind : int32_t {
    QB_BUTTON_UP = 1, // kinds 1-6 are controller inputs
    QB_BUTTON_DOWN = 2,
    QB_BUTTON_LEFT = 3,
    QB_BUTTON_RIGHT = 4,
    QB_BUTTON_FIRE = 5,
    QB_BUTTON_KEYPAD = 6,
    QB_BUTTON_TURBO = 7,
    QB_BUTTON_FULLSCREEN = 8,
    QB_BUTTON_QUICKFREEZE = 9,
    QB_BUTTON_QUICKDEFROST = 10,
    QB_BUTTON_QUICKSCREENSHOT = 11,
    QB_BUTTON_QUICKRECORD = 12,
    QB_BUTTON_QUICKQUIT = 13,
};

// One input. A table ends with a record whose name is NULL.
struct QBButton {
    const char *name;      // display name, also the source of the preference key
    int32_t player;        // 1 or 2 for a controller input, 0 for a front-end key
    int32_t masterKeyCode; // default key, below MAX_KEYS
    int32_t kind;          // QBButtonKind
    int32_t state;         // 1 while the key is down; written by the front end every frame
    int32_t reserved;
    int32_t keyCode; // current key, loaded from the preferences; 127 = no key
};

// ---- Menus ----

constexpr uint32_t QB_MENU_APPLICATION = 128;
constexpr uint32_t QB_MENU_FILE = 129;
constexpr uint32_t QB_MENU_EDIT = 130;
constexpr uint32_t QB_MENU_OPTIONS = 131;

// One menu row. A table ends with a record whose menuID is 0.
struct QBMenuItem {
    uint32_t menuID;    // QB_MENU_*
    uint32_t itemID;    // 1-based position; a gap of one position makes a separator
    uint32_t commandID; // a QBCommandID
    const char *title;  // custom items only, optionally "%" and a key equivalent; else NULL
};

typedef uint32_t QBCommandID;
constexpr QBCommandID QB_STD_ABOUT = QB_FOURCC("QBab");
constexpr QBCommandID QB_STD_OPEN = QB_FOURCC("QBop");
constexpr QBCommandID QB_STD_CLOSE = QB_FOURCC("QBcs");
constexpr QBCommandID QB_STD_RESET = QB_FOURCC("QBrs");
constexpr QBCommandID QB_STD_PAGESETUP = QB_FOURCC("QBps");
constexpr QBCommandID QB_STD_PRINT = QB_FOURCC("QBpt");
constexpr QBCommandID QB_STD_COPY = QB_FOURCC("QBcp");
constexpr QBCommandID QB_STD_DEFROST = QB_FOURCC("QBdf");
constexpr QBCommandID QB_STD_FREEZE = QB_FOURCC("QBfz");
constexpr QBCommandID QB_STD_FULLSCREEN = QB_FOURCC("QBfs");
constexpr QBCommandID QB_STD_SAVESCREENSHOT = QB_FOURCC("QBss");
constexpr QBCommandID QB_STD_MAKEICON = QB_FOURCC("QBmi");
constexpr QBCommandID QB_STD_AUDIOREC = QB_FOURCC("QBar");
constexpr QBCommandID QB_STD_NETWORKHOST = QB_FOURCC("QBnh");
constexpr QBCommandID QB_STD_NETWORKJOIN = QB_FOURCC("QBnj");

// One row of the web-link submenu. A table ends with a record whose title is NULL.
struct QBWebLink {
    const char *title; // "-" makes a separator
    const char *link;  // not NULL for a non-separator
};

// ---- The console's own options ----

enum QBEmulatorPrefKind : int32_t {
    QB_PREF_CHECKBOX = 1,
    QB_PREF_POPUP = 2,
    QB_PREF_LABEL = 3,
    QB_PREF_TEXT = 4,
    QB_PREF_BLANK = 5,
    QB_PREF_GAP = 6,
    QB_PREF_END = -1,
};

// One option. A table ends with a record of kind QB_PREF_END.
struct QBEmulatorPref {
    int32_t kind;         // QBEmulatorPrefKind
    const char *title;    // label; a popup's items follow, each after a newline
    const char *key;      // preference key; NULL for layout kinds
    int32_t defaultValue; // 0 or 1 for a check box, 1 or more for a popup
    int32_t currentValue; // loaded at start, written on each change; popups count from 1
};

// ---- Callbacks (all on the main thread) ----

typedef uint8_t (*QBOpenProc)(uint32_t hfsType, const char *path); // exactly 1: opened
typedef int32_t (*QBCommandProc)(uint32_t code);
typedef void (*QBFrameProc)(Pixel555 *video, int16_t *sound); // either may be NULL
typedef void (*QBVoidProc)(void);
typedef int32_t (*QBPathProc)(const char *path);
typedef uint8_t (*QBMenuUpdateProc)(uint32_t code, uint8_t windowOpen, uint8_t networkActive);
// header: the file's first 128 bytes after gzip decompression, zero-filled when shorter;
// fileSize: the file's size in bytes, or NULL when it is not known.
typedef uint8_t (*QBOpenFilterProc)(uint32_t hfsType, uint32_t hfsCreator, const uint8_t *header,
                                    const int64_t *fileSize);
// panel: the open panel (a toolkit object) before it runs, NULL after it closes.
typedef void (*QBOpenPanelProc)(void *panel);
typedef void (*QBKeyProc)(uint32_t keyCode, uint16_t character);

// ---- The block, 520 bytes on a 64-bit host ----

struct QBConfigParameters {
    uint32_t version; // QB_CONFIG_VERSION
    char app_name[64];
    uint32_t framerate;
    char original_author[64];
    char macintosh_author[64];
    char app_version[128];
    uint8_t file_bound_window; // 1: no window until a file opens
    QBMenuItem *menuitems;
    QBButton *buttons;
    QBWebLink *weblinks;
    const char **output_folders; // NULL-ended sub-folder names for fGetOutput
    QBEmulatorPref *prefs;       // or NULL
    QBVoidProc handle_prefsupdate;
    uint8_t uses_sound;
    uint32_t frequency;
    uint8_t sample_bits;
    uint8_t stereo;
    uint32_t video_width;
    uint32_t video_height;
    uint32_t proxy_type;   // type code stamped on opened files
    uint32_t creator_code; // creator code stamped on opened and frozen files
    QBOpenProc handle_open;
    QBCommandProc handle_command;
    QBFrameProc handle_frame;
    QBVoidProc handle_close; // or NULL: Close goes through handle_command
    QBPathProc handle_freeze;
    QBPathProc handle_defrost;
    QBMenuUpdateProc handle_menuupdate;
    QBOpenFilterProc handle_openfilter; // or NULL
    QBOpenPanelProc handle_openpanel;   // or NULL
    uint8_t raw_keyboard;
    QBKeyProc handle_keyup;   // or NULL
    QBKeyProc handle_keydown; // or NULL
    uint8_t reserved_flag;
    uint8_t no_recent_screenshots;
    uint8_t stretch_recent_screenshot;
    uint8_t uses_mouse;
};

static_assert(sizeof(void *) == 8, "the block's layout is fixed for 64-bit hosts");
static_assert(sizeof(QBButton) == 32);
static_assert(sizeof(QBMenuItem) == 24);
static_assert(sizeof(QBWebLink) == 16);
static_assert(sizeof(QBEmulatorPref) == 32);
static_assert(offsetof(QBButton, keyCode) == 28);
static_assert(offsetof(QBMenuItem, title) == 16);
static_assert(offsetof(QBEmulatorPref, title) == 8 && offsetof(QBEmulatorPref, key) == 16);
static_assert(offsetof(QBEmulatorPref, defaultValue) == 24);
static_assert(offsetof(QBEmulatorPref, currentValue) == 28);

static_assert(sizeof(QBConfigParameters) == 520);
static_assert(offsetof(QBConfigParameters, version) == 0x000);
static_assert(offsetof(QBConfigParameters, app_name) == 0x004);
static_assert(offsetof(QBConfigParameters, framerate) == 0x044);
static_assert(offsetof(QBConfigParameters, original_author) == 0x048);
static_assert(offsetof(QBConfigParameters, macintosh_author) == 0x088);
static_assert(offsetof(QBConfigParameters, app_version) == 0x0C8);
static_assert(offsetof(QBConfigParameters, file_bound_window) == 0x148);
static_assert(offsetof(QBConfigParameters, menuitems) == 0x150);
static_assert(offsetof(QBConfigParameters, buttons) == 0x158);
static_assert(offsetof(QBConfigParameters, weblinks) == 0x160);
static_assert(offsetof(QBConfigParameters, output_folders) == 0x168);
static_assert(offsetof(QBConfigParameters, prefs) == 0x170);
static_assert(offsetof(QBConfigParameters, handle_prefsupdate) == 0x178);
static_assert(offsetof(QBConfigParameters, uses_sound) == 0x180);
static_assert(offsetof(QBConfigParameters, frequency) == 0x184);
static_assert(offsetof(QBConfigParameters, sample_bits) == 0x188);
static_assert(offsetof(QBConfigParameters, stereo) == 0x189);
static_assert(offsetof(QBConfigParameters, video_width) == 0x18C);
static_assert(offsetof(QBConfigParameters, video_height) == 0x190);
static_assert(offsetof(QBConfigParameters, proxy_type) == 0x194);
static_assert(offsetof(QBConfigParameters, creator_code) == 0x198);
static_assert(offsetof(QBConfigParameters, handle_open) == 0x1A0);
static_assert(offsetof(QBConfigParameters, handle_command) == 0x1A8);
static_assert(offsetof(QBConfigParameters, handle_frame) == 0x1B0);
static_assert(offsetof(QBConfigParameters, handle_close) == 0x1B8);
static_assert(offsetof(QBConfigParameters, handle_freeze) == 0x1C0);
static_assert(offsetof(QBConfigParameters, handle_defrost) == 0x1C8);
static_assert(offsetof(QBConfigParameters, handle_menuupdate) == 0x1D0);
static_assert(offsetof(QBConfigParameters, handle_openfilter) == 0x1D8);
static_assert(offsetof(QBConfigParameters, handle_openpanel) == 0x1E0);
static_assert(offsetof(QBConfigParameters, raw_keyboard) == 0x1E8);
static_assert(offsetof(QBConfigParameters, handle_keyup) == 0x1F0);
static_assert(offsetof(QBConfigParameters, handle_keydown) == 0x1F8);
static_assert(offsetof(QBConfigParameters, reserved_flag) == 0x200);
static_assert(offsetof(QBConfigParameters, no_recent_screenshots) == 0x201);
static_assert(offsetof(QBConfigParameters, stretch_recent_screenshot) == 0x202);
static_assert(offsetof(QBConfigParameters, uses_mouse) == 0x203);
