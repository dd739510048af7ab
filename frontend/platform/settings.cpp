// The settings store on QSettings (INI format), with the registered defaults in a map beside
// it. One mutex guards both, so the scaling thread may read while the main thread writes.
#include "settings.h"

#include <QSettings>
#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace {

struct Default {
    bool is_text;
    int64_t number;
    std::string text;
};

std::mutex pLock;
std::unique_ptr<QSettings> pStore;
std::map<std::string, Default> pDefaults;

QSettings *store() {
    // A read before any open goes to a store of its own, never to another program's file.
    if (!pStore)
        pStore = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             "Quenlaven", "Ombrel");
    return pStore.get();
}

QString qkey(const char *key) { return QString::fromUtf8(key); }

} // namespace

void settings_open(const char *organisation, const char *application) {
    std::lock_guard<std::mutex> hold(pLock);
    if (pStore) pStore->sync();
    pStore = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                         QString::fromUtf8(organisation),
                                         QString::fromUtf8(application));
}

std::string settings_user_file(const char *organisation, const char *application) {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QString::fromUtf8(organisation),
                     QString::fromUtf8(application))
        .fileName()
        .toStdString();
}

void settings_open_file(const char *path) {
    std::lock_guard<std::mutex> hold(pLock);
    if (pStore) pStore->sync();
    pStore = std::make_unique<QSettings>(QString::fromUtf8(path), QSettings::IniFormat);
}

uint8_t settings_is_open(void) {
    std::lock_guard<std::mutex> hold(pLock);
    return pStore ? 1 : 0;
}

void settings_close(void) {
    std::lock_guard<std::mutex> hold(pLock);
    if (pStore) pStore->sync();
    pStore.reset();
    pDefaults.clear();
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
    return store()->contains(qkey(key)) ? 1 : 0;
}

int64_t settings_get_int(const char *key) {
    std::lock_guard<std::mutex> hold(pLock);
    auto d = pDefaults.find(key);
    int64_t fallback = (d != pDefaults.end() && !d->second.is_text) ? d->second.number : 0;
    QVariant v = store()->value(qkey(key));
    if (!v.isValid()) return fallback;
    bool ok = false;
    // INI values come back as text; "true"/"false" are accepted for hand-edited files.
    QString text = v.toString().trimmed();
    qlonglong n = text.toLongLong(&ok);
    if (ok) return n;
    if (text.compare("true", Qt::CaseInsensitive) == 0) return 1;
    if (text.compare("false", Qt::CaseInsensitive) == 0) return 0;
    return fallback;
}

std::string settings_get_string(const char *key) {
    std::lock_guard<std::mutex> hold(pLock);
    QVariant v = store()->value(qkey(key));
    if (v.isValid()) return v.toString().toStdString();
    auto d = pDefaults.find(key);
    if (d == pDefaults.end()) return "";
    return d->second.is_text ? d->second.text : std::to_string(d->second.number);
}

void settings_set_int(const char *key, int64_t value) {
    std::lock_guard<std::mutex> hold(pLock);
    store()->setValue(qkey(key), qlonglong(value));
}

void settings_set_string(const char *key, const char *value) {
    std::lock_guard<std::mutex> hold(pLock);
    store()->setValue(qkey(key), QString::fromUtf8(value ? value : ""));
}

void settings_remove(const char *key) {
    std::lock_guard<std::mutex> hold(pLock);
    store()->remove(qkey(key));
}

void settings_sync(void) {
    std::lock_guard<std::mutex> hold(pLock);
    if (pStore) pStore->sync();
}
