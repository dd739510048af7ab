// Loading the plug-in: a shared object file opened with dlopen and its entry points resolved
// by name. A file is accepted only when it is a regular file owned by the user or by root and
// writable by nobody else. Main thread, at start-up.
#pragma once

// true when path names a file the rule above accepts.
bool plugin_file_acceptable(const char *path);
// The loaded object, or nullptr (not acceptable, or dlopen failed; the reason is printed).
void *plugin_open(const char *path);
// The entry point of that name, or nullptr.
void *plugin_symbol(void *handle, const char *name);
