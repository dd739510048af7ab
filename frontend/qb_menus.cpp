#include "qb_menus.h"

// The menu bar is not built yet: the window runs without one.
void fMenusBuild(void) {}
