// The frame capture: a picture of the frame the console rendered last, taken from the current
// back buffer before any scaling, plain or as the recent list's thumbnail (the frame at the
// native size above a black strip of 22 rows holding the file's name). Pictures are
// QImage::Format_RGB555, whose pixels are Pixel555 values. Used by qb_screenshot and
// qb_recent; main thread, between ticks.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

class QPrinter;

constexpr int32_t QB_THUMBNAIL_STRIP_ROWS = 22;

// thumbnail 0: the frame at the back-buffer size; 1: the thumbnail. A null image when no
// frame buffers exist yet.
QImage fCaptureImage(int32_t thumbnail);

// The largest thumbnail fCaptureImage(1) makes in this run: the block's native frame size
// above the strip, or the largest frame the buffers allow when the native size is unusable.
QSize fCaptureThumbnailLimit(void);

// Writes image as a PNG file at path (its bytes as they are: a file name need not be UTF-8)
// through a temporary beside it, replaced only once the whole file is written: a failure leaves
// no partial file and keeps an older one. Returns 1 on success; on failure 0 with the reason in
// *error when given.
uint8_t fScreenshotWritePNG(const QImage &image, const std::string &path, QString *error);

// The candidate names of quick screenshots: name + ".%.3i.png" of n in folder, the first n
// from 0 for which no file exists (-1 when every number up to the limit is taken).
int32_t fScreenshotNextNumber(const std::string &folder, const std::string &name,
                              std::string *path);

// Prints image on printer's page at one point per pixel of width × height points, centred and
// clipped to the page, not scaled. Returns 0 when the printer cannot be painted on.
uint8_t fScreenshotPrint(QPrinter *printer, const QImage &image, uint32_t width, uint32_t height);

// "Original version by %s\nMacintosh version by %s" of the two authors, at most 255
// characters.
QString fAboutCredits(void);
