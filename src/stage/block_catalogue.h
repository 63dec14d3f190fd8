// The block catalogue: one row per run of type codes, read by every rule about a block type.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

enum class BlockAction : uint8_t {
    None,
    StartClear,  // 13
    OneBall,     // 14
    TenBalls,    // 15
    TurnUp,      // 16
    TurnDown,    // 17
    TurnLeft,    // 18
    TurnRight,   // 19
    LivesToOne,  // 140
    LifeUp,      // 141
    Damage,      // 142
};

// What a contact (a reflection that changed the heading) sounds like.
enum ContactSound : int8_t { kContactSilent = -1, kContactBounce = 1, kContactQuiet = 2 };

struct BlockTypeRow {
    int32_t first, last;
    int8_t blockClass;  // 0 bullet and breakable, 1 unbreakable, 2 special
    bool breaks;
    bool reflects;  // false: the ball is turned onto the block's centre line instead
    bool pulses;    // a contact shrinks the block for a moment
    bool hurts;     // the paddle touching it costs a life
    ContactSound sound;
    BlockAction action;
};

// The row of any code; a code the catalogue does not list (a damaged file) is unbreakable
// (class 1) for the clear rules, yet a ball breaks it and reflects off it, and nothing else.
const BlockTypeRow& BlockRow(int32_t type);
// Class of any code: BlockRow(type).blockClass.
inline int BlockClassOf(int32_t type) { return BlockRow(type).blockClass; }
