// Stage card plans: made from untrusted stage records, read once, drawn on the cards in view.
// SPDX-License-Identifier: MIT
#include "front/stage_minis.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "base/assets.h"
#include "base/scene.h"
#include "base/system_files.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "kit/fake/fake_kit.h"
#include "stage/stage_record.h"
#include "tests/support.h"

namespace {

struct PlacedBlock {
    int32_t type;
    float x, y;
    bool shown;     // in the plan at all
    MiniLook look;  // when shown
};

TEST(StageMinis, APlanHoldsEveryPlaceableBlockInItsBoundsWithItsLook) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const PlacedBlock blocks[] = {
        {20, 0, 0, true, kMiniBullet},           // a pattern
        {139, 32, 0, true, kMiniBullet},         // the last pattern
        {150, 64, 0, true, kMiniBreakable},      // breaks, fires nothing
        {0, 96, 0, true, kMiniSolid},            // steel
        {18, 128, 0, true, kMiniSolid},          // an arrow
        {15, 160, 0, true, kMiniSpecial},        // ten balls
        {9999, 192, 0, true, kMiniSolid},        // no block at all: as the game treats it
        {150, 2368, 704, true, kMiniBreakable},  // three screens wide
        {150, -64, 0, true, kMiniBreakable},     // left of the first screen
        {150, nan, 0, false, kMiniBreakable},   {150, 0, inf, false, kMiniBreakable},
        {150, 1e30f, 0, false, kMiniBreakable}, {150, 0, -1e9f, false, kMiniBreakable},
    };
    std::unique_ptr<StageRecord> r(new StageRecord());
    int shown = 0;
    for (size_t i = 0; i < std::size(blocks); ++i) {
        r->blockUsed[i] = 1;
        r->blockType[i] = blocks[i].type;
        r->blockX[i] = blocks[i].x;
        r->blockY[i] = blocks[i].y;
        shown += blocks[i].shown ? 1 : 0;
    }
    r->blockUsed[std::size(blocks)] = 0;  // an unused slot is not drawn
    r->blockX[std::size(blocks)] = 100;
    StageMini mini;
    MakeStageMini(*r, &mini);
    EXPECT_TRUE(mini.whole);
    ASSERT_EQ(mini.cells.size(), size_t(shown));
    EXPECT_LE(mini.width, kMiniWidth);
    EXPECT_LE(mini.height, kMiniHeight);
    // The widest stage fits the width; the first screen is a third of it, one block in.
    EXPECT_NEAR(mini.screenW * 3.0 / kMiniWidth, 1.0, 0.05);
    EXPECT_GT(mini.screenX, 0);
    size_t cell = 0;
    for (const PlacedBlock& b : blocks) {
        if (!b.shown) continue;
        const MiniCell& c = mini.cells[cell++];
        SCOPED_TRACE(b.type);
        EXPECT_EQ(c.look, b.look);
        EXPECT_GE(c.x, 0);
        EXPECT_GE(c.y, 0);
        EXPECT_LE(c.x + mini.cell, mini.width);
        EXPECT_LE(c.y + mini.cell, mini.height);
    }
    EXPECT_LT(mini.cells[0].x, mini.cells[1].x) << "blocks keep their order left to right";

    // An empty stage is its first screen, with nothing on it.
    StageMini empty;
    MakeStageMini(StageRecord{}, &empty);
    EXPECT_TRUE(empty.cells.empty());
    EXPECT_EQ(empty.screenX, 0);
    EXPECT_EQ(empty.screenW, empty.width);
}

class StageMiniCards : public ::testing::Test {
   protected:
    TempDir dir;
    void SetUp() override {
        ResetGame();
        dir.Enter();
        mkdir("System", 0755);
        fake::K().pretendAssets = true;
        LoadAssets();
    }
    void TearDown() override { dir.Leave(); }

    static int RectsDrawn() {
        int n = 0;
        // Leaving out the menu background's white screen.
        for (const auto& d : fake::K().draws)
            n += d.kind == fake::DrawKind::Rect && d.x2 - d.x < 1024 ? 1 : 0;
        return n;
    }
};

TEST_F(StageMiniCards, TheCardsInViewShowTheirStagesReadOnceAndAMissingFileShowsNone) {
    std::unique_ptr<StageRecord> r(new StageRecord());
    for (int i = 0; i < 5; ++i) {
        r->blockUsed[i] = 1;
        r->blockType[i] = 20;
        r->blockX[i] = float(32 * i);
    }
    catalogue.areaCount = 1;
    for (int s = 0; s < 10; ++s) {
        catalogue.stageCard[StageFlatIndex(0, 0, s)] = 1;
        save.unlocked[StageFlatIndex(0, 0, s)] = 1;
    }
    // Stages 0, 1 and 5 have files; 5 is off the screen while stage 0 is chosen.
    for (int s : {0, 1, 5}) {
        const std::string path = "System/000" + std::to_string(s) + ".mtvn";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(r.get()), sizeof(StageRecord));
    }
    // A plan is its plate, the first screen's outline and a cell a block; its records strip
    // ("no clear yet") is one more. The area's medals and the campaign's each have a plate.
    constexpr int kRectsACard = 2 + 5 + 1;
    constexpr int kMedalPlates = 2;
    SceneId = kSceneStageSelect;
    fake::K().draws.clear();
    RunStageSelect();
    EXPECT_EQ(RectsDrawn(), 2 * kRectsACard + kMedalPlates);
    // The plates hide the cards' own words, the faded card's too: they are drawn solid, and only
    // the plan on the faded card takes its alpha.
    int plates = 0, fadedCells = 0;
    for (const auto& d : fake::K().draws) {
        if (d.kind != fake::DrawKind::Rect || d.x2 - d.x >= 1024 || d.filled != 1) continue;
        if (d.x2 - d.x == 182 && d.y2 - d.y == 110) {
            ++plates;
            EXPECT_EQ(d.blendMode, kBlendNone) << "a plate at x " << d.x;
        } else if (d.blendLevel == 100) {
            ++fadedCells;
        }
    }
    EXPECT_EQ(plates, 2);
    EXPECT_EQ(fadedCells, 5) << "the cells of stage 1's card, which is not chosen";
    EXPECT_FALSE(front.stageMinis[size_t(StageFlatIndex(0, 0, 5))].made) << "not looked at";
    EXPECT_FALSE(front.stageMinis[size_t(StageFlatIndex(0, 0, 2))].made);

    // Read once: the files may go, the plans stay.
    for (int s : {0, 1}) std::remove(("System/000" + std::to_string(s) + ".mtvn").c_str());
    fake::K().draws.clear();
    RunStageSelect();
    EXPECT_EQ(RectsDrawn(), 2 * kRectsACard + kMedalPlates);

    // A cut-short file shows no plan.
    std::ofstream("System/0002.mtvn", std::ios::binary) << "short";
    front.rowSelection[1] = 2;
    front.rowScroll[1] = -700;
    fake::K().draws.clear();
    RunStageSelect();
    EXPECT_TRUE(front.stageMinis[size_t(StageFlatIndex(0, 0, 2))].made);
    EXPECT_FALSE(front.stageMinis[size_t(StageFlatIndex(0, 0, 2))].whole);
    EXPECT_EQ(RectsDrawn(), kRectsACard + kMedalPlates)
        << "only stage 1's plan and records, left of the chosen card";
}

}  // namespace
