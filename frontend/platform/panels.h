// File panels: a non-native open panel whose files pass through a filter (files it refuses are
// shown disabled; folders stay enabled) and a save panel. Each returns the chosen path, or false
// when the user cancels. Tests install hooks that answer instead. Main thread.
#pragma once

#include <string>

typedef bool (*PanelFilter)(const char *path);

struct OpenPanelOptions {
    const char *message;            // title text
    PanelFilter filter;             // nullptr: every file enabled
    void (*customise)(void *panel); // called with the panel before it runs, or nullptr
    const char *folder = nullptr;   // the folder it starts in; nullptr or "": the toolkit's
};

struct SavePanelOptions {
    const char *message;
    const char *proposed_name;
    const char *extension;        // the one allowed extension, without its dot
    const char *folder = nullptr; // the folder it starts in; nullptr or "": the toolkit's
};

// The open panel is read-only: it offers no new folder, rename or delete. It never lists the
// temporary files a state save writes before its rename (NAME.tmp-PID-N), whether the save is
// running or was killed.
bool panels_open(const OpenPanelOptions &options, std::string &path);
// The save panel's path ends in ".extension" (any case); a name with another one gets it added,
// and when that names an existing file the user is asked before it is replaced.
bool panels_save(const SavePanelOptions &options, std::string &path);

// Whether the file name of path has the shape of a state save's temporary: a name, ".tmp-",
// digits, "-", digits.
bool panels_is_save_temporary(const char *path);

// path with ".extension" added unless its file name already ends so, ignoring case.
std::string panels_with_extension(const std::string &path, const char *extension);

typedef bool (*OpenPanelHook)(const OpenPanelOptions &options, std::string &path);
typedef bool (*SavePanelHook)(const SavePanelOptions &options, std::string &path);
void panels_set_hooks(OpenPanelHook open, SavePanelHook save);
// Asks whether an existing file may be replaced; nullptr restores the question box.
typedef bool (*ReplaceQuestion)(const std::string &path);
void panels_set_replace_question(ReplaceQuestion question);
