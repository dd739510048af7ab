// The OpenGL side of the video path: two rectangle textures over the front buffers, an
// orthographic projection in view pixels, and the one quad that shows the front buffer of the
// tick before. Fixed-function OpenGL 2.1 (compatibility profile); main thread, with the
// view's context current (fViewMakeCurrent). Drawing is kept to what a frame needs: a texture
// takes its front buffer again only when that buffer has changed since (gFrontVideoSerial),
// in the texture's own 1-5-5-5 layout, and the quad covers the whole view, so nothing is
// cleared first, except in the first frame at a new view size: Mesa's software driver on
// Wayland crashes in the swap when that frame's drawing has to keep the earlier contents of the
// resized surface, and a cleared frame keeps none.
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdio>

#include "qb_render.h"
#include "qb_view.h"
#include "qb_window.h"

uint32_t gViewWidth = 0, gViewHeight = 0;
int32_t gSkipDrawCount = 0;
uint8_t gRendererInited = 0;

static GLuint gTextures[2] = {0, 0};
static uint32_t pTextureWidth = 0, pTextureHeight = 0; // size the textures were made for
// The front buffer serial each texture last took, valid only while pTextureCurrent[i] is set.
static uint32_t pTextureSerial[2] = {0, 0};
static uint8_t pTextureCurrent[2] = {0, 0};
// The view's size in device pixels when the last frame was drawn; 0 × 0 before the first.
static uint32_t pDrawnWidth = 0, pDrawnHeight = 0;

void fRenderDeleteTextures() {
    if (gTextures[0] || gTextures[1]) {
        if (fViewMakeCurrent()) glDeleteTextures(2, gTextures);
    }
    gTextures[0] = gTextures[1] = 0;
    pTextureWidth = pTextureHeight = 0;
    pTextureCurrent[0] = pTextureCurrent[1] = 0;
    pDrawnWidth = pDrawnHeight = 0;
    gRendererInited = 0;
}

void fRenderSetupTextures() {
    if (!fViewMakeCurrent()) return;
    fViewSize(&gViewWidth, &gViewHeight);

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DITHER);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_RECTANGLE);
    // The texel as it is: the quad's colour would only multiply it by one.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    // Textures are made once per front size; a new size deletes the old ones first.
    if (!gTextures[0] || pTextureWidth != gFrontVideoWidth || pTextureHeight != gFrontVideoHeight) {
        if (gTextures[0] || gTextures[1]) glDeleteTextures(2, gTextures);
        glGenTextures(2, gTextures);
        for (int i = 0; i < 2; i++) {
            glBindTexture(GL_TEXTURE_RECTANGLE, gTextures[i]);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(gFrontVideoWidth));
            glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            // A Pixel555 goes up unchanged: bit 15 lands in alpha, which nothing uses.
            glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGB5_A1, GLsizei(gFrontVideoWidth),
                         GLsizei(gFrontVideoHeight), 0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
                         gFrontVideoBuffer[i]);
            // The scaling thread may be finishing this buffer meanwhile: the first draw
            // uploads it again.
            pTextureCurrent[i] = 0;
        }
        pTextureWidth = gFrontVideoWidth;
        pTextureHeight = gFrontVideoHeight;
    }
    glViewport(0, 0, GLsizei(gViewWidth), GLsizei(gViewHeight));
}

void fRenderSetProjection() {
    if (!fWindowExists() || !fViewMakeCurrent()) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, gViewWidth, 0, gViewHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void fRenderSetTextureParams() {
    if (!fWindowExists() || !fViewMakeCurrent()) return;
    for (int i = 0; i < 2; i++) {
        if (!gTextures[i]) continue;
        glBindTexture(GL_TEXTURE_RECTANGLE, gTextures[i]);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

// Swaps never wait for the display: the interval 0 is part of the default format set before
// the application object exists (fViewSetDefaultFormat), so there is nothing to change here.
void fRenderSetSwapInterval() {}

void fRenderInitGL() {
    {
        // Under the lock: a set being scaled keeps its flag until the scale is over, so the
        // console never draws into it meanwhile.
        std::lock_guard<std::mutex> hold(gBlitThreadLock);
        gFrameReady[0].store(0, std::memory_order_release);
        gFrameReady[1].store(0, std::memory_order_release);
    }
    fRenderSetupTextures();
    fRenderForceClear();
    fRenderSetProjection();
    fRenderSetTextureParams();
    fRenderSetSwapInterval();
    gRendererInited = 1;
}

uint8_t fRenderDraw() {
    if (!gRendererInited) {
        puts("Renderer called prior to init. This isn't supposed to happen.");
        return 0;
    }
    if (gSkipDrawCount > 0) {
        gSkipDrawCount--;
        return 0;
    }
    // Textures made for another front size wait for fRenderSetupTextures.
    if (!gTextures[0] || !gFrontVideoBuffer[0] || pTextureWidth != gFrontVideoWidth ||
        pTextureHeight != gFrontVideoHeight)
        return 0;
    const uint32_t set = fRenderChooseShownSet();
    if (set == QB_NO_SHOWN_SET) return 0;
    const GLfloat fw = GLfloat(gFrontVideoWidth), fh = GLfloat(gFrontVideoHeight);
    const GLfloat vw = GLfloat(gViewWidth), vh = GLfloat(gViewHeight);

    // The view's own size, which the window system may have changed since gViewWidth was
    // taken (fRenderSetupTextures runs on the view's resize event).
    uint32_t w, h;
    fViewSize(&w, &h);
    if (w != pDrawnWidth || h != pDrawnHeight) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        pDrawnWidth = w;
        pDrawnHeight = h;
    }

    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, gTextures[set]);
    // The shown set is not being scaled (its ready flag is clear) and cannot be until the
    // next tick, so its serial holds still while it is uploaded.
    const uint32_t serial = gFrontVideoSerial[set].load(std::memory_order_acquire);
    if (!pTextureCurrent[set] || pTextureSerial[set] != serial) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(gFrontVideoWidth));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, GLsizei(gFrontVideoWidth),
                        GLsizei(gFrontVideoHeight), GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
                        gFrontVideoBuffer[set]);
        pTextureSerial[set] = serial;
        pTextureCurrent[set] = 1;
    }

    // Texture coordinates in pixels; image row 0 at the top of the view. The quad covers
    // every pixel of the viewport, which is the whole view.
    glBegin(GL_QUADS);
    glTexCoord2f(0, fh);
    glVertex2f(0, 0);
    glTexCoord2f(0, 0);
    glVertex2f(0, vh);
    glTexCoord2f(fw, 0);
    glVertex2f(vw, vh);
    glTexCoord2f(fw, fh);
    glVertex2f(vw, 0);
    glEnd();
    return 1;
}
