// Keyboard and mouse input: the key-state and latch tables the main loop reads, indexed by
// Mac virtual key code. Main thread. Only the tables and fKeysReleaseAll's clearing work yet;
// the event handlers do nothing until the keyboard mapping lands.
#pragma once
#include <cstdint>

constexpr int32_t MAX_KEYS = 128;

extern uint8_t gKeyState[MAX_KEYS]; // 1 while the key is down
extern uint8_t gKeyLatch[MAX_KEYS]; // a quick key fired; cleared when the key goes up

void fKeysReleaseAll(); // every key up, every latch clear

// View event handlers: do nothing yet.
void fInputKeyDown(uint32_t nativeScanCode, int32_t qtKey, uint16_t character, uint8_t repeat);
void fInputKeyUp(uint32_t nativeScanCode, int32_t qtKey, uint16_t character, uint8_t repeat);
void fInputMouseDown();
void fInputMouseUp();
void fInputMouseMoved(double x, double y, double viewWidth, double viewHeight);
