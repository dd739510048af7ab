// QBViewDelegate, the emulation view: a native OpenGL window of its own, drawn straight into
// (one textured quad, then a swap), held in the emulation window by a container widget. One
// instance per window, gViewDelegate, created and destroyed with the window (qb_window.cpp).
// Main thread.
#pragma once
#include <QWindow>
#include <cstdint>

class QOpenGLContext;
class QWidget;

class QBViewDelegate : public QWindow {
  public:
    QBViewDelegate();
    ~QBViewDelegate() override;

    // The widget that holds the view in the emulation window (owns it), made once.
    QWidget *makeContainer(QWidget *parent);
    QWidget *container() const { return pContainer; }
    // The view's OpenGL context: made on first use, NULL until the view has a native window.
    QOpenGLContext *context() const { return pContext; }
    uint8_t makeCurrent();
    void doneCurrent();
    // Draws the front buffer of the tick before and shows it; nothing while not exposed.
    void drawNow();
    void setUsesMouse(bool on) { pUsesMouse = on; }

  protected:
    void exposeEvent(QExposeEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

  private:
    friend class QBViewKeyForwarder;
    QOpenGLContext *pContext = nullptr;
    QWidget *pContainer = nullptr;
    QObject *pForwarder = nullptr;
    bool pPrepared = false; // fRenderInitGL has run in this view's context
    bool pUsesMouse = false;
    bool pDragAccepted = false; // the window took the drag now over the view
    // Wayland: the compositor has not yet answered a frame callback of the view, so it may not
    // have shown the view's picture at all (see drawNow).
    bool pAwaitingFirstShow = false;
};

extern QBViewDelegate *gViewDelegate;
