// The emulation view: a native OpenGL window filling the emulation window below its menu bar
// (QBViewDelegate, in qb_view.cpp), which sets up the renderer on its first exposure and on
// every resize, draws with fRenderDraw straight into its own window and passes keys and the
// mouse to qb_input. Main thread only. Toolkit-free interface.
#pragma once
#include <cstdint>

// Sets the process-wide OpenGL format (2.1 compatibility profile, swap interval 0). Must run
// before the application object exists.
void fViewSetDefaultFormat();

// Draws the view now, synchronously, from the front buffer of the tick before; nothing without
// a view.
void fViewDrawNow();
// The view's size in device pixels, 0 × 0 without a view.
void fViewSize(uint32_t *width, uint32_t *height);
// Makes the view's OpenGL context current (for texture set-up outside paint); 0 without one.
uint8_t fViewMakeCurrent();
void fViewDoneCurrent();
