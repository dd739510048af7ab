// Screenshots, printing, the clipboard and the About panel: everything that turns the last
// emulated frame into a picture for the user. The pictures come from the back buffer the
// console finished in the last tick, before scaling; the scaling thread only reads it.
#include "qb_screenshot.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/panels.h"
#include "qb_capture.h"
#include "qb_file.h"
#include "qb_main.h"
#include "qb_main_loop.h"
#include "qb_render.h"

namespace {

// The name quick screenshots take while no file is open.
constexpr const char *UNTITLED_NAME = "Untitled";
// Quick screenshot numbers tried before giving up: a Desktop full of them never hangs.
constexpr int32_t MAX_SCREENSHOT_NUMBER = 100000;
// Native sizes beyond this are not a frame this front end can show.
constexpr uint32_t MAX_SIDE = 4096;
constexpr int32_t THUMBNAIL_FONT_PIXELS = 12;

QPrinter *pPrinter; // the shared print settings, made on first use and kept

// A name beside target for a temporary file: target, "." and 6 letters or digits.
std::string temporary_name(const std::string &target) {
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static uint32_t state = uint32_t(getpid()) * 2654435761u ^ uint32_t(time(nullptr));
    std::string name = target + ".";
    for (int i = 0; i < 6; i++) {
        state = state * 1664525u + 1013904223u;
        name += kDigits[(state >> 16) % 62];
    }
    return name;
}

QString field_text(const char *field, size_t size) {
    return QString::fromUtf8(field, qsizetype(strnlen(field, size)));
}

QString current_name() {
    if (gCurrentFileURL.empty()) return QString();
    return QString::fromStdString(folders_last_component(gCurrentFileURL));
}

void copy_frame(QImage &image, const Pixel555 *frame, int bw, int bh, int left, int top) {
    for (int y = 0; y < bh; y++)
        memcpy(reinterpret_cast<Pixel555 *>(image.scanLine(top + y)) + left,
               frame + size_t(y) * size_t(bw), size_t(bw) * sizeof(Pixel555));
}

QPrinter *printer() {
    if (!pPrinter) pPrinter = new QPrinter(QPrinter::HighResolution);
    return pPrinter;
}

} // namespace

// ---- Capture ----

QSize fCaptureThumbnailLimit(void) {
    uint32_t vw = gConfigParameters ? gConfigParameters->video_width : 0;
    uint32_t vh = gConfigParameters ? gConfigParameters->video_height : 0;
    if (vw == 0 || vh == 0 || vw > MAX_SIDE || vh > MAX_SIDE) vw = vh = MAX_SIDE;
    return QSize(int(vw), int(vh) + QB_THUMBNAIL_STRIP_ROWS);
}

QImage fCaptureImage(int32_t thumbnail) {
    const Pixel555 *frame = gBackVideoBuffer[gBackBufferIndex & 1];
    const int bw = int(gBackVideoWidth), bh = int(gBackVideoHeight);
    if (!frame || !gConfigParameters || bw <= 0 || bh <= 0) return QImage();
    int vw = int(gConfigParameters->video_width), vh = int(gConfigParameters->video_height);
    // A native size no window could have stands for the frame's own.
    if (vw <= 0 || vh <= 0 || uint32_t(vw) > MAX_SIDE || uint32_t(vh) > MAX_SIDE) {
        vw = bw;
        vh = bh;
    }

    if (!thumbnail) {
        QImage image(bw, bh, QImage::Format_RGB555);
        if (image.isNull()) {
            fAssert("image", __FILE__, __LINE__);
            return image;
        }
        copy_frame(image, frame, bw, bh, 0, 0);
        return image;
    }

    const int height = vh + QB_THUMBNAIL_STRIP_ROWS;
    QImage image(vw, height, QImage::Format_RGB555);
    if (image.isNull()) {
        fAssert("image", __FILE__, __LINE__);
        return image;
    }
    image.fill(0);
    bool scaled = false;
    if (bw == vw && bh == vh) {
        copy_frame(image, frame, bw, bh, 0, 0);
    } else if (vw < bw || vh < bh) {
        scaled = true;
    } else {
        const int top = (vh - bh) / 2 + (vh >= bh + 11 ? 11 : 0);
        copy_frame(image, frame, bw, bh, (vw - bw) / 2, top);
    }

    QPainter painter(&image);
    if (!painter.isActive()) {
        fAssert("c", __FILE__, __LINE__);
        return image;
    }
    // A border around the whole picture, then the strip of the bottom rows with the name.
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0, 0, vw, height));
    painter.fillRect(QRect(0, vh, vw, QB_THUMBNAIL_STRIP_ROWS), Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(THUMBNAIL_FONT_PIXELS);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(6, height - 7), current_name());

    if (scaled) {
        // The frame drawn smaller, aspect-fitted (or stretched) above the strip; y counts
        // from the bottom of the picture.
        double x, y, w, h;
        if (gConfigParameters->stretch_recent_screenshot) {
            x = 0, y = QB_THUMBNAIL_STRIP_ROWS, w = vw, h = vh;
        } else {
            const double sx = double(std::min(bw, vw)) / double(std::max(bw, vw));
            const double sy = double(std::min(bh, vh)) / double(std::max(bh, vh));
            const double s = std::min(sx, sy);
            w = bw * s;
            h = bh * s;
            x = vw > w ? (vw - w) / 2 : 0;
            y = vh > h + QB_THUMBNAIL_STRIP_ROWS ? (vh + QB_THUMBNAIL_STRIP_ROWS - h) / 2
                                                 : QB_THUMBNAIL_STRIP_ROWS;
        }
        const QRectF target(x, height - y - h, w, h);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, fCaptureImage(0));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(target.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    return image;
}

// ---- Files ----

uint8_t fScreenshotWritePNG(const QImage &image, const std::string &path, QString *error) {
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return uint8_t(0);
    };
    if (image.isNull()) return fail(QStringLiteral("There is no picture to save."));
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return fail(QStringLiteral("PNG encoding failed."));
    // A link is followed: the file it names is replaced, not the link.
    const std::string target = folders_resolve(path);
    struct stat existing;
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return fail(QString::fromLocal8Bit(strerror(EISDIR)));
    if (exists && access(target.c_str(), W_OK) != 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    // A new file is written unnamed (O_TMPFILE) where the system can, and linked in place once
    // complete, so that its name needs no room for a temporary's suffix; a replaced file, or one
    // on a file system without unnamed files, under a temporary name beside it that is renamed
    // over the target. Either is made as a plain creation would make the file (the umask
    // applies); a replaced file keeps its permissions.
    const size_t cut = target.find_last_of('/');
    const std::string folder = cut == std::string::npos ? "."
                               : cut == 0               ? "/"
                                                        : target.substr(0, cut);
    int fd = -1;
    if (!exists && access("/proc/self/fd", X_OK) == 0)
        fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    const bool unnamed = fd >= 0;
    std::string temp;
    for (int attempt = 0; !unnamed && attempt < 100; attempt++) {
        temp = temporary_name(target);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) return fail(QString::fromLocal8Bit(strerror(errno)));
    int reason = 0;
    if (exists && fchmod(fd, existing.st_mode & 07777) != 0) reason = errno;
    for (qsizetype done = 0; !reason && done < png.size();) {
        const ssize_t n = write(fd, png.constData() + done, size_t(png.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            reason = n < 0 ? errno : EIO;
        else
            done += n;
    }
    // Flushed to the disk before it takes the name, so that a crash leaves the old file or the
    // new one.
    if (!reason && fsync(fd) != 0) reason = errno;
    if (!reason && unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0)
            reason = errno;
    }
    if (close(fd) != 0 && !reason) reason = errno;
    if (!reason && (unnamed || rename(temp.c_str(), target.c_str()) == 0)) return 1;
    if (!reason) reason = errno;
    if (!unnamed) unlink(temp.c_str());
    return fail(QString::fromLocal8Bit(strerror(reason)));
}

int32_t fScreenshotNextNumber(const std::string &folder, const std::string &name,
                              std::string *path) {
    for (int32_t n = 0; n < MAX_SCREENSHOT_NUMBER; n++) {
        char extension[32];
        snprintf(extension, sizeof extension, ".%.3i.png", int(n));
        const std::string candidate = folder + "/" + name + extension;
        // Any directory entry counts, a dangling link included: nothing is written through it.
        struct stat st;
        if (lstat(candidate.c_str(), &st) == 0) continue;
        if (path) *path = candidate;
        return n;
    }
    return -1;
}

// The folder and the file's name are used as bytes: neither need be UTF-8.
void fQuickScreenshot(void) {
    const QImage image = fCaptureImage(0);
    if (image.isNull()) return;
    std::string desktop;
    if (!folders_desktop(desktop)) {
        fprintf(stderr, "Quick screenshot: no Desktop folder.\n");
        fDisplayPlacard("Quick Screenshot Failed");
        return;
    }
    const std::string name =
        gCurrentFileURL.empty() ? UNTITLED_NAME : folders_last_component(gCurrentFileURL);
    std::string path;
    QString error;
    const int32_t n = fScreenshotNextNumber(desktop, name, &path);
    if (n < 0 || !fScreenshotWritePNG(image, path, &error)) {
        fprintf(stderr, "Quick screenshot: %s\n",
                n < 0 ? "every number is taken" : error.toUtf8().constData());
        fDisplayPlacard("Quick Screenshot Failed");
        return;
    }
    char placard[64];
    snprintf(placard, sizeof placard, "Quick Screenshot (%.3i)", int(n));
    fDisplayPlacard(placard);
}

void fSaveScreenshot(void) {
    const QImage image = fCaptureImage(0);
    if (image.isNull()) return;
    SavePanelOptions options{"Save Screenshot as PNG File", "Screenshot.png", "png"};
    std::string path;
    if (!panels_save(options, path)) return;
    QString error;
    if (!fScreenshotWritePNG(image, path, &error))
        fHeadsUpAlert("The screenshot could not be saved.", error.toUtf8().constData());
}

// ---- Clipboard and printing ----

void fCopyToClipboard(void) {
    const QImage image = fCaptureImage(0);
    if (image.isNull()) return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    clipboard->clear();
    clipboard->setImage(image);
}

void fPrintScreen(void) {
    const QImage image = fCaptureImage(0);
    if (image.isNull()) return;
    QPrinter *p = printer();
    QPrintDialog dialog(p);
    if (dialog.exec() != QDialog::Accepted) return;
    if (!fScreenshotPrint(p, image, gBackVideoWidth, gBackVideoHeight))
        fHeadsUpAlert("The screen could not be printed.", nullptr);
}

uint8_t fScreenshotPrint(QPrinter *printer, const QImage &image, uint32_t width, uint32_t height) {
    if (!printer || image.isNull()) return 0;
    QPainter painter;
    if (!painter.begin(printer)) return 0;
    // The frame at one point per pixel, centred on the page and clipped to it, not scaled.
    const QRectF page = printer->pageRect(QPrinter::DevicePixel);
    const double w = double(width) * printer->resolution() / 72.0;
    const double h = double(height) * printer->resolution() / 72.0;
    painter.setClipRect(QRectF(0, 0, page.width(), page.height()));
    painter.drawImage(QRectF((page.width() - w) / 2, (page.height() - h) / 2, w, h), image);
    return painter.end() ? 1 : 0;
}

void fPageSetup(void) {
    QPageSetupDialog dialog(printer());
    dialog.exec();
}

// ---- About ----

QString fAboutCredits(void) {
    char credits[256];
    snprintf(
        credits, sizeof credits, "Original version by %s\nLinux version by %s",
        field_text(gConfigParameters->original_author, sizeof gConfigParameters->original_author)
            .toUtf8()
            .constData(),
        field_text(gConfigParameters->macintosh_author, sizeof gConfigParameters->macintosh_author)
            .toUtf8()
            .constData());
    return QString::fromUtf8(credits);
}

void fAboutPanel(void) {
    const QString name =
        field_text(gConfigParameters->app_name, sizeof gConfigParameters->app_name);
    QDialog dialog;
    dialog.setWindowTitle(QString("About %1").arg(name));
    auto *layout = new QVBoxLayout(&dialog);
    auto add = [&](const QString &text, int pixels, bool bold) {
        auto *label = new QLabel(text, &dialog);
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        if (pixels) font.setPixelSize(pixels);
        font.setBold(bold);
        label->setFont(font);
        layout->addWidget(label);
    };
    add(name, 18, true);
    add(field_text(gConfigParameters->app_version, sizeof gConfigParameters->app_version), 0,
        false);
    add(fAboutCredits(), 0, false);
    add(QStringLiteral("Copyright \u00A9 the Ombrel authors. All rights reserved."), 11, false);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}
