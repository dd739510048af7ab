// Reads the counter cartridge's picture (tests/cartridges/counter.asm) off an X screen, as a
// viewer would see it: the frame count in the eight blocks of the view's upper half and the
// colour of its lower half. The view is found on the root window by that lower half, the one
// medium red area of the screen, so the same reader serves the program's own window and one
// shown by a nested compositor. bench/picture_steps.sh runs it.
//
//   picture_reader steps SECONDS
//       reads the count as fast as the server answers (or with PICTURE_READER_PAUSE seconds
//       between reads) for SECONDS and prints one line:
//       "reads R changes C seconds S step1 A step2 B step3 C more D unreadable U"
//   picture_reader latency PRESSES
//       PRESSES times: holds the Up key (XTEST) at a random phase of the frame, times until the
//       lower half turns green, lets go and waits for the red; prints one line of milliseconds,
//       "latency N median M min A max B mean E"
//
// The key goes to the X input focus, which the reader gives to the window under the view
// (the program's own window, or the compositor's).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Seconds between reads (PICTURE_READER_PAUSE), 0 for as fast as the server answers.
double gPause = 0;

struct View {
    int x = 0, y = 0, scale = 0; // top left corner of the view on the root, and its scale
};

struct Rgb {
    int r, g, b;
};

Rgb rgbOf(unsigned long p) { return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)}; }
bool isRed(Rgb c) { return c.r >= 160 && c.g <= 120 && c.b <= 120; }
bool isGreen(Rgb c) { return c.g >= 140 && c.r <= 120 && c.b <= 120; }

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The lower half: the widest run of red on any row, and the rows that run spans.
bool findView(Display *dpy, View *v) {
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, root, &a)) return false;
    XImage *img =
        XGetImage(dpy, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img) return false;
    int bestLen = 0, bestX = 0, bestY = 0;
    for (int y = 0; y < a.height; y++) {
        int run = 0;
        for (int x = 0; x < a.width; x++) {
            run = isRed(rgbOf(XGetPixel(img, x, y))) ? run + 1 : 0;
            if (run > bestLen) {
                bestLen = run;
                bestX = x - run + 1;
                bestY = y;
            }
        }
    }
    int top = bestY;
    while (top > 0 && isRed(rgbOf(XGetPixel(img, bestX + bestLen / 2, top - 1))))
        top--;
    XDestroyImage(img);
    // The lower half is 256 × 96 pixels at scale 1.
    if (bestLen < 256 || bestLen % 256 != 0) return false;
    v->scale = bestLen / 256;
    v->x = bestX;
    v->y = top - 96 * v->scale;
    return v->y >= 0;
}

// The count from one row through the blocks' middles, or -1 when a block is neither white nor
// black (a picture the reader cannot read, as an overlay over it).
int readCount(Display *dpy, const View &v) {
    const int s = v.scale;
    XImage *img = XGetImage(dpy, DefaultRootWindow(dpy), v.x, v.y + 48 * s, unsigned(256 * s), 1,
                            AllPlanes, ZPixmap);
    if (!img) return -1;
    int count = 0;
    for (int b = 0; b < 8; b++) {
        const Rgb c = rgbOf(XGetPixel(img, (32 * b + 16) * s, 0));
        int bit;
        if (c.r >= 200 && c.g >= 200 && c.b >= 200)
            bit = 1;
        else if (c.r <= 60 && c.g <= 60 && c.b <= 60)
            bit = 0;
        else {
            count = -1;
            break;
        }
        count = count * 2 + bit;
    }
    XDestroyImage(img);
    return count;
}

Rgb readLower(Display *dpy, const View &v) {
    XImage *img = XGetImage(dpy, DefaultRootWindow(dpy), v.x + 128 * v.scale, v.y + 144 * v.scale,
                            1, 1, AllPlanes, ZPixmap);
    if (!img) return {0, 0, 0};
    const Rgb c = rgbOf(XGetPixel(img, 0, 0));
    XDestroyImage(img);
    return c;
}

int steps(Display *dpy, const View &v, double seconds) {
    long reads = 0, changes = 0, unreadable = 0, hist[4] = {0, 0, 0, 0};
    int last = -1;
    const double start = now();
    double t = start;
    while ((t = now()) - start < seconds) {
        if (gPause > 0) std::this_thread::sleep_for(std::chrono::duration<double>(gPause));
        const int c = readCount(dpy, v);
        reads++;
        if (c < 0) {
            unreadable++;
            continue;
        }
        if (last >= 0 && c != last) {
            changes++;
            const int step = (c - last + 256) % 256;
            hist[std::min(step, 4) - 1]++;
        }
        last = c;
    }
    printf("reads %ld changes %ld seconds %.3f step1 %ld step2 %ld step3 %ld more %ld "
           "unreadable %ld\n",
           reads, changes, t - start, hist[0], hist[1], hist[2], hist[3], unreadable);
    return 0;
}

int latency(Display *dpy, const View &v, int presses) {
    const KeyCode up = XKeysymToKeycode(dpy, XK_Up);
    std::mt19937 rng(39);
    std::uniform_real_distribution<double> phase(0.0, 1.0 / 60);
    std::vector<double> ms;
    auto waitFor = [&](bool (*want)(Rgb), double limit) {
        const double t0 = now();
        while (now() - t0 < limit)
            if (want(readLower(dpy, v))) return now();
        return -1.0;
    };
    for (int i = 0; i < presses; i++) {
        std::this_thread::sleep_for(std::chrono::duration<double>(0.1 + phase(rng)));
        XTestFakeKeyEvent(dpy, up, True, 0);
        XSync(dpy, False);
        const double down = now();
        const double seen = waitFor(isGreen, 2.0);
        XTestFakeKeyEvent(dpy, up, False, 0);
        XSync(dpy, False);
        if (seen < 0) {
            fprintf(stderr, "no change within 2 s of press %d\n", i + 1);
            return 1;
        }
        ms.push_back(1000 * (seen - down));
        if (waitFor(isRed, 2.0) < 0) {
            fprintf(stderr, "the picture did not go back after press %d\n", i + 1);
            return 1;
        }
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double m : ms)
        sum += m;
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    printf("latency %zu median %.1f min %.1f max %.1f mean %.1f\n", n, median, sorted.front(),
           sorted.back(), sum / double(n));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3 || (strcmp(argv[1], "steps") != 0 && strcmp(argv[1], "latency") != 0)) {
        fprintf(stderr, "usage: %s steps SECONDS | latency PRESSES\n", argv[0]);
        return 2;
    }
    if (const char *pause = getenv("PICTURE_READER_PAUSE")) gPause = atof(pause);
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    View v;
    if (!findView(dpy, &v)) {
        fprintf(stderr, "the counter cartridge's picture is not on the screen\n");
        return 1;
    }
    fprintf(stderr, "view at %d,%d, scale %d\n", v.x, v.y, v.scale);
    int rc;
    if (strcmp(argv[1], "steps") == 0) {
        rc = steps(dpy, v, atof(argv[2]));
    } else {
        // The key goes to the window under the view's middle, the pointer placed there too.
        const int cx = v.x + 128 * v.scale, cy = v.y + 96 * v.scale;
        Window root = DefaultRootWindow(dpy), child = 0;
        int wx, wy;
        XTranslateCoordinates(dpy, root, root, cx, cy, &wx, &wy, &child);
        XTestFakeMotionEvent(dpy, -1, cx, cy, 0);
        if (child) XSetInputFocus(dpy, child, RevertToPointerRoot, CurrentTime);
        XSync(dpy, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        rc = latency(dpy, v, atoi(argv[2]));
    }
    XCloseDisplay(dpy);
    return rc;
}
