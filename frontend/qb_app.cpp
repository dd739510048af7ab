// The application object and its delegate. Termination signals (SIGTERM, SIGINT, SIGHUP) are
// written into a self-pipe by their handler and read on the main thread, which runs the one
// teardown and ends the event loop. Main thread, but for the signal handler.
#include "qb_app.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "qb_file.h"
#include "qb_main.h"
#include "qb_main_loop.h"
#include "qb_prefs.h"
#include "qb_prefs_window.h"
#include "qb_recent.h"
#include "qb_screenshot.h"
#include "qb_sound.h"
#include "qb_view.h"
#include "qb_window.h"

// The one event rule of the application: everything goes through the base class; a key-up
// with the command modifier reaches the view like any other key.
class QBAppOverride : public QApplication {
  public:
    QBAppOverride(int &argc, char **argv) : QApplication(argc, argv) {}
};

class QBAppDelegate : public QObject {
  public:
    void applicationDidFinishLaunching();
    bool applicationOpenFile(const QString &path);
    void applicationShouldTerminate();
    void applicationStateChanged(Qt::ApplicationState state);
};

static QBAppOverride *gApplication = nullptr;
static QBAppDelegate *gAppDelegate = nullptr;

static int pArgc = 1;
static std::vector<char *> pArgv;
static char pDefaultName[] = "ombrel";
static int pSignalPipe[2] = {-1, -1};

void fAppSetArguments(int argc, char **argv) {
    pArgv.assign(argv, argv + argc);
    pArgc = argc;
}

static void prvSignalHandler(int) {
    const int saved = errno;
    const char byte = 1;
    ssize_t ignored = write(pSignalPipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

static void prvInstallTerminationSignals() {
    if (pipe2(pSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action = {};
    action.sa_handler = prvSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    auto *notifier = new QSocketNotifier(pSignalPipe[0], QSocketNotifier::Read, gApplication);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buffer[64];
        while (read(pSignalPipe[0], buffer, sizeof buffer) > 0) {
        }
        gAppDelegate->applicationShouldTerminate();
    });
}

void QBAppDelegate::applicationDidFinishLaunching() {
    // Cartridge paths on the command line are open requests; "-stdin" was handled at start.
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); i++) {
        const QString &a = args[i];
        if (a.compare(QStringLiteral("-stdin"), Qt::CaseInsensitive) == 0) continue;
        if (QFileInfo(a).isFile()) applicationOpenFile(a);
    }
    if (!fWindowExists() && fPrefsGetBool(QB_PREF_OPEN_AT_START)) fFileOpenPanel();
}

bool QBAppDelegate::applicationOpenFile(const QString &path) {
    fFileOpenURL(QFileInfo(path).absoluteFilePath().toUtf8().constData());
    return true; // answered yes whether or not the open succeeded
}

void QBAppDelegate::applicationShouldTerminate() {
    fWindowClose();
    fAppStop();
}

void QBAppDelegate::applicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive)
        fMainLoopBecomeActive();
    else
        fMainLoopResignActive();
}

uint8_t fAppCreate() {
    if (gApplication) return 1;
    // The OpenGL format must be the default before the application object exists.
    fViewSetDefaultFormat();
    if (pArgv.empty()) pArgv.push_back(pDefaultName);
    pArgv.push_back(nullptr);
    gApplication = new QBAppOverride(pArgc, pArgv.data());
    gApplication->setQuitOnLastWindowClosed(false);
    gAppDelegate = new QBAppDelegate();
    if (!gAppDelegate) return 0;
    QObject::connect(gApplication, &QGuiApplication::applicationStateChanged, gAppDelegate,
                     [](Qt::ApplicationState s) { gAppDelegate->applicationStateChanged(s); });
    prvInstallTerminationSignals();
    QTimer::singleShot(0, gAppDelegate, [] { gAppDelegate->applicationDidFinishLaunching(); });
    return 1;
}

uint8_t fAppExists() { return gApplication ? 1 : 0; }

int fAppExec() { return gApplication ? gApplication->exec() : 0; }

void fAppStop() {
    if (gApplication) gApplication->exit(0);
}

// ---- menu actions and their validation ----

static void prvCommand(uint32_t code) {
    // The console must provide the command callback.
    QB_ASSERT(gConfigParameters->handle_command);
    if (gConfigParameters->handle_command) gConfigParameters->handle_command(code);
}

static void prvOpenWebLink(uint32_t index) {
    const QBWebLink *links = gConfigParameters->weblinks;
    if (!links) return;
    for (uint32_t i = 0; links[i].title; i++) {
        if (i != index) continue;
        if (!links[i].link) return;
        const QUrl url(QString::fromUtf8(links[i].link));
        const QString scheme = url.scheme().toLower();
        // Only web pages and mail: a table entry never starts a program.
        if (scheme == "http" || scheme == "https" || scheme == "mailto")
            QDesktopServices::openUrl(url);
        return;
    }
}

void fAppDelegatePerform(QBMenuAction action, uint32_t tag) {
    switch (action) {
    case QB_ACTION_ABOUT: fAboutPanel(); break;
    case QB_ACTION_OPEN:
        prvCommand(tag);
        fFileOpenPanel();
        break;
    case QB_ACTION_RESET:
        prvCommand(QB_STD_RESET);
        fDisplayPlacard("Emulator Reset");
        break;
    case QB_ACTION_CLOSE: fFileClose(); break;
    case QB_ACTION_PRINT: fPrintScreen(); break;
    case QB_ACTION_COPY: fCopyToClipboard(); break;
    case QB_ACTION_SAVE_SCREENSHOT: fSaveScreenshot(); break;
    case QB_ACTION_MAKE_ICON: break;
    case QB_ACTION_AUDIO_REC_TOGGLE: fSoundToggleRecording(); break;
    case QB_ACTION_FREEZE: fFileFreezePanel(); break;
    case QB_ACTION_DEFROST:
        prvCommand(tag);
        fFileDefrostPanel();
        break;
    case QB_ACTION_TERMINATE: fQuit(); break;
    case QB_ACTION_RECENT_PICKER: fRecentPicker(1); break;
    case QB_ACTION_RECENT_CLEAR: fRecentClear(); break;
    case QB_ACTION_PREFERENCES: fPrefsShowWindow(); break;
    case QB_ACTION_RECENT_SELECT: fRecentSelect(int32_t(tag)); break;
    case QB_ACTION_WEB_LINK: prvOpenWebLink(tag); break;
    case QB_ACTION_NETWORK_HOST:
    case QB_ACTION_NETWORK_JOIN: break;
    case QB_ACTION_CUSTOM: prvCommand(tag); break;
    case QB_ACTION_OTHER:
    case QB_ACTION_NONE: break;
    }
}

static uint8_t prvMenuUpdate(uint32_t code) {
    QB_ASSERT(gConfigParameters->handle_menuupdate);
    if (!gConfigParameters->handle_menuupdate) return 0;
    return gConfigParameters->handle_menuupdate(code, fWindowExists(), fNetworkActive()) ? 1 : 0;
}

uint8_t fAppDelegateValidate(QBMenuAction action, uint32_t tag) {
    switch (action) {
    case QB_ACTION_RESET:
    case QB_ACTION_PRINT:
    case QB_ACTION_COPY:
    case QB_ACTION_SAVE_SCREENSHOT:
    case QB_ACTION_AUDIO_REC_TOGGLE: return fWindowExists();
    case QB_ACTION_MAKE_ICON:
    case QB_ACTION_CLOSE:
    case QB_ACTION_FREEZE:
    case QB_ACTION_DEFROST:
    case QB_ACTION_NETWORK_HOST:
    case QB_ACTION_NETWORK_JOIN: {
        if (gConfigParameters->file_bound_window == 1) return fWindowExists();
        const uint32_t code = action == QB_ACTION_MAKE_ICON      ? QB_STD_MAKEICON
                              : action == QB_ACTION_CLOSE        ? QB_STD_CLOSE
                              : action == QB_ACTION_FREEZE       ? QB_STD_FREEZE
                              : action == QB_ACTION_DEFROST      ? QB_STD_DEFROST
                              : action == QB_ACTION_NETWORK_HOST ? QB_STD_NETWORKHOST
                                                                 : QB_STD_NETWORKJOIN;
        return prvMenuUpdate(code);
    }
    case QB_ACTION_CUSTOM: return prvMenuUpdate(tag);
    case QB_ACTION_NONE: return 0;
    default: return 1;
    }
}
