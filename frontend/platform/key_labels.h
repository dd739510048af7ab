// How the keyboard's layout labels its keys: the character a key types, or for a letter key (one
// whose Shift level is its capital) that capital, as keycaps print them. Keys without a printable
// character (space, arrows, function and keypad keys, modifiers) have no label. On X11 the
// layout is the X server's keymap (XKB) in its current group; on Wayland it is the keymap the
// compositor gives a keyboard, read on a connection of its own, in its first layout. On other
// platforms nothing is read. Main thread, once the application object exists.
#pragma once

#include <cstdint>
#include <string>

// labels[k] = the label (UTF-8) of the key with X11 key code k, empty when it has none; false,
// with every entry empty, when no keymap could be read.
bool key_labels_read(std::string labels[256]);

// labels from the keymap that the Wayland compositor named by WAYLAND_DISPLAY gives a keyboard,
// by its first layout; false, with every entry empty, when it gives none that can be read (no
// compositor, no seat with a keyboard, no keymap within two seconds, or one that is empty,
// shorter than it says or unparsable). Needs no application object.
bool key_labels_read_wayland(std::string labels[256]);

// The label of a key whose plain level gives the keysym plain and whose Shift level shifted
// (0 when it has none); empty when it has no printable label.
std::string key_label(uint32_t plain, uint32_t shifted);
