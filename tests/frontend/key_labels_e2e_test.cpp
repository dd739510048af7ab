// End to end under a private Xvfb (label e2e), in this process: the Input tab of the Preferences
// window, its keys pressed through XTEST as a keyboard would under the server's layout (set with
// setxkbmap). A key is stored by its place, the same code under every layout, and shown by the
// label the current layout gives it; keys without a printable label keep their names. Built
// twice: on the X11 platform, and with KEY_LABELS_WAYLAND on native Wayland, where weston runs
// nested in the Xvfb, follows the server's layout with its own keymap and passes on the keys
// typed into its window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "e2e_process.h"
#include "platform/alert.h"
#include "platform/panels.h"
#include "qb_main.h"
#include "qb_prefs_ui.h"
#include "qb_prefs_window.h"
#include "x_session.h"

namespace {

#ifdef KEY_LABELS_WAYLAND
constexpr bool kWayland = true;
#else
constexpr bool kWayland = false;
#endif

XSession gSession;
std::string gStartProblem;
pid_t gWeston = -1;
unsigned long gWestonWindow = 0; // weston's output window, which takes the keys on Wayland

// The private X server (and on Wayland the compositor in it) and a home of its own, set before
// the application object exists.
class XEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!xsession_start(&gSession, &gStartProblem)) {
            gSession.display = -1;
            return;
        }
        const std::string display = ":" + std::to_string(gSession.display);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", gSession.home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (gSession.home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (gSession.home + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", gSession.home.c_str(), 1);
        setenv("QT_QPA_PLATFORM", kWayland ? "wayland" : "xcb", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!kWayland) return;
        gWeston = startWeston(display, gSession.home, gSession.home, "ombrel-kl", 800, 600);
        struct stat st;
        if (gWeston <= 0 ||
            !waitFor(20,
                     [&st] { return stat((gSession.home + "/ombrel-kl").c_str(), &st) == 0; }) ||
            !(gWestonWindow = xsession_find_window(&gSession, "Weston Compositor - screen0", 20))) {
            gStartProblem = "weston did not come up:\n" + fileText(gSession.home + "/weston.log");
            gSession.display = -1;
            return;
        }
        setenv("WAYLAND_DISPLAY", "ombrel-kl", 1);
        // weston's window has the X keyboard from here on: when the X keyboard moves to it, weston
        // takes its clients' keyboard away and has at times given it back to none of them.
        xsession_focus_window(&gSession, gWestonWindow);
        // weston's desktop shell starts its panel; the first window comes after it.
        sleepMs(1500);
    }
    void TearDown() override {
        // The application goes before its compositor, and that before its X server.
        delete qApp;
        if (gWeston > 0) {
            kill(gWeston, SIGTERM);
            if (reap(gWeston, 5) < 0) {
                kill(gWeston, SIGKILL);
                reap(gWeston, 5);
            }
        }
        xsession_stop(&gSession);
    }
};
const auto *gEnvironment = ::testing::AddGlobalTestEnvironment(new XEnvironment);

uint8_t menu_update(uint32_t, uint8_t, uint8_t) { return 1; }
int32_t command(uint32_t) { return 0; }
// The Open panel a start without a file shows is cancelled; no alert is expected.
int gPanels = 0;
std::vector<std::string> gAlerts;
bool cancel_panel(const OpenPanelOptions &, std::string &) {
    gPanels++;
    return false;
}
void record_alert(const char *message, const char *, const char *) {
    gAlerts.push_back(message ? message : "");
}

// A console with four inputs: one on an arrow, one on Alt, one on the key right of 0 and one
// without a key; it opens no window of its own (a window comes with a file).
QBMenuItem gNoMenuItems[] = {{0, 0, 0, nullptr}};
QBButton gButtons[] = {
    {"Left", 1, 123, QB_BUTTON_LEFT, 0, 0, 0},
    {"Fire", 1, 58, QB_BUTTON_FIRE, 0, 0, 0},
    {"Star", 1, 27, QB_BUTTON_KEYPAD, 0, 0, 0},
    {"Catch", 1, 127, QB_BUTTON_KEYPAD, 0, 0, 0},
    {nullptr, 0, 0, 0, 0, 0, 0},
};
QBConfigParameters gBlock;

void start_front_end() {
    gBlock = QBConfigParameters{};
    gBlock.version = QB_CONFIG_VERSION;
    strcpy(gBlock.app_name, "Ombrel");
    gBlock.framerate = 60;
    gBlock.file_bound_window = 1;
    gBlock.menuitems = gNoMenuItems;
    gBlock.buttons = gButtons;
    gBlock.video_width = 256;
    gBlock.video_height = 192;
    gBlock.handle_command = command;
    gBlock.handle_menuupdate = menu_update;
    alert_set_hook(record_alert);
    panels_set_hooks(cancel_panel, nullptr);
    fInit(&gBlock);
}

// The server's keyboard layout, as a user's desktop sets it; on Wayland the compositor takes it
// up on its own time (see show_input_tab_with).
bool set_layout(const char *layout) {
    const std::string command =
        "setxkbmap -display :" + std::to_string(gSession.display) + " " + layout;
    const int status = system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the event loop until ready() holds, at most seconds.
template <class F> bool pump_until(F ready, double seconds = 10) {
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > qint64(seconds * 1000)) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

int32_t row_of(const char *button) {
    for (int32_t i = 0; gButtons[i].name; i++)
        if (strcmp(gButtons[i].name, button) == 0) return i;
    return -1;
}

QTableView *input_table() {
    return pPrefs.window ? pPrefs.window->findChild<QTableView *>("Keyboard") : nullptr;
}

// The Input tab built again, as when it is chosen in the toolbar.
QTableView *show_input_tab() {
    fPrefsShowWindow();
    fPrefsSelectTab(QB_PREFS_TAB_GENERAL);
    fPrefsSelectTab(QB_PREFS_TAB_INPUT);
    QTableView *t = input_table();
    // On Wayland the window is on the screen once the compositor has mapped it, and the
    // compositor then gives it the keyboard; keys typed before that go to no window.
    if (!t || !pump_until([] {
            return pPrefs.window->isVisible() && (!kWayland || pPrefs.window->isActiveWindow());
        }))
        return nullptr;
    return t;
}

std::string key_cell(const char *button) {
    return input_table()->model()->index(row_of(button), 1).data().toString().toStdString();
}

// The Input tab built again until the button's key shows label (at most ten seconds): a
// compositor follows a new layout of the X server a moment later. The caller checks the cell.
QTableView *show_input_tab_with(const char *button, const char *label) {
    QTableView *t = nullptr;
    pump_until([&] { return (t = show_input_tab()) && key_cell(button) == label; });
    return t;
}

// Selects the button's row and presses the key that types keysym (an xdotool name) under the
// server's layout; false when the key did not reach the table (each press here gives the row
// a key it did not have).
bool press_for(const char *button, const char *keysym) {
    const int32_t row = row_of(button);
    input_table()->selectRow(row);
    const int32_t before = gButtons[row].keyCode;
    const unsigned long window = kWayland ? gWestonWindow : pPrefs.window->winId();
    if (!xsession_type_keys(&gSession, window, {keysym})) return false;
    return pump_until([row, before] { return gButtons[row].keyCode != before; }, 5);
}

TEST(InputTabKeyLabels, KeysByPlaceNamedAsTheLayoutLabelsThem) {
    ASSERT_GE(gSession.display, 0) << gStartProblem;
    ASSERT_TRUE(set_layout("fr")) << "setxkbmap failed";
    start_front_end();
    ASSERT_NE(show_input_tab_with("Star", ")"), nullptr);

    // AZERTY: the key labelled A sits where a US keyboard has Q, and is stored as that place.
    ASSERT_TRUE(press_for("Catch", "a"));
    EXPECT_EQ(gButtons[row_of("Catch")].keyCode, 12);
    EXPECT_EQ(key_cell("Catch"), "A");
    // The key right of 0 types ")" there; arrows and modifiers keep their names.
    EXPECT_EQ(key_cell("Star"), ")");
    EXPECT_EQ(key_cell("Left"), "Left Arrow");
    EXPECT_EQ(key_cell("Fire"), "Alt");

    // QWERTZ, chosen while the program runs: the same stored key is the one labelled Q there.
    ASSERT_TRUE(set_layout("de"));
    ASSERT_NE(show_input_tab_with("Star", "\u00DF"), nullptr);
    EXPECT_EQ(key_cell("Catch"), "Q");
    EXPECT_EQ(key_cell("Star"), "\u00DF");
    struct Press {
        const char *button;
        const char *keysym; // as xdotool names it
        int32_t code;       // the key's place
        const char *shown;
    };
    const Press presses[] = {
        {"Catch", "y", 6, "Y"},
        {"Star", "z", 16, "Z"},
        {"Left", "dead_acute", 24, "\u00B4"},
        {"Fire", "udiaeresis", 33, "\u00DC"},
    };
    for (const Press &p : presses) {
        SCOPED_TRACE(p.keysym);
        ASSERT_TRUE(press_for(p.button, p.keysym));
        EXPECT_EQ(gButtons[row_of(p.button)].keyCode, p.code);
        EXPECT_EQ(key_cell(p.button), p.shown);
    }
    // Keys without a printable label keep their names under any layout.
    ASSERT_TRUE(press_for("Left", "Left"));
    EXPECT_EQ(key_cell("Left"), "Left Arrow");
    ASSERT_TRUE(press_for("Fire", "space"));
    EXPECT_EQ(key_cell("Fire"), "Space");
    fPrefsCloseWindow();
    EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
}

} // namespace
