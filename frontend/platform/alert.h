// Modal alerts: message, informative text and one button. Shown in a message box when the
// application object exists (one is made when needed and a display is available); printed to
// standard error otherwise. Tests install a hook that records the alert instead. Main thread.
#pragma once

typedef void (*AlertHook)(const char *message, const char *information, const char *button);

void alert_show(const char *message, const char *information, const char *button);
// nullptr restores the message box.
void alert_set_hook(AlertHook hook);
// The application's display name (the product's), which titles the alerts and which the
// platform adds to other window titles that lack it; may be set before the application object.
void alert_set_application_name(const char *name);
