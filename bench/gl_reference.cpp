// The bare reference for the desktop program's drawing cost: the same toolkit (Qt 6, an OpenGL
// 2.1 compatibility context with swap interval 0, an X11 window of its own), a 256 × 192
// rectangle texture of 1-5-5-5 pixels that changes every frame, uploaded whole and drawn
// scaled to the 768 × 576 window as one quad, 60 frames a second from a deadline timer.
// Nothing else: no emulation, no scaling on the processor, no widgets, no sound.
// Prints the frames it drew per second when it ends (after the given seconds, or SIGTERM).
//
//   gl_reference [seconds]
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSocketNotifier>
#include <QSurfaceFormat>
#include <QTimer>
#include <QWindow>

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FRAME_W = 256, FRAME_H = 192, SCALE = 3;
constexpr double FPS = 60.0;

using Clock = std::chrono::steady_clock;

int pSignalPipe[2] = {-1, -1};

void prvOnSignal(int) {
    const char c = 1;
    (void)!write(pSignalPipe[1], &c, 1);
}

class ReferenceWindow : public QWindow {
  public:
    ReferenceWindow() {
        setSurfaceType(QSurface::OpenGLSurface);
        pixels.resize(size_t(FRAME_W) * FRAME_H);
    }

    // One frame: a new picture into the texture, one quad, one swap.
    void frame() {
        if (!isExposed()) return;
        if (!context) {
            context = new QOpenGLContext(this);
            context->setFormat(requestedFormat());
            if (!context->create()) {
                fprintf(stderr, "gl_reference: no OpenGL context\n");
                exit(1);
            }
        }
        if (!context->makeCurrent(this)) return;
        const qreal ratio = devicePixelRatio();
        const int vw = int(width() * ratio), vh = int(height() * ratio);
        if (!texture) {
            glDisable(GL_DITHER);
            glDisable(GL_BLEND);
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_TEXTURE_RECTANGLE);
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_RECTANGLE, texture);
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
            glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGB5_A1, FRAME_W, FRAME_H, 0, GL_BGRA,
                         GL_UNSIGNED_SHORT_1_5_5_5_REV, pixels.data());
        }
        if (vw != viewW || vh != viewH) {
            viewW = vw;
            viewH = vh;
            glViewport(0, 0, vw, vh);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(0, vw, 0, vh, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
        }
        // A picture that moves: diagonal colour bands shifted by one pixel a frame.
        for (int y = 0; y < FRAME_H; y++)
            for (int x = 0; x < FRAME_W; x++) {
                const uint32_t v = uint32_t(x + y + frames);
                pixels[size_t(y) * FRAME_W + x] =
                    uint16_t(((v >> 3) & 31) << 10 | ((v >> 4) & 31) << 5 | ((v >> 5) & 31));
            }
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, FRAME_W, FRAME_H, GL_BGRA,
                        GL_UNSIGNED_SHORT_1_5_5_5_REV, pixels.data());
        glBegin(GL_QUADS);
        glTexCoord2f(0, FRAME_H);
        glVertex2f(0, 0);
        glTexCoord2f(0, 0);
        glVertex2f(0, GLfloat(vh));
        glTexCoord2f(FRAME_W, 0);
        glVertex2f(GLfloat(vw), GLfloat(vh));
        glTexCoord2f(FRAME_W, FRAME_H);
        glVertex2f(GLfloat(vw), 0);
        glEnd();
        context->swapBuffers(this);
        frames++;
    }

    QOpenGLContext *context = nullptr;
    GLuint texture = 0;
    int viewW = 0, viewH = 0;
    long frames = 0;
    std::vector<uint16_t> pixels;
};

} // namespace

int main(int argc, char **argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 0;
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapInterval(0);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);

    if (pipe(pSignalPipe) != 0) return 1;
    signal(SIGTERM, prvOnSignal);
    signal(SIGINT, prvOnSignal);
    QSocketNotifier notifier(pSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QGuiApplication::quit(); });

    ReferenceWindow window;
    window.setTitle("gl_reference");
    window.resize(FRAME_W * SCALE, FRAME_H * SCALE);
    window.show();

    // Frame n is due at t0 + n / 60 s; a late frame drops the ticks it missed.
    const Clock::time_point t0 = Clock::now();
    long tick = 0;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        window.frame();
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        if (seconds > 0 && elapsed >= seconds) {
            QGuiApplication::quit();
            return;
        }
        tick = std::max(tick + 1, long(elapsed * FPS) + 1);
        const double wait = tick / FPS - elapsed;
        timer.start(std::max(0, int(wait * 1000)));
    });
    timer.start(0);
    const int status = app.exec();
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    fprintf(stderr, "gl_reference: %ld frames in %.2f s (%.1f per second)\n", window.frames,
            elapsed, elapsed > 0 ? window.frames / elapsed : 0.0);
    return status;
}
