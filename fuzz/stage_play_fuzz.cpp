// Fuzz target: any bytes as a stage record played for 600 frames with scripted input. The first
// 77124 bytes are the record (a shorter input fills its start); any bytes after it replace the
// script, one byte of keys a frame. Built with MILTVAN_FUZZ_FRAMES=120 it plays only the start
// (entry, the first launches and hits, triggers in the first view) five times as often.
// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "front/front_state.h"
#include "fuzz/game_state.h"
#include "play/enter_play.h"

#ifndef MILTVAN_FUZZ_FRAMES
#define MILTVAN_FUZZ_FRAMES 600
#endif

namespace {

// A cycle of 100 frames: down to the bottom edge, launch up-left and up-right, steer left and
// right under the balls, up a little; a bomb and a pause on the way.
uint8_t ScriptedKeys(int frame) {
    const int t = frame % 100;
    uint8_t keys = 0;
    if (t < 20) keys |= 8;                          // down
    if (t == 20) keys |= 16;                        // Z
    if (t == 24) keys |= 32;                        // X
    if (t >= 30 && t < 60) keys |= 1;               // left
    if (t >= 60 && t < 90) keys |= 2;               // right
    if (t >= 90) keys |= 4;                         // up
    if (frame == 250 || frame == 480) keys |= 64;   // C
    if (frame == 330 || frame == 345) keys |= 128;  // Space
    return keys;
}

void ApplyKeys(uint8_t bits) {
    static const int kKeys[8] = {kKeyLeft, kKeyRight, kKeyUp, kKeyDown,
                                 kKeyZ,    kKeyX,     kKeyC,  kKeySpace};
    for (int i = 0; i < 8; ++i) fake::K().keys[kKeys[i]] = (bits >> i) & 1;
    // Enter now and then, for the intro pages and the clear banners.
    fake::K().keys[kKeyEnter] = (bits & 0x30) == 0x30;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::StartOnce();
    fuzzgame::FreshState();
    const size_t recordBytes = size < sizeof(StageRecord) ? size : sizeof(StageRecord);
    std::memcpy(&stage, data, recordBytes);
    const uint8_t* script = data + recordBytes;
    const size_t scriptBytes = size - recordBytes;

    EnterPlay(PlaySource::StageFile());
    play.introPage = 10;     // as for any stage but the very first: no intro pages
    fake::K().mouseX = 400;  // the pointer rests on the bottom edge, where balls launch
    fake::K().mouseY = 767;
    for (int frame = 0; frame < MILTVAN_FUZZ_FRAMES; ++frame) {
        ApplyKeys(scriptBytes ? script[size_t(frame) % scriptBytes] : ScriptedKeys(frame));
        // The mouse moves now and then: it steers the paddle too.
        if (frame % 150 == 149) fake::K().mouseX = (fake::K().mouseX + 233) % 800;
        if (!fuzzgame::Pass()) break;
    }
    return 0;
}
