// The settings store on QSettings (INI format), with the registered defaults in a map beside
// it. One mutex guards both, so the scaling thread may read while the main thread writes.
//
// The file is used only while it is a regular file (reached directly or through links) or
// missing: QSettings opens it with a blocking read and replaces it by a rename at each write,
// so a FIFO would stall the program and a link to a device would see the device replaced. Any
// other kind of file is said once on standard error and left alone: the store then keeps its
// values in memory for the rest of the run. The kind is checked when the store opens and again
// before every write.
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QSettings>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Default {
    bool is_text;
    int64_t number;
    std::string text;
};

std::mutex pLock;
std::unique_ptr<QSettings> pStore;
std::string pPath;                  // the file of the store, "" before any open
bool pInMemory = false;             // the file is not used; values live in pMemory
std::map<QString, QString> pMemory; // the values while pInMemory
std::vector<QSettings *> pRetired;  // stores let go without their writing destructor
std::map<std::string, Default> pDefaults;
bool pWriteFailed = false; // a write of this store failed (and was said)
SettingsReportHook pReportHook = nullptr;

QString qkey(const char *key) { return QString::fromUtf8(key); }

// The kind of what path names when it is neither a regular file nor missing, else "".
std::string prvUnusableKind(const std::string &path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "";
    if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? "a link to nothing" : "";
    if (S_ISREG(st.st_mode)) return "";
    if (S_ISFIFO(st.st_mode)) return "a named pipe";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "not a regular file";
}

void prvSayUnusable(const std::string &path, const std::string &kind) {
    fprintf(stderr,
            "Settings: %s is %s, not a regular file; it is left alone, the settings start from "
            "their defaults and are not saved.\n",
            path.c_str(), kind.c_str());
}

std::string prvSync();

// Opens the store on path, or keeps it in memory when path is unusable, after the store open
// before has written its changes. Returns what prvSync returned for that one. Lock held.
std::string prvOpen(const std::string &path) {
    const std::string failed = prvSync();
    pStore.reset();
    pMemory.clear();
    pWriteFailed = false;
    pPath = path;
    const std::string kind = prvUnusableKind(path);
    pInMemory = !kind.empty();
    if (pInMemory)
        prvSayUnusable(path, kind);
    else
        pStore = std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
    return failed;
}

// A read before any open goes to the product's own file, never to another program's.
void prvEnsureOpen() {
    if (!pStore && !pInMemory) prvOpen(settings_user_file("Quenlaven", "Ombrel"));
}

// The store's file has turned into something else since it opened: its values move to memory
// and the file is not written again. The QSettings object is kept, never destroyed, because
// its destructor would write pending changes. Lock held.
void prvLetGo(const std::string &kind) {
    prvSayUnusable(pPath, kind);
    for (const QString &k : pStore->allKeys())
        pMemory[k] = pStore->value(k).toString();
    QCoreApplication::removePostedEvents(pStore.get(), QEvent::UpdateRequest);
    pRetired.push_back(pStore.release());
    pInMemory = true;
}

// Writes pending changes when the file is still usable. Returns the file's path when a write
// has failed and that was not yet reported, else "". QSettings keeps its first error until the
// store is made again, so a failure is reported once per store. Lock held.
std::string prvSync() {
    if (!pStore) return "";
    const std::string kind = prvUnusableKind(pPath);
    if (!kind.empty()) {
        prvLetGo(kind);
        return "";
    }
    pStore->sync();
    if (pStore->status() == QSettings::NoError || pWriteFailed) return "";
    pWriteFailed = true;
    return pPath;
}

void prvReport(const std::string &path, SettingsReportHook hook) {
    if (path.empty()) return;
    fprintf(stderr,
            "Settings: cannot write %s (its folder cannot be written, or the disk is full); "
            "the changes are not saved and the file keeps what it held before.\n",
            path.c_str());
    if (hook) hook("Settings Could Not Be Saved");
}

bool prvGet(const char *key, QString &out) {
    prvEnsureOpen();
    if (pInMemory) {
        auto it = pMemory.find(qkey(key));
        if (it == pMemory.end()) return false;
        out = it->second;
        return true;
    }
    QVariant v = pStore->value(qkey(key));
    if (!v.isValid()) return false;
    out = v.toString();
    return true;
}

void prvSet(const char *key, const QString &value, bool is_number, qlonglong number) {
    prvEnsureOpen();
    if (pInMemory)
        pMemory[qkey(key)] = value;
    else if (is_number)
        pStore->setValue(qkey(key), number);
    else
        pStore->setValue(qkey(key), value);
}

} // namespace

void settings_open(const char *organisation, const char *application) {
    settings_open_file(settings_user_file(organisation, application).c_str());
}

std::string settings_user_file(const char *organisation, const char *application) {
    // The place QSettings gives a per-user INI file: $XDG_CONFIG_HOME (a relative value taken
    // from the working folder), else ~/.config.
    const char *home = getenv("HOME");
    QString base = QString::fromLocal8Bit(home && *home ? home : "/") + "/.config";
    const char *xdg = getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) base = QDir::current().absoluteFilePath(QString::fromLocal8Bit(xdg));
    const QString file = base + "/" + QString::fromUtf8(organisation) + "/" +
                         QString::fromUtf8(application) + ".ini";
    return QDir::cleanPath(file).toStdString();
}

void settings_open_file(const char *path) {
    std::string failed;
    SettingsReportHook hook;
    {
        std::lock_guard<std::mutex> hold(pLock);
        failed = prvOpen(path);
        hook = pReportHook;
    }
    prvReport(failed, hook);
}

uint8_t settings_is_open(void) {
    std::lock_guard<std::mutex> hold(pLock);
    return pStore || pInMemory ? 1 : 0;
}

uint8_t settings_saves_to_file(void) {
    std::lock_guard<std::mutex> hold(pLock);
    return pStore ? 1 : 0;
}

void settings_close(void) {
    std::string failed;
    SettingsReportHook hook;
    {
        std::lock_guard<std::mutex> hold(pLock);
        failed = prvSync();
        hook = pReportHook;
        pStore.reset();
        pInMemory = false;
        pMemory.clear();
        pPath.clear();
        pDefaults.clear();
    }
    prvReport(failed, hook);
}

void settings_register_int(const char *key, int64_t value) {
    std::lock_guard<std::mutex> hold(pLock);
    pDefaults[key] = Default{false, value, {}};
}

void settings_register_string(const char *key, const char *value) {
    std::lock_guard<std::mutex> hold(pLock);
    pDefaults[key] = Default{true, 0, value ? value : ""};
}

void settings_clear_defaults(void) {
    std::lock_guard<std::mutex> hold(pLock);
    pDefaults.clear();
}

uint8_t settings_has(const char *key) {
    std::lock_guard<std::mutex> hold(pLock);
    QString unused;
    return prvGet(key, unused) ? 1 : 0;
}

int64_t settings_get_int(const char *key) {
    std::lock_guard<std::mutex> hold(pLock);
    auto d = pDefaults.find(key);
    int64_t fallback = (d != pDefaults.end() && !d->second.is_text) ? d->second.number : 0;
    QString text;
    if (!prvGet(key, text)) return fallback;
    bool ok = false;
    // INI values come back as text; "true"/"false" are accepted for hand-edited files.
    text = text.trimmed();
    qlonglong n = text.toLongLong(&ok);
    if (ok) return n;
    if (text.compare("true", Qt::CaseInsensitive) == 0) return 1;
    if (text.compare("false", Qt::CaseInsensitive) == 0) return 0;
    return fallback;
}

std::string settings_get_string(const char *key) {
    std::lock_guard<std::mutex> hold(pLock);
    QString text;
    if (prvGet(key, text)) return text.toStdString();
    auto d = pDefaults.find(key);
    if (d == pDefaults.end()) return "";
    return d->second.is_text ? d->second.text : std::to_string(d->second.number);
}

void settings_set_int(const char *key, int64_t value) {
    std::lock_guard<std::mutex> hold(pLock);
    prvSet(key, QString::number(qlonglong(value)), true, qlonglong(value));
}

void settings_set_string(const char *key, const char *value) {
    std::lock_guard<std::mutex> hold(pLock);
    prvSet(key, QString::fromUtf8(value ? value : ""), false, 0);
}

void settings_remove(const char *key) {
    std::lock_guard<std::mutex> hold(pLock);
    prvEnsureOpen();
    if (pInMemory)
        pMemory.erase(qkey(key));
    else
        pStore->remove(qkey(key));
}

uint8_t settings_sync(void) {
    std::string failed;
    SettingsReportHook hook;
    uint8_t ok;
    {
        std::lock_guard<std::mutex> hold(pLock);
        failed = prvSync();
        hook = pReportHook;
        ok = pWriteFailed ? 0 : 1;
    }
    prvReport(failed, hook);
    return ok;
}

void settings_set_report_hook(SettingsReportHook hook) {
    std::lock_guard<std::mutex> hold(pLock);
    pReportHook = hook;
}
