// Preloaded into the program by the Wayland end-to-end case of a late first picture. The buffer
// swaps of the first LATE_MS after the first one (the view's first pictures) are dropped, so
// that the view's first picture reaches the compositor well after the emulation window's own,
// once the compositor has nothing left to repaint: as on a loaded machine, where the view's
// first picture has come late at times. The main thread runs on meanwhile.
#include <dlfcn.h>
#include <time.h>

#include <cstdint>

namespace {

constexpr int64_t LATE_MS = 1500;
int64_t pFirst = -1; // the first swap's time; swaps are the main thread's

int64_t prvNowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

extern "C" unsigned eglSwapBuffers(void *display, void *surface) {
    static auto real =
        reinterpret_cast<unsigned (*)(void *, void *)>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
    const int64_t now = prvNowMs();
    if (pFirst < 0) pFirst = now;
    if (now - pFirst < LATE_MS) return 1; // EGL_TRUE: the picture is simply not shown yet
    return real(display, surface);
}
