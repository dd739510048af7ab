// 2xSaI, Super 2xSaI and Super Eagle: one small window per branch of each rule set, a lone
// pixel, a diagonal line, flat areas, and the scratch picture of the size-4 functions inside
// the delta buffer.
#include <gtest/gtest.h>

#include <array>

#include "scaler_rig.h"

namespace {

const char *NAMES[] = {"2xSaI", "Super 2xSaI", "Super Eagle"};

// --- One window per branch ---
// A window is the 4 x 4 pixels around A, rows I E F J / G A B K / H C D L / M N O P, written
// as four strings of those letters: a letter standing where another belongs makes that pixel
// equal to the other one, so each case states exactly the equalities its branch needs and
// every other pixel differs from all the rest. The expected block is TL TR BL BR, each a
// letter (that pixel), two letters (their pixel_average), "3" and two letters
// (pixel_blend_3_1 of them) or four letters (pixel_average4 of A, B, C, D).
struct WindowCase {
    const char *branch;
    const char *rows[4];
    const char *block[4];
};

constexpr char WINDOW_LETTERS[] = "IEFJGABKHCDLMNOP";

Pixel555 letter_colour(char c) {
    // Sixteen colours with every channel apart, and the frame around the window.
    static const Pixel555 colours[17] = {0x7c00, 0x03e0, 0x001f, 0x7fff, 0x4210, 0x2d6b, 0x6318,
                                         0x1ce7, 0x5294, 0x0c63, 0x739c, 0x3def, 0x18c6, 0x6b5a,
                                         0x4631, 0x2108, 0x5ad6};
    const char *at = std::strchr(WINDOW_LETTERS, c);
    return colours[at ? at - WINDOW_LETTERS : 16];
}

// The 2 x 2 block of A drawn by the named size-2 scaler, and the block the case expects.
void check_window(const char *name, const WindowCase &c) {
    const int w = 8, h = 8, ax = 3, ay = 3;
    std::vector<Pixel555> frame((size_t)w * h, letter_colour('Z'));
    Pixel555 win[16];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
            win[4 * r + k] = letter_colour(c.rows[r][k]);
            frame[(size_t)(ay - 1 + r) * w + ax - 1 + k] = win[4 * r + k];
        }
    auto at = [&](char letter) { return win[std::strchr(WINDOW_LETTERS, letter) - WINDOW_LETTERS]; };
    auto value = [&](const char *e) -> Pixel555 {
        const size_t n = std::strlen(e);
        if (n == 1) return at(e[0]);
        if (n == 2) return pixel_average(at(e[0]), at(e[1]));
        if (e[0] == '3') return pixel_blend_3_1(at(e[1]), at(e[2]));
        return pixel_average4(at('A'), at('B'), at('C'), at('D'));
    };
    const auto pic = draw_once(scaler(name, 2), w, h, frame);
    const char *where[4] = {"TL", "TR", "BL", "BR"};
    for (int i = 0; i < 4; ++i) {
        const Pixel555 got = pic[(size_t)(2 * ay + i / 2) * 2 * w + 2 * ax + i % 2];
        EXPECT_EQ(got, value(c.block[i]))
            << name << ", " << c.branch << ": " << where[i] << " should be " << c.block[i];
    }
}

// The window A = D, B = C with a tied vote, then one pixel of one voting pair at a time set to
// A or to B: a lone pixel does not vote, so the block stays that of the tie.
void check_lone_voters(const char *name, std::initializer_list<const char *> pairs,
                       const char *colours, const std::array<const char *, 4> &block) {
    WindowCase tied{};
    for (int i = 0; i < 4; ++i)
        tied.block[i] = block[i];
    for (const char *pair : pairs)
        for (int k = 0; k < 2; ++k)
            for (const char *colour = colours; *colour; ++colour) {
                char rows[4][5] = {"IEFJ", "GABK", "HBAL", "MNOP"};
                for (auto &row : rows)
                    if (char *at = std::strchr(row, pair[k])) *at = *colour;
                const std::string branch = std::string("vote tied, ") + pair[k] + " alone = " +
                                           *colour + " of pair " + pair;
                tied.branch = branch.c_str();
                for (int r = 0; r < 4; ++r)
                    tied.rows[r] = rows[r];
                check_window(name, tied);
            }
}

TEST(SaIRules, TwoXSaIOneWindowPerBranch) {
    const WindowCase cases[] = {
        // A = D, B != C
        {"A=D: TR by A=E, B=L", {"IAFJ", "GABK", "HCAB", "MNOP"}, {"A", "A", "AC", "A"}},
        {"A=D: TR by A=C=F, B!=E, B=J", {"IEAB", "GABK", "HAAL", "MNOP"}, {"A", "A", "AC", "A"}},
        {"A=D: BL by A=G, C=O", {"IEFJ", "AABK", "HCAL", "MNCP"}, {"A", "AB", "A", "A"}},
        {"A=D: BL by A=B=H, G!=C, C=M", {"IEFJ", "GAAK", "ACAL", "CNOP"}, {"A", "AB", "A", "A"}},
        {"A=D: blends", {"IEFJ", "GABK", "HCAL", "MNOP"}, {"A", "AB", "AC", "A"}},
        // B = C, A != D
        {"B=C: TR by B=F, A=H", {"IEBJ", "GABK", "ABDL", "MNOP"}, {"A", "B", "AC", "B"}},
        {"B=C: TR by B=E=D, A!=F, A=I", {"ABFJ", "GABK", "HBBL", "MNOP"}, {"A", "B", "AC", "B"}},
        {"B=C: BL by C=H, A=F", {"IEAJ", "GABK", "BBDL", "MNOP"}, {"A", "AB", "C", "B"}},
        {"B=C: BL by C=G=D, A!=H, A=I", {"AEFJ", "BABK", "HBBL", "MNOP"}, {"A", "AB", "C", "B"}},
        {"B=C: blends", {"IEFJ", "GABK", "HBDL", "MNOP"}, {"A", "AB", "AC", "B"}},
        // A = D and B = C
        {"A=B=C=D", {"IEFJ", "GAAK", "HAAL", "MNOP"}, {"A", "A", "A", "A"}},
        {"A=D, B=C: vote (G, E) for A", {"IBFJ", "BABK", "HBAL", "MNOP"}, {"A", "AB", "AC", "A"}},
        {"A=D, B=C: vote (K, F) for A", {"IEBJ", "GABB", "HBAL", "MNOP"}, {"A", "AB", "AC", "A"}},
        {"A=D, B=C: vote (H, N) for A", {"IEFJ", "GABK", "BBAL", "MBOP"}, {"A", "AB", "AC", "A"}},
        {"A=D, B=C: vote (L, O) for A", {"IEFJ", "GABK", "HBAB", "MNBP"}, {"A", "AB", "AC", "A"}},
        {"A=D, B=C: vote (G, E) for B", {"IAFJ", "AABK", "HBAL", "MNOP"}, {"A", "AB", "AC", "B"}},
        {"A=D, B=C: vote tied", {"IEFJ", "GABK", "HBAL", "MNOP"}, {"A", "AB", "AC", "ABCD"}},
        // No diagonal pair
        {"none: TR by A=C=F, B!=E, B=J", {"IEAB", "GABK", "HADL", "MNOP"}, {"A", "A", "AC", "ABCD"}},
        {"none: TR by B=E=D, A!=F, A=I", {"ABFJ", "GABK", "HCBL", "MNOP"}, {"A", "B", "AC", "ABCD"}},
        {"none: BL by A=B=H, G!=C, C=M", {"IEFJ", "GAAK", "ACDL", "CNOP"}, {"A", "AB", "A", "ABCD"}},
        {"none: BL by C=G=D, A!=H, A=I", {"AEFJ", "CABK", "HCCL", "MNOP"}, {"A", "AB", "C", "ABCD"}},
        {"none: blends", {"IEFJ", "GABK", "HCDL", "MNOP"}, {"A", "AB", "AC", "ABCD"}},
        // Each inequality of a rule deciding on its own: every equality of the rule holds.
        {"A=D: TR not by A=C=F, B=J with B=E", {"IBAB", "GABK", "HAAL", "MNOP"}, {"A", "AB", "AC", "A"}},
        {"A=D: BL not by A=B=H, C=M with G=C", {"IEFJ", "CAAK", "ACAL", "CNOP"}, {"A", "AB", "AC", "A"}},
        {"B=C: TR not by B=E=D, A=I with A=F", {"ABAJ", "GABK", "HBBL", "MNOP"}, {"A", "AB", "AC", "B"}},
        {"B=C: BL not by C=G=D, A=I with A=H", {"AEFJ", "BABK", "ABBL", "MNOP"}, {"A", "AB", "AC", "B"}},
        {"none: TR not by A=C=F, B=J with B=E", {"IBAB", "GABK", "HADL", "MNOP"}, {"A", "AB", "AC", "ABCD"}},
        {"none: TR not by B=E=D, A=I with A=F", {"ABAJ", "GABK", "HCBL", "MNOP"}, {"A", "AB", "AC", "ABCD"}},
        {"none: BL not by A=B=H, C=M with G=C", {"IEFJ", "CAAK", "ACDL", "CNOP"}, {"A", "AB", "AC", "ABCD"}},
        {"none: BL not by C=G=D, A=I with A=H", {"AEFJ", "CABK", "ACCL", "MNOP"}, {"A", "AB", "AC", "ABCD"}},
        // One equality of a rule alone, or with all but one of the others.
        {"A=D: BL not by C=O alone", {"IEFJ", "GABK", "HCAL", "MNCP"}, {"A", "AB", "AC", "A"}},
        {"A=D: BL not by C=O with G=B", {"IEFJ", "BABK", "HCAL", "MNCP"}, {"A", "AB", "AC", "A"}},
        {"A=D: BL not by A=H, C=M with A!=B", {"IEFJ", "GABK", "ACAL", "CNOP"}, {"A", "AB", "AC", "A"}},
        {"B=C: BL not by A=F with D=H", {"IEAJ", "GABK", "DBDL", "MNOP"}, {"A", "AB", "AC", "B"}},
        {"B=C: BL not by C=G, A=I with C!=D", {"AEFJ", "BABK", "HBDL", "MNOP"}, {"A", "AB", "AC", "B"}},
        {"none: BL not by A=H, C=M with A!=B", {"IEFJ", "GABK", "ACDL", "CNOP"}, {"A", "AB", "AC", "ABCD"}},
        {"none: BL not by C=G, A=I with C!=D", {"AEFJ", "CABK", "HCDL", "MNOP"}, {"A", "AB", "AC", "ABCD"}},
    };
    for (const WindowCase &c : cases)
        check_window("2xSaI", c);
    // A pair votes only with both its pixels: either one alone leaves the vote tied.
    check_lone_voters("2xSaI", {"GE", "KF", "HN", "LO"}, "AB", {{"A", "AB", "AC", "ABCD"}});
}

TEST(SaIRules, Super2xSaIOneWindowPerBranch) {
    const WindowCase cases[] = {
        {"C=B, A!=D", {"IEFJ", "GABK", "HBDL", "MNOP"}, {"A", "C", "C", "C"}},
        {"C=B, A!=D: TL by H=C, C!=F", {"IEFJ", "GABK", "BBDL", "MNOP"}, {"CA", "C", "C", "C"}},
        {"A=D, C!=B", {"IEFJ", "GABK", "HCAL", "MNOP"}, {"A", "A", "C", "A"}},
        {"A=D, C!=B: BL by G=A, A!=O", {"IEFJ", "AABK", "HCAL", "MNOP"}, {"A", "A", "CA", "A"}},
        {"A=D, C=B: vote tied", {"IEFJ", "GABK", "HBAL", "MNOP"}, {"A", "AB", "C", "AB"}},
        {"A=D, C=B: vote (H, N) for B", {"IEFJ", "GABK", "ABAL", "MAOP"}, {"A", "B", "C", "B"}},
        {"A=D, C=B: vote (G, E) for B", {"IAFJ", "AABK", "HBAL", "MNOP"}, {"A", "B", "C", "B"}},
        {"A=D, C=B: vote (O, L) for B", {"IEFJ", "GABK", "HBAA", "MNAP"}, {"A", "B", "C", "B"}},
        {"A=D, C=B: vote (F, K) for B", {"IEAJ", "GABA", "HBAL", "MNOP"}, {"A", "B", "C", "B"}},
        {"A=D, C=B: vote (G, E) for A", {"IBFJ", "BABK", "HBAL", "MNOP"}, {"A", "A", "C", "A"}},
        {"none: BR by B=D=N, C!=O, D!=M", {"IEFJ", "GABK", "HCBL", "MBOP"}, {"A", "AB", "C", "3DC"}},
        {"none: BR by A=C=O, N!=D, C!=P", {"IEFJ", "GABK", "HADL", "MNAP"}, {"A", "AB", "C", "3CD"}},
        {"none: TR by B=D=E, A!=F, B!=I", {"IBFJ", "GABK", "HCBL", "MNOP"}, {"A", "3BA", "C", "CD"}},
        {"none: TR by A=C=F, E!=B, A!=J", {"IEAJ", "GABK", "HADL", "MNOP"}, {"A", "3AB", "C", "CD"}},
        {"none: BL by A=H=B, G!=C, A!=M", {"IEFJ", "GAAK", "ACDL", "MNOP"}, {"A", "AB", "CA", "CD"}},
        {"none: TL by G=C=D, H!=A, C!=I", {"IEFJ", "CABK", "HCCL", "MNOP"}, {"CA", "AB", "C", "CD"}},
        {"none: blends", {"IEFJ", "GABK", "HCDL", "MNOP"}, {"A", "AB", "C", "CD"}},
        // Each inequality of a rule deciding on its own: every equality of the rule holds.
        {"none: BR not by B=D=N with C=O", {"IEFJ", "GABK", "HCBL", "MBCP"}, {"A", "AB", "C", "CD"}},
        {"none: BR not by B=D=N with D=M", {"IEFJ", "GABK", "HCBL", "BBOP"}, {"A", "AB", "C", "CD"}},
        {"none: BR not by A=C=O with N=D", {"IEFJ", "GABK", "HADL", "MDAP"}, {"A", "AB", "C", "CD"}},
        {"none: BR not by A=C=O with C=P", {"IEFJ", "GABK", "HADL", "MNAA"}, {"A", "AB", "C", "CD"}},
        {"none: TR not by B=D=E with A=F", {"IBAJ", "GABK", "HCBL", "MNOP"}, {"A", "AB", "C", "CD"}},
        {"none: TR not by B=D=E with B=I", {"BBFJ", "GABK", "HCBL", "MNOP"}, {"A", "AB", "C", "CD"}},
        {"none: TR not by A=C=F with E=B", {"IBAJ", "GABK", "HADL", "MNOP"}, {"A", "AB", "C", "CD"}},
        {"none: TR not by A=C=F with A=J", {"IEAA", "GABK", "HADL", "MNOP"}, {"A", "AB", "C", "CD"}},
        {"A=D, C!=B: BL not by G=A with A=O", {"IEFJ", "AABK", "HCAL", "MNAP"}, {"A", "A", "C", "A"}},
        {"none: BL not by A=H=B with G=C", {"IEFJ", "CAAK", "ACDL", "MNOP"}, {"A", "AB", "C", "CD"}},
        {"none: BL not by A=H=B with A=M", {"IEFJ", "GAAK", "ACDL", "ANOP"}, {"A", "AB", "C", "CD"}},
        {"C=B, A!=D: TL not by H=C with C=F", {"IEBJ", "GABK", "BBDL", "MNOP"}, {"A", "C", "C", "C"}},
        {"none: TL not by G=C=D with H=A", {"IEFJ", "CABK", "ACCL", "MNOP"}, {"A", "AB", "C", "CD"}},
        {"none: TL not by G=C=D with C=I", {"CEFJ", "CABK", "HCCL", "MNOP"}, {"A", "AB", "C", "CD"}},
        // One equality of a rule alone, or with all but one of the others.
        {"none: BL not by G=A with B=D", {"IEFJ", "AABK", "HCBL", "MNOP"}, {"A", "AB", "C", "CD"}},
        {"none: TL not by H=C with D=B", {"IEFJ", "GABK", "CCBL", "MNOP"}, {"A", "AB", "C", "CD"}},
    };
    for (const WindowCase &c : cases)
        check_window("Super 2xSaI", c);
    check_lone_voters("Super 2xSaI", {"HN", "GE", "OL", "FK"}, "AB", {{"A", "AB", "C", "AB"}});
}

TEST(SaIRules, SuperEagleOneWindowPerBranch) {
    const WindowCase cases[] = {
        {"C=B, A!=D", {"IEFJ", "GABK", "HBDL", "MNOP"}, {"AB", "C", "C", "CD"}},
        {"C=B, A!=D: B=K, H=C", {"IEFJ", "GABB", "BBDL", "MNOP"}, {"3CA", "C", "C", "3CD"}},
        {"C=B, A!=D: B=F, C=N", {"IEBJ", "GABK", "HBDL", "MBOP"}, {"3CA", "C", "C", "3CD"}},
        {"A=D, C!=B", {"IEFJ", "GABK", "HCAL", "MNOP"}, {"A", "AB", "CD", "A"}},
        {"A=D, C!=B: A=E, D=O", {"IAFJ", "GABK", "HCAL", "MNAP"}, {"A", "3AB", "3AC", "A"}},
        {"A=D, C!=B: A=G, D=L", {"IEFJ", "AABK", "HCAA", "MNOP"}, {"A", "3AB", "3AC", "A"}},
        {"C=B, A!=D: not by H=C alone", {"IEFJ", "GABK", "BBDL", "MNOP"}, {"AB", "C", "C", "CD"}},
        {"C=B, A!=D: not by B=K alone", {"IEFJ", "GABB", "HBDL", "MNOP"}, {"AB", "C", "C", "CD"}},
        {"C=B, A!=D: not by B=F alone", {"IEBJ", "GABK", "HBDL", "MNOP"}, {"AB", "C", "C", "CD"}},
        {"C=B, A!=D: not by C=N alone", {"IEFJ", "GABK", "HBDL", "MBOP"}, {"AB", "C", "C", "CD"}},
        {"A=D, C!=B: not by A=E alone", {"IAFJ", "GABK", "HCAL", "MNOP"}, {"A", "AB", "CD", "A"}},
        {"A=D, C!=B: not by D=O alone", {"IEFJ", "GABK", "HCAL", "MNAP"}, {"A", "AB", "CD", "A"}},
        {"A=D, C!=B: not by A=G alone", {"IEFJ", "AABK", "HCAL", "MNOP"}, {"A", "AB", "CD", "A"}},
        {"A=D, C!=B: not by D=L alone", {"IEFJ", "GABK", "HCAA", "MNOP"}, {"A", "AB", "CD", "A"}},
        {"A=D, C=B: vote tied", {"IEFJ", "GABK", "HBAL", "MNOP"}, {"A", "C", "C", "A"}},
        {"A=D, C=B: vote (H, N) for B", {"IEFJ", "GABK", "ABAL", "MAOP"}, {"AB", "C", "C", "AB"}},
        {"A=D, C=B: vote (G, E) for B", {"IAFJ", "AABK", "HBAL", "MNOP"}, {"AB", "C", "C", "AB"}},
        {"A=D, C=B: vote (O, L) for B", {"IEFJ", "GABK", "HBAA", "MNAP"}, {"AB", "C", "C", "AB"}},
        {"A=D, C=B: vote (F, K) for B", {"IEAJ", "GABA", "HBAL", "MNOP"}, {"AB", "C", "C", "AB"}},
        {"A=D, C=B: vote (G, E) for A", {"IBFJ", "BABK", "HBAL", "MNOP"}, {"A", "AB", "AB", "A"}},
        {"A=B=C=D", {"IEFJ", "GAAK", "HAAL", "MNOP"}, {"A", "A", "A", "A"}},
        {"none: A=C", {"IEFJ", "GABK", "HADL", "MNOP"}, {"A", "B", "C", "D"}},
        {"none: B=D", {"IEFJ", "GABK", "HCBL", "MNOP"}, {"A", "B", "C", "D"}},
        {"none: blends", {"IEFJ", "GABK", "HCDL", "MNOP"}, {"3AB", "3BA", "3CD", "3DC"}},
    };
    for (const WindowCase &c : cases)
        check_window("Super Eagle", c);
    check_lone_voters("Super Eagle", {"HN", "GE", "OL", "FK"}, "AB", {{"A", "C", "C", "A"}});
}

TEST(SaI, LoneWhitePixelOnBlack) {
    struct Case {
        const char *name;
        std::vector<std::tuple<int, int, Pixel555>> lit; // output X, Y, colour; all else black
    };
    // The pixel at source (4, 4): its block starts at output (8, 8).
    const Case cases[] = {
        {"2xSaI", {{8, 8, 0x7fff}, {9, 8, 0x3def}, {8, 9, 0x3def}, {7, 8, 0x3def}, {8, 7, 0x3def}}},
        {"Super 2xSaI", {{8, 8, 0x7fff}, {8, 7, 0x7fff}}},
        {"Super Eagle", {{7, 7, 0x1ce7}, {8, 7, 0x1ce7}, {7, 8, 0x1ce7}, {8, 8, 0x1ce7}}},
    };
    const int w = 12, h = 10;
    for (const Case &c : cases) {
        const auto pic = draw_once(scaler(c.name, 2), w, h, dots_frame(w, h, {{4, 4}}));
        std::vector<Pixel555> want((size_t)4 * w * h, 0);
        for (auto [X, Y, p] : c.lit)
            want[(size_t)Y * 2 * w + X] = p;
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(pic[i], want[i]) << c.name << " at " << i % (2 * w) << "," << i / (2 * w);
    }
}

TEST(SaI, DiagonalLineOnBlack) {
    const int n = 8;
    std::vector<Pixel555> f((size_t)n * n, 0);
    for (int i = 0; i < n; ++i)
        f[(size_t)i * n + i] = 0x7fff;
    for (const char *name : NAMES) {
        const auto pic = draw_once(scaler(name, 2), n, n, f);
        const bool staircase = std::strcmp(name, "Super 2xSaI") == 0;
        // Rows clear of the black guard rows below the frame.
        for (int Y = 0; Y < 2 * n - 4; ++Y)
            for (int X = 0; X < 2 * n; ++X) {
                Pixel555 want = 0;
                if (staircase)
                    want = X == Y || X == Y + 1 ? 0x7fff : 0;
                else
                    want = X == Y ? 0x7fff : (X == Y - 1 || X == Y + 1) ? 0x3def : 0;
                ASSERT_EQ(pic[(size_t)Y * 2 * n + X], want) << name << " at " << X << "," << Y;
            }
    }
}

TEST(SaI, FlatAreasStayFlatAwayFromTheBlackEdges) {
    const int w = 12, h = 10;
    for (const char *name : NAMES)
        for (int size : {2, 4}) {
            const auto pic = draw_once(scaler(name, size), w, h, flat_frame(w, h, 0x4a52), true);
            const int W = w * size, margin = 2 * size;
            for (int Y = margin; Y < h * size - margin; ++Y)
                for (int X = margin; X < W - margin; ++X)
                    ASSERT_EQ(pic[(size_t)Y * W + X], 0x4a52) << name << " size " << size;
        }
}

TEST(SaI, SizeFourKeepsItsIntermediatePictureInTheDeltaBuffer) {
    const int w = 8, h = 6;
    const auto frame = noise_frame(w, h, 61);
    for (const char *name : NAMES) {
        Rig rig(w, h, 4);
        rig.set_frame(frame);
        rig.draw(scaler(name, 4).func);
        const auto twice = draw_once(scaler(name, 2), w, h, frame);
        const size_t start = (size_t)w * 8, pitch = (size_t)w * 4 + 8;
        for (size_t i = 0; i < rig.deltaBytes(); ++i) {
            const bool inPicture =
                i >= start && i < start + pitch * 2 * h && (i - start) % pitch < (size_t)w * 4;
            if (!inPicture) {
                ASSERT_EQ(rig.delta[i], 0) << name << " wrote byte " << i;
                continue;
            }
            const size_t row = (i - start) / pitch, col = (i - start) % pitch / 2;
            Pixel555 p;
            std::memcpy(&p, &rig.delta[i & ~(size_t)1], 2);
            ASSERT_EQ(p, twice[row * 2 * w + col]) << name << " at " << col << "," << row;
        }
    }
}

} // namespace
