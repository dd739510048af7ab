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
};

struct SavePanelOptions {
    const char *message;
    const char *proposed_name;
    const char *extension; // the one allowed extension, without its dot
};

bool panels_open(const OpenPanelOptions &options, std::string &path);
bool panels_save(const SavePanelOptions &options, std::string &path);

typedef bool (*OpenPanelHook)(const OpenPanelOptions &options, std::string &path);
typedef bool (*SavePanelHook)(const SavePanelOptions &options, std::string &path);
void panels_set_hooks(OpenPanelHook open, SavePanelHook save);
