// Preloaded into the program by the Wayland end-to-end case of a protocol error. SIGUSR2 makes
// the toolkit's own connection to the compositor send a request the compositor refuses (a bind
// of a global that does not exist), from a thread of this library on an event queue of its
// own; the compositor then sends the error and closes that connection, as it does for any
// protocol error of the program's.
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

struct wl_display;
struct wl_proxy;
struct wl_event_queue;
struct wl_interface {
    const char *name;
};

namespace {

int pTrigger[2] = {-1, -1};
wl_display *pDisplay = nullptr;

template <typename F> F prvSymbol(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

void *prvWait(void *) {
    char byte;
    while (read(pTrigger[0], &byte, 1) != 1) {
    }
    if (!pDisplay) return nullptr;
    auto createQueue = prvSymbol<wl_event_queue *(*)(wl_display *)>("wl_display_create_queue");
    auto wrapper = prvSymbol<wl_proxy *(*)(void *)>("wl_proxy_create_wrapper");
    auto setQueue = prvSymbol<void (*)(wl_proxy *, wl_event_queue *)>("wl_proxy_set_queue");
    auto version = prvSymbol<uint32_t (*)(wl_proxy *)>("wl_proxy_get_version");
    auto marshal = prvSymbol<wl_proxy *(*)(wl_proxy *, uint32_t, const wl_interface *, uint32_t,
                                           uint32_t, ...)>("wl_proxy_marshal_flags");
    auto flush = prvSymbol<int (*)(wl_display *)>("wl_display_flush");
    auto registryInterface = prvSymbol<const wl_interface *>("wl_registry_interface");
    auto compositorInterface = prvSymbol<const wl_interface *>("wl_compositor_interface");
    wl_proxy *display = wrapper(pDisplay);
    setQueue(display, createQueue(pDisplay));
    // wl_display.get_registry, then wl_registry.bind of a name no global has.
    wl_proxy *registry = marshal(display, 1, registryInterface, version(display), 0, nullptr);
    marshal(registry, 0, compositorInterface, 1, 0, uint32_t(0xfffffff0), compositorInterface->name,
            uint32_t(1), nullptr);
    flush(pDisplay);
    fprintf(stderr, "protocol error: sent\n");
    return nullptr;
}

void prvSignal(int) {
    const char byte = 1;
    ssize_t ignored = write(pTrigger[1], &byte, 1);
    (void)ignored;
}

__attribute__((constructor)) void prvStart() {
    if (pipe(pTrigger) != 0) return;
    signal(SIGUSR2, prvSignal);
    pthread_t thread;
    pthread_create(&thread, nullptr, prvWait, nullptr);
    pthread_detach(thread);
}

} // namespace

extern "C" wl_display *wl_display_connect(const char *name) {
    static auto real =
        reinterpret_cast<wl_display *(*)(const char *)>(dlsym(RTLD_NEXT, "wl_display_connect"));
    wl_display *display = real(name);
    if (!pDisplay) pDisplay = display;
    return display;
}
