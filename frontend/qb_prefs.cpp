// Preference keys, their registered defaults and the loading of the button mapping and the
// console's option values at start.
#include "qb_prefs.h"

#include <cstdlib>
#include <cstring>

#include "platform/settings.h"
#include "qb_main.h"
#include "qb_prefs_window.h"

// Count of records in gConfigParameters->buttons before the first one with a null name, capped at
// MAX_HID_INPUTS; every loop over the buttons stops here.
int32_t pButtonCount;

namespace {

// Per button index, a malloc'd copy of its preference name, built on first request by
// prvPrefsButtonKeyName and freed by fPrefsDefaults.
char *pKeycodeDefaultCache[MAX_HID_INPUTS];
std::string pPrefsProductName;

bool controller_kind(int32_t kind) { return kind >= QB_BUTTON_UP && kind <= QB_BUTTON_KEYPAD; }

// Items of a popup: its title is the label followed by one item after each newline.
int32_t popup_items(const char *title) {
    // Counting newlines counts the items, separators included: a title of Mode, Fast, -, Slow on
    // four lines has three newlines, so values 1 to 3 are accepted.
    int32_t n = 0;
    for (const char *c = title; c && *c; c++)
        n += *c == '\n';
    return n;
}

// An option value read back from the store; one no control could have written becomes the
// option's default, so the console never sees it.
int32_t checked_option(const QBEmulatorPref &p, int64_t stored) {
    if (p.kind == QB_PREF_CHECKBOX)
        return (stored == 0 || stored == 1) ? int32_t(stored) : p.defaultValue;
    int32_t items = popup_items(p.title);
    // Popup values are 1-based, so with three items a stored 0 or 4 falls back to the default.
    return (stored >= 1 && stored <= items) ? int32_t(stored) : p.defaultValue;
}

} // namespace

int32_t fPrefsClampKeyCode(int64_t stored) {
    return (stored >= 0 && stored < MAX_KEYS) ? int32_t(stored) : QB_NO_KEY;
}

void prvPrefsButtonKeyName(int32_t which, char *out) {
    QB_ASSERT(which < MAX_HID_INPUTS);
    if (which < 0 || which >= MAX_HID_INPUTS) {
        out[0] = 0;
        return;
    }
    // A cached name is returned as it is, so a button renamed later keeps its old key until
    // fPrefsDefaults empties the cache.
    if (pKeycodeDefaultCache[which]) {
        strcpy(out, pKeycodeDefaultCache[which]);
        return;
    }
    const QBButton &b = gConfigParameters->buttons[which];
    size_t n = 0;
    // Copying stops at QB_BUTTON_NAME_SIZE - 1 bytes, and a null name gives an empty key; spaces
    // are dropped, except in controller buttons, where each becomes "::", written only when both
    // characters fit.
    for (const char *c = b.name ? b.name : ""; *c && n < QB_BUTTON_NAME_SIZE - 1; c++) {
        if (*c != ' ') {
            out[n++] = *c;
        } else if (controller_kind(b.kind)) {
            if (n + 2 > QB_BUTTON_NAME_SIZE - 1) break;
            out[n++] = ':';
            out[n++] = ':';
        }
    }
    out[n] = 0;
    pKeycodeDefaultCache[which] = static_cast<char *>(malloc(n + 1));
    QB_ASSERT(pKeycodeDefaultCache[which]);
    if (pKeycodeDefaultCache[which]) memcpy(pKeycodeDefaultCache[which], out, n + 1);
}

std::string fPrefsButtonKey(int32_t index) {
    char name[QB_BUTTON_NAME_SIZE];
    prvPrefsButtonKeyName(index, name);
    return std::string(QB_PREF_INPUT_PREFIX) + name + QB_PREF_INPUT_SUFFIX;
}

void fPrefsDefaults(void) {
    QBConfigParameters *cfg = gConfigParameters;
    QB_ASSERT(cfg && cfg->buttons);
    if (!cfg || !cfg->buttons) return;

    // The button table, up to its end record.
    pButtonCount = 0;
    while (pButtonCount < MAX_HID_INPUTS && cfg->buttons[pButtonCount].name)
        pButtonCount++;
    QB_ASSERT(pButtonCount < MAX_HID_INPUTS || !cfg->buttons[pButtonCount].name);
    // The cache is emptied before any fPrefsButtonKey call below, so every key name is rebuilt
    // from the current button table.
    for (int32_t i = 0; i < MAX_HID_INPUTS; i++) {
        free(pKeycodeDefaultCache[i]);
        pKeycodeDefaultCache[i] = nullptr;
    }

    // The store is opened only when it is not already open, so a second run reuses it.
    if (!settings_is_open()) settings_open("Quenlaven", cfg->app_name);
    settings_clear_defaults();

    // Registered defaults answer for keys the store lacks and are never written.
    settings_register_int(QB_PREF_OPEN_AT_START, 1);
    settings_register_int(QB_PREF_DISPLAY_PLACARDS, 1);
    settings_register_int(QB_PREF_DISPLAY_FRAME_RATE, 0);
    settings_register_int(QB_PREF_BLITTER_SIZE, 1);
    settings_register_string(QB_PREF_BLITTER_TYPE, "Plain");
    settings_register_int(QB_PREF_LIMIT_SPEED, 1);
    settings_register_int(QB_PREF_PAUSE_IN_BACKGROUND, 1);
    if (cfg->uses_sound) settings_register_int(QB_PREF_SOUND_ENABLED, 1);

    if (cfg->prefs) {
        // Only checkbox and popup records with a key get a registered default; labels through gaps
        // need none, and an unknown kind asserts and is skipped.
        for (int32_t i = 0; cfg->prefs[i].kind != QB_PREF_END; i++) {
            const QBEmulatorPref &p = cfg->prefs[i];
            if (p.kind == QB_PREF_CHECKBOX) {
                QB_ASSERT((gConfigParameters->prefs[i].defaultValue == 0) ||
                          (gConfigParameters->prefs[i].defaultValue == 1));
            } else if (p.kind == QB_PREF_POPUP) {
                QB_ASSERT(gConfigParameters->prefs[i].defaultValue >= 1);
            } else if (p.kind >= QB_PREF_LABEL && p.kind <= QB_PREF_GAP) {
                continue;
            } else {
                fAssert("0", __FILE__, __LINE__);
                continue;
            }
            if (p.key) settings_register_int(p.key, p.defaultValue);
        }
    }

    for (int32_t n = 0; n < QB_RECENT_SLOTS; n++) {
        // Nine slots of each, keys such as QB::Recent::Filepath0 through QB::Recent::Filepath8,
        // all defaulting to an empty string.
        settings_register_string((QB_PREF_RECENT_FILEPATH + std::to_string(n)).c_str(), "");
        settings_register_string((QB_PREF_RECENT_SCREENSHOT + std::to_string(n)).c_str(), "");
    }

    for (int32_t i = 0; i < pButtonCount; i++) {
        int32_t master = cfg->buttons[i].masterKeyCode;
        QB_ASSERT(master >= 0 && master < MAX_KEYS);
        // A button's default key is its masterKeyCode, which is also what clickDefaultKeys
        // restores.
        settings_register_int(fPrefsButtonKey(i).c_str(), master);
    }

    fPrefsClearBlitters();

    for (int32_t i = 0; i < pButtonCount; i++)
        cfg->buttons[i].keyCode = fPrefsClampKeyCode(settings_get_int(fPrefsButtonKey(i).c_str()));

    pPrefsProductName = cfg->app_name;

    if (cfg->prefs) {
        for (int32_t i = 0; cfg->prefs[i].kind != QB_PREF_END; i++) {
            QBEmulatorPref &p = cfg->prefs[i];
            if (p.kind == QB_PREF_CHECKBOX || p.kind == QB_PREF_POPUP) {
                // A record without a key is never stored, so it always starts at its default; the
                // others are read back through checked_option.
                p.currentValue =
                    p.key ? checked_option(p, settings_get_int(p.key)) : p.defaultValue;
            } else if (p.kind < QB_PREF_LABEL || p.kind > QB_PREF_GAP) {
                fAssert("0", __FILE__, __LINE__);
            }
        }
        // The console is told once, after every value is set, and only when it has option records.
        if (cfg->handle_prefsupdate) cfg->handle_prefsupdate();
    }
}

// The store's 64-bit integer is narrowed to 32 bits.
int32_t fPrefsGetInt(const char *key) { return int32_t(settings_get_int(key)); }
uint8_t fPrefsGetBool(const char *key) { return settings_get_int(key) != 0 ? 1 : 0; }
std::string fPrefsGetString(const char *key) { return settings_get_string(key); }
void fPrefsSetInt(const char *key, int32_t value) { settings_set_int(key, value); }
void fPrefsSetString(const char *key, const char *value) { settings_set_string(key, value); }
