// The Preferences window: its tabs "General" (the front end's settings and the scaler
// choice), "Input" (the key mapping), the product's tab (the console's option records) and
// "More" (the plug-in's features), and the scaler-name registry its type and size popups are
// built from. The registry is filled by fRenderInit through fPrefsAddBlitter after
// fPrefsDefaults has emptied it. Every control writes its preference the moment it changes.
// Main thread only. Toolkit-free interface: the window lives in qb_prefs_window_ui.cpp,
// qb_prefs_product.cpp and qb_prefs_keys.cpp; the layout rules below are shared with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qb_config.h"

// ---- Scaler-name registry ----

constexpr int32_t MAX_BLITTERS = 30;

extern const char *gBlitterNames[MAX_BLITTERS];  // distinct scaler names, in list order
extern uint32_t gBlitterSizeMasks[MAX_BLITTERS]; // bit n set when the name exists at size n
extern int32_t gBlitterCount;

// Empties the registry (fPrefsDefaults).
void fPrefsClearBlitters(void);
// Registers one scaler of the list: a known name gains the size, a new one takes the next slot.
void fPrefsAddBlitter(const char *name, uint16_t size);

// ---- The window ----

// Creates the window on its General tab, or brings the open one to the front.
void fPrefsShowWindow(void);
uint8_t fPrefsWindowExists(void); // 1 while the window exists
uint8_t fPrefsWindowIsKey(void);  // 1 while it is the active window
// Closes the window as its close button does (nothing without one).
void fPrefsCloseWindow(void);

// The tab shown: 0 General, 1 Input, 2 the product's tab, 3 More.
enum QBPrefsTab : int32_t {
    QB_PREFS_TAB_GENERAL = 0,
    QB_PREFS_TAB_INPUT = 1,
    QB_PREFS_TAB_PRODUCT = 2,
    QB_PREFS_TAB_MORE = 3,
};
int32_t fPrefsShownTab(void);
// The toolbar's select actions; selecting the tab shown does nothing. A tab the toolbar does
// not offer (Input with raw_keyboard, the product's tab without options) is not built.
void fPrefsSelectTab(int32_t tab);

// ---- Layout rules, toolkit-free ----

// What the scaler popups show for a stored type and size: the type item (the last registered
// name equal to the type, else 0), the size (1 to 5) and the enabled sizes (mask of the name).
// rewriteSize is 1 when the stored size is one the name lacks: the smallest size it has
// replaces it in the store.
struct QBScalerChoice {
    int32_t typeIndex;
    int32_t size;
    uint32_t mask;
    uint8_t rewriteSize;
};
QBScalerChoice prvPrefsScalerChoice(const char *storedType, int64_t storedSize);

// A popup option's title: the label before the first newline, then one item per further line;
// an item "-" is a separator. Label and items are cut to 127 bytes (at a character boundary).
// A title without a newline is a label without items.
struct QBPopupTitle {
    std::string label;
    std::vector<std::string> items; // "-" stands for a separator
};
QBPopupTitle prvPrefsSplitPopupTitle(const char *title);

// One control of the product's tab, in content coordinates with the origin at the bottom left.
struct QBProductRow {
    int32_t index; // option record
    int32_t kind;  // QB_PREF_CHECKBOX, QB_PREF_POPUP (the popup: x, y; width fitted),
                   // QB_PREF_LABEL (a label, also a popup's label), QB_PREF_TEXT
    int32_t x, y, width, height;
};
// The product's tab for the option records up to their end record (at most
// MAX_EMULATOR_PREFS - 1 before it): the content height and the controls. A kind outside 1 to 6
// is the fatal assertion "0" and gets no control.
int32_t prvPrefsProductLayout(const QBEmulatorPref *prefs, std::vector<QBProductRow> *rows);

// ---- Key names ----

// The display name of a Mac virtual key code: its name, its code in hexadecimal ("0x34") for
// codes without one, "" for 127 (no key) and for codes of 128 and above.
const char *fPrefsKeyName(int32_t code);
