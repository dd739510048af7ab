// Preloaded into the program by the Wayland end-to-end case of quitting. Every answer to a
// frame callback (wl_callback.done) that the toolkit handles on a thread other than the main
// one is held there for HOLD_MS before the toolkit's own handler runs, so that an answer is
// being handled for most of the run rather than for a rare instant. The toolkit's handler
// frees the callback itself, so a callback that another thread frees meanwhile (a window
// hidden or deleted by the main thread) is freed twice: that is said on standard error and
// ends the process with SIGABRT, as libwayland's own check does when it notices.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct wl_proxy;

namespace {

constexpr useconds_t HOLD_MS = 300;
constexpr int SLOTS = 1024;

using Done = void (*)(void *, wl_proxy *, uint32_t);

// The callbacks whose listener we stand in for; `answering` is the thread handling the answer.
struct Slot {
    wl_proxy *proxy;
    Done done;
    pid_t answering;
};
Slot pSlots[SLOTS];
pthread_mutex_t pLock = PTHREAD_MUTEX_INITIALIZER;

pid_t prvThread() { return pid_t(syscall(SYS_gettid)); }

Slot *prvFind(wl_proxy *proxy) {
    for (Slot &s : pSlots)
        if (s.proxy == proxy) return &s;
    return nullptr;
}

template <typename F> F prvReal(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void prvDone(void *data, wl_proxy *callback, uint32_t time) {
    pthread_mutex_lock(&pLock);
    Slot *s = prvFind(callback);
    const Done done = s ? s->done : nullptr;
    const bool held = s && prvThread() != getpid();
    if (held) s->answering = prvThread();
    pthread_mutex_unlock(&pLock);
    if (held) usleep(HOLD_MS * 1000);
    if (done) done(data, callback, time);
    pthread_mutex_lock(&pLock);
    if ((s = prvFind(callback))) s->proxy = nullptr;
    pthread_mutex_unlock(&pLock);
}

void (*pListener[1])(void) = {reinterpret_cast<void (*)(void)>(prvDone)};

} // namespace

extern "C" int wl_proxy_add_listener(wl_proxy *proxy, void (**implementation)(void), void *data) {
    static auto real = prvReal<int (*)(wl_proxy *, void (**)(void), void *)>(__func__);
    static auto proxyClass = prvReal<const char *(*)(wl_proxy *)>("wl_proxy_get_class");
    if (strcmp(proxyClass(proxy), "wl_callback") != 0) return real(proxy, implementation, data);
    pthread_mutex_lock(&pLock);
    Slot *s = prvFind(proxy);
    if (!s) s = prvFind(nullptr);
    if (s) *s = {proxy, reinterpret_cast<Done>(implementation[0]), 0};
    pthread_mutex_unlock(&pLock);
    return s ? real(proxy, pListener, data) : real(proxy, implementation, data);
}

extern "C" void wl_proxy_destroy(wl_proxy *proxy) {
    static auto real = prvReal<void (*)(wl_proxy *)>(__func__);
    pthread_mutex_lock(&pLock);
    const Slot *s = prvFind(proxy);
    const bool twice = s && s->answering != 0 && s->answering != prvThread();
    pthread_mutex_unlock(&pLock);
    if (twice) {
        fprintf(stderr, "frame answer hold: a frame callback was destroyed by another thread "
                        "while its answer was being handled\n");
        fflush(stderr);
        abort();
    }
    real(proxy);
}
