// The scaler-name registry, and the Preferences window entry points. The window itself comes
// with a later module: until then it never exists and showing it does nothing.
#include "qb_prefs_window.h"

#include <cstdlib>
#include <cstring>

#include "qb_main.h"

const char *gBlitterNames[MAX_BLITTERS];
uint32_t gBlitterSizeMasks[MAX_BLITTERS];
int32_t gBlitterCount;

void fPrefsClearBlitters(void) {
    for (int32_t i = 0; i < MAX_BLITTERS; i++) {
        free(const_cast<char *>(gBlitterNames[i]));
        gBlitterNames[i] = nullptr;
        gBlitterSizeMasks[i] = 0;
    }
    gBlitterCount = 0;
}

void fPrefsAddBlitter(const char *name, uint16_t size) {
    QB_ASSERT((size >= 1) && (size <= 5));
    if (!name) return;
    for (int32_t i = 0; i < MAX_BLITTERS; i++) {
        if (gBlitterNames[i] && strcmp(gBlitterNames[i], name) == 0) {
            gBlitterSizeMasks[i] |= 1u << size;
            return;
        }
    }
    QB_ASSERT(gBlitterCount + 1 < MAX_BLITTERS);
    if (gBlitterCount + 1 >= MAX_BLITTERS) return;
    gBlitterNames[gBlitterCount] = strdup(name);
    gBlitterSizeMasks[gBlitterCount] = 1u << size;
    gBlitterCount++;
}

// The Preferences window is not built yet.
void fPrefsShowWindow(void) {}
uint8_t fPrefsWindowExists(void) { return 0; }
uint8_t fPrefsWindowIsKey(void) { return 0; }
