// The emulation view: a native OpenGL window (QBViewDelegate) embedded in the emulation window
// through a container widget, so the picture is drawn straight into the view's own window
// rather than into an off-screen buffer the toolkit composites again. Its first exposure and
// every resize set up the renderer, each draw is one quad and a swap, and its keys and mouse
// go to qb_input. Main thread.
#include "qb_view.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWidget>

#include "platform/display.h"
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

// Keys that reach the emulation window's widgets instead of the view's own window go to the
// view as if typed into it: those the container gets as the window's focus widget, and those
// the window itself gets when it holds the keyboard with no focus widget (the container gives
// up widget focus whenever the view's window takes the keyboard) or that its other widgets
// pass on.
class QBViewKeyForwarder : public QObject {
  public:
    explicit QBViewKeyForwarder(QBViewDelegate *view) : QObject(view), pView(view) {}

  protected:
    bool eventFilter(QObject *, QEvent *e) override {
        switch (e->type()) {
        case QEvent::KeyPress: pView->keyPressEvent(static_cast<QKeyEvent *>(e)); return true;
        case QEvent::KeyRelease: pView->keyReleaseEvent(static_cast<QKeyEvent *>(e)); return true;
        default: return false;
        }
    }

  private:
    QBViewDelegate *pView;
};

QBViewDelegate::QBViewDelegate() {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(QSurfaceFormat::defaultFormat());
    pAwaitingFirstShow = display_is_wayland();
}

QBViewDelegate::~QBViewDelegate() {
    // The textures belong to this view's context; a view already replaced by a newer window's
    // has had its textures deleted by the teardown.
    if (gViewDelegate == this) {
        if (makeCurrent()) {
            fRenderDeleteTextures();
            doneCurrent();
        }
        gViewDelegate = nullptr;
    }
    delete pContext;
    pContext = nullptr;
}

QWidget *QBViewDelegate::makeContainer(QWidget *parent) {
    if (pContainer) return pContainer;
    pContainer = QWidget::createWindowContainer(this, parent);
    pContainer->setFocusPolicy(Qt::StrongFocus);
    pContainer->setAcceptDrops(false); // drops go on to the window
    pContainer->setMinimumSize(1, 1);
    pForwarder = new QBViewKeyForwarder(this);
    pContainer->installEventFilter(pForwarder);
    if (parent) parent->window()->installEventFilter(pForwarder);
    return pContainer;
}

uint8_t QBViewDelegate::makeCurrent() {
    // No context before the view has a native window to draw into.
    if (!handle()) return 0;
    if (!pContext) {
        pContext = new QOpenGLContext();
        pContext->setFormat(requestedFormat());
        if (!pContext->create()) {
            delete pContext;
            pContext = nullptr;
            return 0;
        }
    }
    return pContext->makeCurrent(this) ? 1 : 0;
}

void QBViewDelegate::doneCurrent() {
    if (pContext) pContext->doneCurrent();
}

void QBViewDelegate::drawNow() {
    if (!isExposed() || !makeCurrent()) return;
    if (!pPrepared) {
        pPrepared = true;
        fRenderInitGL();
    }
    // A draw that is skipped leaves the last picture in place: no swap.
    if (!fRenderDraw()) return;
    pContext->swapBuffers(this);
    // On Wayland the view is a subsurface of the emulation window. A compositor may leave a
    // subsurface's first picture unshown until it repaints for another reason (weston does:
    // it places the subsurface only when it next paints the output), and a picture that comes
    // once the window's own first pictures are shown then waits for ever, black. So until the
    // compositor answers a frame callback of the view, which it does once it has shown it,
    // each picture is followed by one of the window's own; an update asked of the view comes
    // with that answer.
    if (pAwaitingFirstShow) {
        requestUpdate();
        if (pContainer && pContainer->window()) pContainer->window()->update();
    }
}

void QBViewDelegate::exposeEvent(QExposeEvent *) { drawNow(); }

void QBViewDelegate::resizeEvent(QResizeEvent *) {
    // Before the first exposure the set-up waits for it.
    if (pPrepared && makeCurrent()) fRenderInitGL();
}

bool QBViewDelegate::event(QEvent *e) {
    switch (e->type()) {
    case QEvent::UpdateRequest:
        pAwaitingFirstShow = false;
        drawNow();
        return true;
    // A drag the X server hands to the view's own window is the emulation window's to judge,
    // as one over any of its widgets: enter and drop go there, moves keep the answer to enter.
    case QEvent::DragEnter:
        pDragAccepted = false;
        if (pContainer && pContainer->window()) {
            QCoreApplication::sendEvent(pContainer->window(), e);
            pDragAccepted = e->isAccepted();
        } else {
            e->ignore();
        }
        return true;
    case QEvent::DragMove: {
        auto *move = static_cast<QDragMoveEvent *>(e);
        if (pDragAccepted) {
            move->setDropAction(Qt::LinkAction);
            move->accept();
        } else {
            move->ignore();
        }
        return true;
    }
    case QEvent::DragLeave: pDragAccepted = false; return true;
    case QEvent::Drop:
        if (pContainer && pContainer->window())
            QCoreApplication::sendEvent(pContainer->window(), e);
        pDragAccepted = false;
        return true;
    default: return QWindow::event(e);
    }
}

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

void QBViewDelegate::mousePressEvent(QMouseEvent *) {
    // A click in the view gives it the keyboard, as it would a widget.
    if (pContainer) pContainer->setFocus(Qt::MouseFocusReason);
    fInputMouseDown();
}
void QBViewDelegate::mouseReleaseEvent(QMouseEvent *) { fInputMouseUp(); }
void QBViewDelegate::mouseMoveEvent(QMouseEvent *e) {
    // Moves count only for a console that uses the mouse; with a button held this is a drag,
    // which does not move the reported position.
    if (!pUsesMouse || e->buttons() != Qt::NoButton) return;
    const QPointF p = e->position();
    // Window coordinates with the origin at the bottom left.
    fInputMouseMoved(p.x(), height() - p.y(), width(), height());
}

void fViewDrawNow() {
    if (gViewDelegate && gViewDelegate->isVisible()) gViewDelegate->drawNow();
}

void fViewSize(uint32_t *width, uint32_t *height) {
    if (!gViewDelegate) {
        *width = *height = 0;
        return;
    }
    const qreal ratio = gViewDelegate->devicePixelRatio();
    *width = uint32_t(gViewDelegate->width() * ratio);
    *height = uint32_t(gViewDelegate->height() * ratio);
}

uint8_t fViewMakeCurrent() { return gViewDelegate ? gViewDelegate->makeCurrent() : 0; }

void fViewDoneCurrent() {
    if (gViewDelegate) gViewDelegate->doneCurrent();
}
