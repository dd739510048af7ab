// The recent-files list in three parallel arrays of nine slots, written to the settings store
// after every change and read back once at start. Stored values are checked as they are
// read: a value that is not a file URL, or names no existing file, leaves its slot empty. A
// thumbnail that is missing, is not valid Base64 of a readable picture, or is larger than the
// program writes (refused unread) leaves its entry without one: a file opened in a run that
// never closed it has none.
#include "qb_recent.h"

#include <QAction>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMenu>
#include <QUrl>
#include <sys/stat.h>

#include "platform/folders.h"
#include "platform/settings.h"
#include "qb_capture.h"
#include "qb_file.h"
#include "qb_main.h"
#include "qb_menus.h"
#include "qb_menus_items.h"
#include "qb_prefs.h"

namespace {

uint8_t pRecentInited;
uint8_t pRecentValid[QB_RECENT_COUNT];
std::string pRecentURL[QB_RECENT_COUNT]; // the file's absolute path; empty for none
QImage pRecentScreenshot[QB_RECENT_COUNT];

// Base64 of a thumbnail's TIFF: four bytes per pixel, doubled for an LZW that gains
// nothing, and room for the header.
qsizetype thumbnail_text_limit(QSize limit) {
    return (qsizetype(limit.width()) * limit.height() * 8 + 4096) / 3 * 4;
}
// TIFF compression 1 is LZW in Qt's TIFF writer.
constexpr int TIFF_LZW = 1;

std::string key(const char *base, int32_t n) { return std::string(base) + std::to_string(n); }

void empty_slot(int32_t n) {
    pRecentValid[n] = 0;
    pRecentURL[n].clear();
    pRecentScreenshot[n] = QImage();
}

bool is_utf8(const QByteArray &bytes) { return QString::fromUtf8(bytes).toUtf8() == bytes; }

// A path's file URL. A file name is any bytes: one that is not UTF-8 is percent-encoded byte
// by byte, since the toolkit's text would replace those bytes.
std::string url_text(const std::string &path) {
    const QByteArray bytes = QByteArray::fromStdString(path);
    if (!is_utf8(bytes)) return "file://" + bytes.toPercentEncoding("/").toStdString();
    return QUrl::fromLocalFile(QString::fromStdString(path))
        .toString(QUrl::FullyEncoded)
        .toStdString();
}

// The absolute path of a stored file URL, or an empty text for anything else.
std::string url_path(const std::string &text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) return "";
    // Percent-encoded bytes that are not UTF-8 are the name's own bytes.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (url.host().isEmpty() && bytes.startsWith('/') && !bytes.contains('\0') && !is_utf8(bytes))
        return bytes.toStdString();
    const QString path = url.toLocalFile();
    if (!path.startsWith('/')) return "";
    return path.toStdString();
}

bool file_exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string encode_thumbnail(const QImage &image) {
    if (image.isNull()) return "";
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly)) return "";
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(TIFF_LZW);
    if (!writer.write(image)) return "";
    return data.toBase64().toStdString();
}

// The stored thumbnail, or a null image. Anything larger than the program ever writes is
// refused from its text length or the picture's header, before it is decoded.
QImage decode_thumbnail(const std::string &text) {
    if (text.empty()) return QImage();
    const QSize limit = fCaptureThumbnailLimit();
    if (qsizetype(text.size()) > thumbnail_text_limit(limit)) return QImage();
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return QImage();
    QByteArray data = decoded.decoded;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid()) return QImage();
    if (size.width() > limit.width() || size.height() > limit.height()) return QImage();
    QImage image = reader.read();
    // The header's size is the picture's; a reader that disagrees is not trusted.
    if (image.width() > limit.width() || image.height() > limit.height()) return QImage();
    return image;
}

void prvRecentCompact() {
    for (int32_t i = 0; i < QB_RECENT_COUNT - 1; i++) {
        if (pRecentValid[i]) continue;
        pRecentValid[i] = pRecentValid[i + 1];
        pRecentURL[i] = pRecentURL[i + 1];
        pRecentScreenshot[i] = pRecentScreenshot[i + 1];
        empty_slot(i + 1);
    }
}

void prvRecentBuildMenu() {
    if (!gOpenRecentMenu) return;
    // The items go later: one of them may be the item whose action is running.
    for (QAction *a : gOpenRecentMenu->actions()) {
        gOpenRecentMenu->removeAction(a);
        a->deleteLater();
    }
    for (int32_t n = 0; n < QB_RECENT_COUNT; n++) {
        if (!pRecentValid[n]) continue;
        fMenusAddItem(gOpenRecentMenu,
                      QString::fromStdString(folders_last_component(pRecentURL[n])), nullptr,
                      QB_ACTION_RECENT_SELECT, uint32_t(n));
    }
    gOpenRecentMenu->addSeparator();
    fMenusAddItem(gOpenRecentMenu, "Clear Menu", nullptr, QB_ACTION_RECENT_CLEAR, 0);
}

void prvRecentWrite() {
    for (int32_t n = 0; n < QB_RECENT_COUNT; n++) {
        const std::string fk = key(QB_PREF_RECENT_FILEPATH, n);
        const std::string sk = key(QB_PREF_RECENT_SCREENSHOT, n);
        if (pRecentURL[n].empty())
            settings_remove(fk.c_str());
        else
            settings_set_string(fk.c_str(), url_text(pRecentURL[n]).c_str());
        const std::string thumb = encode_thumbnail(pRecentScreenshot[n]);
        if (thumb.empty())
            settings_remove(sk.c_str());
        else
            settings_set_string(sk.c_str(), thumb.c_str());
    }
    settings_sync();
}

// Puts path first and writes the list; false when nothing changed.
bool prvRecentPutFirst(const std::string &path, uint8_t refresh) {
    if (path.empty()) return false;
    for (int32_t n = 0; n < QB_RECENT_COUNT; n++) {
        if (!pRecentValid[n] || pRecentURL[n] != path) continue;
        if (!refresh) return false;
        empty_slot(n);
    }
    prvRecentCompact();
    for (int32_t n = QB_RECENT_COUNT - 1; n >= 1; n--) {
        pRecentValid[n] = pRecentValid[n - 1];
        pRecentURL[n] = pRecentURL[n - 1];
        pRecentScreenshot[n] = pRecentScreenshot[n - 1];
    }
    pRecentValid[0] = 1;
    pRecentURL[0] = path;
    const uint8_t noThumbnails = gConfigParameters && gConfigParameters->no_recent_screenshots;
    pRecentScreenshot[0] = (refresh && !noThumbnails) ? fCaptureImage(1) : QImage();
    prvRecentWrite();
    return true;
}

} // namespace

void fRecentInit(void) {
    if (pRecentInited) {
        fAssert("pRecentInited == NO", __FILE__, __LINE__);
        return;
    }
    pRecentInited = 1;
    for (int32_t n = 0; n < QB_RECENT_COUNT; n++) {
        empty_slot(n);
        const std::string text = settings_get_string(key(QB_PREF_RECENT_FILEPATH, n).c_str());
        if (text.size() < 5) continue;
        const std::string path = url_path(text);
        if (path.empty()) continue;
        pRecentURL[n] = path;
        if (!file_exists(path)) continue;
        pRecentScreenshot[n] =
            decode_thumbnail(settings_get_string(key(QB_PREF_RECENT_SCREENSHOT, n).c_str()));
        pRecentValid[n] = 1;
    }
    prvRecentCompact();
    prvRecentBuildMenu();
}

void fRecentAdd(const std::string &path, uint8_t refresh) {
    if (prvRecentPutFirst(path, refresh)) prvRecentBuildMenu();
}

void fRecentAddUnshown(const std::string &path) { prvRecentPutFirst(path, 1); }

void fRecentClear(void) {
    for (int32_t n = 0; n < QB_RECENT_COUNT; n++) {
        empty_slot(n);
        settings_remove(key(QB_PREF_RECENT_FILEPATH, n).c_str());
        settings_remove(key(QB_PREF_RECENT_SCREENSHOT, n).c_str());
    }
    settings_sync();
    prvRecentBuildMenu();
}

void fRecentSelect(int32_t slot) {
    if (slot < 0 || slot >= QB_RECENT_COUNT || !pRecentValid[slot]) return;
    const std::string path = pRecentURL[slot];
    if (fFileOpenURL(path.c_str())) return;
    // The console refused the file: it leaves the list, in memory and in the store, so that
    // it does not come back at the next start.
    for (int32_t n = 0; n < QB_RECENT_COUNT; n++)
        if (pRecentValid[n] && pRecentURL[n] == path) empty_slot(n);
    prvRecentCompact();
    prvRecentWrite();
    prvRecentBuildMenu();
}

int32_t fRecentPicker(int32_t) { return 0; }

uint8_t fRecentEntry(int32_t slot, std::string *path, uint8_t *hasThumbnail) {
    if (slot < 0 || slot >= QB_RECENT_COUNT) return 0;
    if (path) *path = pRecentURL[slot];
    if (hasThumbnail) *hasThumbnail = pRecentScreenshot[slot].isNull() ? 0 : 1;
    return pRecentValid[slot];
}

void prvRecentReset(void) {
    pRecentInited = 0;
    for (int32_t n = 0; n < QB_RECENT_COUNT; n++)
        empty_slot(n);
}
