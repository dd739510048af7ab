// The menu bar, built once at start from the console's menu and web-link tables: the
// application menu (About, the web-link submenu, Preferences, Hide, Quit), File, Edit and
// Options, with the built-in commands' titles, Ctrl shortcuts, actions and tags, and the
// console's custom items. Owns gMainMenu, gOpenRecentMenu (filled by qb_recent) and
// gAudioRecordMenuItem (retitled through the sound module's hook). Every item's action goes to
// fAppDelegatePerform with its action and tag; enabling is asked of fAppDelegateValidate each
// time a menu opens and again when a shortcut fires. Called by fInit; the window attaches the
// bar. Main thread only.
#pragma once

#include <cstdint>

class QAction;
class QMenu;
class QMenuBar;
class QVBoxLayout;
class QWidget;

extern QMenuBar *gMainMenu;           // the menu bar, kept for the whole run
extern QMenu *gOpenRecentMenu;        // "Open Recent", filled by the recent-files list
extern QAction *gAudioRecordMenuItem; // "Start Recording Audio...", or none

// Builds the menu bar from gConfigParameters' tables; once, from fInit, after fPrefsDefaults
// and before fRecentInit. A malformed table is a fatal assertion.
void fMenusBuild(void);

// Shows the menu bar at the top of a window's layout (the emulation window, on creation), and
// takes it back before that window goes away, so the bar lives for the whole run.
void fMenusAttach(QWidget *window, QVBoxLayout *layout);
void fMenusDetach(void);
// The height the attached bar takes above the view in a window width pixels wide, 0 when
// none is attached.
int32_t fMenusHeight(int32_t width);

// Asks fAppDelegateValidate about every item of menu, as when it opens.
void fMenusValidate(QMenu *menu);

// ---- For the tests ----
// Deletes the menu bar so that fMenusBuild can build it again from another table.
void prvMenusReset(void);
