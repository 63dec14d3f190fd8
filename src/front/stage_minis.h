// Stage card plans: each built-in stage drawn small on its card, its blocks as cells coloured
// by what they are, made with the kit from the stage file itself.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

struct StageRecord;

// What a cell of the plan shows, and so its colour.
enum MiniLook : uint8_t {
    kMiniBullet = 0,     // breaks and fires a pattern
    kMiniBreakable = 1,  // breaks, fires nothing
    kMiniSolid = 2,      // unbreakable or a turning arrow
    kMiniSpecial = 3,    // extra balls, lives, the star and the other specials
};

struct MiniCell {
    int16_t x, y;  // top left within the plan
    MiniLook look;
};

// One stage's plan: the blocks' bounding box together with the first screen, scaled to fit
// kMiniWidth by kMiniHeight pixels.
struct StageMini {
    bool made = false;   // the file has been looked at
    bool whole = false;  // it was a whole stage file
    int cell = 1;        // a block's side in the plan, in pixels
    int width = 0, height = 0;
    int screenX = 0, screenY = 0, screenW = 0, screenH = 0;  // the first screen in the plan
    std::vector<MiniCell> cells;
};

constexpr int kMiniWidth = 168, kMiniHeight = 100;

// Makes the plan of a stage record. Blocks at positions no stage can hold (a damaged file) are
// left out; the plan never leaves its bounds.
void MakeStageMini(const StageRecord& record, StageMini* mini);

// Draws the plan of built-in stage (kind, area, stageNo) over the right part of its card,
// centred at (cardX, cardY), at the card's alpha. The file is read the first time only.
void DrawStageMini(int kind, int area, int stageNo, int cardX, int cardY, int alpha);
// A plan made already (a pack's stage) on a card centred at (cardX, cardY), as above.
void DrawStageMiniOnCard(const StageMini& mini, int cardX, int cardY, int alpha);
// The plan alone with its top left at (left, top), kMiniWidth by kMiniHeight at most.
void DrawStageMiniAt(const StageMini& mini, int left, int top, int alpha);
