// Alerts in a QMessageBox. Before the application object exists one is made for the alert
// (start-up failures come before it); without a display, and off the main thread, the alert is
// only printed.
#include "alert.h"
#include "display.h"
#include "message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

AlertHook pHook;

bool display_available() {
    const char *qpa = getenv("QT_QPA_PLATFORM");
    if (qpa && *qpa) return true;
    const char *x = getenv("DISPLAY");
    const char *w = getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

QApplication *application() {
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) return app;
    if (QCoreApplication::instance()) return nullptr; // a non-widget application: no box
    if (!display_available()) return nullptr;
    static int argc = 1;
    static char name[] = "ombrel";
    static char *argv[] = {name, nullptr};
    static QApplication *made = [] {
        display_guard_begin();
        auto *app = new QApplication(argc, argv);
        display_guard_end();
        return app;
    }();
    return made;
}

} // namespace

void alert_set_hook(AlertHook hook) { pHook = hook; }

void alert_set_application_name(const char *name) {
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(name ? name : ""));
}

void alert_show(const char *message, const char *information, const char *button) {
    fprintf(stderr, "%s%s%s\n", message ? message : "", information ? "\n" : "",
            information ? information : "");
    if (pHook) {
        pHook(message, information, button);
        return;
    }
    QCoreApplication *core = QCoreApplication::instance();
    if (core && QThread::currentThread() != core->thread()) return;
    if (!application()) return;
    QMessageBox box;
    if (message) box.setText(QString::fromUtf8(message));
    if (information) box.setInformativeText(QString::fromUtf8(information));
    box.addButton(QString::fromUtf8(button ? button : "OK"), QMessageBox::AcceptRole);
    message_box_exec(&box);
}
