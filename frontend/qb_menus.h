// The menu bar, built from the console's menu and web-link tables. Main thread.
#pragma once

// Builds the menu bar; called once by fInit. The menu bar comes with a later module; this
// does nothing yet.
void fMenusBuild(void);
