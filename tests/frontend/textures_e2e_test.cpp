// End to end under a private Xvfb (label e2e), in this process: the front end started with a
// window, its view on a real OpenGL context (Mesa), and the renderer's two rectangle textures
// through set-up again at the same size, window reshapes, scaler changes and video-size
// changes. After every step exactly two rectangle textures live, of the current front size;
// the same front size keeps their names; the teardown deletes them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>
#include <QOpenGLContext>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/alert.h"
#include "platform/audio.h"
#include "platform/panels.h"
#include "qb_app.h"
#include "qb_input.h"
#include "qb_main.h"
#include "qb_menus.h"
#include "qb_placard.h"
#include "qb_prefs.h"
#include "qb_render.h"
#include "qb_view.h"
#include "qb_view_delegate.h"
#include "qb_window.h"
#include "x_session.h"

#include <QtGui/qguiapplication_platform.h>
// Xlib last: its macros clash with the toolkit's names.
#include <X11/Xlib.h>

namespace {

XSession gSession;
std::string gStartProblem;

// The private X server and a home of its own, set before the application object exists.
class XEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!xsession_start(&gSession, &gStartProblem)) {
            gSession.display = -1;
            return;
        }
        setenv("DISPLAY", (":" + std::to_string(gSession.display)).c_str(), 1);
        setenv("HOME", gSession.home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (gSession.home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (gSession.home + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", gSession.home.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        // The application goes before its X server.
        delete qApp;
        xsession_stop(&gSession);
    }
};
const auto *gEnvironment = ::testing::AddGlobalTestEnvironment(new XEnvironment);

// What the console and the panels are asked, in order.
std::vector<std::string> gHeard;

uint8_t menu_update(uint32_t, uint8_t, uint8_t) { return 1; }
int32_t command(uint32_t code) {
    const char text[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
    gHeard.push_back(std::string("command ") + text);
    return 0;
}
uint8_t open_file(uint32_t, const char *path) {
    gHeard.push_back(std::string("open ") + path);
    return 1;
}
int32_t defrost(const char *) { return 1; }
bool open_panel(const OpenPanelOptions &options, std::string &) {
    gHeard.push_back(std::string("panel ") + options.message);
    return false;
}
void no_alert(const char *message, const char *, const char *) {
    gHeard.push_back(std::string("alert ") + (message ? message : ""));
}

QBMenuItem gNoMenuItems[] = {{0, 0, 0, nullptr}};
QBButton gNoButtons[] = {{nullptr, 0, 0, 0, 0, 0, 0}};
QBConfigParameters gBlock;

// A console with a window from the start, 256 × 192 at 60 frames a second, no sound unless
// asked for.
void start_front_end(uint8_t sound = 0) {
    gBlock = QBConfigParameters{};
    gBlock.uses_sound = sound;
    gBlock.frequency = 44100;
    gBlock.sample_bits = 16;
    gBlock.version = QB_CONFIG_VERSION;
    strcpy(gBlock.app_name, "Ombrel");
    gBlock.framerate = 60;
    gBlock.file_bound_window = 0;
    gBlock.menuitems = gNoMenuItems;
    gBlock.buttons = gNoButtons;
    gBlock.video_width = 256;
    gBlock.video_height = 192;
    gBlock.handle_open = open_file;
    gBlock.handle_command = command;
    gBlock.handle_menuupdate = menu_update;
    gBlock.handle_defrost = defrost;
    fInit(&gBlock);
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

struct Texture {
    GLuint name;
    GLint width, height;
};

constexpr GLuint LAST_NAME_SCANNED = 16384;

// Every rectangle texture alive in the view's share group, with its size. Names bound to
// another target (the toolkit's own 2D textures) refuse the rectangle target and are skipped.
std::vector<Texture> live_rectangle_textures(QBViewDelegate *view) {
    view->makeCurrent();
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint saved = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &saved);
    std::vector<Texture> found;
    for (GLuint name = 1; name <= LAST_NAME_SCANNED; name++) {
        if (!glIsTexture(name)) continue;
        glBindTexture(GL_TEXTURE_RECTANGLE, name);
        if (glGetError() != GL_NO_ERROR) continue;
        Texture t = {name, 0, 0};
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH, &t.width);
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_HEIGHT, &t.height);
        found.push_back(t);
    }
    glBindTexture(GL_TEXTURE_RECTANGLE, GLuint(saved));
    return found;
}

std::vector<GLuint> names_of(const std::vector<Texture> &textures) {
    std::vector<GLuint> names;
    for (const Texture &t : textures)
        names.push_back(t.name);
    return names;
}

std::string describe(const std::vector<Texture> &textures) {
    std::string s;
    for (const Texture &t : textures)
        s += " " + std::to_string(t.name) + ":" + std::to_string(t.width) + "x" +
             std::to_string(t.height);
    return s.empty() ? " none" : s;
}

// Exactly the renderer's two textures, both of the current front size.
void expect_two_of_front_size(const std::vector<Texture> &live) {
    ASSERT_EQ(live.size(), 2u) << "live rectangle textures:" << describe(live);
    for (const Texture &t : live) {
        EXPECT_EQ(t.width, GLint(gFrontVideoWidth)) << describe(live);
        EXPECT_EQ(t.height, GLint(gFrontVideoHeight)) << describe(live);
    }
}

// The view's window resized so the view is width × height, and the renderer set up for it.
bool reshape_view(int width, int height) {
    QWidget *window = gViewDelegate->container()->window();
    window->resize(window->width() + width - gViewDelegate->width(),
                   window->height() + height - gViewDelegate->height());
    return pump_until([&] {
        uint32_t w, h;
        fViewSize(&w, &h);
        return gViewDelegate->width() == width && gViewDelegate->height() == height &&
               gViewWidth == w && gViewHeight == h;
    });
}

void choose_scaler(int32_t size) {
    fPrefsSetString(QB_PREF_BLITTER_TYPE, "Plain");
    fPrefsSetInt(QB_PREF_BLITTER_SIZE, size);
    fRenderSelectBlitter();
}

TEST(RendererTextures, TwoPerFrontSizeThroughReshapesAndScalerChanges) {
    ASSERT_GE(gSession.display, 0) << gStartProblem;
    start_front_end();
    ASSERT_TRUE(fWindowExists());
    ASSERT_TRUE(gViewDelegate);
    ASSERT_TRUE(pump_until([] { return gRendererInited && gViewDelegate->context(); }))
        << "the view never got its OpenGL context";
    QPointer<QBViewDelegate> view = gViewDelegate;
    const QSurfaceFormat format = view->context()->format();
    RecordProperty("gl_version", std::to_string(format.majorVersion()) + "." +
                                     std::to_string(format.minorVersion()));

    choose_scaler(1);
    fRenderSetupTextures();
    const std::vector<Texture> first = live_rectangle_textures(view);
    ASSERT_EQ(gFrontVideoWidth, 256u);
    expect_two_of_front_size(first);

    // The same front size keeps the same textures: set up again, and a reshape of the view.
    fRenderSetupTextures();
    EXPECT_EQ(names_of(live_rectangle_textures(view)), names_of(first));
    ASSERT_TRUE(reshape_view(400, 300));
    EXPECT_EQ(names_of(live_rectangle_textures(view)), names_of(first));

    // A new front size: the old textures are gone or remade at the new size.
    struct Step {
        const char *what;
        int32_t scaler;          // Plain at this size, or 0 to keep the scaler
        uint32_t videoW, videoH; // fSetVideoDims, or 0 to keep the video size
        int viewW, viewH;        // reshape afterwards, or 0
    } steps[] = {
        {"scaler 2x", 2, 0, 0, 0, 0},
        {"reshape at 2x", 0, 0, 0, 640, 400},
        {"video 320x240 at 2x", 0, 320, 240, 0, 0},
        {"scaler 3x", 3, 0, 0, 0, 0},
        {"reshape at 3x", 0, 0, 0, 340, 260},
        {"scaler 1x", 1, 0, 0, 0, 0},
        {"video 256x192 at 1x", 0, 256, 192, 512, 384},
        {"scaler 4x", 4, 0, 0, 0, 0},
        {"scaler 5x", 5, 0, 0, 256, 192},
        {"scaler 2x again", 2, 0, 0, 0, 0},
        {"video 320x240 at 2x again", 0, 320, 240, 700, 500},
    };
    std::vector<Texture> before = first;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const uint32_t oldW = gFrontVideoWidth, oldH = gFrontVideoHeight;
        if (s.scaler) choose_scaler(s.scaler);
        if (s.videoW) fSetVideoDims(s.videoW, s.videoH);
        if (s.viewW) {
            ASSERT_TRUE(reshape_view(s.viewW, s.viewH));
        }
        // Frames keep coming through the tick and paint while the event loop runs.
        pump_until([] { return false; }, 0.1);
        const std::vector<Texture> live = live_rectangle_textures(view);
        expect_two_of_front_size(live);
        if (oldW == gFrontVideoWidth && oldH == gFrontVideoHeight) {
            EXPECT_EQ(names_of(live), names_of(before)) << "same front size, new textures";
        }
        before = live;
    }

    // The teardown deletes both; the view lives on until the event loop deletes the window.
    fWindowClose();
    ASSERT_TRUE(view);
    EXPECT_EQ(live_rectangle_textures(view).size(), 0u)
        << "left after the teardown:" << describe(live_rectangle_textures(view));
    view->doneCurrent();
    pump_until([&] { return view.isNull(); }, 5);
}

// The view's picture at (x, y) from its top left, as Pixel555, as the X server shows it: read
// through the session's own connection once the server has taken the swap.
Pixel555 shown_pixel(QBViewDelegate *view, int x, int y) {
    view->makeCurrent();
    glFinish();
    XSync(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display(), False);
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
    if (!xsession_capture(&gSession, view->winId(), &w, &h, &rgb) || x >= w || y >= h)
        return 0xFFFF;
    const uint32_t c = rgb[size_t(y) * w + x];
    return Pixel555((((c >> 16) & 0xFF) >> 3) << 10 | (((c >> 8) & 0xFF) >> 3) << 5 |
                    ((c & 0xFF) >> 3));
}

// A draw takes a front buffer into its texture only when the buffer's serial has moved since
// the last upload; a moved serial always shows the new picture, over the whole view.
TEST(RendererDrawing, UploadsAFrontBufferOnlyWhenItChanged) {
    ASSERT_GE(gSession.display, 0) << gStartProblem;
    alert_set_hook(no_alert);
    gHeard.clear();
    start_front_end();
    EXPECT_EQ(gHeard, std::vector<std::string>{});
    ASSERT_TRUE(fWindowExists());
    ASSERT_TRUE(pump_until([] { return gRendererInited && gViewDelegate->isExposed(); }));
    QBViewDelegate *view = gViewDelegate;
    choose_scaler(2);
    ASSERT_TRUE(reshape_view(640, 400)); // stretched: 2.5 × 2.08 view pixels per front pixel
    pump_until([] { return false; }, 0.3);
    // From here no event is handled: no tick hands a frame over. Wait for the last one.
    ASSERT_TRUE(pump_until([] {
        fRenderWaitThread();
        return !gFrameReady[0].load() && !gFrameReady[1].load();
    }));
    ASSERT_EQ(fRenderChooseShownSet(), 0u);
    auto fill = [](Pixel555 v) {
        const size_t pixels = size_t(gFrontVideoWidth) * gFrontVideoHeight;
        for (int i = 0; i < 2; i++)
            std::fill(gFrontVideoBuffer[i], gFrontVideoBuffer[i] + pixels, v);
    };
    const Pixel555 red = 0x7C00, blue = 0x001F, green = 0x03E0;
    const int corners[][2] = {{0, 0}, {639, 0}, {0, 399}, {639, 399}, {320, 200}};
    auto expect_shown = [&](Pixel555 v, const char *what) {
        fViewDrawNow();
        for (const auto &c : corners)
            EXPECT_EQ(shown_pixel(view, c[0], c[1]), v) << what << " at " << c[0] << "," << c[1];
    };

    fill(red);
    gFrontVideoSerial[0]++;
    expect_shown(red, "a new picture");
    fill(blue); // written behind the serial's back: the texture keeps what it took
    expect_shown(red, "the same serial");
    expect_shown(red, "the same serial, drawn again");
    gFrontVideoSerial[0]++;
    expect_shown(blue, "the serial moved");
    // The other set's serial says nothing about this one.
    fill(green);
    gFrontVideoSerial[1]++;
    expect_shown(blue, "the other set's serial");
    // Textures made anew (a new front size) take their buffers again at the first draw.
    choose_scaler(3);
    gSkipDrawCount = 0;
    fill(green);
    expect_shown(green, "new textures");

    fWindowClose();
    alert_set_hook(nullptr);
    pump_until([] { return false; }, 0.2);
}

// The window as the desktop meets it: its title and minimum size, drops of files, the loss of
// the keyboard, the commands that come before their panels, the reset placard, and the sound
// that the teardown stops.
TEST(EmulationWindow, AnswersTheDesktop) {
    ASSERT_GE(gSession.display, 0) << gStartProblem;
    alert_set_hook(no_alert);
    panels_set_hooks(open_panel, nullptr);
    // A path on the command line that does not exist is refused with the alert, at launch.
    char program[] = "ombrel", missing[] = "/nonexistent/missing.col";
    char *argv[] = {program, missing, nullptr};
    fAppSetArguments(2, argv, &gBlock);
    start_front_end(1);
    ASSERT_TRUE(fWindowExists());
    EXPECT_TRUE(pump_until([] { return !gHeard.empty(); }));
    EXPECT_EQ(gHeard, std::vector<std::string>{"alert The file \u201Cmissing.col\u201D cannot be "
                                               "opened."});
    QWidget *window = gViewDelegate->container()->window();
    EXPECT_EQ(window->windowTitle().toStdString(), "Ombrel");
    EXPECT_TRUE(platform_audio_is_open());

    // The smallest window still shows the whole frame below the menu bar.
    EXPECT_EQ(window->minimumSize(), QSize(256, 192 + fMenusHeight(256)));

    // A drop of one file opens it, and its name leads the title; a drop of two opens nothing.
    const std::string cart = gSession.home + "/dropped.col";
    std::ofstream(cart, std::ios::binary) << std::string("\x55\xAA", 2) << std::string(64, '\1');
    // As a drag ends over target: it enters, moves, then drops. Whether the move was taken.
    auto drop = [&](QObject *target, const QList<QUrl> &urls) {
        QMimeData data;
        if (urls.isEmpty())
            data.setText("no file"); // a drag that carries no file at all
        else
            data.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::LinkAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(QPoint(24, 24), Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        move.ignore();
        QApplication::sendEvent(target, &move);
        QDropEvent event(QPointF(24, 24), Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return move.isAccepted();
    };
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(cart));
    gHeard.clear();
    drop(window, {url, url});
    EXPECT_EQ(gHeard, std::vector<std::string>{});
    gHeard.clear();
    drop(window, {url});
    EXPECT_EQ(gHeard, std::vector<std::string>{"open " + cart});
    EXPECT_EQ(window->windowTitle().toStdString(), "dropped.col \u2014 Ombrel");
    // The same over the view's own window, which the X server may deliver them to: the window
    // decides, and a drag it refuses is refused over the view too.
    gHeard.clear();
    EXPECT_FALSE(drop(gViewDelegate, {}));
    EXPECT_TRUE(drop(gViewDelegate, {url, url})); // taken as over the window, opens nothing
    EXPECT_EQ(gHeard, std::vector<std::string>{});
    EXPECT_TRUE(drop(gViewDelegate, {url}));
    EXPECT_EQ(gHeard, std::vector<std::string>{"open " + cart});
    // A file name is bytes: one that is not UTF-8 (Latin-1 here) comes percent-encoded byte by
    // byte, as a file manager sends it, and the file of those bytes is opened.
    const std::string latin1 = gSession.home + "/caf\xE9.col";
    std::ofstream(latin1, std::ios::binary) << std::string("\x55\xAA", 2) << std::string(64, '\1');
    gHeard.clear();
    drop(window, {QUrl::fromEncoded(("file://" + gSession.home + "/caf%E9.col").c_str())});
    EXPECT_EQ(gHeard, std::vector<std::string>{"open " + latin1});

    // Keys held when the window loses the keyboard are released: their releases go elsewhere.
    fInputKeyDown(38, 0, 'a', 0); // the A key by position
    EXPECT_EQ(gKeyState[0], 1);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(window, &deactivate);
    EXPECT_EQ(gKeyState[0], 0);

    // Open and Defrost tell the console first, then show their panel; Reset says so.
    gHeard.clear();
    fAppDelegatePerform(QB_ACTION_OPEN, QB_STD_OPEN);
    fAppDelegatePerform(QB_ACTION_DEFROST, QB_STD_DEFROST);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"command QBop", "panel Select a file to open",
                                                "command QBdf", "panel Defrost Game State"}));
    gHeard.clear();
    fAppDelegatePerform(QB_ACTION_RESET, 0);
    EXPECT_EQ(gHeard, std::vector<std::string>{"command QBrs"});
    EXPECT_STREQ(fPlacardText(), "Emulator Reset");

    // The teardown stops the sound.
    fWindowClose();
    EXPECT_FALSE(platform_audio_is_open());
    panels_set_hooks(nullptr, nullptr);
    alert_set_hook(nullptr);
    pump_until([] { return false; }, 0.2);
}

} // namespace
