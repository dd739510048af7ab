// The emulation view: a QOpenGLWidget (QBViewDelegate) that fills the window. Its OpenGL
// preparation and every resize set up the renderer again, its paint draws the newest
// finished front buffer, and its keys and mouse go to qb_input. Main thread.
#include "qb_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QSurfaceFormat>

#include "qb_input.h"
#include "qb_render.h"
#include "qb_view_delegate.h"

QBViewDelegate *gViewDelegate = nullptr;

void fViewSetDefaultFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapInterval(0); // swaps never wait for the display
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    QSurfaceFormat::setDefaultFormat(format);
}

QBViewDelegate::QBViewDelegate(QWidget *parent) : QOpenGLWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
}

QBViewDelegate::~QBViewDelegate() {
    // The textures belong to this widget's context; a view already replaced by a newer
    // window's has had its textures deleted by the teardown.
    if (gViewDelegate != this) return;
    makeCurrent();
    fRenderDeleteTextures();
    doneCurrent();
    gViewDelegate = nullptr;
}

void QBViewDelegate::initializeGL() { fRenderInitGL(); }
void QBViewDelegate::resizeGL(int, int) { fRenderInitGL(); }
void QBViewDelegate::paintGL() { fRenderDraw(); }

// X11's Caps Lock bit in a key event's native modifiers: the lock state before the event.
constexpr quint32 X11_LOCK_MASK = 1u << 1;

// Events from the X server carry the keyboard's lock state; synthetic ones carry no key code.
static void prvSyncCapsLock(const QKeyEvent *e) {
    if (e->nativeScanCode() != 0) fInputSyncCapsLock((e->nativeModifiers() & X11_LOCK_MASK) != 0);
}

void QBViewDelegate::keyPressEvent(QKeyEvent *e) {
    prvSyncCapsLock(e);
    const QString text = e->text();
    fInputKeyDown(e->nativeScanCode(), e->key(), text.isEmpty() ? 0 : text.at(0).unicode(),
                  e->isAutoRepeat() ? 1 : 0);
}

void QBViewDelegate::keyReleaseEvent(QKeyEvent *e) {
    prvSyncCapsLock(e);
    const QString text = e->text();
    fInputKeyUp(e->nativeScanCode(), e->key(), text.isEmpty() ? 0 : text.at(0).unicode(),
                e->isAutoRepeat() ? 1 : 0);
}

void QBViewDelegate::mousePressEvent(QMouseEvent *) { fInputMouseDown(); }
void QBViewDelegate::mouseReleaseEvent(QMouseEvent *) { fInputMouseUp(); }
void QBViewDelegate::mouseMoveEvent(QMouseEvent *e) {
    // With a button held this is a drag, which does not move the reported position.
    if (e->buttons() != Qt::NoButton) return;
    const QPointF p = e->position();
    // Window coordinates with the origin at the bottom left.
    fInputMouseMoved(p.x(), height() - p.y(), width(), height());
}

void fViewDrawNow() {
    if (gViewDelegate && gViewDelegate->isVisible()) gViewDelegate->repaint();
}

void fViewSize(uint32_t *width, uint32_t *height) {
    if (!gViewDelegate) {
        *width = *height = 0;
        return;
    }
    const qreal ratio = gViewDelegate->devicePixelRatioF();
    *width = uint32_t(gViewDelegate->width() * ratio);
    *height = uint32_t(gViewDelegate->height() * ratio);
}

uint8_t fViewMakeCurrent() {
    if (!gViewDelegate || !gViewDelegate->context()) return 0;
    gViewDelegate->makeCurrent();
    return 1;
}

void fViewDoneCurrent() {
    if (gViewDelegate && gViewDelegate->context()) gViewDelegate->doneCurrent();
}
