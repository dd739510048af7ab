// Screenshots, printing, the clipboard and the About panel. Called by the main loop's quick key
// and the menu commands; main thread.
#pragma once

void fQuickScreenshot(void);
void fSaveScreenshot(void);
void fCopyToClipboard(void);
void fPrintScreen(void);
void fPageSetup(void);
void fAboutPanel(void);
