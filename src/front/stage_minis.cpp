// Stage card plans: read once per stage and run, drawn as a few hundred small rectangles.
// SPDX-License-Identifier: MIT
#include "front/stage_minis.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "base/system_files.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "kit/kit.h"
#include "stage/block_catalogue.h"
#include "stage/stage_record.h"

namespace {

// A block further out than this is not where any stage puts one: a damaged file.
constexpr float kFarthest = 32.0f * 1000.0f;
constexpr int kBlockSide = 32, kScreenW = 800, kScreenH = 768;
// Class-0 codes from here on break and fire nothing.
constexpr int32_t kFirstPlainBreakable = 150;

MiniLook LookOf(int32_t type) {
    switch (BlockClassOf(type)) {
        case 0:
            return type >= kFirstPlainBreakable ? kMiniBreakable : kMiniBullet;
        case 2:
            return kMiniSpecial;
        default:
            return kMiniSolid;
    }
}

struct LookColour {
    uint8_t r, g, b;
};
// By MiniLook: the bullet blocks warm, the plain ones pale blue, steel grey, specials green.
constexpr LookColour kLookColour[4] = {
    {255, 140, 70},   // kMiniBullet
    {130, 180, 240},  // kMiniBreakable
    {150, 156, 172},  // kMiniSolid
    {110, 220, 120},  // kMiniSpecial
};

// The plans by flat stage index, made as their cards are first drawn.
StageMini& MiniOf(int flat) {
    if (front.stageMinis.size() != size_t(kStageFlatCount))
        front.stageMinis.assign(kStageFlatCount, {});
    return front.stageMinis[size_t(flat)];
}

}  // namespace

void MakeStageMini(const StageRecord& r, StageMini* mini) {
    *mini = StageMini();
    mini->made = true;
    mini->whole = true;
    float x0 = 0, y0 = 0, x1 = kScreenW, y1 = kScreenH;
    auto sane = [](float v) { return std::isfinite(v) && v > -kFarthest && v < kFarthest; };
    for (int i = 0; i < kBlockSlots; ++i) {
        if (r.blockUsed[i] != 1 || !sane(r.blockX[i]) || !sane(r.blockY[i])) continue;
        x0 = std::min(x0, r.blockX[i]);
        y0 = std::min(y0, r.blockY[i]);
        x1 = std::max(x1, r.blockX[i] + kBlockSide);
        y1 = std::max(y1, r.blockY[i] + kBlockSide);
    }
    const double scale = std::min(kMiniWidth / double(x1 - x0), kMiniHeight / double(y1 - y0));
    mini->cell = std::max(1, int(kBlockSide * scale));
    mini->width = std::min(kMiniWidth, int((x1 - x0) * scale));
    mini->height = std::min(kMiniHeight, int((y1 - y0) * scale));
    mini->screenX = int(-x0 * scale);
    mini->screenY = int(-y0 * scale);
    mini->screenW = int(kScreenW * scale);
    mini->screenH = int(kScreenH * scale);
    for (int i = 0; i < kBlockSlots; ++i) {
        if (r.blockUsed[i] != 1 || !sane(r.blockX[i]) || !sane(r.blockY[i])) continue;
        const int x = std::clamp(int((r.blockX[i] - x0) * scale), 0, mini->width - mini->cell);
        const int y = std::clamp(int((r.blockY[i] - y0) * scale), 0, mini->height - mini->cell);
        mini->cells.push_back(MiniCell{int16_t(x), int16_t(y), LookOf(r.blockType[i])});
    }
}

void DrawStageMini(int kind, int area, int stageNo, int cardX, int cardY, int alpha) {
    if (area < 0 || area > 99 || stageNo < 0 || stageNo > 9) return;
    const int flat = StageFlatIndex(kind, area, stageNo);
    if (!ValidFlatIndex(flat)) return;
    StageMini& mini = MiniOf(flat);
    if (!mini.made) {
        mini.made = true;
        const std::string path = BuiltinStagePath(kind, area, stageNo);
        std::unique_ptr<StageRecord> record(new StageRecord());
        if (!path.empty() && ReadStageFile(HostPath(path.c_str()), record.get()) == kStageFileSize)
            MakeStageMini(*record, &mini);
    }
    DrawStageMiniOnCard(mini, cardX, cardY, alpha);
}

void DrawStageMiniOnCard(const StageMini& mini, int cardX, int cardY, int alpha) {
    if (!mini.whole) return;
    // The card is 300 by 130: its number sits in the left box, the plan takes the right part.
    constexpr int kPlateLeft = 110 - 150, kPlateRight = 292 - 150, kPlateTop = 10 - 65,
                  kPlateBottom = 120 - 65;
    // The plate covers the card's own words (its number says the same): solid, so that not a
    // trace of them shows through on a faded card either; only what is drawn on it fades.
    SetBlend(kBlendNone, 0);
    DrawRect(cardX + kPlateLeft, cardY + kPlateTop, cardX + kPlateRight, cardY + kPlateBottom,
             GetColour(8, 12, 32), 1);
    DrawStageMiniAt(mini, cardX + (kPlateLeft + kPlateRight) / 2 - mini.width / 2,
                    cardY + (kPlateTop + kPlateBottom) / 2 - mini.height / 2, alpha);
}

void DrawStageMiniAt(const StageMini& mini, int px, int py, int alpha) {
    if (!mini.whole) return;
    SetBlend(kBlendAlpha, alpha * 120 / 255);
    DrawRect(px + mini.screenX, py + mini.screenY, px + mini.screenX + mini.screenW,
             py + mini.screenY + mini.screenH, GetColour(60, 80, 140), 0);
    SetBlend(kBlendAlpha, alpha);
    // Cells of three pixels or more keep a gap between neighbours, as the blocks do.
    const int side = mini.cell >= 3 ? mini.cell - 1 : mini.cell;
    unsigned colours[4];
    for (int k = 0; k < 4; ++k)
        colours[k] = GetColour(kLookColour[k].r, kLookColour[k].g, kLookColour[k].b);
    for (const MiniCell& c : mini.cells)
        DrawRect(px + c.x, py + c.y, px + c.x + side, py + c.y + side, colours[c.look & 3], 1);
    SetBlend(kBlendNone, 0);
}
