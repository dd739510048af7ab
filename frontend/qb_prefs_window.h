// The Preferences window and the scaler-name registry its type and size popups are built from.
// The registry is filled by fRenderInit through fPrefsAddBlitter after fPrefsDefaults has
// emptied it; main thread.
#pragma once

#include <cstdint>

constexpr int32_t MAX_BLITTERS = 30;

extern const char *gBlitterNames[MAX_BLITTERS];  // distinct scaler names, in list order
extern uint32_t gBlitterSizeMasks[MAX_BLITTERS]; // bit n set when the name exists at size n
extern int32_t gBlitterCount;

// Empties the registry (fPrefsDefaults).
void fPrefsClearBlitters(void);
// Registers one scaler of the list: a known name gains the size, a new one takes the next slot.
void fPrefsAddBlitter(const char *name, uint16_t size);

void fPrefsShowWindow(void);
uint8_t fPrefsWindowExists(void);
uint8_t fPrefsWindowIsKey(void);
