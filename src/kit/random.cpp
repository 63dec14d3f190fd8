// The game's random numbers: one generator shared by both kit backends, with a play stream that
// replays exactly from its seed and a cosmetic stream that never disturbs it.
// SPDX-License-Identifier: MIT
#include <cstdint>

#include "kit/kit.h"

namespace {

// PCG32 (permuted congruential generator, XSH RR output): small, fast, and defined down to the
// bit by integer arithmetic alone, so a seed gives the same numbers on every machine and compiler
// (the standard library's distributions are not specified that tightly).
struct Pcg32 {
    uint64_t state = 0;
    uint64_t increment = 1;  // odd; selects the stream
};

uint32_t Next(Pcg32& g) {
    const uint64_t old = g.state;
    g.state = old * 6364136223846793005ULL + g.increment;
    const uint32_t shifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = uint32_t(old >> 59u);
    return (shifted >> rot) | (shifted << ((32u - rot) & 31u));
}

void Seed(Pcg32& g, uint64_t seed, uint64_t stream) {
    g.state = 0;
    g.increment = (stream << 1u) | 1u;
    Next(g);
    g.state += seed;
    Next(g);
}

// Uniform in 0..n by rejection: the lowest (2^32 mod (n + 1)) values would otherwise come up a
// little more often than the rest.
int Uniform(Pcg32& g, int n) {
    if (n <= 0) return 0;
    const uint32_t bound = uint32_t(n) + 1u;
    const uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        const uint32_t r = Next(g);
        if (r >= threshold) return int(r % bound);
    }
}

constexpr uint64_t kPlayStream = 0x4d696c74;      // two fixed, different stream selectors
constexpr uint64_t kCosmeticStream = 0x76616e21;  //
constexpr uint32_t kStartSeed = 12345;            // until the kit or a run seeds it

struct Streams {
    Pcg32 play, cosmetic;
    Streams() {
        Seed(play, kStartSeed, kPlayStream);
        Seed(cosmetic, kStartSeed, kCosmeticStream);
    }
};

Streams& S() {
    static Streams streams;
    return streams;
}

}  // namespace

int Random(int n) { return Uniform(S().play, n); }

int CosmeticRandom(int n) { return Uniform(S().cosmetic, n); }

uint32_t RandomBits() { return Next(S().play); }

uint64_t PlayRandomState() { return S().play.state; }

void SeedRandom(uint32_t seed) {
    Seed(S().play, seed, kPlayStream);
    Seed(S().cosmetic, seed, kCosmeticStream);
}
