// Opening the display, and watching it once open. The toolkit aborts the program when it finds no
// display; between display_guard_begin and display_guard_end that becomes one line on standard
// error, saying that no display could be opened and how to name one, and exit status 1. The
// toolkit's own messages of that span are held back and printed only when the display did open.
// Main thread, around the creation of the application object.
#pragma once

void display_guard_begin(void);
void display_guard_end(void);

// From here on, the connection to the display breaking ends the program: an X server that goes
// (found by the toolkit or by Xlib, each of which would then call exit()) or a Wayland
// compositor that goes (found by the toolkit, which would then call _exit()). One line on
// standard error says that the display was lost, `lost` runs once on the main thread (from its
// event loop when another thread found the break) to keep what a quit keeps (it must not touch
// the display), and the program ends with status 1 without running the static destructors,
// since threads may still run. The toolkit's logging rules change none of this.
// Main thread, once the application object exists; nothing on other platforms.
void display_watch(void (*lost)(void));

// Whether the toolkit runs on Wayland (natively, not through XWayland). Once the application
// object exists.
bool display_is_wayland(void);
