// The placard bitmap as QPainter renders it (offscreen platform): the grey panel, the black
// outline and dark text inside, in the Pixel555 layout the front buffers use.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

#include "qb_placard.h"

namespace {

int channel(Pixel555 p, int shift) { return (p >> shift) & 31; }

TEST(PlacardText, PanelOutlineAndText) {
    const char *texts[] = {"Quick Freeze", "Quick Quit: Hold Two Seconds", "Ä"};
    for (const char *text : texts) {
        Pixel555 *pixels = nullptr;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(fPlacardRenderText(text, &pixels, &w, &h)) << text;
        // 14 pixels of margin across, 8 down, around one line of the fixed-size font.
        EXPECT_GE(w, 14 + 4) << text;
        EXPECT_GE(h, 8 + QB_PLACARD_FONT_PIXELS) << text;
        EXPECT_LE(h, 8 + 2 * QB_PLACARD_FONT_PIXELS) << text;
        // The outline: black on every edge.
        EXPECT_EQ(pixels[0] & 0x7FFF, 0) << text;
        EXPECT_EQ(pixels[size_t(h - 1) * w + w - 1] & 0x7FFF, 0) << text;
        // The panel: grey 0.88 is 28 of 31 in each channel.
        const Pixel555 panel = pixels[size_t(2) * w + 2];
        for (int shift : {10, 5, 0})
            EXPECT_NEAR(channel(panel, shift), 28, 1) << text;
        // Some dark text pixels inside the margins.
        int dark = 0;
        for (int32_t y = 4; y < h - 4; y++)
            for (int32_t x = 6; x < w - 6; x++)
                if (channel(pixels[size_t(y) * w + x], 5) < 10) dark++;
        EXPECT_GT(dark, 5) << text;
        free(pixels);
    }
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
