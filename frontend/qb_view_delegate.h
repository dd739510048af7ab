// QBViewDelegate, the QOpenGLWidget of the emulation window; one instance per window,
// gViewDelegate, created and destroyed with the window (qb_window.cpp). Main thread.
#pragma once
#include <QOpenGLWidget>

class QBViewDelegate : public QOpenGLWidget {
  public:
    explicit QBViewDelegate(QWidget *parent);
    ~QBViewDelegate() override;

  protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
};

extern QBViewDelegate *gViewDelegate;
