// Keyboard and mouse input: the key-state tables, the held-key list with the console's key
// callbacks, the modifier keys as flag changes, and the mouse in video pixels.
#include "qb_input.h"

#include <cmath>
#include <cstring>

#include "qb_keymap.h"
#include "qb_main.h"
#include "qb_window.h"

uint8_t gKeyState[MAX_KEYS];
uint8_t gKeyLatch[MAX_KEYS];
uint8_t gKeyTapped[MAX_KEYS];

int32_t stored_key_count = 0;
uint16_t gStoredKeyChars[MAX_STORED_KEYS];
uint32_t gStoredKeyCodes[MAX_STORED_KEYS];

int32_t gMouseX = 0, gMouseY = 0;
uint8_t gMouseButton = 0;

namespace {

// Physical modifier keys held and the Caps Lock state.
QBModifierTracker pModifiers = {0, 0, 0};
// Keys that went down since the last frame read the keys.
uint8_t pKeyUnread[MAX_KEYS];

void prvKeyPress(uint32_t code) {
    gKeyState[code] = 1;
    pKeyUnread[code] = 1;
}

void prvKeyRelease(uint32_t code) {
    // A press no frame has read yet still reaches the next one.
    if (pKeyUnread[code]) gKeyTapped[code] = 1;
    gKeyState[code] = gKeyLatch[code] = 0;
}

QBKeyProc prvKeyDownProc() {
    return gConfigParameters ? gConfigParameters->handle_keydown : nullptr;
}
QBKeyProc prvKeyUpProc() { return gConfigParameters ? gConfigParameters->handle_keyup : nullptr; }
uint8_t prvRaw() { return gConfigParameters && gConfigParameters->raw_keyboard ? 1 : 0; }

void prvRemoveStored(int32_t i) {
    for (int32_t j = i + 1; j < stored_key_count; j++) {
        gStoredKeyCodes[j - 1] = gStoredKeyCodes[j];
        gStoredKeyChars[j - 1] = gStoredKeyChars[j];
    }
    stored_key_count--;
}


} // namespace

void fKeysReleaseAll() {
    memset(gKeyState, 0, sizeof gKeyState);
    memset(gKeyLatch, 0, sizeof gKeyLatch);
    memset(gKeyTapped, 0, sizeof gKeyTapped);
    memset(pKeyUnread, 0, sizeof pKeyUnread);
    // Releases that happen while the keyboard is elsewhere are never seen: forget the held
    // modifiers too. The Caps Lock state is the keyboard's and stays.
    pModifiers.held = 0;
    const int32_t count = stored_key_count;
    stored_key_count = 0;
    if (QBKeyProc up = prvKeyUpProc())
        for (int32_t i = 0; i < count; i++)
            up(gStoredKeyCodes[i], gStoredKeyChars[i]);
}

void fInputKeyCodeDown(uint32_t code, uint16_t character) {
    if (QBKeyProc down = prvKeyDownProc()) {
        for (int32_t i = 0; i < stored_key_count; i++)
            if (gStoredKeyCodes[i] == code && gStoredKeyChars[i] == character) return;
        // With the list full the key stays unknown to the console; its release then reads as
        // a lost key and releases everything.
        if (stored_key_count < MAX_STORED_KEYS) {
            gStoredKeyCodes[stored_key_count] = code;
            gStoredKeyChars[stored_key_count] = character;
            stored_key_count++;
            down(code, character);
        }
    }
    if (!prvRaw() && code < uint32_t(MAX_KEYS)) prvKeyPress(code);
}

void fInputKeyCodeUp(uint32_t code, uint16_t character) {
    if (QBKeyProc up = prvKeyUpProc()) {
        if (stored_key_count == 0) {
            fKeysReleaseAll();
            return;
        }
        bool found = false;
        for (int32_t i = 0; i < stored_key_count;) {
            if (gStoredKeyCodes[i] == code && gStoredKeyChars[i] == character) {
                prvRemoveStored(i);
                found = true;
            } else {
                i++;
            }
        }
        if (found) {
            up(code, character);
        } else {
            // The character changed since the press (a modifier went down in between): the
            // entry is found by its code and reported with the character it was pressed with.
            bool any = false;
            uint16_t stored = 0;
            for (int32_t i = 0; i < stored_key_count;) {
                if (gStoredKeyCodes[i] == code) {
                    stored = gStoredKeyChars[i];
                    prvRemoveStored(i);
                    any = true;
                } else {
                    i++;
                }
            }
            if (!any) {
                fKeysReleaseAll();
                return;
            }
            up(code, stored);
        }
    }
    if (!prvRaw() && code < uint32_t(MAX_KEYS)) prvKeyRelease(code);
}

void fInputFlagsChanged(uint32_t flags) {
    if (!prvRaw()) {
        for (const QBModifier &m : QB_MODIFIERS) {
            const bool set = (flags & m.flag) != 0;
            if (gKeyState[m.code] == 1 && !set)
                prvKeyRelease(m.code);
            else if (gKeyState[m.code] == 0 && set)
                prvKeyPress(m.code);
        }
        return;
    }
    QBKeyProc down = prvKeyDownProc(), up = prvKeyUpProc();
    if (!down || !up) return;
    // In raw-keyboard mode the latch entries of the modifiers hold whether each is down.
    for (const QBModifier &m : QB_MODIFIERS) {
        const bool set = (flags & m.flag) != 0;
        if (gKeyLatch[m.code] && !set) {
            gKeyLatch[m.code] = 0;
            up(m.code, 0);
        } else if (!gKeyLatch[m.code] && set) {
            gKeyLatch[m.code] = 1;
            down(m.code, 0);
        }
    }
}

uint8_t fKeyDownForFrame(int32_t code) {
    if (code < 0 || code >= MAX_KEYS) return 0;
    return gKeyState[code] | gKeyTapped[code];
}

void fKeysFrameDone() {
    for (int32_t code = 0; code < MAX_KEYS; code++) {
        if (gKeyTapped[code] && !gKeyState[code]) gKeyLatch[code] = 0;
        gKeyTapped[code] = 0;
        pKeyUnread[code] = 0;
    }
}

uint32_t fInputModifierFlags() { return fModifierTrackerFlags(&pModifiers); }

void fInputModifierKey(uint8_t code, uint8_t down) {
    if (code < QB_KEY_RIGHT_COMMAND || code > QB_KEY_RIGHT_CONTROL) return;
    fModifierTrackerKey(&pModifiers, code, down);
    fInputFlagsChanged(fInputModifierFlags());
}

void fInputSyncCapsLock(uint8_t locked) {
    locked = locked ? 1 : 0;
    if (locked == pModifiers.capsLocked) return;
    pModifiers.capsLocked = locked;
    pModifiers.capsPressFoundLocked = 0;
    fInputFlagsChanged(fInputModifierFlags());
}

static uint8_t prvIsModifier(uint8_t code) {
    return code >= QB_KEY_RIGHT_COMMAND && code <= QB_KEY_RIGHT_CONTROL;
}

void fInputKeyDown(uint32_t nativeScanCode, int32_t qtKey, uint16_t character, uint8_t repeat) {
    if (repeat) return;
    const uint8_t code = fKeymapTranslate(nativeScanCode, qtKey);
    if (code == QB_KEY_UNMAPPED) return;
    if (prvIsModifier(code))
        fInputModifierKey(code, 1);
    else
        fInputKeyCodeDown(code, character);
}

void fInputKeyUp(uint32_t nativeScanCode, int32_t qtKey, uint16_t character, uint8_t repeat) {
    if (repeat) return;
    const uint8_t code = fKeymapTranslate(nativeScanCode, qtKey);
    if (code == QB_KEY_UNMAPPED) return;
    if (prvIsModifier(code))
        fInputModifierKey(code, 0);
    else
        fInputKeyCodeUp(code, character);
}

void fInputMouseDown() { gMouseButton = 1; }
void fInputMouseUp() { gMouseButton = 0; }

void fInputMouseMoved(double x, double y, double viewWidth, double viewHeight) {
    // An empty or unmeasured view gives no position (and no division by zero).
    if (!(viewWidth > 0) || !(viewHeight > 0) || !std::isfinite(x) || !std::isfinite(y)) return;
    if (x < 0 || y < 0) return;
    const double w = double(gVideoWidth), h = double(gVideoHeight);
    const double vx = x * w / viewWidth, vy = y * h / viewHeight;
    if (vx > w || vy > h) return;
    gMouseX = int32_t(vx);
    gMouseY = int32_t(h - vy);
}

uint8_t fGetMouseBuiltIn(int32_t *x, int32_t *y, uint8_t *button) {
    if (!gConfigParameters || gConfigParameters->uses_mouse != 1) {
        fAssert("gConfigParameters->uses_mouse == YES", __FILE__, __LINE__);
        return 0;
    }
    if (!fWindowExists()) return 0;
    if (x) *x = gMouseX;
    if (y) *y = gMouseY;
    if (button) *button = gMouseButton & 1;
    return 1;
}
