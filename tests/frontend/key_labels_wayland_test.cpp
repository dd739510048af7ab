// The key labels a Wayland compositor's keymap gives, against a compositor of the test's own
// (libwayland-server, on its own thread and socket) that offers one seat and answers its
// keyboard as each case says: a good keymap, or one that is empty, shorter than it says,
// unparsable or of no format; a seat without a keyboard, a keyboard that never hears a keymap,
// a compositor that answers nothing. Only the good keymap gives labels, and every other case
// returns with the labels empty.
#include <gtest/gtest.h>

#include <wayland-server.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#include "platform/key_labels.h"

namespace {

enum class Answer { Keymap, NoKeyboard, NoKeymap, Silent };

struct Case {
    const char *what;
    Answer answer;
    uint32_t format;
    std::string text; // the keymap file's content
    uint32_t size;    // the size the keymap event gives
    bool labelled;    // the French labels are read
};

struct FakeCompositor {
    wl_display *display = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    const Case *c = nullptr;
};

void prvRelease(wl_client *, wl_resource *resource) { wl_resource_destroy(resource); }
const struct wl_keyboard_interface kKeyboard = {prvRelease};

void prvGetKeyboard(wl_client *client, wl_resource *seat, uint32_t id) {
    const Case *c = static_cast<FakeCompositor *>(wl_resource_get_user_data(seat))->c;
    wl_resource *keyboard =
        wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id);
    wl_resource_set_implementation(keyboard, &kKeyboard, nullptr, nullptr);
    if (c->answer != Answer::Keymap) return;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, c->text.data(), c->text.size()) != ssize_t(c->text.size())) {
        ADD_FAILURE() << "no keymap file";
        return;
    }
    wl_keyboard_send_keymap(keyboard, c->format, fd, c->size);
    close(fd);
}
void prvGetOther(wl_client *, wl_resource *, uint32_t) {}
const struct wl_seat_interface kSeat = {prvGetOther, prvGetKeyboard, prvGetOther, prvRelease};

void prvBindSeat(wl_client *client, void *data, uint32_t version, uint32_t id) {
    auto *f = static_cast<FakeCompositor *>(data);
    wl_resource *seat = wl_resource_create(client, &wl_seat_interface, version, id);
    wl_resource_set_implementation(seat, &kSeat, f, nullptr);
    wl_seat_send_capabilities(seat, f->c->answer == Answer::NoKeyboard
                                        ? WL_SEAT_CAPABILITY_POINTER
                                        : WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD);
}

// Serves on the socket named socket in XDG_RUNTIME_DIR until stopped; a silent compositor
// accepts connections (the kernel does) but never reads them.
bool start(FakeCompositor *f, const Case *c, const char *socket) {
    f->c = c;
    f->display = wl_display_create();
    if (!f->display || wl_display_add_socket(f->display, socket) != 0) return false;
    wl_global_create(f->display, &wl_seat_interface, 1, f, prvBindSeat);
    f->thread = std::thread([f] {
        wl_event_loop *loop = wl_display_get_event_loop(f->display);
        while (!f->stop) {
            if (f->c->answer == Answer::Silent) {
                usleep(10000);
                continue;
            }
            wl_event_loop_dispatch(loop, 10);
            wl_display_flush_clients(f->display);
        }
    });
    return true;
}

void finish(FakeCompositor *f) {
    f->stop = true;
    if (f->thread.joinable()) f->thread.join();
    // The server has not always heard the client hang up yet; the display does not free the
    // clients it still holds itself.
    if (f->display) wl_display_destroy_clients(f->display);
    if (f->display) wl_display_destroy(f->display);
}

// The French layout's keymap as a compositor sends it.
std::string french_keymap() {
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {"evdev", "pc105", "fr", "", ""};
    xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char *text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    std::string out = text ? text : "";
    free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return out;
}

class WaylandKeyLabels : public ::testing::Test {
  protected:
    std::string runtime;
    void SetUp() override {
        char tmpl[] = "/tmp/ombrel-kl-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        runtime = tmpl;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("WAYLAND_DISPLAY", "fake-0", 1);
    }
    void TearDown() override {
        unsetenv("WAYLAND_DISPLAY");
        rmdir(runtime.c_str());
    }
};

TEST_F(WaylandKeyLabels, OnlyAGoodKeymapGivesLabels) {
    const std::string fr = french_keymap();
    ASSERT_FALSE(fr.empty()) << "no French keymap";
    const uint32_t xkb = WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1;
    const uint32_t frSize = uint32_t(fr.size() + 1); // with the closing NUL
    const Case cases[] = {
        {"good", Answer::Keymap, xkb, fr + '\0', frSize, true},
        {"good, no closing NUL", Answer::Keymap, xkb, fr, frSize - 1, true},
        // Sizes past the file's end would fault on reading the mapping.
        {"size past the file", Answer::Keymap, xkb, fr.substr(0, 100), frSize, false},
        {"empty file, size given", Answer::Keymap, xkb, "", 4096, false},
        {"size 0", Answer::Keymap, xkb, fr + '\0', 0, false},
        {"unparsable", Answer::Keymap, xkb, "xkb_keymap { nonsense", 21, false},
        {"no keymap format", Answer::Keymap, WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP, fr, frSize - 1,
         false},
        {"seat without a keyboard", Answer::NoKeyboard, xkb, "", 0, false},
        {"keyboard without a keymap", Answer::NoKeymap, xkb, "", 0, false},
        {"compositor that answers nothing", Answer::Silent, xkb, "", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeCompositor f;
        ASSERT_TRUE(start(&f, &c, "fake-0"));
        std::string labels[256];
        labels[24] = "stale";
        const bool read = key_labels_read_wayland(labels);
        finish(&f);
        if (c.labelled) {
            // AZERTY: A in the place of a US Q (evdev 16, key code 24), ")" right of 0.
            EXPECT_TRUE(read);
            EXPECT_EQ(labels[24], "A");
            EXPECT_EQ(labels[20], ")");
            EXPECT_EQ(labels[113], ""); // Left arrow
            continue;
        }
        EXPECT_FALSE(read);
        for (int k = 0; k < 256; k++)
            EXPECT_EQ(labels[k], "") << k;
    }
}

TEST_F(WaylandKeyLabels, NoCompositorGivesNoLabels) {
    std::string labels[256];
    EXPECT_FALSE(key_labels_read_wayland(labels));
    EXPECT_EQ(labels[24], "");
}

} // namespace
