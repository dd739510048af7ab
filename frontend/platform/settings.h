// The settings store: key/value pairs kept in an INI file (the platform's per-user settings
// place, honouring XDG_CONFIG_HOME), with a map of registered defaults that answer for keys the
// file lacks and are never written. Integers and texts; booleans are stored as integers.
// The file is read and written only while it is a regular file (directly or through links to
// one) or missing; anything else is said once on standard error and left alone, and the store
// keeps its values in memory. A failed write is said once per store: a line on standard error
// and the report hook. One store per process, guarded by its own lock: any thread may read or
// write; syncing and closing belong to the main thread.
#pragma once

#include <cstdint>
#include <string>

// Opens the per-user store of the organisation and application names; the file is
// $XDG_CONFIG_HOME/<organisation>/<application>.ini.
void settings_open(const char *organisation, const char *application);
// The file settings_open would use, without opening it.
std::string settings_user_file(const char *organisation, const char *application);
// Opens the store at an explicit INI path (tests).
void settings_open_file(const char *path);
// 1 once a store has been opened (or made by a read before any open).
uint8_t settings_is_open(void);
// 1 while the store reads and writes its file; 0 when it keeps its values in memory.
uint8_t settings_saves_to_file(void);
// Writes pending changes to the file and closes the store; defaults are dropped.
void settings_close(void);

void settings_register_int(const char *key, int64_t value);
void settings_register_string(const char *key, const char *value);
void settings_clear_defaults(void);

// 1 when the file itself holds the key.
uint8_t settings_has(const char *key);
// The stored value, else the registered default, else 0. A stored text that is not an integer
// reads as the registered default (or 0).
int64_t settings_get_int(const char *key);
// The stored value, else the registered default, else "".
std::string settings_get_string(const char *key);

void settings_set_int(const char *key, int64_t value);
void settings_set_string(const char *key, const char *value);
void settings_remove(const char *key);
// Writes pending changes; 0 when a write of this store has failed.
uint8_t settings_sync(void);
// Called with a short text, outside the store's lock, the first time a write fails.
typedef void (*SettingsReportHook)(const char *text);
void settings_set_report_hook(SettingsReportHook hook);
