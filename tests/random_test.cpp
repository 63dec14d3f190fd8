// The shared random generator: its range, its seed, and the cosmetic stream beside the play one.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "kit/kit.h"

namespace {

// Calls `draw(n)` `count` times in order and keeps each result, so two calls after the same seed
// can be compared draw for draw; both `Random` and `CosmeticRandom` fit the `int(int)` pointer.
std::vector<int> Draws(int (*draw)(int), int n, int count) {
    std::vector<int> out;
    for (int k = 0; k < count; ++k) out.push_back(draw(n));
    return out;
}

TEST(Random, CoversZeroToNInclusiveAndNothingElse) {
    SeedRandom(7);
    for (int n : {1, 10, 50, 360}) {
        SCOPED_TRACE(n);
        std::vector<int> seen(size_t(n) + 1, 0);
        for (int k = 0; k < 200 * (n + 1); ++k) {
            const int r = Random(n);
            ASSERT_GE(r, 0);
            ASSERT_LE(r, n);
            seen[size_t(r)] += 1;
        }
        for (int v = 0; v <= n; ++v) EXPECT_GT(seen[size_t(v)], 100) << "value " << v;
    }
    // A bound of zero or below gives 0 rather than failing.
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(-5), 0);
}

TEST(Random, TheSameSeedGivesTheSameNumbersOnBothStreams) {
    SeedRandom(2024);
    const std::vector<int> play = Draws(Random, 50, 64);
    const std::vector<int> looks = Draws(CosmeticRandom, 10, 64);
    SeedRandom(2024);
    EXPECT_EQ(Draws(Random, 50, 64), play);
    EXPECT_EQ(Draws(CosmeticRandom, 10, 64), looks);
    SeedRandom(2025);
    EXPECT_NE(Draws(Random, 50, 64), play);
}

// Two cosmetic draws before each play draw must leave the play numbers exactly as they are with no
// cosmetic draws, so the two streams keep separate state.
TEST(Random, CosmeticDrawsLeaveThePlayStreamAlone) {
    SeedRandom(99);
    const std::vector<int> alone = Draws(Random, 360, 32);
    SeedRandom(99);
    std::vector<int> mixed;
    for (int k = 0; k < 32; ++k) {
        CosmeticRandom(10);
        CosmeticRandom(10);
        mixed.push_back(Random(360));
    }
    EXPECT_EQ(mixed, alone);
}

}  // namespace
