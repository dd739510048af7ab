#include "qb_screenshot.h"

// Screenshots, printing, the clipboard and the About panel come with a later module; these do
// nothing yet.
void fQuickScreenshot(void) {}
void fSaveScreenshot(void) {}
void fCopyToClipboard(void) {}
void fPrintScreen(void) {}
void fPageSetup(void) {}
void fAboutPanel(void) {}
