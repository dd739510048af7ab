// Opening the display. The toolkit aborts the program when it finds no display; between
// display_guard_begin and display_guard_end that becomes one line on standard error, saying
// that no display could be opened and how to name one, and exit status 1. The toolkit's own
// messages of that span are held back and printed only when the display did open.
// Main thread, around the creation of the application object.
#pragma once

void display_guard_begin(void);
void display_guard_end(void);
