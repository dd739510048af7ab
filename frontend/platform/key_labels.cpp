#include "platform/key_labels.h"

#include <QGuiApplication>
#include <xkbcommon/xkbcommon.h>

#include <QtGui/qguiapplication_platform.h>
// Xlib last: its macros clash with the toolkit's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// Dead keys type nothing themselves; their keycaps show the accent they put on the next letter,
// as its spacing character.
struct DeadKey {
    uint32_t keysym;
    char32_t accent;
};
constexpr DeadKey kDeadKeys[] = {
    {XK_dead_grave, U'`'},          {XK_dead_acute, U'\u00B4'},
    {XK_dead_circumflex, U'^'},     {XK_dead_tilde, U'~'},
    {XK_dead_macron, U'\u00AF'},    {XK_dead_breve, U'\u02D8'},
    {XK_dead_abovedot, U'\u02D9'},  {XK_dead_diaeresis, U'\u00A8'},
    {XK_dead_abovering, U'\u02DA'}, {XK_dead_doubleacute, U'\u02DD'},
    {XK_dead_caron, U'\u02C7'},     {XK_dead_cedilla, U'\u00B8'},
    {XK_dead_ogonek, U'\u02DB'},
};

// The printable character a keysym stands for, 0 for none. Keysyms from 0xFF00 to 0xFFFF are
// the keys of functions (Return, arrows, the keypad, modifiers), even where they type a digit.
char32_t prvCharacter(uint32_t keysym) {
    for (const DeadKey &d : kDeadKeys)
        if (d.keysym == keysym) return d.accent;
    if (keysym >= 0xFF00 && keysym <= 0xFFFF) return 0;
    const char32_t c = xkb_keysym_to_utf32(keysym);
    if (c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c > 0x10FFFF) return 0;
    return c;
}

std::string prvUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace

std::string key_label(uint32_t plain, uint32_t shifted) {
    const char32_t c = prvCharacter(plain);
    if (!c) return {};
    KeySym lower = NoSymbol, upper = NoSymbol;
    XConvertCase(plain, &lower, &upper);
    if (upper != plain && upper == shifted && prvCharacter(shifted))
        return prvUtf8(prvCharacter(shifted));
    return prvUtf8(c);
}

bool key_labels_read(std::string labels[256]) {
    for (int k = 0; k < 256; k++)
        labels[k].clear();
    if (!qGuiApp) return false;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *d = x11 ? x11->display() : nullptr;
    if (!d) return false;
    // The server's keymap as it is now: a layout chosen since the start counts.
    XkbDescPtr xkb = XkbGetMap(d, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb) return false;
    XkbStateRec state = {};
    const int group = XkbGetState(d, XkbUseCoreKbd, &state) == Success ? state.group : 0;
    for (int k = xkb->min_key_code; k <= xkb->max_key_code && k < 256; k++) {
        const int groups = XkbKeyNumGroups(xkb, k);
        if (groups == 0) continue;
        // A group past the key's own wraps around, as the server's default does.
        const int g = group % groups;
        const int width = XkbKeyGroupWidth(xkb, k, g);
        const uint32_t plain = width > 0 ? uint32_t(XkbKeySymEntry(xkb, k, 0, g)) : 0;
        const uint32_t shifted = width > 1 ? uint32_t(XkbKeySymEntry(xkb, k, 1, g)) : 0;
        labels[k] = key_label(plain, shifted);
    }
    XkbFreeKeyboard(xkb, 0, True);
    return true;
}
