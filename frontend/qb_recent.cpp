#include "qb_recent.h"

// The recent-files list comes with a later module; these do nothing yet.
void fRecentInit(void) {}
void fRecentAdd(const std::string &, uint8_t) {}
void fRecentClear(void) {}
void fRecentSelect(int32_t) {}
int32_t fRecentPicker(int32_t) { return 0; }
