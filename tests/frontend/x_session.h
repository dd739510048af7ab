// An X session for the end-to-end tests and the measurement tool: a private Xvfb on a free
// display number, a temporary home with its own configuration and data folders, the program
// started in it, its window found, captured (XGetImage) and closed (WM_DELETE_WINDOW), and the
// console's own frame for comparison. Single-threaded.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct XSession {
    int display = -1;
    pid_t xvfb = -1;
    std::string home;  // temporary HOME; XDG_CONFIG_HOME and XDG_DATA_HOME inside it
    void *x = nullptr; // the Xlib connection
};

// Starts Xvfb on a free display number (of the server's own choosing) and makes the temporary
// folders. Returns false (with a reason in *why) when Xvfb cannot be started.
bool xsession_start(XSession *s, std::string *why);
void xsession_stop(XSession *s);

// Writes integer and text preferences into the program's settings file in the session's home.
void xsession_write_prefs(const XSession *s, const std::vector<std::pair<std::string, int>> &ints,
                          const std::vector<std::pair<std::string, std::string>> &strings);

// Starts program with args in the session (stdinPath: a file to feed as standard input, or
// empty). Returns the child's pid or -1.
pid_t xsession_launch(const XSession *s, const std::string &program,
                      const std::vector<std::string> &args, const std::string &stdinPath);

// The program's window title with the cartridge at path open ("game.rom — Ombrel"), or with
// none (path empty).
std::string xsession_window_title(const char *path);

// The mapped top-level window whose name is title, waiting up to timeout seconds; 0 if none.
unsigned long xsession_find_window(XSession *s, const char *title, double timeout);

// The window's content as 8-bit RGB rows; false when it cannot be read.
bool xsession_capture(XSession *s, unsigned long window, int *width, int *height,
                      std::vector<uint32_t> *rgb);

// Resizes the window as a window manager would, and waits until the server reports the size.
void xsession_resize_window(XSession *s, unsigned long window, int width, int height);

// Gives the window the keyboard, as a window manager would.
void xsession_focus_window(XSession *s, unsigned long window);

// Gives the window the keyboard (there is no window manager to do it) and types keys into it
// through XTEST, as xdotool names them ("ctrl+comma", "Down", "a"), one after the other. False
// when xdotool cannot be run or fails.
bool xsession_type_keys(XSession *s, unsigned long window, const std::vector<std::string> &keys);

// Moves the window's top-left corner to (x, y), as a window manager would.
void xsession_move_window(XSession *s, unsigned long window, int x, int y);

// The window's size as the server has it; false when it is gone.
bool xsession_window_size(XSession *s, unsigned long window, int *width, int *height);

// The 32-bit items of the window's property name (of type CARDINAL), as a window manager reads
// them; false when the window has no such property.
bool xsession_window_cardinals(XSession *s, unsigned long window, const char *name,
                               std::vector<uint32_t> *values);

// Asks the window to close as a window manager's close button does.
void xsession_close_window(XSession *s, unsigned long window);

// Waits up to timeout seconds for the child to end; its exit status, or -1 when it did not end
// (it is then killed) or ended by a signal.
int xsession_wait(pid_t child, double timeout);

// Seconds of user plus system processor time the child has used so far.
double xsession_cpu_seconds(pid_t child);

// The console's own frame after frames frames of the cartridge at path, as 256 × 192 Pixel555.
bool console_frame(const char *path, int frames, std::vector<uint16_t> *frame);
