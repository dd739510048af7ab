// The application object (QBAppOverride, a QApplication) and its delegate (QBAppDelegate),
// which receives every menu command and the launch, open, reopen and terminate requests.
// Owns gApplication and gAppDelegate for the whole run, and the termination-signal pipe:
// SIGTERM, SIGINT and SIGHUP run the one teardown and end the event loop.
// Main thread only. Toolkit-free interface: the classes live in qb_app.cpp.
#pragma once
#include <cstdint>

struct QBConfigParameters;

// The command line, the one place it is read: argv[0] is the program's name, not an argument.
// "-stdin" (any case) asks for the cartridge on standard input (fAppUseStdin); the cartridge
// paths become open requests at launch; after "--" every argument is a path. "--help" prints
// the usage (with where the settings and output files go) and "--version" the versions, each
// ending the program with status 0, or 1 when the text cannot be written; any other option is
// refused with status 2. None of them opens a window. Called by the entry point with its
// configuration block before fInit; optional.
void fAppSetArguments(int argc, char **argv, const QBConfigParameters *cfg);
// 1 when the command line given to fAppSetArguments holds "-stdin".
uint8_t fAppUseStdin();

// Creates the application object with its delegates (once, from fInit): sets the OpenGL
// default format first, installs the termination signals, and posts the launch request.
// Returns 1 on success.
uint8_t fAppCreate();
uint8_t fAppExists();
int fAppExec();  // runs the event loop until fQuit or a termination signal
void fAppStop(); // ends the event loop

// Menu actions of QBAppDelegate, by action; tag is the menu item's tag (command code or index).
enum QBMenuAction : int32_t {
    QB_ACTION_ABOUT,
    QB_ACTION_OPEN,
    QB_ACTION_RESET,
    QB_ACTION_CLOSE,
    QB_ACTION_PRINT,
    QB_ACTION_COPY,
    QB_ACTION_SAVE_SCREENSHOT,
    QB_ACTION_MAKE_ICON,
    QB_ACTION_AUDIO_REC_TOGGLE,
    QB_ACTION_FREEZE,
    QB_ACTION_DEFROST,
    QB_ACTION_TERMINATE,
    QB_ACTION_RECENT_PICKER,
    QB_ACTION_RECENT_CLEAR,
    QB_ACTION_PREFERENCES,
    QB_ACTION_RECENT_SELECT,
    QB_ACTION_WEB_LINK,
    QB_ACTION_NETWORK_HOST,
    QB_ACTION_NETWORK_JOIN,
    QB_ACTION_CUSTOM,
    QB_ACTION_OTHER, // an item with an action of the toolkit's own (Undo, Cut, ...)
    QB_ACTION_NONE,  // an item without an action
};

void fAppDelegatePerform(QBMenuAction action, uint32_t tag);
uint8_t fAppDelegateValidate(QBMenuAction action, uint32_t tag); // 1: the item is enabled
