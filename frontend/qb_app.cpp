// The application object and its delegate. Termination signals (SIGTERM, SIGINT, SIGHUP) are
// written into a self-pipe by their handler and read on the main thread, which runs the one
// teardown and ends the event loop. Main thread, but for the signal handler.
#include "qb_app.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "platform/display.h"
#include "platform/folders.h"
#include "platform/settings.h"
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
    bool applicationOpenFile(const std::string &path);
    void applicationShouldTerminate();
    void applicationStateChanged(Qt::ApplicationState state);
};

static QBAppOverride *gApplication = nullptr;
static QBAppDelegate *gAppDelegate = nullptr;

// The application object sees the program's name only: options are this program's own, and
// a cartridge path is never read as one of the toolkit's.
static int pArgc = 1;
static std::vector<char *> pArgv;
static char pDefaultName[] = "ombrel";
static int pSignalPipe[2] = {-1, -1};
static std::vector<std::string> pOpenRequests;
static bool pUseStdin = false;

static std::string prvProgramName() {
    if (pArgv.empty() || !pArgv[0]) return pDefaultName;
    const char *slash = strrchr(pArgv[0], '/');
    return slash ? slash + 1 : pArgv[0];
}

// The program's picture at every size compiled in (PNGs): no icon theme or image plug-in is
// needed to show it.
static QIcon prvProgramIcon() {
    QIcon icon;
    QDirIterator files(QStringLiteral(":/icons"), {QStringLiteral("ombrel-*.png")}, QDir::Files);
    while (files.hasNext())
        icon.addFile(files.next());
    return icon;
}

static std::string prvField(const char *field, size_t size) {
    return std::string(field, strnlen(field, size));
}

static void prvPrintUsage(const QBConfigParameters *cfg) {
    const std::string me = prvProgramName();
    const std::string product = prvField(cfg->app_name, sizeof cfg->app_name);
    std::string data;
    if (!folders_user_data_path(data)) data = "~/.local/share";
    const std::string settings = settings_user_file("Quenlaven", product.c_str());
    const std::string desktop = folders_desktop_path();
    printf(
        "Usage: %s [CARTRIDGE...]\n"
        "       %s -stdin\n"
        "%s %s\n"
        "\n"
        "  CARTRIDGE   a cartridge image to open: a plain image (.col, .rom), a gzip-compressed\n"
        "              one (.gz) or the first file of a zip archive (.zip)\n"
        "  -stdin      read the cartridge image from standard input, to its end (plain,\n"
        "              gzip or zip)\n"
        "  --help      print this help and exit\n"
        "  --version   print the version and exit\n"
        "  --          end of the options: every argument after it is a cartridge\n"
        "\n"
        "Files:\n"
        "  settings                   %s\n",
        me.c_str(), me.c_str(), product.c_str(),
        prvField(cfg->app_version, sizeof cfg->app_version).c_str(), settings.c_str());
    for (int32_t i = 0; cfg->output_folders && cfg->output_folders[i]; i++) {
        std::string folder = cfg->output_folders[i];
        std::string label = folder;
        for (char &c : label)
            c = char(tolower(static_cast<unsigned char>(c)));
        printf("  %-26s %s/Quenlaven/%s/%s\n", label.c_str(), data.c_str(), product.c_str(),
               folder.c_str());
    }
    // Those saved through a panel go where the user chooses.
    printf("  %-26s %s\n", "quick screenshots", desktop.c_str());
    printf("  %-26s %s\n", "quick audio recordings", desktop.c_str());
}

// Ends the program once what it printed on standard output is written: status 0, or 1 with
// the reason when the text could not be written (what names it).
[[noreturn]] static void prvEndAfterOutput(const char *what) {
    const bool failed = fflush(stdout) != 0 || ferror(stdout);
    if (failed) {
        const int error = errno;
        fprintf(stderr, "%s: the %s could not be written: %s\n", prvProgramName().c_str(), what,
                strerror(error));
        _exit(1);
    }
    _exit(0);
}

void fAppSetArguments(int argc, char **argv, const QBConfigParameters *cfg) {
    pArgv.assign(argv, argv + (argc > 0 ? 1 : 0));
    pArgc = argc > 0 ? 1 : 0;
    pOpenRequests.clear();
    pUseStdin = false;
    bool options = true;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!a) continue;
        if (options && strcmp(a, "--") == 0) {
            options = false;
            continue;
        }
        if (options && a[0] == '-') {
            if (strcasecmp(a, "-stdin") == 0) {
                pUseStdin = true;
                continue;
            }
            if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
                if (cfg) prvPrintUsage(cfg);
                prvEndAfterOutput("help");
            }
            if (strcmp(a, "--version") == 0) {
                if (cfg)
                    printf("%s %s\n", prvField(cfg->app_name, sizeof cfg->app_name).c_str(),
                           prvField(cfg->app_version, sizeof cfg->app_version).c_str());
                printf("Quobrix Library v%s\n", QB_LIBRARY_VERSION_STRING);
                prvEndAfterOutput("version");
            }
            fprintf(stderr, "%s: unknown option \"%s\"\nTry \"%s --help\" for the usage.\n",
                    prvProgramName().c_str(), a, prvProgramName().c_str());
            _exit(2);
        }
        pOpenRequests.push_back(a);
    }
}

uint8_t fAppUseStdin() { return pUseStdin ? 1 : 0; }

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
    // One that cannot be opened is refused with an alert, as from the Open panel.
    for (const std::string &path : pOpenRequests)
        applicationOpenFile(path);
    if (!fWindowExists() && fPrefsGetBool(QB_PREF_OPEN_AT_START)) fFileOpenPanel();
}

// A path made absolute and cleaned of "." and ".." with its bytes kept: a file name need not
// be UTF-8. The cleaning is textual and only "/" and "." take part, so it goes through Latin-1,
// which holds every byte as it is.
static std::string prvAbsolutePath(const std::string &path) {
    QByteArray bytes = QByteArray::fromStdString(path);
    char cwd[PATH_MAX];
    if (!bytes.startsWith('/') && getcwd(cwd, sizeof cwd)) bytes = QByteArray(cwd) + '/' + bytes;
    return QDir::cleanPath(QString::fromLatin1(bytes)).toLatin1().toStdString();
}

bool QBAppDelegate::applicationOpenFile(const std::string &path) {
    fFileOpenURL(prvAbsolutePath(path).c_str());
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
    pArgc = 1;
    pArgv.resize(1);
    pArgv.push_back(nullptr);
    display_guard_begin();
    gApplication = new QBAppOverride(pArgc, pArgv.data());
    display_guard_end();
    display_watch(fQuitDisplayLost);
    gApplication->setQuitOnLastWindowClosed(false);
    // The installed desktop entry carries the program's name.
    QGuiApplication::setDesktopFileName(QString::fromStdString(prvProgramName()));
    gApplication->setWindowIcon(prvProgramIcon());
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
