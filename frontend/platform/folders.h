// Data folders and paths: the user's data folder ($XDG_DATA_HOME, default ~/.local/share;
// created when missing), the local data folders ($XDG_DATA_DIRS, default /usr/local/share and
// /usr/share; searched only, never created), the Desktop, folder creation and path resolution.
// Plain POSIX and Qt's standard locations; any thread.
#pragma once

#include <string>
#include <vector>

// The user's data folder, created when missing; false when it cannot be found or made.
bool folders_user_data(std::string &out);
// The same folder's path, neither checked nor created; false without XDG_DATA_HOME or HOME.
bool folders_user_data_path(std::string &out);
// The local data folders in search order; those that do not exist are left out.
std::vector<std::string> folders_local_data(void);
// The Desktop folder, created when missing; false on failure.
bool folders_desktop(std::string &out);
// The Desktop folder's path, whether or not it exists.
std::string folders_desktop_path(void);
// Creates path with every missing parent; true when it exists as a folder afterwards.
bool folders_make_path(const std::string &path);
// path resolved through symbolic links; the longest existing prefix is resolved and the rest
// appended, so a file still to be created resolves too.
std::string folders_resolve(const std::string &path);
// The text after the last "/".
std::string folders_last_component(const std::string &path);
bool folders_is_dir(const std::string &path);
