// Keyboard and mouse input: the key-state and latch tables the main loop reads, indexed by
// Mac virtual key code, the held-key list behind the console's key callbacks, the modifier keys
// (counted as keys 55-59, left and right alike, Caps Lock as its lock state) and the mouse
// position in video pixels for fGetMouse. The view's events arrive through fInputKey*/
// fInputMouse*, are translated by qb_keymap.h and reach the tables here. Main thread only,
// between ticks of the main loop, which reads the tables on the same thread.
#pragma once
#include <cstdint>

#include "qb_config.h"
#include "qb_keymap.h"

extern uint8_t gKeyState[MAX_KEYS]; // 1 while the key is down
extern uint8_t gKeyLatch[MAX_KEYS]; // a quick key fired; cleared when the key goes up
// 1 for a key pressed and released again since the last frame read the keys: a tap shorter
// than a frame still counts for the next frame, once.
extern uint8_t gKeyTapped[MAX_KEYS];

void fKeysReleaseAll(); // every key up, every latch clear, no tap pending

// The main loop's side, once per frame: a key counts as down for the frame while it is down or
// was tapped since the last frame (a code outside the table reads as up) ...
uint8_t fKeyDownForFrame(int32_t code);
// ... and after the frame has acted on the keys, the taps are spent: a tapped key that is up
// again loses the latch its quick key set during the frame.
void fKeysFrameDone();

// View event handlers. A key event carries its X11 key code (0 when it has none), Qt's key value,
// the first UTF-16 unit of its text (0 for none) and whether it is an auto-repeat, which is
// ignored. Modifier keys become modifier-flag changes; keys without a Mac code are dropped.
void fInputKeyDown(uint32_t nativeScanCode, int32_t qtKey, uint16_t character, uint8_t repeat);
void fInputKeyUp(uint32_t nativeScanCode, int32_t qtKey, uint16_t character, uint8_t repeat);
void fInputMouseDown();
void fInputMouseUp();
void fInputMouseMoved(double x, double y, double viewWidth, double viewHeight);

// ---- The state machine behind the handlers, by Mac key code ----

constexpr int32_t MAX_STORED_KEYS = 64;
extern int32_t stored_key_count;                  // entries of the held-key list
extern uint16_t gStoredKeyChars[MAX_STORED_KEYS]; // character produced at the press
extern uint32_t gStoredKeyCodes[MAX_STORED_KEYS]; // key code, in pressing order

// Modifier flags (the Mac's bit positions); Caps Lock is set while the lock is on.
constexpr uint32_t QB_FLAG_CAPS_LOCK = 1u << 16;
constexpr uint32_t QB_FLAG_SHIFT = 1u << 17;
constexpr uint32_t QB_FLAG_CONTROL = 1u << 18;
constexpr uint32_t QB_FLAG_OPTION = 1u << 19;
constexpr uint32_t QB_FLAG_COMMAND = 1u << 20;

// The five modifiers with their flags, in the order they are examined: the raw-keyboard
// callbacks report them so, and the key-mapping tab latches them so.
struct QBModifier {
    uint8_t code;
    uint32_t flag;
};
constexpr QBModifier QB_MODIFIERS[5] = {
    {QB_KEY_COMMAND, QB_FLAG_COMMAND}, {QB_KEY_SHIFT, QB_FLAG_SHIFT},
    {QB_KEY_OPTION, QB_FLAG_OPTION},   {QB_KEY_CAPS_LOCK, QB_FLAG_CAPS_LOCK},
    {QB_KEY_CONTROL, QB_FLAG_CONTROL},
};

// The modifier keys held (one bit per Mac code 54-62, either side) and the Caps Lock state, as
// the keyboard reports them. Caps Lock is locked by the press that finds it off and unlocked
// by the release of the press that found it on, as the keyboard's lock behaves. The key state
// machine keeps one; the key-mapping tab keeps its own.
struct QBModifierTracker {
    uint32_t held;
    uint8_t capsLocked;
    uint8_t capsPressFoundLocked;
};

inline void fModifierTrackerKey(QBModifierTracker *t, uint8_t code, uint8_t down) {
    if (code < QB_KEY_RIGHT_COMMAND || code > QB_KEY_RIGHT_CONTROL) return;
    if (code == QB_KEY_CAPS_LOCK) {
        if (down) {
            t->capsPressFoundLocked = t->capsLocked;
            t->capsLocked = 1;
        } else if (t->capsPressFoundLocked) {
            t->capsLocked = t->capsPressFoundLocked = 0;
        }
    } else if (down) {
        t->held |= 1u << (code - QB_KEY_RIGHT_COMMAND);
    } else {
        t->held &= ~(1u << (code - QB_KEY_RIGHT_COMMAND));
    }
}

inline uint32_t fModifierTrackerFlags(const QBModifierTracker *t) {
    auto held = [t](uint8_t left, uint8_t right) {
        return (t->held & ((1u << (left - QB_KEY_RIGHT_COMMAND)) |
                           (1u << (right - QB_KEY_RIGHT_COMMAND)))) != 0;
    };
    uint32_t flags = t->capsLocked ? QB_FLAG_CAPS_LOCK : 0;
    if (held(QB_KEY_COMMAND, QB_KEY_RIGHT_COMMAND)) flags |= QB_FLAG_COMMAND;
    if (held(QB_KEY_SHIFT, QB_KEY_RIGHT_SHIFT)) flags |= QB_FLAG_SHIFT;
    if (held(QB_KEY_OPTION, QB_KEY_RIGHT_OPTION)) flags |= QB_FLAG_OPTION;
    if (held(QB_KEY_CONTROL, QB_KEY_RIGHT_CONTROL)) flags |= QB_FLAG_CONTROL;
    return flags;
}

// A key other than a modifier went down or up. Codes of 128 and above reach the key callbacks
// but never a table. While 64 keys are held a further key is neither stored nor reported.
void fInputKeyCodeDown(uint32_t code, uint16_t character);
void fInputKeyCodeUp(uint32_t code, uint16_t character);
// The modifier flags changed: the keys 55-59 follow them, or in raw-keyboard mode the
// callbacks are told.
void fInputFlagsChanged(uint32_t flags);
// A modifier key (Mac code 54-62, either side) went down or up: updates the held modifiers and
// the Caps Lock state (locked by the press that finds it off, unlocked by the release of the
// press that found it on) and passes the new flags to fInputFlagsChanged.
void fInputModifierKey(uint8_t code, uint8_t down);
uint32_t fInputModifierFlags(); // the current flags
// The keyboard's own Caps Lock state, as a key event reports it (X11: LockMask in the event's
// native modifiers, the state before the event). A lock set or cleared while the keyboard was
// elsewhere, or before the program started, is taken over, with a flag change when it differs.
void fInputSyncCapsLock(uint8_t locked);

// ---- Mouse ----

extern int32_t gMouseX, gMouseY; // video pixels, y from the top
extern uint8_t gMouseButton;     // 1 between a press and a release

// The built-in body of fGetMouse: 0 without a window, else the position and button and 1.
uint8_t fGetMouseBuiltIn(int32_t *x, int32_t *y, uint8_t *button);
