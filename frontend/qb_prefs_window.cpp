// The Preferences window's toolkit-free side: the scaler-name registry, the rule that turns
// the stored scaler type and size into what the popups show, the layout of the product's tab
// and the names of the keys.
#include "qb_prefs_window.h"

#include <cstdlib>
#include <cstring>

#include "qb_main.h"

const char *gBlitterNames[MAX_BLITTERS];
uint32_t gBlitterSizeMasks[MAX_BLITTERS];
int32_t gBlitterCount;

void fPrefsClearBlitters(void) {
    for (int32_t i = 0; i < MAX_BLITTERS; i++) {
        free(const_cast<char *>(gBlitterNames[i]));
        gBlitterNames[i] = nullptr;
        gBlitterSizeMasks[i] = 0;
    }
    gBlitterCount = 0;
}

void fPrefsAddBlitter(const char *name, uint16_t size) {
    QB_ASSERT((size >= 1) && (size <= 5));
    if (!name || size < 1 || size > 5) return;
    for (int32_t i = 0; i < MAX_BLITTERS; i++) {
        if (gBlitterNames[i] && strcmp(gBlitterNames[i], name) == 0) {
            gBlitterSizeMasks[i] |= 1u << size;
            return;
        }
    }
    QB_ASSERT(gBlitterCount + 1 < MAX_BLITTERS);
    if (gBlitterCount + 1 >= MAX_BLITTERS) return;
    gBlitterNames[gBlitterCount] = strdup(name);
    gBlitterSizeMasks[gBlitterCount] = 1u << size;
    gBlitterCount++;
}

QBScalerChoice prvPrefsScalerChoice(const char *storedType, int64_t storedSize) {
    QBScalerChoice c = {0, 1, 0, 0};
    for (int32_t i = 0; i < gBlitterCount; i++)
        if (storedType && gBlitterNames[i] && strcmp(gBlitterNames[i], storedType) == 0)
            c.typeIndex = i;
    c.mask = gBlitterCount > 0 ? gBlitterSizeMasks[c.typeIndex] : 0;
    c.size = (storedSize >= 1 && storedSize <= 5) ? int32_t(storedSize) : 1;
    if (!(c.mask & (1u << c.size))) {
        // An empty registry has no size to offer: the popup stays at 1x and nothing is written.
        for (int32_t n = 1; n <= 5; n++) {
            if (c.mask & (1u << n)) {
                c.size = n;
                c.rewriteSize = 1;
                break;
            }
        }
    }
    return c;
}

// ---- The product's tab ----

namespace {

constexpr size_t kMaxPiece = 127;

// The first bytes of text, at most kMaxPiece, never ending inside a UTF-8 sequence.
std::string piece(const char *text, size_t length) {
    if (length > kMaxPiece) {
        length = kMaxPiece;
        while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80)
            length--;
    }
    return std::string(text, length);
}

} // namespace

QBPopupTitle prvPrefsSplitPopupTitle(const char *title) {
    QBPopupTitle t;
    if (!title) return t;
    const char *line = strchr(title, '\n');
    t.label = piece(title, line ? size_t(line - title) : strlen(title));
    while (line) {
        const char *start = line + 1;
        line = strchr(start, '\n');
        t.items.push_back(piece(start, line ? size_t(line - start) : strlen(start)));
    }
    return t;
}

int32_t prvPrefsProductLayout(const QBEmulatorPref *prefs, std::vector<QBProductRow> *rows) {
    rows->clear();
    if (!prefs) return 0;
    // Pass 1: the heights each row reserves; their sum is where the first row sits.
    int32_t end = 0, reserved = 0, labels = 0;
    for (; end < MAX_EMULATOR_PREFS && prefs[end].kind != QB_PREF_END; end++) {
        switch (prefs[end].kind) {
        case QB_PREF_CHECKBOX: reserved += 23; break;
        case QB_PREF_POPUP: reserved += 29; break;
        case QB_PREF_LABEL: reserved += labels++ ? 25 : 0; break;
        case QB_PREF_TEXT: reserved += 46; break;
        case QB_PREF_BLANK: reserved += 23; break;
        case QB_PREF_GAP: reserved += 11; break;
        default: fAssert("0", __FILE__, __LINE__); break;
        }
    }
    // Twenty slots per control kind: the end record must come within them.
    QB_ASSERT(end < MAX_EMULATOR_PREFS);
    if (end >= MAX_EMULATOR_PREFS) end = MAX_EMULATOR_PREFS - 1;

    // Pass 2: each row from the top line down. The line moves past a popup and a text row by
    // the height they reserve, so every row stays inside the content.
    int32_t y = reserved;
    labels = 0;
    for (int32_t i = 0; i < end; i++) {
        switch (prefs[i].kind) {
        case QB_PREF_CHECKBOX:
            rows->push_back({i, QB_PREF_CHECKBOX, 150, y, 300, 18});
            y -= 23;
            break;
        case QB_PREF_POPUP:
            rows->push_back({i, QB_PREF_LABEL, 10, y - 4, 130, 18});
            rows->push_back({i, QB_PREF_POPUP, 150, y - 6, 10, 22});
            y -= 29;
            break;
        case QB_PREF_LABEL:
            if (labels++) y -= 25;
            rows->push_back({i, QB_PREF_LABEL, 10, y, 130, 18});
            break;
        case QB_PREF_TEXT:
            y -= 23;
            rows->push_back({i, QB_PREF_TEXT, 10, y, 430, 18});
            y -= 23;
            break;
        case QB_PREF_BLANK: y -= 23; break;
        case QB_PREF_GAP: y -= 11; break;
        default: break;
        }
    }
    return 46 + reserved;
}

// ---- Key names ----

namespace {

// By Mac virtual key code, named as a PC keyboard labels the key in that place (Alt where the
// Mac has Option, Super for Command, Insert for Help, Delete for Forward Delete); codes
// without a key of their own show the code.
// clang-format off
const char *const pKeyNames[MAX_KEYS] = {
    /* 0x00 */ "A", "S", "D", "F", "H", "G", "Z", "X",
    /* 0x08 */ "C", "V", "< >", "B", "Q", "W", "E", "R",
    /* 0x10 */ "Y", "T", "1", "2", "3", "4", "6", "5",
    /* 0x18 */ "=", "9", "7", "-", "8", "0", "]", "O",
    /* 0x20 */ "U", "[", "I", "P", "Enter", "L", "J", "'",
    /* 0x28 */ "K", ";", "\\", ",", "/", "N", "M", ".",
    /* 0x30 */ "Tab", "Space", "`", "Backspace", "0x34", "Escape", "Right Super", "Super",
    /* 0x38 */ "Shift", "Caps Lock", "Alt", "Ctrl", "Right Shift", "AltGr", "Right Ctrl", "Fn",
    /* 0x40 */ "F17", "Keypad .", "0x42", "Keypad *", "0x44", "Keypad +", "0x46", "Num Lock",
    /* 0x48 */ "Volume Up", "Volume Down", "Mute", "Keypad /", "Keypad Enter", "0x4D", "Keypad -", "F18",
    /* 0x50 */ "F19", "Keypad =", "Keypad 0", "Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4", "Keypad 5",
    /* 0x58 */ "Keypad 6", "Keypad 7", "F20", "Keypad 8", "Keypad 9", "JIS Yen", "JIS Underscore", "JIS Keypad Comma",
    /* 0x60 */ "F5", "F6", "F7", "F3", "F8", "F9", "JIS Eisu", "F11",
    /* 0x68 */ "JIS Kana", "Print Screen", "F16", "Scroll Lock", "0x6C", "F10", "Menu", "F12",
    /* 0x70 */ "0x70", "Pause", "Insert", "Home", "Page Up", "Delete", "F4", "End",
    /* 0x78 */ "F2", "Page Down", "F1", "Left Arrow", "Right Arrow", "Down Arrow", "Up Arrow", "",
};
// clang-format on

} // namespace

const char *fPrefsKeyName(int32_t code) {
    return (code >= 0 && code < MAX_KEYS) ? pKeyNames[code] : "";
}
