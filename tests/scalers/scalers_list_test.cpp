// The list blitter_init returns: its rows in order, its end, its names and its functions.
#include <set>

#include <gtest/gtest.h>

#include "scaler_rig.h"

namespace {

// One row of the expected table: a name and the sizes offered for it, in order. Each size becomes
// a separate list entry.
struct Expected {
    const char *name;
    std::vector<int> sizes;
};

// The table is expanded row by row, then size by size. For example, "Blur" yields four consecutive
// entries of sizes 1 to 4. The HQ rows count only when OMBREL_SCALERS_HQ is defined.
const std::vector<Expected> TABLE = {
    {"Plain", {1, 2, 3, 4, 5}},
    {"Horizontal", {1, 2, 3, 4, 5}},
    {"Horizontal 25%", {1, 2, 3, 4, 5}},
    {"Horizontal 50%", {1, 2, 3, 4, 5}},
    {"Horizontal 75%", {1, 2, 3, 4, 5}},
    {"Vertical", {1, 2, 3, 4, 5}},
    {"Vertical 25%", {1, 2, 3, 4, 5}},
    {"Vertical 50%", {1, 2, 3, 4, 5}},
    {"Vertical 75%", {1, 2, 3, 4, 5}},
    {"Interleaved", {1, 2, 3, 4, 5}},
    {"Interpolated", {1, 2, 3, 4, 5}},
    {"Interpolated 25%", {1, 2, 3, 4, 5}},
    {"Interpolated 50%", {1, 2, 3, 4, 5}},
    {"Interpolated 75%", {1, 2, 3, 4, 5}},
    {"Blur", {1, 2, 3, 4}},
    {"RGB Mode", {2, 3, 4, 5}},
    {"Arcade", {2, 3, 4, 5}},
    {"Arcade 25%", {2, 3, 4, 5}},
    {"Arcade 50%", {2, 3, 4, 5}},
    {"Arcade 75%", {2, 3, 4, 5}},
#ifdef OMBREL_SCALERS_HQ
    {"HQ2X", {2}},
    {"HQ3X", {3}},
    {"HQ4X", {4}},
#endif
    {"2xSaI", {2, 4}},
    {"Super 2xSaI", {2, 4}},
    {"Super Eagle", {2, 4}},
    {"Simple Smoothing", {2, 3}},
};

TEST(ScalerList, HoldsEveryRowInTableOrderThenAnEmptyEntry) {
    const BlitterEntry *list = scaler_list();
    ASSERT_NE(list, nullptr);
    int i = 0;
    for (const Expected &row : TABLE)
        for (int size : row.sizes) {
            // Stops before indexing past the list if the table expands to more entries than
            // NUM_BLITTERS.
            ASSERT_LT(i, NUM_BLITTERS);
            EXPECT_STREQ(list[i].name, row.name) << "entry " << i;
            EXPECT_EQ(list[i].size, size) << "entry " << i;
            // The function at each index must match gBlitterTable's, so the list keeps the table's
            // order.
            EXPECT_EQ(list[i].func, gBlitterTable[i].func) << "entry " << i;
            ++i;
        }
    EXPECT_EQ(i, NUM_BLITTERS);
    // The end entry sits at index NUM_BLITTERS. It has size 0, a null function and every name byte
    // zero, while gBlitterTable ends with a null name pointer instead.
    const BlitterEntry &end = list[NUM_BLITTERS];
    EXPECT_EQ(end.size, 0);
    EXPECT_EQ(end.func, nullptr);
    for (char c : end.name)
        EXPECT_EQ(c, 0);
    EXPECT_EQ(gBlitterTable[NUM_BLITTERS].size, 0);
    EXPECT_EQ(gBlitterTable[NUM_BLITTERS].name, nullptr);
}

TEST(ScalerList, EveryEntryHasAFunctionOfItsOwnAndATerminatedName) {
    const BlitterEntry *list = scaler_list();
    std::set<BlitterFunc> funcs;
    // Indexed directly by size, so slot 0 stays unused. The size is asserted to be within 1..5
    // before the increment, which keeps the index in range.
    int bySize[6] = {};
    for (int i = 0; i < NUM_BLITTERS; ++i) {
        EXPECT_NE(list[i].func, nullptr);
        funcs.insert(list[i].func);
        EXPECT_LT(strnlen(list[i].name, 64), 64u);
        ASSERT_GE(list[i].size, 1);
        ASSERT_LE(list[i].size, 5);
        ++bySize[list[i].size];
    }
    // A set as large as the list means no two entries share a function.
    EXPECT_EQ(funcs.size(), (size_t)NUM_BLITTERS);
#ifdef OMBREL_SCALERS_HQ
    // HQ2X, HQ3X and HQ4X add one entry each to sizes 2, 3 and 4. For example, 24 becomes 25 at
    // size 2.
    const int expected[6] = {0, 15, 25, 22, 24, 19};
#else
    const int expected[6] = {0, 15, 24, 21, 23, 19};
#endif
    for (int s = 1; s <= 5; ++s)
        EXPECT_EQ(bySize[s], expected[s]) << "size " << s;
}

TEST(ScalerList, StartUpPrintsOneLineWithVersionAndProcessorAndAFreshList) {
    // Standard output is captured around blitter_init so the printed line can be checked.
    testing::internal::CaptureStdout();
    BlitterEntry *list = blitter_init();
    const std::string text = testing::internal::GetCapturedStdout();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(text.find("1.3"), std::string::npos) << text;
    EXPECT_NE(text.find("Intel"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // The caller owns a separate copy, released with free. It must match scaler_list byte for
    // byte, the end entry included.
    EXPECT_NE(list, scaler_list()) << "each call hands out a list of its own";
    EXPECT_EQ(std::memcmp(list, scaler_list(), sizeof(BlitterEntry) * (NUM_BLITTERS + 1)), 0);
    free(list);
}

} // namespace
