// The block catalogue's table and its look-up.
// SPDX-License-Identifier: MIT
#include "stage/block_catalogue.h"

#include <array>

#include "stage/stage_record.h"

namespace {

using A = BlockAction;
constexpr bool Y = true, N = false;

// clang-format off
constexpr BlockTypeRow kBlockCatalogue[] = {
    // first last  class breaks reflects pulses hurts sound            action
    {    0,    9,  1,    N,     Y,       N,     N,    kContactBounce,  A::None},
    {   10,   10,  1,    N,     Y,       Y,     N,    kContactQuiet,   A::None},
    {   11,   11,  2,    Y,     Y,       N,     N,    kContactQuiet,   A::None},
    {   12,   12,  1,    N,     Y,       N,     Y,    kContactSilent,  A::None},
    {   13,   13,  2,    Y,     Y,       N,     N,    kContactSilent,  A::StartClear},
    {   14,   14,  2,    Y,     Y,       N,     N,    kContactSilent,  A::OneBall},
    {   15,   15,  2,    Y,     Y,       N,     N,    kContactSilent,  A::TenBalls},
    {   16,   16,  1,    N,     N,       N,     N,    kContactSilent,  A::TurnUp},
    {   17,   17,  1,    N,     N,       N,     N,    kContactSilent,  A::TurnDown},
    {   18,   18,  1,    N,     N,       N,     N,    kContactSilent,  A::TurnLeft},
    {   19,   19,  1,    N,     N,       N,     N,    kContactSilent,  A::TurnRight},
    {   20,   79,  0,    Y,     Y,       N,     N,    kContactSilent,  A::None},
    {   80,   89,  1,    N,     Y,       N,     N,    kContactBounce,  A::None},
    {   90,  139,  0,    Y,     Y,       N,     N,    kContactSilent,  A::None},
    {  140,  140,  2,    Y,     Y,       N,     N,    kContactSilent,  A::LivesToOne},
    {  141,  141,  2,    Y,     Y,       N,     N,    kContactSilent,  A::LifeUp},
    {  142,  142,  2,    Y,     Y,       N,     N,    kContactSilent,  A::Damage},
    {  143,  149,  2,    Y,     Y,       N,     N,    kContactSilent,  A::None},
    {  150,  199,  0,    Y,     Y,       N,     N,    kContactSilent,  A::None},
};
// Returned for codes no row covers or out of range. Its range, 0 to −1, contains no code. It
// breaks, reflects and is silent.
constexpr BlockTypeRow kUnlistedBlock = {0, -1, 1, Y, Y, N, N, kContactSilent, A::None};
// clang-format on

constexpr int kRows = int(sizeof kBlockCatalogue / sizeof kBlockCatalogue[0]);

// The row of every code 0..199 (kRows where none lists it), so that the per-block rules of
// every frame index instead of searching.
constexpr std::array<uint8_t, kBlockTypes> RowOfEveryCode() {
    // If rows overlap, the later row wins, because each match overwrites. A code no row covers
    // keeps kRows. For example, code 45 falls in 20..79, which is row 11.
    std::array<uint8_t, kBlockTypes> rowOf{};
    for (int code = 0; code < kBlockTypes; ++code) {
        rowOf[code] = uint8_t(kRows);
        for (int r = 0; r < kRows; ++r)
            if (code >= kBlockCatalogue[r].first && code <= kBlockCatalogue[r].last)
                rowOf[code] = uint8_t(r);
    }
    return rowOf;
}
// Built at compile time, so each lookup is one array read. Row indices fit in a byte because the
// table has 19 rows.
constexpr std::array<uint8_t, kBlockTypes> kRowOf = RowOfEveryCode();

}  // namespace

// Out-of-range codes and unlisted codes both take the unlisted row. For example, code 142 maps to
// row 16, whose action is Damage.
const BlockTypeRow& BlockRow(int32_t type) {
    if (type < 0 || type >= kBlockTypes || kRowOf[type] >= kRows) return kUnlistedBlock;
    return kBlockCatalogue[kRowOf[type]];
}
