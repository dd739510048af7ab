// The emulation window and its delegate. The window is a plain top-level QWidget holding the
// menu bar and, below it, the view's native OpenGL window in its container; QBWindowDelegate
// watches it (close, drag and drop, loss of the keyboard) and is the timer's target. Main
// thread.
#include "qb_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/settings.h"
#include "qb_app.h"
#include "qb_file.h"
#include "qb_input.h"
#include "qb_main.h"
#include "qb_main_loop.h"
#include "qb_menus.h"
#include "qb_prefs.h"
#include "qb_recent.h"
#include "qb_render.h"
#include "qb_sound.h"
#include "qb_view.h"
#include "qb_view_delegate.h"

class QBWindowDelegate : public QObject {
  public:
    void delegateTimerExec() { fTimerTick(); }
    void windowWillClose();
    bool draggingEntered(QDragEnterEvent *e);
    bool performDragOperation(QDropEvent *e);
    void windowDidResignKey() { fKeysReleaseAll(); }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

static QWidget *gWindow = nullptr;
static QBWindowDelegate *gWindowDelegate = nullptr;
// The scaler size the window's size was last worked out for.
static uint16_t pWindowScale = 0;

// Waits, once nothing draws any more, until no window of the emulation window has a frame
// callback outstanding; see prvSettleFrames.
class QBFrameSettler : public QObject {
  public:
    QEventLoop loop;
    std::vector<QWindow *> waiting;
    std::vector<QWindow *> hidden; // those not exposed when the wait began

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::UpdateRequest && event->type() != QEvent::Expose) return false;
        auto *w = static_cast<QWindow *>(watched);
        const auto at = std::find(waiting.begin(), waiting.end(), w);
        // An update comes only after the compositor's answer; a window that was not exposed
        // (its answer late) is exposed again only by that answer.
        const bool answered =
            event->type() == QEvent::UpdateRequest ||
            (w->isExposed() && std::find(hidden.begin(), hidden.end(), w) != hidden.end());
        if (at != waiting.end() && answered) {
            waiting.erase(at);
            if (waiting.empty()) loop.quit();
        }
        return true; // nothing is drawn any more
    }
};

// On Wayland the toolkit asks the compositor for a frame callback with each picture it shows
// and handles the answer on a thread of its own, without a lock against the main thread. A
// window hidden or deleted while that thread handles its answer has the callback freed twice
// (libwayland then aborts) or the answer run on a deleted window. So the window is hidden only
// once neither the view nor the emulation window awaits an answer: an update asked of each is
// delivered only after its answer. Nothing is painted meanwhile, input and socket events wait,
// and a compositor that does not answer (a minimised window) ends the wait after a second.
static void prvSettleFrames() {
    if (!display_is_wayland()) return;
    QBFrameSettler settler;
    gWindow->setUpdatesEnabled(false);
    for (QWindow *w : {static_cast<QWindow *>(gViewDelegate), gWindow->windowHandle()}) {
        if (!w || !w->handle() || !w->isVisible()) continue;
        settler.waiting.push_back(w);
        if (!w->isExposed()) settler.hidden.push_back(w);
        w->installEventFilter(&settler);
        w->requestUpdate();
    }
    if (!settler.waiting.empty()) {
        QTimer::singleShot(1000, &settler.loop, &QEventLoop::quit);
        settler.loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    }
    for (QWindow *w : {static_cast<QWindow *>(gViewDelegate), gWindow->windowHandle()})
        if (w) w->removeEventFilter(&settler);
}

static QBWindowDelegate *prvWindowDelegate() {
    if (!gWindowDelegate) gWindowDelegate = new QBWindowDelegate();
    QB_ASSERT(gWindowDelegate);
    return gWindowDelegate;
}

// The single local file a drag carries, or an empty text. A file name is any bytes: the
// percent-encoded bytes of one that is not UTF-8 are the name's own, which the toolkit's text
// would replace.
static std::string prvSingleDroppedFile(const QMimeData *data) {
    if (!data || !data->hasUrls()) return std::string();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls[0].isLocalFile()) return std::string();
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(urls[0].path(QUrl::FullyEncoded).toLatin1());
    if (urls[0].host().isEmpty() && bytes.startsWith('/') && !bytes.contains('\0') &&
        QString::fromUtf8(bytes).toUtf8() != bytes)
        return bytes.toStdString();
    return urls[0].toLocalFile().toStdString();
}

bool QBWindowDelegate::draggingEntered(QDragEnterEvent *e) {
    if (!e->mimeData() || !e->mimeData()->hasUrls()) {
        e->ignore();
        return true;
    }
    e->setDropAction(Qt::LinkAction);
    e->accept();
    return true;
}

bool QBWindowDelegate::performDragOperation(QDropEvent *e) {
    const std::string path = prvSingleDroppedFile(e->mimeData());
    if (path.empty()) {
        e->ignore();
        return true;
    }
    e->acceptProposedAction();
    fFileOpenURL(path.c_str());
    return true;
}

void QBWindowDelegate::windowWillClose() {
    if (gConfigParameters && gConfigParameters->handle_close) gConfigParameters->handle_close();
    fWindowClose();
    // Without its window the program has nothing left to show: closing it quits.
    fAppStop();
}

bool QBWindowDelegate::eventFilter(QObject *watched, QEvent *event) {
    if (watched != gWindow) return false;
    switch (event->type()) {
    case QEvent::Close:
        event->ignore();
        windowWillClose();
        return true;
    case QEvent::DragEnter: return draggingEntered(static_cast<QDragEnterEvent *>(event));
    case QEvent::Drop: return performDragOperation(static_cast<QDropEvent *>(event));
    case QEvent::WindowDeactivate: windowDidResignKey(); return false;
    case QEvent::WindowStateChange: fWindowFollowScaler(); return false;
    default: return false;
    }
}

uint8_t fWindowExists() { return gWindow ? 1 : 0; }

void fWindowSetMinSize() {
    if (!gWindow) return;
    // Qt's minimum is of the content; the title bar is the window manager's.
    gWindow->setMinimumSize(int(gBackVideoWidth),
                            int(gBackVideoHeight) + fMenusHeight(int(gBackVideoWidth)));
    gWindow->setSizeIncrement(1, 1);
}

std::string fWindowTitle(const char *path) {
    const std::string product(
        gConfigParameters->app_name,
        strnlen(gConfigParameters->app_name, sizeof gConfigParameters->app_name));
    if (!path || !*path) return product;
    // The open file's name first, as this desktop's windows show their document.
    const char *slash = strrchr(path, '/');
    return std::string(slash ? slash + 1 : path) + " \u2014 " + product;
}

void fWindowSetRepresentedURL(const char *path) {
    if (!gWindow) return;
    gWindow->setWindowFilePath(path ? QString::fromUtf8(path) : QString());
    gWindow->setWindowTitle(QString::fromStdString(fWindowTitle(path)));
}

uint8_t fWindowIsKey() { return gWindow && gWindow->isActiveWindow() ? 1 : 0; }

uint8_t fNetworkActive() { return 0; }

// The window's size for the chosen scaler: the scaled frame with the aspect correction, and the
// menu bar above it, by whose height the window grows.
static QSize prvWindowSizeForScaler() {
    uint32_t cw, ch;
    fWindowContentSize(gBlitterSize, gBackVideoWidth, gBackVideoHeight,
                       fPrefsGetInt(QB_PREF_ASPECT_RATIO), &cw, &ch);
    return QSize(int(cw), int(ch) + fMenusHeight(int(cw)));
}

void fWindowFollowScaler() {
    if (!gWindow || gBlitterSize == pWindowScale) return;
    // A maximised or full-screen window on Wayland must keep the size the compositor gave it
    // (another is a protocol error, which ends the connection); it takes the scaler's size
    // once it is restored.
    if (display_is_wayland() &&
        (gWindow->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    pWindowScale = gBlitterSize;
    gWindow->resize(prvWindowSizeForScaler());
}

void fWindowCreate() {
    if (gWindow) fWindowClose();
    gBackVideoWidth = gVideoWidth;
    gBackVideoHeight = gVideoHeight;
    QB_ASSERT(gBackVideoWidth > 0);
    QB_ASSERT(gBackVideoHeight > 0);
    if (gBackVideoWidth == 0 || gBackVideoHeight == 0) return;

    fRenderAllocBuffers();
    fRenderSelectBlitter();

    gWindow = new QWidget(nullptr, Qt::Window);
    gWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    gWindow->setWindowTitle(QString::fromStdString(fWindowTitle(gCurrentFileURL.c_str())));
    QPalette palette = gWindow->palette();
    palette.setColor(QPalette::Window, Qt::black);
    gWindow->setPalette(palette);
    gWindow->setAutoFillBackground(true);
    gWindow->setAcceptDrops(true);
    gWindow->installEventFilter(prvWindowDelegate());

    gViewDelegate = new QBViewDelegate();
    QB_ASSERT(gViewDelegate);
    gViewDelegate->setUsesMouse(gConfigParameters->uses_mouse != 0);
    // The container owns the view from here on and goes with the window.
    QWidget *view = gViewDelegate->makeContainer(gWindow);
    auto *layout = new QVBoxLayout(gWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    fMenusAttach(gWindow, layout);

    const QSize size = prvWindowSizeForScaler();
    gWindow->resize(size);
    pWindowScale = gBlitterSize;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        gWindow->move(area.x() + (area.width() - size.width()) / 2,
                      area.y() + (area.height() - size.height()) / 2);
    }
    fWindowSetMinSize();
    gWindow->show();
    gWindow->raise();
    gWindow->activateWindow();
    view->setFocus();

    fSoundStart();
    fRenderStartThread();
    fTimerStart();
    fKeysReleaseAll();
    fMainLoopResetRate();
}

void fWindowClose() {
    fRecentAdd(gCurrentFileURL, 1);
    fRenderStopThread();
    fTimerStop();
    if (gWindow) {
        gWindow->removeEventFilter(gWindowDelegate);
        if (gViewDelegate) {
            fRenderDeleteTextures();
            fViewDoneCurrent();
        }
        fMenusDetach(); // the bar outlives the window
        prvSettleFrames();
        gWindow->hide();
        // Deleted later: the teardown may run inside one of the window's own events.
        gWindow->deleteLater();
        gWindow = nullptr;
        gViewDelegate = nullptr;
    }
    fSoundStop();
    gCurrentFileURL.clear();
}

void fQuit() {
    if (gWindow) fWindowClose();
    fAppStop();
}

void fQuitDisplayLost() {
    settings_set_report_hook(nullptr);
    fRecentAddUnshown(gCurrentFileURL);
    fRenderStopThread();
    fSoundFinishRecording();
    settings_sync();
}
