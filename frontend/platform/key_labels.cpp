#include "platform/key_labels.h"

#include <QGuiApplication>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The labels of a compiled keymap, in its first layout.
void prvLabelsFromKeymap(xkb_keymap *keymap, std::string labels[256]) {
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); k <= last && k < 256; k++) {
        if (xkb_keymap_num_layouts_for_key(keymap, k) == 0) continue;
        const xkb_keysym_t *syms = nullptr;
        const uint32_t plain =
            xkb_keymap_key_get_syms_by_level(keymap, k, 0, 0, &syms) > 0 ? syms[0] : 0;
        const uint32_t shifted =
            xkb_keymap_key_get_syms_by_level(keymap, k, 0, 1, &syms) > 0 ? syms[0] : 0;
        labels[k] = key_label(plain, shifted);
    }
}

// --- Wayland: the compositor's keymap, on a connection of our own ---
// The toolkit keeps its seat and keyboard to itself, so a second connection asks the compositor
// for the keymap it sends every keyboard. That connection has no focused surface and so never
// hears the modifiers event that names the current layout: the keymap's first layout is the
// one shown.

struct WaylandRead {
    wl_seat *seat = nullptr;
    wl_keyboard *keyboard = nullptr;
    bool compiled = false;
    std::string *labels = nullptr;
};

void prvKeymap(void *data, wl_keyboard *, uint32_t format, int32_t fd, uint32_t size) {
    auto *r = static_cast<WaylandRead *>(data);
    struct stat st;
    // A size past the end of the file would fault on reading the mapping.
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && fstat(fd, &st) == 0 &&
        uint64_t(st.st_size) >= size) {
        void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            const char *text = static_cast<const char *>(map);
            size_t length = size;
            while (length > 0 && text[length - 1] == '\0')
                length--;
            xkb_context *context = xkb_context_new(xkb_context_flags(
                XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
            xkb_keymap *keymap = context ? xkb_keymap_new_from_buffer(context, text, length,
                                                                      XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                      XKB_KEYMAP_COMPILE_NO_FLAGS)
                                         : nullptr;
            if (keymap) {
                prvLabelsFromKeymap(keymap, r->labels);
                r->compiled = true;
            }
            xkb_keymap_unref(keymap);
            xkb_context_unref(context);
            munmap(map, size);
        }
    }
    close(fd);
}
void prvEnter(void *, wl_keyboard *, uint32_t, wl_surface *, wl_array *) {}
void prvLeave(void *, wl_keyboard *, uint32_t, wl_surface *) {}
void prvKey(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t) {}
void prvModifiers(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
// Version 1 of the keyboard: these five events, and never the repeat information of version 4.
const wl_keyboard_listener kKeyboardListener = {prvKeymap, prvEnter,     prvLeave,
                                                prvKey,    prvModifiers, nullptr};

void prvCapabilities(void *data, wl_seat *seat, uint32_t caps) {
    auto *r = static_cast<WaylandRead *>(data);
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !r->keyboard) {
        r->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(r->keyboard, &kKeyboardListener, r);
    }
}
// Version 1 of the seat: its capabilities only.
const wl_seat_listener kSeatListener = {prvCapabilities, nullptr};

void prvGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
    auto *r = static_cast<WaylandRead *>(data);
    // The first seat is the one the toolkit takes for its keyboard.
    if (r->seat || strcmp(interface, wl_seat_interface.name) != 0) return;
    r->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    wl_seat_add_listener(r->seat, &kSeatListener, r);
}
void prvGlobalRemove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener kRegistryListener = {prvGlobal, prvGlobalRemove};

void prvDone(void *data, wl_callback *, uint32_t) { *static_cast<bool *>(data) = true; }
const wl_callback_listener kCallbackListener = {prvDone};

// A round trip that gives up after the time left until deadline: a compositor that stops
// answering leaves the labels unread rather than the program waiting. False on a timeout or a
// broken connection.
bool prvRoundtrip(wl_display *d, std::chrono::steady_clock::time_point deadline) {
    bool done = false;
    wl_callback *sync = wl_display_sync(d);
    wl_callback_add_listener(sync, &kCallbackListener, &done);
    while (!done) {
        if (wl_display_prepare_read(d) != 0) {
            if (wl_display_dispatch_pending(d) < 0) break;
            continue;
        }
        if (wl_display_flush(d) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(d);
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p = {wl_display_get_fd(d), POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&p, 1, int(left.count())) : 0;
        if (ready <= 0) {
            wl_display_cancel_read(d);
            if (ready < 0 && errno == EINTR) continue;
            break;
        }
        if (wl_display_read_events(d) != 0 || wl_display_dispatch_pending(d) < 0) break;
    }
    wl_callback_destroy(sync);
    return done;
}

} // namespace

bool key_labels_read_wayland(std::string labels[256]) {
    for (int k = 0; k < 256; k++)
        labels[k].clear();
    const char *name = getenv("WAYLAND_DISPLAY");
    wl_display *d = wl_display_connect(name && *name ? name : nullptr);
    if (!d) return false;
    WaylandRead r;
    r.labels = labels;
    wl_registry *registry = wl_display_get_registry(d);
    wl_registry_add_listener(registry, &kRegistryListener, &r);
    // The globals, then the seat's capabilities, then the keymap the compositor sends a new
    // keyboard; a seat without a keyboard ends it early.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    if (prvRoundtrip(d, deadline) && r.seat && prvRoundtrip(d, deadline) && r.keyboard)
        prvRoundtrip(d, deadline);
    if (r.keyboard) wl_keyboard_destroy(r.keyboard);
    if (r.seat) wl_seat_destroy(r.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(d);
    return r.compiled;
}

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
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return key_labels_read_wayland(labels);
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
