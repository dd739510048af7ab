// Measures the running program in the end-to-end setting (private Xvfb, our picture
// cartridge): processor time (user plus system) over 10 seconds and the frame rate the program
// shows in its corner, once a second, for Plain 1x and HQ2X. Prints figures; asserts nothing.
// Not a ctest: run it by hand, optionally with a folder to save the last captures in.
//
//   video_e2e_measure [capture-folder]
#include <QImage>
#include <QString>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/cartridges/test_cartridges.h"
#include "x_session.h"

// The digits' glyph rows 1-7 as bit masks, bit 5 leftmost.
static const uint8_t GLYPHS[10][7] = {
    {0x0C, 0x12, 0x12, 0x12, 0x12, 0x12, 0x0C}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x04},
    {0x0C, 0x12, 0x02, 0x04, 0x08, 0x10, 0x1E}, {0x0C, 0x12, 0x02, 0x04, 0x02, 0x12, 0x0C},
    {0x02, 0x06, 0x0A, 0x12, 0x1E, 0x02, 0x02}, {0x1E, 0x10, 0x1C, 0x02, 0x02, 0x12, 0x0C},
    {0x0C, 0x10, 0x1C, 0x12, 0x12, 0x12, 0x0C}, {0x1E, 0x02, 0x04, 0x04, 0x08, 0x08, 0x08},
    {0x0C, 0x12, 0x12, 0x0C, 0x12, 0x12, 0x0C}, {0x0C, 0x12, 0x12, 0x12, 0x0E, 0x02, 0x0C},
};

// The value of the frame-rate digits in the top right corner of the view, or -1. The view is
// the window's bottom 192 * size rows; the menu bar lies above it.
static int read_rate(const std::vector<uint32_t> &rgb, int w, int h, int size) {
    const int top = h - 192 * size;
    if (top < 0 || w < 24) return -1;
    auto lit = [&](int x, int y) {
        const uint32_t c = rgb[size_t(y + top) * w + x];
        return ((c >> 16) & 0xFF) >> 3 == 13 && ((c >> 8) & 0xFF) >> 3 == 31;
    };
    int value = 0, scale = 1, digits = 0;
    for (int d = 0; d < 4; d++) {
        const int left = w - 6 * (d + 1);
        int found = -1;
        for (int g = 0; g < 10 && found < 0; g++) {
            bool same = true;
            for (int r = 0; r < 7 && same; r++)
                for (int x = 0; x < 6 && same; x++)
                    same = lit(left + x, r + 1) == bool((GLYPHS[g][r] >> (5 - x)) & 1);
            if (same) found = g;
        }
        if (found < 0) break;
        value += found * scale;
        scale *= 10;
        digits++;
    }
    return digits ? value : -1;
}

int main(int argc, char **argv) {
    XSession s;
    std::string why;
    if (!xsession_start(&s, &why)) {
        fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    struct {
        const char *name, *type;
        int size;
    } configs[] = {{"Plain 1x", "Plain", 1}, {"HQ2X", "HQ2X", 2}};
    for (auto &c : configs) {
        xsession_write_prefs(
            &s, {{"QB::Video::BlitterSize", c.size}, {"QB::Interface::DisplayFrameRate", 1}},
            {{"QB::Video::BlitterType", c.type}});
        const pid_t child = xsession_launch(&s, OMBREL_PROGRAM, {OMBREL_CART_PICTURE}, "");
        const unsigned long window =
            xsession_find_window(&s, xsession_window_title(OMBREL_CART_PICTURE).c_str(), 20);
        if (!window) {
            fprintf(stderr, "%s: no window\n", c.name);
            xsession_wait(child, 0);
            continue;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2)); // settle; the rate shows after 1 s
        const double cpu0 = xsession_cpu_seconds(child);
        const auto t0 = std::chrono::steady_clock::now();
        std::string rates;
        int w = 0, h = 0;
        std::vector<uint32_t> rgb;
        for (int second = 1; second <= 10; second++) {
            std::this_thread::sleep_until(t0 + std::chrono::seconds(second));
            if (xsession_capture(&s, window, &w, &h, &rgb))
                rates += " " + std::to_string(read_rate(rgb, w, h, c.size));
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = xsession_cpu_seconds(child) - cpu0;
        printf("%-9s window %dx%d  cpu %.2f s over %.2f s (%.1f%%)  shown rate per second:%s\n",
               c.name, w, h, cpu, elapsed, 100.0 * cpu / elapsed, rates.c_str());
        if (argc > 1 && !rgb.empty()) {
            QImage image(w, h, QImage::Format_RGB32);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    image.setPixel(x, y, 0xFF000000u | rgb[size_t(y) * w + x]);
            image.save(QString::fromUtf8(argv[1]) + "/" + QString::fromUtf8(c.type) + ".png");
        }
        xsession_close_window(&s, window);
        printf("%-9s exit status after closing: %d\n", c.name, xsession_wait(child, 15));
    }
    xsession_stop(&s);
    return 0;
}
