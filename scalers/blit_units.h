// The walks shared by the block-pattern families (Plain, Horizontal, Vertical, Arcade and
// RGB Mode) at sizes 2 to 5: the delta-buffer layout and the unit compared at each size,
// and the 4-pixel output words each changed unit rewrites. A Rule gives the colour of
// every output pixel from its covering pixel and its place; the walk decides what to draw.
// Used by blit_plain.cpp, blit_arcade.cpp and blit_rgb.cpp, on the scaling thread.
//
// Rule: static bool row(int Y): whether output row Y is written at all; and either
//       static Pixel555 pixel(Pixel555 covering, int X, int Y, int r) for output column X,
//       output row Y and r = row inside the source pixel's block, or, for whole words,
//       a type Prep with static Prep prep(Pixel555 covering), made once per source pixel
//       drawn, and static uint64_t word(const Prep &, const Prep &, const Prep &,
//       const Prep &, int X, int Y, int r), the four output pixels from X on (X is always a
//       multiple of 4) from the Preps of their covering pixels.
//       A rule looks at Y modulo 4 only: the walks hand it a row of the same remainder that
//       is known when they are compiled, so that choices by row cost nothing.
//
// Delta-buffer layouts by size (stored copy of the source, `width` pixels per row):
//   2: from byte 4, pairs compared as 32-bit values, a changed pair rewrites 4 x 2 pixels;
//   3, 5: from byte 0, groups of four compared as 64-bit patterns, each output row of a
//      group is `size` words; a word is rewritten when a source pixel it shows changed
//      (with PairCompare, when a pair holding one of them changed);
//   4: from byte 2, single pixels, a changed pixel rewrites its 4 x 4 block.
// PairRows: the family takes its source rows two at a time, so a lone last row of an
// odd height is left undrawn rather than drawn past the output.
#pragma once
#include "scalers/blit_internal.h"

template <class Rule>
concept WordRule = requires(typename Rule::Prep p) { Rule::word(p, p, p, p, 0, 0, 0); };

template <class Rule, bool = WordRule<Rule>> struct RulePrep {
    typedef Pixel555 type;
    static Pixel555 make(Pixel555 c) { return c; }
};
template <class Rule> struct RulePrep<Rule, true> {
    typedef typename Rule::Prep type;
    static type make(Pixel555 c) { return Rule::prep(c); }
};
template <class Rule> using PrepOf = typename RulePrep<Rule>::type;
template <class Rule> inline PrepOf<Rule> prep_of(Pixel555 c) { return RulePrep<Rule>::make(c); }

template <class Rule>
BLIT_ALWAYS_INLINE inline uint64_t rule_word(const PrepOf<Rule> &a, const PrepOf<Rule> &b, const PrepOf<Rule> &c,
                          const PrepOf<Rule> &d, int X, int Y, int r) {
    if constexpr (WordRule<Rule>)
        return Rule::word(a, b, c, d, X, Y, r);
    else
        return pack4(Rule::pixel(a, X, Y, r), Rule::pixel(b, X + 1, Y, r),
                     Rule::pixel(c, X + 2, Y, r), Rule::pixel(d, X + 3, Y, r));
}

template <class Rule, bool PairRows> void units_2x(BLITTER_ARGS) {
    const int rows = PairRows ? height & ~1 : height;
    const int pairs = width / 2;
    for (int y = 0; y < rows; ++y) {
        const Pixel555 *s = at_bytes<Pixel555>(src, (size_t)y * srcPitch);
        uint8_t *st = at_bytes<uint8_t>(delta, 4 + (size_t)y * width * 2);
        Pixel555 *o0 = at_bytes<Pixel555>(dst, (size_t)2 * y * dstPitch);
        Pixel555 *o1 = at_bytes<Pixel555>(o0, dstPitch);
        // Y = 2y modulo 4, known for each parity of y.
        auto pairs_of_row = [&](auto yc) BLIT_ALWAYS_INLINE {
            constexpr int Y = 2 * yc;
            auto draw = [&](int i) BLIT_ALWAYS_INLINE {
                const uint32_t cur = load32(s + 2 * i);
                if (cur == load32(st + 4 * i)) return;
                store32(st + 4 * i, cur);
                const PrepOf<Rule> a = prep_of<Rule>((Pixel555)cur),
                                   b = prep_of<Rule>((Pixel555)(cur >> 16));
                const int X = 4 * i;
                if (Rule::row(Y)) store64(o0 + X, rule_word<Rule>(a, a, b, b, X, Y, 0));
                if (Rule::row(Y + 1)) store64(o1 + X, rule_word<Rule>(a, a, b, b, X, Y + 1, 1));
            };
            int i = 0;
            for (; i + 1 < pairs; i += 2) {
                // Two unchanged pairs cost one comparison.
                if (load64(s + 2 * i) == load64(st + 4 * i)) continue;
                draw(i);
                draw(i + 1);
            }
            if (i < pairs) draw(i);
        };
        if (y & 1)
            pairs_of_row(std::integral_constant<int, 1>{});
        else
            pairs_of_row(std::integral_constant<int, 0>{});
    }
}

template <class Rule, bool PairRows> void units_4x(BLITTER_ARGS) {
    const int rows = PairRows ? height & ~1 : height;
    for (int y = 0; y < rows; ++y) {
        const Pixel555 *s = at_bytes<Pixel555>(src, (size_t)y * srcPitch);
        Pixel555 *st = at_bytes<Pixel555>(delta, 2 + (size_t)y * width * 2);
        const int Y = 4 * y;
        Pixel555 *o = at_bytes<Pixel555>(dst, (size_t)Y * dstPitch);
        auto draw = [&](int x) BLIT_ALWAYS_INLINE {
            if (s[x] == st[x]) return;
            st[x] = s[x];
            const PrepOf<Rule> p = prep_of<Rule>(s[x]);
            const int X = 4 * x;
            // Y is a multiple of 4, so each row's parity is known here.
            unrolled<4>([&](auto r) BLIT_ALWAYS_INLINE {
                if (Rule::row(Y + r))
                    store64(at_bytes<Pixel555>(o, (size_t)r * dstPitch) + X,
                            rule_word<Rule>(p, p, p, p, X, Y + r, r));
            });
        };
        int x = 0;
        for (; x + 3 < width; x += 4) {
            if (load64(s + x) == load64(st + x)) continue;
            draw(x);
            draw(x + 1);
            draw(x + 2);
            draw(x + 3);
        }
        for (; x < width; ++x)
            draw(x);
    }
}

template <int S, class Rule, bool PairCompare, bool PairRows> void units_groups(BLITTER_ARGS) {
    static_assert(S == 3 || S == 5);
    const int rows = PairRows ? height & ~1 : height;
    const int groups = width / 4;
    for (int y = 0; y < rows; ++y) {
        const Pixel555 *s = at_bytes<Pixel555>(src, (size_t)y * srcPitch);
        uint8_t *st = at_bytes<uint8_t>(delta, (size_t)y * width * 2);
        Pixel555 *o = at_bytes<Pixel555>(dst, (size_t)S * y * dstPitch);
        auto groups_of_row = [&](auto yc) BLIT_ALWAYS_INLINE {
            constexpr int phase = yc;
            for (int g = 0; g < groups; ++g) {
                const uint64_t cur = load64(s + 4 * g);
                const uint64_t old = load64(st + 8 * g);
                if (cur == old) continue;
                store64(st + 8 * g, cur);
                bool changed[4];
                if constexpr (PairCompare) {
                    changed[0] = changed[1] = (uint32_t)cur != (uint32_t)old;
                    changed[2] = changed[3] = (cur >> 32) != (old >> 32);
                } else {
                    for (int j = 0; j < 4; ++j)
                        changed[j] = lane(cur, j) != lane(old, j);
                }
                auto words = [&](const PrepOf<Rule> (&p)[4]) BLIT_ALWAYS_INLINE {
                    unrolled<S>([&](auto kc) BLIT_ALWAYS_INLINE {
                        constexpr int k = kc, first = 4 * k / S, last = (4 * k + 3) / S;
                        bool any = false;
                        for (int j = first; j <= last; ++j)
                            any |= changed[j];
                        if (!any) return;
                        const int X = 4 * S * g + 4 * k;
                        unrolled<S>([&](auto rc) BLIT_ALWAYS_INLINE {
                            constexpr int r = rc;
                            constexpr int Y = S * phase + r; // Y mod 4 as S * y + r
                            if (!Rule::row(Y)) return;
                            store64(at_bytes<Pixel555>(o, (size_t)r * dstPitch) + X,
                                    rule_word<Rule>(p[(4 * k) / S], p[(4 * k + 1) / S],
                                                    p[(4 * k + 2) / S], p[(4 * k + 3) / S], X, Y,
                                                    r));
                        });
                    });
                };
                if constexpr (sizeof(PrepOf<Rule>) > sizeof(Pixel555)) {
                    // A group of one colour is prepared once, and its words fold.
                    if (cur == (cur & 0xffff) * 0x0001000100010001ull) {
                        const PrepOf<Rule> one = prep_of<Rule>(lane(cur, 0));
                        words({one, one, one, one});
                        continue;
                    }
                }
                words({prep_of<Rule>(lane(cur, 0)), prep_of<Rule>(lane(cur, 1)),
                       prep_of<Rule>(lane(cur, 2)), prep_of<Rule>(lane(cur, 3))});
            }
        };
        switch (y & 3) {
        case 0: groups_of_row(std::integral_constant<int, 0>{}); break;
        case 1: groups_of_row(std::integral_constant<int, 1>{}); break;
        case 2: groups_of_row(std::integral_constant<int, 2>{}); break;
        default: groups_of_row(std::integral_constant<int, 3>{}); break;
        }
    }
}
