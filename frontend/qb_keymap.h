// Key translation: X11 key codes (QKeyEvent::nativeScanCode, by key position on an evdev
// keyboard) to Mac virtual key codes, the codes the button records, the preferences and the
// key-state tables use; with a fallback from Qt's key value for events without a native code.
// Codes of the right-hand modifier keys come out as their own Mac codes (54, 60, 61, 62);
// qb_input folds them onto the left-hand ones. A key with no Mac counterpart translates to
// QB_KEY_UNMAPPED, which is 128 or above and so never indexes a table.
// Header-only and toolkit-free (Qt's key values are written out below); used by qb_input on the
// main thread, and by the tests.
#pragma once
#include <cstdint>

constexpr uint8_t QB_KEY_UNMAPPED = 0xFF;

// Mac virtual key codes of the modifier keys.
constexpr uint8_t QB_KEY_RIGHT_COMMAND = 54;
constexpr uint8_t QB_KEY_COMMAND = 55;
constexpr uint8_t QB_KEY_SHIFT = 56;
constexpr uint8_t QB_KEY_CAPS_LOCK = 57;
constexpr uint8_t QB_KEY_OPTION = 58;
constexpr uint8_t QB_KEY_CONTROL = 59;
constexpr uint8_t QB_KEY_RIGHT_SHIFT = 60;
constexpr uint8_t QB_KEY_RIGHT_OPTION = 61;
constexpr uint8_t QB_KEY_RIGHT_CONTROL = 62;

// clang-format off
#define __ QB_KEY_UNMAPPED
// X11 key code (evdev code + 8) -> Mac virtual key code. Row label: first X11 code of the row.
// Insert is Help (114); Print, Scroll Lock and Pause are F13, F14 and F15 (where they sit on a
// Mac keyboard); Num Lock is the keypad's Clear (71); the ISO key beside left Shift is 10; the
// Menu key is the contextual-menu key (110).
inline constexpr uint8_t kX11ToMacKey[256] = {
    /* 0x00 */ __,  __,  __,  __,  __,  __,  __,  __,  __,  53,  18,  19,  20,  21,  23,  22,
    /* 0x10 */ 26,  28,  25,  29,  27,  24,  51,  48,  12,  13,  14,  15,  17,  16,  32,  34,
    /* 0x20 */ 31,  35,  33,  30,  36,  59,  0,   1,   2,   3,   5,   4,   38,  40,  37,  41,
    /* 0x30 */ 39,  50,  56,  42,  6,   7,   8,   9,   11,  45,  46,  43,  47,  44,  60,  67,
    /* 0x40 */ 58,  49,  57,  122, 120, 99,  118, 96,  97,  98,  100, 101, 109, 71,  107, 89,
    /* 0x50 */ 91,  92,  78,  86,  87,  88,  69,  83,  84,  85,  82,  65,  __,  __,  10,  103,
    /* 0x60 */ 111, 94,  104, __,  __,  __,  102, 95,  76,  62,  75,  105, 61,  __,  115, 126,
    /* 0x70 */ 116, 123, 124, 119, 125, 121, 114, 117, __,  74,  73,  72,  __,  81,  __,  113,
    /* 0x80 */ __,  95,  __,  __,  93,  55,  54,  110,  __,  __,  __,  __,  __,  __,  __,  __,
    /* 0x90 */ __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,
    /* 0xA0 */ __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,
    /* 0xB0 */ __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  105,
    /* 0xC0 */ 107, 113, 106, 64,  79,  80,  90,  __,  __,  __,  __,  __,  __,  __,  __,  __,
    /* 0xD0 */ __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,
    /* 0xE0 */ __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,
    /* 0xF0 */ __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,  __,
};

// Printable Qt key values are their US characters (letters in capitals) -> Mac key code, for
// the characters 0x20 to 0x7F. Shifted symbols give the key they are typed on.
inline constexpr uint8_t kQtAsciiToMacKey[96] = {
    /* 0x20 */ 49,  18,  39,  20,  21,  23,  26,  39,  25,  29,  28,  24,  43,  27,  47,  44,
    /* 0x30 */ 29,  18,  19,  20,  21,  23,  22,  26,  28,  25,  41,  41,  43,  24,  47,  44,
    /* 0x40 */ 19,  0,   11,  8,   2,   14,  3,   5,   4,   34,  38,  40,  37,  46,  45,  31,
    /* 0x50 */ 35,  12,  15,  1,   17,  32,  9,   13,  7,   16,  6,   33,  42,  30,  22,  27,
    /* 0x60 */ 50,  0,   11,  8,   2,   14,  3,   5,   4,   34,  38,  40,  37,  46,  45,  31,
    /* 0x70 */ 35,  12,  15,  1,   17,  32,  9,   13,  7,   16,  6,   33,  42,  30,  50,  117,
};
#undef __

// Qt's values of the keys outside the printable range (Qt::Key_Escape and on), with their Mac
// codes. The modifier keys carry no side; Qt::Key_Meta is the Super key under X11.
struct QtKeyToMac {
    int32_t qt;
    uint8_t mac;
};
inline constexpr QtKeyToMac kQtSpecialToMacKey[] = {
    {0x01000000, 53},  /* Escape */    {0x01000001, 48},  /* Tab */
    {0x01000002, 48},  /* Backtab */   {0x01000003, 51},  /* Backspace */
    {0x01000004, 36},  /* Return */    {0x01000005, 76},  /* Enter */
    {0x01000006, 114}, /* Insert */    {0x01000007, 117}, /* Delete */
    {0x01000008, 113}, /* Pause */     {0x01000009, 105}, /* Print */
    {0x0100000B, 71},  /* Clear */     {0x01000010, 115}, /* Home */
    {0x01000011, 119}, /* End */       {0x01000012, 123}, /* Left */
    {0x01000013, 126}, /* Up */        {0x01000014, 124}, /* Right */
    {0x01000015, 125}, /* Down */      {0x01000016, 116}, /* PageUp */
    {0x01000017, 121}, /* PageDown */  {0x01000020, 56},  /* Shift */
    {0x01000021, 59},  /* Control */   {0x01000022, 55},  /* Meta */
    {0x01000023, 58},  /* Alt */       {0x01000024, 57},  /* CapsLock */
    {0x01000025, 71},  /* NumLock */   {0x01000026, 107}, /* ScrollLock */
    {0x01000030, 122}, /* F1 */        {0x01000031, 120}, /* F2 */
    {0x01000032, 99},  /* F3 */        {0x01000033, 118}, /* F4 */
    {0x01000034, 96},  /* F5 */        {0x01000035, 97},  /* F6 */
    {0x01000036, 98},  /* F7 */        {0x01000037, 100}, /* F8 */
    {0x01000038, 101}, /* F9 */        {0x01000039, 109}, /* F10 */
    {0x0100003A, 103}, /* F11 */       {0x0100003B, 111}, /* F12 */
    {0x0100003C, 105}, /* F13 */       {0x0100003D, 107}, /* F14 */
    {0x0100003E, 113}, /* F15 */       {0x01000053, 55},  /* Super_L */
    {0x01000054, 54},  /* Super_R */   {0x01000058, 114}, /* Help */
    {0x01000055, 110}, /* Menu */      {0x01001103, 58},  /* AltGr */
};
// clang-format on

inline uint8_t fKeymapFromX11(uint32_t nativeScanCode) {
    return nativeScanCode < 256 ? kX11ToMacKey[nativeScanCode] : QB_KEY_UNMAPPED;
}

inline uint8_t fKeymapFromQtKey(int32_t qtKey) {
    if (qtKey >= 0x20 && qtKey < 0x80) return kQtAsciiToMacKey[qtKey - 0x20];
    for (const QtKeyToMac &k : kQtSpecialToMacKey)
        if (k.qt == qtKey) return k.mac;
    return QB_KEY_UNMAPPED;
}

// The Mac key code of a key event: by position from the native code, from Qt's key value when
// the event carries no native code (synthetic events, platforms without one).
inline uint8_t fKeymapTranslate(uint32_t nativeScanCode, int32_t qtKey) {
    return nativeScanCode != 0 ? fKeymapFromX11(nativeScanCode) : fKeymapFromQtKey(qtKey);
}

// The X11 key code of the key in the place of a Mac key code: the lowest one the table maps to
// it, 0 for a code no key gives. Used to ask the keyboard's layout how it labels a stored key.
inline uint32_t fKeymapToX11(uint8_t mac) {
    for (uint32_t x = 0; x < 256; x++)
        if (kX11ToMacKey[x] == mac) return x;
    return 0;
}
