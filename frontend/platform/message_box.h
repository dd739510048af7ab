// Running a message box modally. Header-only; main thread.
#pragma once
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>

// A message box fixes its size as it is shown, and again at each new layout of it. A Wayland
// compositor may maximise any window, and a maximised window must take the size it is given
// or the compositor ends the connection; so on Wayland, once the box is shown, its size as
// shown is its least instead, and it keeps the layout the toolkit then gave it.
class QBMessageBoxSizer : public QObject {
  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *box = static_cast<QMessageBox *>(watched);
        if (event->type() == QEvent::LayoutRequest && box->isVisible()) {
            box->setMinimumSize(box->size());
            box->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            return true; // the layout itself has had the request
        }
        return false;
    }
};

// What the box's exec() returns.
inline int message_box_exec(QMessageBox *box) {
    QBMessageBoxSizer sizer;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        box->installEventFilter(&sizer);
    const int result = box->exec();
    box->removeEventFilter(&sizer);
    return result;
}
