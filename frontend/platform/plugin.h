// Loading the plug-in: a shared object file opened with dlopen and its entry points resolved
// by name. The file lies at a relative path below a plug-in root (a data folder). It is loaded
// only when the root, every folder between the root and the file, and the file itself belong
// to the user or to root and are writable by nobody else (a sticky bit does not help), and the
// file is a regular file. A symbolic link on the way is followed only when the link belongs
// to the user or root; what it leads to passes the same checks, an absolute target's folders
// from "/" down. Main thread, at start-up.
#pragma once

// The loaded object, or nullptr: refused by the checks or not loadable (the reason is printed
// on standard error). What is loaded is the very file that was checked, through its open
// descriptor; the path is never opened a second time.
void *plugin_open(const char *root, const char *relative);
// The entry point of that name, or nullptr.
void *plugin_symbol(void *handle, const char *name);

// Called by plugin_open after the checks and before the load when set; tests change the
// files in between.
extern void (*plugin_between_check_and_load)(void);
