// Three-dimensional vector sums for the tests that follow the title's camera and its model.
// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>

namespace testvec {

struct Vec {
    double x, y, z;
};
inline Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec Unit(Vec a) {
    double l = std::sqrt(Dot(a, a));
    return l > 1e-12 ? Vec{a.x / l, a.y / l, a.z / l} : Vec{0, 0, 0};
}

}  // namespace testvec
