// The stage editor driven through the frame loop on the fake kit: panel buttons, number entry,
// field tools, scroll keys, save and load, and what a hostile stage file may hold.
// SPDX-License-Identifier: MIT
#include "editor/editor.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/shell.h"
#include "base/assets.h"
#include "base/system_files.h"
#include "front/front_state.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "stage/stage_record.h"
#include "tests/support.h"

namespace {

// Fixture for the editor tests. Every case starts from Restart, and the input helpers drive the
// fake kit so that each button or key is down for one pass of the real loop and up on the next,
// which gives the editor both a press edge and a release edge. After a pass the tests read back
// the draws and sounds of that pass's frame.
class EditorTest : public ::testing::Test {
   protected:
    // Cases that loop over several set-ups call Restart again, so each case starts from the same
    // game that SetUp gives.
    void SetUp() override { Restart(); }
    // The editor as the title menu hands it over, on a fresh game.
    void Restart() {
        // Clears the editor and play globals as well, so view offsets, pages and grid size are
        // back at their defaults. The tests that set no grid size expect 32-pixel cells.
        ResetGame();
        // Set before LoadAssets so that the loads that follow run with the fake's pretend assets
        // in force.
        fake::K().pretendAssets = true;
        LoadAssets();
        SwapImageSet(10);
        // An empty record, so block slots and live triggers are counted from zero.
        ResetStageRecord(&stage);
        // LoopPass dispatches on SceneId, so from here on each pass runs the editor scene.
        SceneId = kSceneEditor;
    }

    // One pass of the real loop; fails the test when the loop would have ended.
    void Pass() {
        // Both checks are ASSERTs inside a helper, so a failure returns from Pass only and the
        // test goes on with the failure recorded. ProcessMessages gives 1 once the window is
        // closed, as the close tests show. LoopPass gives false when the loop would end, and it
        // may set endNow.
        ASSERT_EQ(ProcessMessages(), 0) << "the window was closed";
        bool endNow = false;
        ASSERT_TRUE(LoopPass(&endNow));
    }
    void Passes(int n) {
        for (int i = 0; i < n; ++i) Pass();
    }

    // A left click: one pass with the button down, one with it up again.
    void Click(int x, int y, bool shift = false) {
        fake::MoveMouse(x, y);
        if (shift) fake::Press(kKeyLShift);
        fake::SetButtons(kMouseLeft);
        Pass();
        fake::SetButtons(0);
        Pass();
        if (shift) fake::Release(kKeyLShift);
    }
    // On the field the right button is the eraser, and it takes whatever lies within reach of the
    // mouse.
    void RightClick(int x, int y) {
        fake::MoveMouse(x, y);
        fake::SetButtons(kMouseRight);
        Pass();
        fake::SetButtons(0);
        Pass();
    }
    // The key is down for exactly one pass, so edge-triggered keys fire once and the held-key
    // behaviour is never reached.
    void Tap(int key) {
        fake::Press(key);
        Pass();
        fake::Release(key);
        Pass();
    }
    // SoundEffect[3] is the panel's click sound. Placing on the field makes none, so this count
    // tells panel presses apart from field edits.
    int Clicks() { return fake::PlaysOf(SoundEffect[3]); }

    // The digit pictures drawn in the last frame on row y between x1 and x2, left to right:
    // "0".."9" for the digits and "-" for the minus sign.
    std::string DigitsAt(int y, int x1 = 800, int x2 = 1023) {
        // Only plain Image draws on exactly row y count, with x inside [x1, x2]. The default range
        // is the panel to the right of the 800-pixel field. The result is an empty string when
        // nothing matches.
        std::vector<std::pair<float, char>> found;
        for (const auto& d : fake::K().draws) {
            if (d.kind != fake::DrawKind::Image || d.y != float(y) || d.x < x1 || d.x > x2)
                continue;
            // Slots 0..9 hold the digit pictures and slot 10 the minus sign.
            for (int slot = 0; slot <= 10; ++slot)
                if (DigitImage[slot] == d.handle)
                    found.push_back({d.x, slot == 10 ? '-' : char('0' + slot)});
        }
        // Pairs sort on x first, which puts the characters in reading order.
        std::sort(found.begin(), found.end());
        std::string s;
        for (auto& f : found) s += f.second;
        return s;
    }

    // Only blockUsed == 1 counts, as in the editor. A slot holding 2 is not a block, as the counts
    // test shows.
    int UsedBlocks() {
        int n = 0;
        for (int i = 0; i < kBlockSlots; ++i) n += stage.blockUsed[i] == 1;
        return n;
    }
    // Kind 0 is a free slot and a negative kind is a spent trigger; neither counts.
    int LiveTriggers() {
        int n = 0;
        for (int t = 0; t < kTriggerSlots; ++t) n += stage.triggerKind[t] > 0;
        return n;
    }
};

// ---- frame drawing ----

TEST_F(EditorTest, GridIsDrawnEveryEightPixelsWhenFinerAndBothEndsOtherwise) {
    // Grids finer than 8 pixels are drawn at 8, and the counts include both ends. At step 8: 800 /
    // 8 = 100 steps give 101 columns, and 768 / 8 = 96 give 97 rows. At 32: 26 columns and 25
    // rows. At 48: columns run 0..768 (17 of them, since 800 is never reached) and rows 0..768
    // (17). At 800: only x 0 and x 800, and the single row y 0.
    struct Case {
        int gridSize;
        int vertical, horizontal, step;
    } cases[] = {
        {5, 101, 97, 8},  {1, 101, 97, 8},  {8, 101, 97, 8},
        {32, 26, 25, 32}, {48, 17, 17, 48}, {800, 2, 1, 800},
    };
    for (const Case& c : cases) {
        editor.gridSize = c.gridSize;
        Pass();
        auto v = fake::DrawsOf(EffectImage[kEffectEditorGridColumn]);
        auto h = fake::DrawsOf(EffectImage[kEffectEditorGridRow]);
        EXPECT_EQ(int(v.size()), c.vertical) << "grid " << c.gridSize;
        EXPECT_EQ(int(h.size()), c.horizontal) << "grid " << c.gridSize;
        // Line i must sit at i times the drawn step, counting from 0, so no line is skipped or
        // doubled.
        for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].x, float(c.step * int(i)));
        for (size_t i = 0; i < h.size(); ++i) EXPECT_EQ(h[i].y, float(c.step * int(i)));
    }
}

TEST_F(EditorTest, BlocksAreDrawnWithTheViewOffsetInsideTheFieldOnly) {
    // Screen positions where a block is or is not drawn. x runs from -16 up to but not including
    // 800, and y from -16 through 784. A block half off the field still draws, while one at -16.5
    // or -17 does not.
    struct Case {
        float x, y;
        bool drawn;
    } cases[] = {
        {-16, 100, true}, {-16.5f, 100, false}, {799.5f, 100, true}, {800, 100, false},
        {100, -16, true}, {100, -17, false},    {100, 784, true},    {100, 785, false},
    };
    // Screen position is stage position plus view. Each block is therefore stored at its case's
    // screen position minus the offsets: x - 64 and y + 32.
    editor.editorViewX = 64;
    editor.editorViewY = -32;
    for (int i = 0; i < 8; ++i) {
        stage.blockUsed[i] = 1;
        // A separate type per case gives each block its own picture, so DrawsOf finds each case's
        // draw on its own.
        stage.blockType[i] = 150 + i;
        stage.blockX[i] = cases[i].x - 64;
        stage.blockY[i] = cases[i].y + 32;
    }
    Pass();
    for (int i = 0; i < 8; ++i) {
        auto d = fake::DrawsOf(BlockImage[150 + i]);
        EXPECT_EQ(d.size(), cases[i].drawn ? 1u : 0u)
            << "block at " << cases[i].x << ", " << cases[i].y;
        if (!d.empty()) {
            // RotatedF keeps the unrounded float position, so the exact case coordinates come
            // back.
            EXPECT_EQ(d[0].kind, fake::DrawKind::RotatedF);
            EXPECT_EQ(d[0].x, cases[i].x);
            EXPECT_EQ(d[0].y, cases[i].y);
        }
    }
}

TEST_F(EditorTest, CountsLineCountsUsedSlotsByClassAndSkipsCodesOutsideTheTable) {
    // Codes 250, -1 and INT_MAX lie outside the 200-entry table, and they are neither counted nor
    // drawn. The other five codes are both counted and drawn, which is why the classes on the line
    // add up to 1 + 3 + 1 = 5 and why five RotatedF draws are expected.
    const int32_t types[] = {0, 20, 30, 11, 250, -1, INT_MAX, 199};
    for (int i = 0; i < 8; ++i) {
        stage.blockUsed[i] = 1;
        stage.blockType[i] = types[i];
        stage.blockX[i] = 100 + 40 * i;
        stage.blockY[i] = 100;
    }
    stage.blockUsed[9] = 0;  // free slots count for nothing whatever they hold
    stage.blockType[9] = 20;
    stage.blockUsed[10] = 2;  // only 1 means used
    stage.blockType[10] = 20;
    Pass();
    std::string line;
    for (const auto& d : fake::K().draws)
        if (d.kind == fake::DrawKind::Text && d.x == 0 && d.y == 0) {
            line = d.text;
            EXPECT_EQ(d.colour, GetColour(0, 0, 255));
        }
    EXPECT_EQ(line, "破壊不可:1 弾幕:3 特殊:1");
    // Only handles of the 200 block pictures were drawn for the blocks.
    std::set<int> blockHandles(BlockImage, BlockImage + kBlockTypes);
    int drawnBlocks = 0;
    for (const auto& d : fake::K().draws)
        if (d.kind == fake::DrawKind::RotatedF) {
            EXPECT_TRUE(blockHandles.count(d.handle));
            ++drawnBlocks;
        }
    EXPECT_EQ(drawnBlocks, 5);
}

TEST_F(EditorTest, TriggersShowTheirKindTheirSlotNumberAndAnArrowToWhereTheyGlide) {
    // Slot 137's mark is drawn at its truncated position, (200, 300). Its scroll of -25 cells puts
    // the middle of its target view at x 400 + 25 * 32 = 1200, with y 384.
    stage.triggerKind[137] = kTriggerTouch;
    stage.triggerX[137] = 200.7f;
    stage.triggerY[137] = 300.2f;
    stage.triggerScrollX[137] = -25;  // the view to the right: its middle at (1200, 384)
    stage.triggerRepeat[137] = 1;
    stage.triggerKind[3] = -kTriggerTouch;  // spent: not shown
    stage.triggerX[3] = 100;
    stage.triggerY[3] = 100;
    stage.triggerKind[4] = kTriggerView;  // off the field
    stage.triggerX[4] = 800;
    stage.triggerY[4] = 100;
    stage.triggerKind[5] = kTriggerView;  // a file may hold anything
    stage.triggerX[5] = 1e30f;
    stage.triggerY[5] = -1e30f;
    Pass();
    // Mark pictures come in eight cells. Only cell 5 may be drawn, and only once, so slots 3
    // (spent), 4 (at x 800) and 5 (far outside the field) add no marks.
    int marks = 0;
    for (const auto& d : fake::K().draws)
        for (int cell = 0; cell < 8; ++cell)
            if (d.handle == TriggerMarkImage[cell]) {
                ++marks;
                EXPECT_EQ(cell, 4 + 1) << "the ringed badge of kind 2";
                EXPECT_EQ(d.x, 200);
                EXPECT_EQ(d.y, 300);
            }
    EXPECT_EQ(marks, 1);
    // Kind 2's dots lead right, level with the mark's centre line towards (1200, 384), and stop
    // at the field's edge, where the head points along them.
    const auto dots = fake::DrawsOf(TriggerMarkImage[8 + 1]);
    // The dots follow the line from (200, 300) to (1200, 384), whose slope is 84 / 1000. Each dot
    // must lie within half a pixel of that line and inside the field's width.
    ASSERT_GT(dots.size(), 20u);
    for (const auto& d : dots) {
        EXPECT_GT(d.x, 200);
        EXPECT_LE(d.x, 800);
        EXPECT_NEAR(d.y, 300 + (d.x - 200) * 84.0 / 1000.0, 0.5);
    }
    // Dots use pictures 8..11 and heads use pictures 12..15, one per kind, at offset kind minus
    // one. The single head is drawn near the field's right edge, pointing along the dots.
    const auto heads = fake::DrawsOf(TriggerMarkImage[12 + 1]);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_GT(heads[0].x, 780);
    EXPECT_NEAR(heads[0].angle, std::atan2(84.0, 1000.0), 1e-3);
    // Only kind 2's dot picture may appear. Slots 4 and 5 are of kind 1, yet they draw no dots.
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(k == 1 || fake::DrawsOf(TriggerMarkImage[8 + k]).empty()) << k;
    std::string digits;
    // The slot number is drawn in half-size digits 16 pixels above the mark's y. The digits are
    // read here in draw order.
    for (const auto& d : fake::K().draws)
        if (d.kind == fake::DrawKind::Rotated && d.y == 284 && d.scale == 0.5)
            for (int s = 0; s < 10; ++s)
                if (DigitImage[s] == d.handle) digits += char('0' + s);
    EXPECT_EQ(digits, "137");
}

// An arrow ends on the middle of the view its trigger glides to when that lies on the field,
// and a trigger that glides to the view around itself has none.
TEST_F(EditorTest, TriggerArrowsEndOnTheTargetViewOrNotAtAll) {
    // A trigger's target is the middle of the view scrolled by its cells: x = 400 - 32 * scrollX
    // and y = 384 - 32 * scrollY. In the five-cells-down case, scrollY -5 gives 384 + 160 = 544.
    // In the last case the target is 400 - 960 = -560, far to the left of the field.
    struct Case {
        int kind;
        float x, y;
        int scrollX, scrollY;
        int heads;
        float headX, headY;
    };
    const Case cases[] = {
        {1, 100, 100, 0, 0, 1, 400, 384},   // home view: head on its middle
        {3, 400, 384, 0, 0, 0, 0, 0},       // already there
        {4, 700, 600, 0, -5, 1, 400, 544},  // five cells down
        {9, 5, 50, 30, 0, 0, 0, 0},         // far left, from the edge: no room for a head
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        // Each case runs on a fresh game, so an arrow left over from the previous case cannot be
        // counted.
        ResetGame();
        SetUp();
        stage.triggerKind[0] = c.kind;
        stage.triggerX[0] = c.x;
        stage.triggerY[0] = c.y;
        stage.triggerScrollX[0] = c.scrollX;
        stage.triggerScrollY[0] = c.scrollY;
        Pass();
        std::vector<fake::DrawCall> heads;
        // The heads of all four kinds are gathered, so a head drawn with any kind's picture
        // counts.
        for (int k = 12; k < 16; ++k)
            for (const auto& d : fake::DrawsOf(TriggerMarkImage[k])) heads.push_back(d);
        ASSERT_EQ(int(heads.size()), c.heads);
        if (c.heads) {
            EXPECT_NEAR(heads[0].x, c.headX, 0.5);
            EXPECT_NEAR(heads[0].y, c.headY, 0.5);
        }
    }
}

// ---- panel: palette, pages, displays, buttons ----

TEST_F(EditorTest, PaletteShowsTheOfferedCodesOfEachPage) {
    // Each page offers four groups of five codes, where code = 40 * page + 10 * group + column, up
    // to 142. Page 0 offers 0..4, 10..14, 20..24 and 30..34; page 3 stops after 140..142.
    for (int page = 0; page < 4; ++page) {
        editor.palettePage = page;
        Pass();
        std::vector<int> shown;
        // Draws inside the palette's area (x from 832, y from 64 up to 320) are matched back to
        // block codes by their handle.
        for (const auto& d : fake::K().draws)
            if (d.kind == fake::DrawKind::Image && d.x >= 832 && d.y >= 64 && d.y < 320)
                for (int code = 0; code < kBlockTypes; ++code)
                    if (BlockImage[code] == d.handle) shown.push_back(code);
        std::vector<int> expected;
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 5; ++c)
                if (40 * page + 10 * k + c <= 142) expected.push_back(40 * page + 10 * k + c);
        EXPECT_EQ(shown, expected) << "page " << page;
    }
}

TEST_F(EditorTest, PalettePickChangesOnlyOnOfferedCodesButAlwaysClicks) {
    // Cells are 32 pixels wide from x 832, five to a group. Each group is 64 pixels high from y
    // 64, with codes only in its upper 32 pixels. Example, (870, 220) on page 1: column (870 -
    // 832) / 32 = 1, group (220 - 64) / 64 = 2, and the point is 28 pixels into the group, so the
    // code is 40 + 20 + 1 = 61. (930, 200) on page 3 would give 143, which is past 142, so nothing
    // is picked.
    struct Case {
        int page, x, y, selected;  // -1: stays as it was
    } cases[] = {
        {0, 833, 65, 0},    {0, 960, 90, 4},    {1, 840, 70, 40},  {0, 840, 110, -1},
        {2, 900, 200, 102}, {3, 900, 200, 142}, {3, 930, 200, -1}, {3, 900, 270, -1},
        {3, 840, 319, -1},  {0, 992, 70, -1},   {0, 992, 140, -1}, {1, 870, 220, 61},
    };
    for (const Case& c : cases) {
        editor.palettePage = c.page;
        // 77 marks the pick as unchanged; no case expects it as a result.
        editor.selectedType = 77;
        int before = Clicks();
        Click(c.x, c.y);
        EXPECT_EQ(editor.selectedType, c.selected < 0 ? 77 : c.selected)
            << "page " << c.page << " at " << c.x << ", " << c.y;
        // A click anywhere in the palette makes the click sound, whether or not a code is picked.
        EXPECT_EQ(Clicks(), before + 1);
        EXPECT_EQ(editor.palettePage, c.page);
    }
    // Clicks on the panel never place anything on the field.
    EXPECT_EQ(UsedBlocks(), 0);
}

TEST_F(EditorTest, PageButtonsStopAtBothEndsAndPageBackOnPageZeroIsSilent) {
    Click(850, 10);  // back on page 0: nothing at all
    EXPECT_EQ(editor.palettePage, 0);
    EXPECT_EQ(Clicks(), 0);
    // The forward button steps through pages 0, 1, 2 and 3, then to the extra page. The two
    // further presses sound but stay on that page.
    for (int i = 0; i < 6; ++i) Click(950, 10);
    EXPECT_EQ(editor.palettePage, kExtraPalettePage);
    EXPECT_EQ(Clicks(), 6);  // forward on the last page clicks and stays
    Click(850, 10);
    EXPECT_EQ(editor.palettePage, 3);
    EXPECT_EQ(Clicks(), 7);
}

TEST_F(EditorTest, WhereRectanglesTouchTheEarlierButtonWins) {
    // Buttons are tried in order, and the first whose rectangle holds the mouse takes the click. A
    // shared edge such as x 832 lies inside both rectangles.
    editor.entryRepeat = 1;
    Click(832, 576);  // both repeat choices: off comes first
    EXPECT_EQ(editor.entryRepeat, 0);

    editor.palettePage = 2;
    Click(832, 32);  // page back and grid entry: page back comes first
    EXPECT_EQ(editor.palettePage, 1);
    EXPECT_TRUE(fake::K().numberCalls.empty());

    editor.palettePage = 0;  // page back cannot fire, so the grid entry does
    // numberAnswers queues the replies of the fake number entry. numberCalls records each entry
    // that was opened, with its place and its bounds.
    fake::K().numberAnswers.push_back(16);
    Click(832, 32);
    EXPECT_EQ(editor.gridSize, 16);
    EXPECT_EQ(fake::K().numberCalls.size(), 1u);
}

TEST_F(EditorTest, ModeAndRepeatButtonsAndTheirOutlines) {
    // The panel outlines the chosen mode, repeat choice and trigger kind in this colour. The
    // lambda looks for an unfilled rectangle with exactly the given corners.
    const unsigned outline = GetColour(210, 105, 31);
    auto outlined = [&](int x1, int y1, int x2, int y2) {
        for (const auto& d : fake::K().draws)
            if (d.kind == fake::DrawKind::Rect && !d.filled && d.colour == outline && d.x == x1 &&
                d.y == y1 && d.x2 == x2 && d.y2 == y2)
                return true;
        return false;
    };
    // The defaults are outlined: mode 0, repeat off and the first kind row.
    Pass();
    EXPECT_TRUE(outlined(880, 352, 944, 384));
    EXPECT_TRUE(outlined(800, 576, 832, 608));
    EXPECT_TRUE(outlined(832, 608, 1024, 640));
    // The bottom-right corner (1024, 384) still belongs to the mode-1 button, whose outline spans
    // 960..1024 by 352..384.
    Click(1024, 384);
    EXPECT_EQ(editor.placeMode, 1);
    Click(864, 608);
    EXPECT_EQ(editor.entryRepeat, 1);
    Click(810, 650);
    EXPECT_EQ(editor.entryKind, kTriggerTouch);
    // After the three clicks the outlines move to mode 1, repeat on and the second kind row. The
    // fourth click, back to mode 0, makes four click sounds in all.
    Pass();
    EXPECT_TRUE(outlined(960, 352, 1024, 384));
    EXPECT_TRUE(outlined(832, 576, 864, 608));
    EXPECT_TRUE(outlined(832, 640, 1024, 672));
    Click(880, 352);
    EXPECT_EQ(editor.placeMode, 0);
    EXPECT_EQ(Clicks(), 4);
}

TEST_F(EditorTest, StagePageEntriesOpenAtTheirPlaceWithTheirBounds) {
    // Every entry on the block page opens at (850, 455). The value of the third kind takes 0..255
    // (y 672..703) and the value of the fourth kind 1..9999 (y 704..735). Scroll X and scroll Y
    // take -9999..9999, and the grid size takes 1..800. An answer of -10000, below the minimum,
    // leaves the field at 0.
    struct Case {
        int x, y;
        int answer;
        int max, min;
        int* field;
        int expected;
    } cases[] = {
        {810, 672, 200, 255, 0, &editor.entryValue, 200},
        {810, 703, 9999, 255, 0, &editor.entryValue, 9999},
        {810, 704, 42, 9999, 1, &editor.entryValue, 42},
        {810, 735, 7, 9999, 1, &editor.entryValue, 7},
        {810, 512, -9999, 9999, -9999, &editor.entryScrollX, -9999},
        {810, 530, -10000, 9999, -9999, &editor.entryScrollX, 0},
        {810, 544, 9999, 9999, -9999, &editor.entryScrollX, 9999},  // touching: X first
        {810, 560, -10000, 9999, -9999, &editor.entryScrollY, 0},
        {810, 576 - 1, 31, 9999, -9999, &editor.entryScrollY, 31},
        {800, 40, 800, 800, 1, &editor.gridSize, 800},
        {832, 64, 1, 800, 1, &editor.gridSize, 1},
    };
    for (const Case& c : cases) {
        fake::K().numberAnswers.push_back(c.answer);
        size_t calls = fake::K().numberCalls.size();
        Click(c.x, c.y);
        // Exactly one entry opens per click; touching rectangles never open two.
        ASSERT_EQ(fake::K().numberCalls.size(), calls + 1) << c.x << ", " << c.y;
        const auto& call = fake::K().numberCalls.back();
        EXPECT_EQ(call.x, 850);
        EXPECT_EQ(call.y, 455);
        EXPECT_EQ(call.max, c.max) << c.x << ", " << c.y;
        EXPECT_EQ(call.min, c.min) << c.x << ", " << c.y;
        EXPECT_EQ(*c.field, c.expected) << c.x << ", " << c.y;
    }
    // The last scroll Y case put 31 here, after the rejected answer had left 0.
    EXPECT_EQ(editor.entryScrollY, 31);
}

TEST_F(EditorTest, KindRowsWithoutAValueAskForNothing) {
    // Only the third and fourth kinds carry a value. Choosing the first or second kind asks for
    // nothing and keeps the old value.
    editor.entryValue = 5;
    editor.entryKind = kTriggerTouch;
    Click(810, 609);
    EXPECT_EQ(editor.entryKind, kTriggerView);
    Click(810, 671);
    EXPECT_EQ(editor.entryKind, kTriggerTouch);
    EXPECT_TRUE(fake::K().numberCalls.empty());
    EXPECT_EQ(editor.entryValue, 5);
    // The rectangle's last pixel row belongs to the fourth kind; there is no fifth.
    fake::K().numberAnswers.push_back(3);
    Click(810, 736);
    EXPECT_EQ(editor.entryKind, kTriggerTouchCount);
    EXPECT_EQ(editor.entryValue, 3);
}

TEST_F(EditorTest, ValueOfKindsThreeAndFourIsShownBesideTheirRow) {
    // The value is drawn in this colour at x 838, 3 pixels below the top of its kind's row (672
    // and 704). The second kind draws no value, so the lambda returns an empty string.
    auto valueText = [&]() {
        for (const auto& d : fake::K().draws)
            if (d.kind == fake::DrawKind::Text && d.colour == GetColour(217, 135, 25))
                return std::to_string(int(d.x)) + "," + std::to_string(int(d.y)) + ":" + d.text;
        return std::string();
    };
    editor.entryValue = 12;
    editor.entryKind = kTriggerAfter;
    Pass();
    EXPECT_EQ(valueText(), "838,675:12");
    editor.entryKind = kTriggerTouchCount;
    Pass();
    EXPECT_EQ(valueText(), "838,707:12");
    editor.entryKind = kTriggerTouch;
    Pass();
    EXPECT_EQ(valueText(), "");
}

TEST_F(EditorTest, SignedDisplaysShowTheMinusSignAndTheMagnitude) {
    // View X is shown in whole 32-pixel cells, truncated toward zero: -64 is -2 cells, -31.9 and
    // -16 are 0, and -320000 is -10000 cells, held at -9999. Values wider than four digits show
    // 9999 with their sign. A negative value gets a leading minus; zero and positive values get
    // none.
    struct Case {
        float viewX;
        int scrollX;
        const char* view;
        const char* scroll;
    } cases[] = {
        {-64, -1, "-0002", "-0001"},          {96, 0, "0003", "0000"},
        {-16, 9999, "0000", "9999"},          {-31.9f, -9999, "0000", "-9999"},
        {-320000, INT_MIN, "-9999", "-9999"}, {3e38f, INT_MAX, "9999", "9999"},
        {-3e38f, 12345, "-9999", "9999"},
    };
    for (const Case& c : cases) {
        editor.editorViewX = c.viewX;
        editor.entryScrollX = c.scrollX;
        Pass();
        EXPECT_EQ(DigitsAt(384), c.view) << c.viewX;
        EXPECT_EQ(DigitsAt(512), c.scroll) << c.scrollX;
    }
    // With a minus sign, the sign picture sits at x 900 and the four digits at 930, 954, 978 and
    // 1002, 24 pixels apart.
    editor.editorViewX = -64;
    Pass();
    std::vector<float> xs;
    for (const auto& d : fake::K().draws)
        if (d.kind == fake::DrawKind::Image && d.y == 384 && d.x >= 800) xs.push_back(d.x);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{900, 930, 954, 978, 1002}));
    // View Y of -320 is -10 cells. The grid size shows as three digits between x 930 and 978.
    editor.editorViewX = 96;
    editor.editorViewY = -320;
    editor.gridSize = 48;
    Pass();
    EXPECT_EQ(DigitsAt(416), "-0010");
    EXPECT_EQ(DigitsAt(32, 930, 978), "048");
}

TEST_F(EditorTest, ClearButtonEmptiesTheStage) {
    // A grid click places one block. Lives are changed after it so that the clear can be seen to
    // restore the default of 5.
    Click(100, 100);
    stage.lives = 50;
    ASSERT_EQ(UsedBlocks(), 1);
    Click(830, 370);
    EXPECT_EQ(UsedBlocks(), 0);
    EXPECT_EQ(stage.lives, 5);
}

TEST_F(EditorTest, AnEntryEndedByClosingTheWindowEndsTheProgram) {
    // The press opens the grid-size entry with no answer queued. The test expects that entry to
    // end with the window closed, which the next ProcessMessages reports as 1.
    fake::MoveMouse(810, 40);
    fake::SetButtons(kMouseLeft);
    Pass();
    EXPECT_EQ(ProcessMessages(), 1);
}

// ---- settings page ----

TEST_F(EditorTest, F1SwitchesPagesOnTheFrameTheKeyGoesDown) {
    // Switching acts on the frame F1 goes down. Holding it for three more passes changes nothing,
    // and only a fresh press after the release switches back.
    fake::Press(kKeyF1);
    Pass();
    EXPECT_EQ(editor.editorPage, 1);
    Passes(3);  // held: no switching back
    EXPECT_EQ(editor.editorPage, 1);
    EXPECT_EQ(fake::DrawsOf(EffectImage[kEffectEditorSettings]).size(), 1u);
    fake::Release(kKeyF1);
    Pass();
    Tap(kKeyF1);
    EXPECT_EQ(editor.editorPage, 0);
    EXPECT_TRUE(fake::DrawsOf(EffectImage[kEffectEditorSettings]).empty());
}

TEST_F(EditorTest, SettingsPageReplacesMissingStartValuesButKeepsZeroBombs) {
    // Entering the settings page replaces a speed of 0, lives of -3 and a ball stock of 0 with 8,
    // 5 and 10. It keeps 0 bombs, a value the bomb entry allows, since its bounds are 0..10. Speed
    // shows as one digit, lives and bombs as two, and balls as four.
    editor.editorPage = 1;
    stage.scrollSpeedMax = 0;
    stage.lives = -3;
    stage.bombs = 0;
    stage.ballStock = 0;
    Pass();
    EXPECT_EQ(stage.scrollSpeedMax, 8);
    EXPECT_EQ(stage.lives, 5);
    EXPECT_EQ(stage.bombs, 0);
    EXPECT_EQ(stage.ballStock, 10);
    EXPECT_EQ(DigitsAt(416), "8");
    EXPECT_EQ(DigitsAt(512), "05");
    EXPECT_EQ(DigitsAt(576), "00");
    EXPECT_EQ(DigitsAt(640), "0010");
}

TEST_F(EditorTest, SettingsPageShowsOversizedValuesWithinItsDigits) {
    // A value too wide for its digits is held at the largest number they can show, so 150 lives
    // shows 99 and 123456 balls shows 9999. A negative value shows as zeros. The one-digit speed
    // is the exception: it shows only its last digit, so 12 shows 2 and INT_MAX (2147483647) shows
    // 7. The target appears only under the count rule.
    struct Case {
        int32_t speed, lives, bombs, balls, target;
        const char *speedShown, *livesShown, *bombsShown, *ballsShown, *targetShown;
    } cases[] = {
        {3, 7, 10, 9999, 4096, "3", "07", "10", "9999", "4096"},
        {12, 150, 100, 123456, 99999, "2", "99", "99", "9999", "9999"},
        {INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MIN, "7", "99", "00", "9999", "0000"},
    };
    editor.editorPage = 1;
    stage.clearRule = kClearCount;
    for (const Case& c : cases) {
        stage.scrollSpeedMax = c.speed;
        stage.lives = c.lives;
        stage.bombs = c.bombs;
        stage.ballStock = c.balls;
        stage.clearTarget = c.target;
        Pass();
        EXPECT_EQ(DigitsAt(416), c.speedShown);
        EXPECT_EQ(DigitsAt(512), c.livesShown);
        EXPECT_EQ(DigitsAt(576), c.bombsShown);
        EXPECT_EQ(DigitsAt(640), c.ballsShown);
        EXPECT_EQ(DigitsAt(224, 832, 904), c.targetShown);
    }
}

TEST_F(EditorTest, ClearRuleOutlineFollowsTheRuleAndAFileRuleOffTheScreenDrawsNothing) {
    // Rule outlines are drawn in red, with their top at 64 + 64 * rule: 64, 128 and 192 for rules
    // 0..2, and 0 for rule -1. INT_MAX and INT_MIN would land off the screen, and they draw no
    // outline. The target digits show only under rule 2.
    const unsigned red = GetColour(255, 0, 0);
    auto ruleOutlines = [&]() {
        std::vector<int> tops;
        for (const auto& d : fake::K().draws)
            if (d.kind == fake::DrawKind::Rect && d.colour == red) tops.push_back(int(d.y));
        return tops;
    };
    editor.editorPage = 1;
    const std::pair<int32_t, std::vector<int>> cases[] = {
        {0, {64}}, {1, {128}}, {2, {192}}, {INT_MAX, {}}, {INT_MIN, {}}, {-1, {0}},
    };
    for (const auto& c : cases) {
        stage.clearRule = c.first;
        stage.clearTarget = 12;
        Pass();
        EXPECT_EQ(ruleOutlines(), c.second) << "rule " << c.first;
        EXPECT_EQ(DigitsAt(224, 832, 904), c.first == 2 ? "0012" : "");
    }
}

TEST_F(EditorTest, SettingsButtonsOpenTheirEntriesWithTheirBounds) {
    // Settings entries open at (850, 680), each with its own bounds. Both speed buttons set
    // scrollSpeedMax. After the six entries the rule is expected to be kClearCount, the rule whose
    // row holds the target button at (832, 192).
    struct Case {
        int x, y;
        int answer;
        int max, min;
        int32_t* field;
    } cases[] = {
        {832, 192, 4096, 4096, 1, &stage.clearTarget},
        {800, 416, 1, 8, 1, &stage.scrollSpeedMax},
        {832, 448, 8, 8, 1, &stage.scrollSpeedMax},
        {810, 512, 99, 99, 1, &stage.lives},
        {810, 600, 0, 10, 0, &stage.bombs},
        {810, 672, 9999, 9999, 1, &stage.ballStock},
    };
    editor.editorPage = 1;
    for (const Case& c : cases) {
        fake::K().numberAnswers.push_back(c.answer);
        Click(c.x, c.y);
        ASSERT_FALSE(fake::K().numberCalls.empty());
        const auto& call = fake::K().numberCalls.back();
        EXPECT_EQ(call.x, 850);
        EXPECT_EQ(call.y, 680);
        EXPECT_EQ(call.max, c.max) << c.x << ", " << c.y;
        EXPECT_EQ(call.min, c.min) << c.x << ", " << c.y;
        EXPECT_EQ(*c.field, c.answer) << c.x << ", " << c.y;
    }
    EXPECT_EQ(stage.clearRule, kClearCount);
    // Rule rows are 64 pixels high from y 64: y 140 falls in the second row (bullets) and y 64 in
    // the first (all). Six entries plus two rule clicks make eight click sounds.
    Click(900, 140);
    EXPECT_EQ(stage.clearRule, kClearBullets);
    Click(992, 64);
    EXPECT_EQ(stage.clearRule, kClearAll);
    EXPECT_EQ(Clicks(), 8);
    EXPECT_EQ(fake::K().numberCalls.size(), 6u);
}

TEST_F(EditorTest, SettingsPageHasNoFieldToolsScrollKeysOrLeaving) {
    // On the settings page a field click, Shift+Down and X all do nothing: no block is placed, the
    // view does not scroll and the editor does not start leaving.
    editor.editorPage = 1;
    Click(100, 100);
    fake::Press(kKeyLShift);
    fake::Press(kKeyDown);
    Pass();
    fake::ReleaseAll();
    Tap(kKeyX);
    EXPECT_EQ(UsedBlocks(), 0);
    EXPECT_EQ(editor.editorViewY, 0);
    EXPECT_EQ(editor.leavingEditor, 0);
    EXPECT_EQ(SceneId, kSceneEditor);
}

// ---- field tools ----

TEST_F(EditorTest, DraggingPaintsOneBlockPerGridCell) {
    // While the button is held, each pass paints the grid cell under the mouse once. The path
    // moves 3 pixels right and 1 down per pass, so it stays in each cell for several passes. Even
    // so, every 32-pixel cell it touched must hold exactly one block, at its centre 32 * cell +
    // 16.
    editor.selectedType = 22;
    fake::SetButtons(kMouseLeft);
    std::set<std::pair<int, int>> cells;
    for (int step = 0; step < 120; ++step) {
        int x = 5 + 3 * step, y = 40 + step;
        fake::MoveMouse(x, y);
        cells.insert({x / 32, y / 32});
        Pass();
    }
    fake::SetButtons(0);
    Pass();
    std::set<std::pair<float, float>> places;
    for (int i = 0; i < kBlockSlots; ++i) {
        if (stage.blockUsed[i] != 1) continue;
        EXPECT_EQ(stage.blockType[i], 22);
        EXPECT_TRUE(places.insert({stage.blockX[i], stage.blockY[i]}).second)
            << "two blocks at " << stage.blockX[i] << ", " << stage.blockY[i];
    }
    EXPECT_EQ(int(places.size()), int(cells.size()));
    for (auto& c : cells) EXPECT_TRUE(places.count({32.f * c.first + 16, 32.f * c.second + 16}));
    EXPECT_EQ(Clicks(), 0);  // placing is silent
}

TEST_F(EditorTest, ShiftClickPlacesExactlyAndStacks) {
    // A Shift click places at the mouse plus 16 on each axis, here (117, 219), and may stack on an
    // earlier block. A plain click snaps to cell (3, 6) and places that cell's block only once.
    Click(101, 203, true);
    Click(101, 203, true);
    Click(101, 203);  // the grid cell's block at (112, 208)
    Click(101, 203);  // not twice
    ASSERT_EQ(UsedBlocks(), 3);
    EXPECT_EQ(stage.blockX[0], 117);
    EXPECT_EQ(stage.blockY[0], 219);
    EXPECT_EQ(stage.blockX[1], 117);
    EXPECT_EQ(stage.blockY[1], 219);
    EXPECT_EQ(stage.blockX[2], 112);
    EXPECT_EQ(stage.blockY[2], 208);
}

// A hand that trembles a few pixels still places one block; a Shift drag further marks a
// rectangle instead (the selection's tests).
TEST_F(EditorTest, HoldingShiftWithTheButtonDownPlacesOneBlock) {
    fake::Press(kKeyRShift);
    fake::MoveMouse(300, 300);
    fake::SetButtons(kMouseLeft);
    for (int i = 0; i < 10; ++i) {
        // Over the ten passes the mouse strays at most 4 pixels right and 3 pixels up.
        fake::MoveMouse(300 + i / 2, 300 - i / 3);
        Pass();
    }
    EXPECT_EQ(UsedBlocks(), 1);
}

TEST_F(EditorTest, NewBlocksTakeTheLowestFreeSlotAndAFullStageTakesNoMore) {
    // Slot 0 is taken by a block far off the field, so the grid click lands in slot 1.
    stage.blockUsed[0] = 1;
    stage.blockX[0] = 5000;
    Click(40, 40);
    EXPECT_EQ(stage.blockUsed[1], 1);
    for (int i = 0; i < kBlockSlots; ++i) stage.blockUsed[i] = 1;
    // With every slot used, both a Shift click and a grid click must leave every byte of the
    // record as it was.
    StageRecord before = stage;
    Click(400, 400, true);
    Click(500, 500);
    EXPECT_EQ(std::memcmp(&before, &stage, sizeof stage), 0);
}

TEST_F(EditorTest, GridSnapsTheClickAndStoresTheStagePosition) {
    // The mouse is snapped to the grid on the screen, the view is taken off, and 16 is added. Case
    // two: x 100 snaps to 96, minus view 64 gives 32, plus 16 gives 48; y 50 snaps to 48, minus
    // view -32 gives 80, plus 16 gives 96. With grid 7, 20 snaps to 14, giving 30. Grid 800 puts
    // every click at 16.
    struct Case {
        int grid;
        float viewX, viewY;
        int mx, my;
        float bx, by;
    } cases[] = {
        {48, 0, 0, 100, 50, 112, 64},   {48, 64, -32, 100, 50, 48, 96},
        {32, 0, 0, 799, 767, 784, 752}, {1, 0, 0, 333, 444, 349, 460},
        {800, 0, 0, 799, 700, 16, 16},  {7, 0, 0, 20, 20, 30, 30},
    };
    for (const Case& c : cases) {
        ResetStageRecord(&stage);
        editor.gridSize = c.grid;
        editor.editorViewX = c.viewX;
        editor.editorViewY = c.viewY;
        Click(c.mx, c.my);
        ASSERT_EQ(UsedBlocks(), 1) << "grid " << c.grid;
        EXPECT_EQ(stage.blockX[0], c.bx) << "grid " << c.grid;
        EXPECT_EQ(stage.blockY[0], c.by) << "grid " << c.grid;
    }
}

TEST_F(EditorTest, NothingIsPlacedOutsideTheField) {
    // The field takes clicks with x 0..799 and y 1..767. y 0 and 768, x -1 and 800, and the panel
    // at x 1023 place nothing, with or without Shift.
    const std::pair<int, int> outside[] = {
        {100, 0}, {800, 100}, {-1, 100}, {100, 768}, {1023, 767}};
    for (auto p : outside) {
        Click(p.first, p.second);
        Click(p.first, p.second, true);
        EXPECT_EQ(UsedBlocks(), 0) << p.first << ", " << p.second;
    }
    Click(0, 1);
    Click(799, 767);
    EXPECT_EQ(UsedBlocks(), 2);
}

TEST_F(EditorTest, GridTriggersUseTheFirstFiveSlotsShiftReachesTheRest) {
    // In trigger mode, grid clicks fill only slots 0..4, and each trigger takes every entry
    // setting and sits at its cell centre: a click at (40 + 64i, 100) lands on (48 + 64i, 112).
    // Shift clicks search past those slots for the next free one and skip spent ones.
    editor.placeMode = 1;
    editor.entryKind = kTriggerTouch;
    editor.entryValue = 9;
    editor.entryScrollX = -3;
    editor.entryScrollY = 4;
    editor.entryRepeat = 1;
    for (int i = 0; i < 5; ++i) Click(40 + 64 * i, 100);
    EXPECT_EQ(LiveTriggers(), 5);
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(stage.triggerKind[t], kTriggerTouch);
        EXPECT_EQ(stage.triggerX[t], 32 + 64 * t + 16);
        EXPECT_EQ(stage.triggerY[t], 112);
        EXPECT_EQ(stage.triggerValue[t], 9);
        EXPECT_EQ(stage.triggerScrollX[t], -3);
        EXPECT_EQ(stage.triggerScrollY[t], 4);
        EXPECT_EQ(stage.triggerRepeat[t], 1);
    }
    Click(600, 600);  // a sixth on the grid: refused, although 251 slots are free
    EXPECT_EQ(LiveTriggers(), 5);
    EXPECT_EQ(stage.triggerKind[5], kTriggerFree);
    // Shift places a trigger at the mouse plus 16, as it does for blocks, giving (616, 616).
    Click(600, 600, true);
    EXPECT_EQ(stage.triggerKind[5], kTriggerTouch);
    EXPECT_EQ(stage.triggerX[5], 616);
    EXPECT_EQ(stage.triggerY[5], 616);
    // Placing triggers makes no click sound.
    EXPECT_EQ(Clicks(), 0);
    // A spent trigger's slot is not reused.
    stage.triggerKind[6] = -kTriggerAfter;
    Click(700, 700, true);
    EXPECT_EQ(stage.triggerKind[6], -kTriggerAfter);
    EXPECT_EQ(stage.triggerKind[7], kTriggerTouch);
}

TEST_F(EditorTest, GridClickOnATriggerPicksUpItsSettings) {
    // The click at (200, 140) falls in cell (6, 4), whose centre (208, 144) is the trigger's
    // place. The click therefore copies the trigger's settings into the panel, makes the click
    // sound, and adds no trigger.
    stage.triggerKind[1] = kTriggerTouchCount;
    stage.triggerX[1] = 208;
    stage.triggerY[1] = 144;
    stage.triggerValue[1] = 321;
    stage.triggerScrollX[1] = -12;
    stage.triggerScrollY[1] = 34;
    stage.triggerRepeat[1] = 1;
    editor.placeMode = 1;
    Click(200, 140);
    EXPECT_EQ(editor.entryKind, kTriggerTouchCount);
    EXPECT_EQ(editor.entryValue, 321);
    EXPECT_EQ(editor.entryScrollX, -12);
    EXPECT_EQ(editor.entryScrollY, 34);
    EXPECT_EQ(editor.entryRepeat, 1);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_EQ(LiveTriggers(), 1);
    // A kind no panel row shows is taken as the nearest row.
    stage.triggerKind[1] = INT_MAX;
    Click(200, 140);
    EXPECT_EQ(editor.entryKind, kTriggerTouchCount);
    // One further pass draws the panel with the settings picked up from the out-of-range kind.
    Pass();
}

TEST_F(EditorTest, TriggerInSlotSevenIsCoveredOnlyWhenAGridSlotIsFree) {
    // Five grid triggers fill slots 0..4, and the three Shift clicks then place slots 5, 6 and 7.
    editor.placeMode = 1;
    for (int i = 0; i < 5; ++i) Click(40 + 64 * i, 40);
    Click(500, 500, true);  // slot 5
    Click(550, 500, true);  // slot 6
    editor.entryValue = 77;
    Click(320, 320, true);  // slot 7 at (336, 336)
    ASSERT_EQ(stage.triggerKind[7], 1);
    ASSERT_EQ(stage.triggerX[7], 336);
    editor.entryValue = 5;

    Click(330, 330);  // slots 0..4 full: nothing placed, nothing picked up
    EXPECT_EQ(LiveTriggers(), 8);
    EXPECT_EQ(editor.entryValue, 5);
    EXPECT_EQ(Clicks(), 0);

    RightClick(168, 40);  // frees slot 2
    ASSERT_EQ(stage.triggerKind[2], 0);
    Click(330, 330);  // a new trigger on top of slot 7's
    // The new trigger takes the panel's settings (kind 1, value 5), not slot 7's value of 77, so
    // slot 7's trigger is not picked up.
    EXPECT_EQ(stage.triggerKind[2], kTriggerView);
    EXPECT_EQ(stage.triggerX[2], 336);
    EXPECT_EQ(stage.triggerY[2], 336);
    EXPECT_EQ(stage.triggerValue[2], 5);
    EXPECT_EQ(editor.entryValue, 5);
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(EditorTest, EraserTakesEverythingWithin16PixelsOfTheMouse) {
    // In screen x the mouse is at 110, so the blocks at 100 and 120 are 10 pixels away and are
    // erased. Trigger 9 is 16 pixels right and 16 down, about 22.6 pixels in a straight line, yet
    // it is erased. The reach is therefore ±16 on each axis separately, inclusive, and trigger 10,
    // 17 pixels down, is kept.
    const float xs[] = {100, 120, 137, 84};
    for (int i = 0; i < 4; ++i) {
        stage.blockUsed[i] = 1;
        stage.blockType[i] = 30;
        stage.blockX[i] = xs[i] - 32;  // the view is moved 32 to the right
        stage.blockY[i] = 200;
    }
    stage.triggerKind[9] = kTriggerAfter;
    stage.triggerX[9] = 126 - 32;
    stage.triggerY[9] = 216;
    stage.triggerValue[9] = 4;
    stage.triggerRepeat[9] = 1;
    stage.triggerKind[10] = kTriggerAfter;
    stage.triggerX[10] = 110 - 32;
    stage.triggerY[10] = 217;
    editor.editorViewX = 32;
    RightClick(110, 200);
    EXPECT_EQ(stage.blockUsed[0], 0);
    EXPECT_EQ(stage.blockUsed[1], 0);
    // An erased slot is zeroed in every field, not just marked free.
    EXPECT_EQ(stage.blockType[1], 0);
    EXPECT_EQ(stage.blockX[1], 0);
    EXPECT_EQ(stage.blockY[1], 0);
    EXPECT_EQ(stage.blockUsed[2], 1);  // 27 pixels right of the mouse
    EXPECT_EQ(stage.blockUsed[3], 1);  // 26 pixels left of it
    EXPECT_EQ(stage.triggerKind[9], kTriggerFree);
    EXPECT_EQ(stage.triggerValue[9], 0);
    EXPECT_EQ(stage.triggerRepeat[9], 0);
    EXPECT_EQ(stage.triggerKind[10], kTriggerAfter);  // 17 pixels down
}

TEST_F(EditorTest, HoldingTheRightButtonErasesAlongThePathButNotWithTheLeftDown) {
    // The clicks place blocks at the centres of cells 0..5 in the top row: x 16, 48, ..., 176 at y
    // 16.
    for (int i = 0; i < 6; ++i) Click(20 + 32 * i, 20);
    ASSERT_EQ(UsedBlocks(), 6);
    // With both buttons held, the eraser does nothing.
    fake::SetButtons(kMouseRight | kMouseLeft);
    fake::MoveMouse(20, 20);
    Pass();
    EXPECT_EQ(UsedBlocks(), 6);
    fake::SetButtons(0);
    Pass();
    fake::SetButtons(kMouseRight);
    // The mouse runs from x 20 to 120. The blocks at 16, 48, 80 and 112 are within 16 pixels of
    // some point on the path and are erased; those at 144 and 176 stay, leaving two.
    for (int x = 20; x <= 120; x += 10) {
        fake::MoveMouse(x, 20);
        Pass();
    }
    fake::SetButtons(0);
    Pass();
    EXPECT_EQ(UsedBlocks(), 2);
}

// ---- scroll keys ----

TEST_F(EditorTest, ArrowsStepOncePerPressAndRunWithShift) {
    // Without Shift an arrow moves the view one 32-pixel cell per press, however long it is held.
    // Right takes the view to -32.
    fake::Press(kKeyRight);
    Passes(3);
    fake::Release(kKeyRight);
    Pass();
    EXPECT_EQ(editor.editorViewX, -32);
    // With Shift the view moves one cell per pass: three passes of Left take x from -32 to 64, and
    // three of Up take y from 0 to 96.
    fake::Press(kKeyLShift);
    fake::Press(kKeyUp);
    fake::Press(kKeyLeft);
    Passes(3);
    fake::ReleaseAll();
    Pass();
    EXPECT_EQ(editor.editorViewX, 64);
    EXPECT_EQ(editor.editorViewY, 96);
    Tap(kKeyDown);
    EXPECT_EQ(editor.editorViewY, 64);
    // A held left click stops every key.
    fake::MoveMouse(810, 590);
    fake::SetButtons(kMouseLeft);
    Pass();
    fake::Press(kKeyRShift);
    fake::Press(kKeyDown);
    Passes(2);
    EXPECT_EQ(editor.editorViewY, 64);
}

TEST_F(EditorTest, VerticalScrollStopsAt9999Cells) {
    // 9999 cells down is -9999 * 32 = -319968. The five extra presses stop there.
    for (int i = 0; i < 10005; ++i) Tap(kKeyDown);
    EXPECT_EQ(editor.editorViewY, -319968);
    // Nothing moves the view any more, not even sideways or with Shift.
    fake::Press(kKeyLShift);
    fake::Press(kKeyUp);
    fake::Press(kKeyRight);
    Passes(3);
    EXPECT_EQ(editor.editorViewY, -319968);
    EXPECT_EQ(editor.editorViewX, 0);
    fake::ReleaseAll();
    Pass();
    // The view Y display shows the limit as -9999.
    EXPECT_EQ(DigitsAt(416), "-9999");
}

// ---- leaving ----

TEST_F(EditorTest, XFadesOutToTheTitleMenuAndResetsTheView) {
    // The view, which leaving resets, and the type and grid, which it keeps, are set to values
    // that tell the two groups apart.
    editor.editorViewX = 64;
    editor.editorViewY = -96;
    editor.selectedType = 33;
    editor.gridSize = 16;
    TransitionAlpha = 0;
    fake::MoveMouse(100, 100);
    fake::SetButtons(kMouseLeft);
    fake::Press(kKeyX);
    Pass();  // the X frame skips the field tools
    EXPECT_EQ(UsedBlocks(), 0);
    EXPECT_EQ(fake::PlaysOf(SoundEffect[2]), 1);
    EXPECT_EQ(editor.leavingEditor, 1);
    fake::SetButtons(0);
    fake::Release(kKeyX);
    // frames counts the X pass as well, so the title scene is reached 27 passes after the press.
    int frames = 1;
    while (SceneId == kSceneEditor && frames < 100) {
        Pass();
        ++frames;
    }
    EXPECT_EQ(SceneId, kSceneTitle);
    EXPECT_EQ(frames, 27);
    // The title menu is handed a full veil to fade in from.
    EXPECT_EQ(EntryVeilAlpha, 255);
    EXPECT_EQ(editor.editorViewX, 0);
    EXPECT_EQ(editor.editorViewY, 0);
    EXPECT_EQ(editor.leavingEditor, 0);
    EXPECT_EQ(editor.selectedType, 33);  // the rest is kept for the next visit
    EXPECT_EQ(editor.gridSize, 16);
    EXPECT_EQ(EffectImage[kEffectEditorScreen], 0);  // the editor's pictures are freed
    EXPECT_EQ(fake::PlaysOf(SoundEffect[2]), 1);
}

TEST_F(EditorTest, FadesInAfterTheTitleMenuHandsOver) {
    // The levels fit a veil drawn at the alpha held at the start of each pass, capped at 255, with
    // the alpha then falling by 10. 260 draws 255, 250 draws 250, 10 draws 10, and after 26 passes
    // the alpha is 0 and no veil is drawn.
    TransitionAlpha = 260;
    std::vector<int> levels;
    for (int i = 0; i < 30; ++i) {
        Pass();
        auto veil = fake::DrawsOf(EffectImage[kEffectVeil]);
        levels.push_back(veil.empty() ? -1 : veil[0].blendLevel);
    }
    EXPECT_EQ(levels[0], 255);
    EXPECT_EQ(levels[1], 250);
    EXPECT_EQ(levels[25], 10);
    EXPECT_EQ(levels[26], -1);
    EXPECT_EQ(TransitionAlpha, 0);
}

// ---- save and load ----

class EditorFileTest : public EditorTest {
   protected:
    // Each test runs inside its own temporary directory, which holds a System folder, where a
    // failed load writes System/Systems.mtvn.
    TempDir dir;
    void SetUp() override {
        EditorTest::SetUp();
        dir.Enter();
        mkdir("System", 0755);
    }
    void TearDown() override { dir.Leave(); }
    std::string File(const char* name) { return dir.path() + "/" + name; }
    // The save button at (1000, 300) asks the fake chooser for a path and receives the queued one.
    void Save(const std::string& path) {
        fake::K().chooserAnswers.push_back(path);
        Click(1000, 300);
    }
    // Only the pass with the button down: a failed load ends the loop at the next pass.
    void Load(std::optional<std::string> path) {
        // An empty optional is the chooser cancelled.
        fake::K().chooserAnswers.push_back(std::move(path));
        fake::MoveMouse(810, 300);
        fake::SetButtons(kMouseLeft);
        Pass();
        fake::SetButtons(0);
    }
};

long FileSize(const std::string& path) {
    // Opened at the end, so tellg gives the size; the result is -1 when the file cannot be opened.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? long(in.tellg()) : -1;
}

TEST_F(EditorFileTest, SaveThenLoadPassesTheCheckAndKeepsTheNeighbourFlags) {
    // At grid 16 the three clicks land on (112, 112), (128, 112) and (112, 128), so slot 1 is to
    // the right of slot 0 and slot 2 is below it.
    editor.gridSize = 16;
    editor.selectedType = 21;
    Click(100, 100);  // (112, 112)
    Click(116, 100);  // (128, 112): 16 to the right
    Click(100, 116);  // (112, 128): 16 below
    editor.placeMode = 1;
    Click(300, 300);
    stage.lives = 42;
    Save(File("mine.mtvn"));
    // Saving writes the whole fixed-size record. On the way it stores the check sum and the
    // neighbour flags in the record in memory: index 0 is right, 1 left, 2 below and 3 above.
    ASSERT_EQ(FileSize(File("mine.mtvn")), kStageFileSize);
    EXPECT_EQ(stage.checkSum, ComputeCheckSum(stage));
    EXPECT_EQ(stage.blockNeighbours[0][0], 1);  // right
    EXPECT_EQ(stage.blockNeighbours[0][2], 1);  // below
    EXPECT_EQ(stage.blockNeighbours[1][1], 1);  // left
    EXPECT_EQ(stage.blockNeighbours[2][3], 1);  // above
    const StageRecord saved = stage;

    Click(830, 370);  // clear
    ASSERT_EQ(UsedBlocks(), 0);
    // A neighbour flag is changed after the clear, so the load must bring back the saved value.
    stage.blockNeighbours[0][0] = 0;
    Load(File("mine.mtvn"));
    EXPECT_EQ(SceneId, kSceneEditor);
    // The load restores the record byte for byte.
    EXPECT_EQ(std::memcmp(&saved, &stage, sizeof stage), 0);
    EXPECT_EQ(stage.lives, 42);
    EXPECT_EQ(LiveTriggers(), 1);
    Pass();  // and the editor goes on
    EXPECT_EQ(SceneId, kSceneEditor);
}

TEST_F(EditorFileTest, LoadCancelledKeepsTheStageBeingEdited) {
    Click(100, 100);
    Click(200, 100);
    stage.checkSum = 1234;  // not the sum of what is in memory
    const StageRecord before = stage;
    // A cancelled load asks the chooser once, leaves even the stale check sum in place, and ends
    // nothing.
    Load(std::nullopt);
    EXPECT_EQ(fake::K().chooserCalls.size(), 1u);
    EXPECT_EQ(std::memcmp(&before, &stage, sizeof stage), 0);
    EXPECT_EQ(SceneId, kSceneEditor);
    EXPECT_EQ(ProcessMessages(), 0);
    Pass();
    Click(300, 100);  // still editing
    EXPECT_EQ(UsedBlocks(), 3);
    EXPECT_TRUE(fake::K().errorBoxes.empty());
}

TEST_F(EditorFileTest, LoadOfATamperedFileEndsThroughTheLoadFailure) {
    Click(100, 100);
    Save(File("stage.mtvn"));
    {
        std::fstream f(File("stage.mtvn"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096);  // blockType of slot 0
        f.put(char(5));
    }
    Load(File("stage.mtvn"));
    // A failed check sends the loop to the load failure scene. The next pass ends the loop with
    // endNow set, shows one error box, and writes a 3560-byte System/Systems.mtvn.
    EXPECT_EQ(SceneId, kSceneLoadFailure);
    bool endNow = false;
    EXPECT_FALSE(LoopPass(&endNow));
    EXPECT_TRUE(endNow);
    EXPECT_EQ(fake::K().errorBoxes.size(), 1u);
    EXPECT_EQ(FileSize("System/Systems.mtvn"), 3560);
}

TEST_F(EditorFileTest, LoadOfAShortFileFailsTheCheckEvenIfTheStageInMemoryPassed) {
    // The record in memory passed its check when good.mtvn was saved. The ten-byte file must still
    // fail on its own.
    Click(100, 100);
    Save(File("good.mtvn"));
    {
        std::ofstream f(File("short.mtvn"), std::ios::binary);
        f << "0123456789";
    }
    Load(File("short.mtvn"));
    EXPECT_EQ(SceneId, kSceneLoadFailure);
}

TEST_F(EditorFileTest, SaveCancelledWritesNothingAndSaveProposesTheLastPath) {
    // A cancelled save writes nothing, so the directory holds only System/.
    fake::K().chooserAnswers.push_back(std::nullopt);
    Click(1000, 300);
    EXPECT_EQ(CountFiles(dir.path()), 1);  // only System/
    Save(File("a.mtvn"));
    Save(File("b.mtvn"));
    // There are three chooser calls: the cancelled one and the two saves. The third is marked as a
    // save and proposes the path of the last save.
    ASSERT_EQ(fake::K().chooserCalls.size(), 3u);
    EXPECT_EQ(fake::K().chooserCalls[2].save, 1);
    EXPECT_EQ(fake::K().chooserCalls[2].proposed, File("a.mtvn"));
    EXPECT_EQ(FileSize(File("b.mtvn")), kStageFileSize);
    EXPECT_EQ(Clicks(), 3);
}

// A save the system refuses (here a file size limit; a full disk alike) tells the player, keeps
// the old file and the changes counted as unsaved, and the editor goes on.
TEST_F(EditorFileTest, SaveTheSystemRefusesIsToldAndKeepsTheOldFile) {
    // One block is saved and a second is placed afterwards, leaving one unsaved change.
    Click(100, 100);
    Save(File("kept.mtvn"));
    ASSERT_FALSE(EditorHasUnsavedChanges());
    Click(200, 100);
    ASSERT_TRUE(EditorHasUnsavedChanges());
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // A file size limit of 2048 bytes is smaller than the record, so writing the record fails.
    const rlimit small{2048, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    Save(File("kept.mtvn"));
    // The limit is restored before any assertion can stop the test.
    setrlimit(RLIMIT_FSIZE, &before);
    ASSERT_EQ(fake::K().errorBoxes.size(), 1u);
    EXPECT_NE(fake::K().errorBoxes[0].find("kept.mtvn"), std::string::npos);
    EXPECT_TRUE(EditorHasUnsavedChanges());
    EXPECT_EQ(FileSize(File("kept.mtvn")), kStageFileSize);
    EXPECT_EQ(CountFiles(dir.path()), 2) << "System/ and kept.mtvn: no temporary file is left";
    Pass();
    EXPECT_EQ(SceneId, kSceneEditor);
}

// ---- undo and redo ----

class EditorHistoryTest : public EditorFileTest {
   protected:
    // Control, and Shift if asked, are held around a Tap so that the key's down pass sees them.
    // Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo.
    void Ctrl(int key, bool shift = false) {
        fake::Press(kKeyLControl);
        if (shift) fake::Press(kKeyLShift);
        Tap(key);
        if (shift) fake::Release(kKeyLShift);
        fake::Release(kKeyLControl);
    }
    // A left-button drag along row y in 8-pixel steps, one pass per step, then a release pass.
    void Drag(int x1, int x2, int y) {
        fake::MoveMouse(x1, y);
        fake::SetButtons(kMouseLeft);
        for (int x = x1; x <= x2; x += 8) {
            fake::MoveMouse(x, y);
            Pass();
        }
        fake::SetButtons(0);
        Pass();
    }
};

TEST_F(EditorHistoryTest, EveryKindOfEditIsOneStepAndComesBack) {
    // One pass first, so the recorded start is the state the history starts from.
    Pass();
    struct Step {
        const char* what;
        std::function<void()> edit;
    };
    std::vector<StageRecord> states{stage};
    const Step steps[] = {
        {"a drag across seven cells", [&] { Drag(100, 300, 100); }},
        {"a shift click", [&] { Click(401, 203, true); }},
        {"a trigger",
         [&] {
             editor.placeMode = 1;
             Click(500, 500);
             editor.placeMode = 0;
         }},
        {"an erasing drag", [&] { RightClick(110, 110); }},
        {"a settings button",
         [&] {
             Tap(kKeyF1);
             Click(900, 140);  // clear rule 1
             Tap(kKeyF1);
         }},
        {"the clear button", [&] { Click(830, 370); }},
    };
    for (const Step& step : steps) {
        step.edit();
        // Each step must change the record; otherwise undoing it could not be told apart from
        // doing nothing.
        EXPECT_NE(std::memcmp(&states.back(), &stage, sizeof stage), 0) << step.what;
        states.push_back(stage);
    }
    EXPECT_EQ(EditorUndoSteps(), int(std::size(steps)));
    // Back through every step, forwards again by both redo keys, then back by the button.
    for (size_t i = states.size() - 1; i > 0; --i) {
        Ctrl(kKeyZ);
        EXPECT_EQ(std::memcmp(&states[i - 1], &stage, sizeof stage), 0) << steps[i - 1].what;
    }
    Ctrl(kKeyZ);  // nothing further back
    EXPECT_EQ(std::memcmp(&states[0], &stage, sizeof stage), 0);
    for (size_t i = 1; i < states.size(); ++i) {
        // Odd steps redo with Ctrl+Y and even steps with Ctrl+Shift+Z.
        Ctrl(i % 2 ? kKeyY : kKeyZ, i % 2 == 0);
        EXPECT_EQ(std::memcmp(&states[i], &stage, sizeof stage), 0) << steps[i - 1].what;
    }
    // After all the redos the stage is the cleared one, so the undo and redo buttons on the
    // field's top row must place nothing there.
    const int clicks = Clicks();
    Click(720, 10);  // the undo button
    EXPECT_EQ(std::memcmp(&states[states.size() - 2], &stage, sizeof stage), 0);
    Click(770, 10);  // the redo button
    EXPECT_EQ(std::memcmp(&states.back(), &stage, sizeof stage), 0);
    EXPECT_EQ(Clicks(), clicks + 2);
    EXPECT_EQ(UsedBlocks(), 0) << "the buttons place nothing under them";
    // A new edit forgets what could be redone.
    Ctrl(kKeyZ);
    // Placing a block after an undo empties the redo list.
    Click(100, 600);
    EXPECT_EQ(EditorRedoSteps(), 0);
}

TEST_F(EditorHistoryTest, LoadIsAStepAndTwoHundredStepsAreKept) {
    // A save, a clear and a load: the load counts as an undo step of its own.
    Click(100, 100);
    Save(File("one.mtvn"));
    Click(830, 370);  // clear
    Load(File("one.mtvn"));
    fake::SetButtons(0);
    Pass();
    EXPECT_EQ(UsedBlocks(), 1);
    Ctrl(kKeyZ);
    EXPECT_EQ(UsedBlocks(), 0) << "the load is undone";
    Ctrl(kKeyY);
    // 220 grid clicks in rows of 24 cells, each one a separate step. Only the newest
    // kEditorUndoSteps are kept.
    for (int i = 0; i < kEditorUndoSteps + 20; ++i) Click(10 + 32 * (i % 24), 40 + 32 * (i / 24));
    EXPECT_EQ(EditorUndoSteps(), kEditorUndoSteps);
    const int placed = UsedBlocks();
    // Five more undos than are kept; the extra ones do nothing.
    for (int i = 0; i < kEditorUndoSteps + 5; ++i) Ctrl(kKeyZ);
    EXPECT_EQ(UsedBlocks(), placed - kEditorUndoSteps)
        << "the oldest steps are dropped, the newest 200 kept";
}

// ---- unsaved changes ----

TEST_F(EditorHistoryTest, XLeavesAtOnceWithoutChangesAndAsksWithThem) {
    // With no change made, X starts the fade at once and opens no question.
    Tap(kKeyX);
    EXPECT_EQ(editor.leavingEditor, 1);
    EXPECT_EQ(EditorOpenQuestion(), EditorQuestion::None);
}

TEST_F(EditorHistoryTest, TheQuestionsAnswers) {
    struct Case {
        const char* what;
        int key;       // kKeyX or kKeyEscape opens the question
        int answerX;   // where the answer is clicked; 0: Escape answers
        bool saved;    // a chooser answer is given
        bool leaves;   // the editor fades out (X) or the program ends (Escape)
        bool written;  // the stage file exists afterwards
    };
    // The answers sit on row y 410: save at x 250, discard at 400, stay at 550. A save whose
    // chooser is cancelled stays, just as the stay answer does.
    const Case cases[] = {
        {"X, stay", kKeyX, 550, false, false, false},
        {"X, discard", kKeyX, 400, false, true, false},
        {"X, save", kKeyX, 250, true, true, true},
        {"X, save cancelled", kKeyX, 250, false, false, false},
        {"X, Escape stays", kKeyX, 0, false, false, false},
        {"Escape, stay", kKeyEscape, 550, false, false, false},
        {"Escape, discard", kKeyEscape, 400, false, true, false},
        {"Escape, save", kKeyEscape, 250, true, true, true},
        {"Escape, Escape stays", kKeyEscape, 0, false, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        Restart();
        // Each case saves to its own file, so any written file belongs to that case.
        const std::string file = File(("s" + std::to_string(n++) + ".mtvn").c_str());
        Pass();
        Click(100, 100);
        ASSERT_TRUE(EditorHasUnsavedChanges()) << c.what;
        Tap(c.key);
        ASSERT_EQ(EditorOpenQuestion(),
                  c.key == kKeyX ? EditorQuestion::Leave : EditorQuestion::EndProgram)
            << c.what;
        EXPECT_EQ(editor.leavingEditor, 0) << c.what;
        EXPECT_TRUE(std::any_of(fake::K().draws.begin(), fake::K().draws.end(),
                                [](const fake::DrawCall& d) {
                                    return d.kind == fake::DrawKind::Text &&
                                           d.text.find("保存していない変更") != std::string::npos;
                                }))
            << c.what << ": the question is drawn";
        Click(300, 300);  // the field is out of reach while asking
        EXPECT_EQ(UsedBlocks(), 1) << c.what;
        // The chooser answer is queued before answering; only the save answer uses it.
        fake::K().chooserAnswers.push_back(c.saved ? std::optional<std::string>(file)
                                                   : std::nullopt);
        bool ended = false;
        if (c.answerX == 0) {
            Tap(kKeyEscape);
        } else {
            // Only the down pass goes through Pass. The next pass is run directly so that an ended
            // loop (the Escape question's discard or save) shows up as false instead of failing
            // Pass.
            fake::MoveMouse(c.answerX, 410);
            fake::SetButtons(kMouseLeft);
            Pass();
            fake::SetButtons(0);
            bool endNow = false;
            ended = !LoopPass(&endNow);
        }
        EXPECT_EQ(EditorOpenQuestion(), EditorQuestion::None) << c.what;
        if (c.key == kKeyX)
            EXPECT_EQ(editor.leavingEditor, c.leaves ? 1 : 0) << c.what;
        else
            EXPECT_EQ(ended, c.leaves) << c.what;
        EXPECT_EQ(FileSize(file) == kStageFileSize, c.written) << c.what;
        EXPECT_EQ(UsedBlocks(), 1) << c.what << ": the stage stays as it was";
    }
}

TEST_F(EditorHistoryTest, EscapeAndTheCloseButtonEndAtOnceWithNothingUnsaved) {
    // Once the stage is saved, nothing is unsaved. Escape ends the loop on that same pass, and
    // KeepRunningAfterClose lets the close go through.
    Click(100, 100);
    Save(File("kept.mtvn"));
    EXPECT_FALSE(EditorHasUnsavedChanges());
    fake::Press(kKeyEscape);
    bool endNow = false;
    EXPECT_FALSE(LoopPass(&endNow));
    fake::Release(kKeyEscape);
    EXPECT_FALSE(KeepRunningAfterClose());
    // With a change the close is held back and the question asked instead.
    Click(200, 100);
    // A close with a change pending: the first ProcessMessages still reports it, and
    // KeepRunningAfterClose holds it back. The next ProcessMessages then reports nothing, and the
    // end-program question is open.
    fake::K().windowClosed = true;
    ASSERT_EQ(ProcessMessages(), 1);
    EXPECT_TRUE(KeepRunningAfterClose());
    EXPECT_EQ(ProcessMessages(), 0);
    EXPECT_EQ(EditorOpenQuestion(), EditorQuestion::EndProgram);
    // Undoing back to what was saved leaves nothing unsaved.
    Tap(kKeyEscape);  // stay
    // Undoing the one change returns the stage to the saved state.
    Ctrl(kKeyZ);
    EXPECT_FALSE(EditorHasUnsavedChanges());
}

// The panel of the page in view stays drawn, and takes no clicks, while the question is open.
TEST_F(EditorHistoryTest, ThePanelStaysInViewWhileTheQuestionIsOpen) {
    // For each page: make a change, press Escape to open the question, then check that a pass
    // still draws that page's panel at its usual place.
    for (int page : {0, 1}) {
        Restart();
        Pass();
        Click(100, 100);
        editor.editorPage = page;
        Tap(kKeyEscape);
        ASSERT_EQ(EditorOpenQuestion(), EditorQuestion::EndProgram) << page;
        fake::K().draws.clear();
        Pass();
        // The palette's first cell, or the settings page's own picture.
        const int panelPicture = page == 0 ? BlockImage[0] : EffectImage[kEffectEditorSettings];
        const float panelX = page == 0 ? 832 : 800, panelY = page == 0 ? 64 : 0;
        const auto draws = fake::DrawsOf(panelPicture);
        EXPECT_TRUE(std::any_of(draws.begin(), draws.end(),
                                [&](const fake::DrawCall& d) {
                                    return d.x == panelX && d.y == panelY;
                                }))
            << "page " << page;
        // The click lands on a clear-rule row on the settings page and inside the palette on the
        // block page. With the question open, neither click changes anything.
        const int before = stage.clearRule;
        Click(900, 130);  // a clear-rule button on the settings page, the palette on the other
        EXPECT_EQ(stage.clearRule, before) << "page " << page;
        EXPECT_EQ(EditorOpenQuestion(), EditorQuestion::EndProgram) << page;
    }
}

// ---- test play ----

TEST_F(EditorHistoryTest, TestPlayHandsTheStageBackAsItWasAndRecordsNoProgress) {
    struct Case {
        const char* what;
        bool byButton;
        int ending;  // 0 Escape, 1 the stage's own end, 2 the window's close button, 3 F5
    };
    const Case cases[] = {
        {"F5, then Escape", false, 0},
        {"F5, then F5 again", false, 3},
        {"the button, then the stage's end", true, 1},
        {"F5, then the close button with the stage unsaved", false, 2},
    };
    for (const Case& c : cases) {
        // Each case starts fresh and keeps a copy of the progress record, which a test play must
        // not touch.
        Restart();
        const SaveRecord progress = save;
        Pass();
        // Only an unbreakable block and a trigger: nothing is left to clear, so play ends by
        // itself after its banners.
        editor.selectedType = 1;
        Click(100, 100);
        editor.placeMode = 1;
        Click(300, 300);
        editor.placeMode = 0;
        // The view is moved one cell before playing, to check later that it is kept.
        Tap(kKeyRight);
        const StageRecord edited = stage;
        const float viewX = editor.editorViewX;
        // The undo count before playing; the play must neither add to it nor cut it.
        const int steps = EditorUndoSteps();
        if (c.byButton) {
            Click(660, 10);
        } else {
            Tap(kKeyF5);
        }
        ASSERT_EQ(SceneId, kScenePlay) << c.what;
        EXPECT_TRUE(stageRun.source.IsEditorTest()) << c.what;
        // Forty passes later the play is still running, so each ending below starts from inside
        // play.
        Passes(40);
        ASSERT_EQ(SceneId, kScenePlay) << c.what;
        if (c.ending == 0) {
            Tap(kKeyEscape);  // held for a pass in the editor as well: it must not end the program
        } else if (c.ending == 3) {
            Tap(kKeyF5);  // held for a pass in the editor as well: it must not play again
        } else if (c.ending == 1) {
            // Enter turns the pages that open play.
            for (int i = 0; i < 3000 && SceneId == kScenePlay; ++i) {
                fake::Press(kKeyEnter);
                Pass();
                fake::Release(kKeyEnter);
                if (SceneId == kScenePlay) Pass();
            }
        } else {
            // Closing the window with unsaved changes returns to the editor with the end-program
            // question open.
            fake::K().windowClosed = true;
            ASSERT_EQ(ProcessMessages(), 1);
            EXPECT_TRUE(KeepRunningAfterClose()) << c.what;
            EXPECT_EQ(EditorOpenQuestion(), EditorQuestion::EndProgram) << c.what;
        }
        // Whatever the ending, the loop must be back in the editor. If it is not, the message
        // shows where play stood.
        ASSERT_EQ(SceneId, kSceneEditor) << c.what << " phase " << stageRun.playPhase << " intro "
                                         << play.introPage << " ready " << stageRun.stageReady;
        Pass();
        EXPECT_FALSE(EditorTestPlaying()) << c.what;
        // The record, the view, the undo count and the progress record must all be as they were
        // before the play.
        EXPECT_EQ(std::memcmp(&edited, &stage, sizeof stage), 0) << c.what;
        EXPECT_EQ(editor.editorViewX, viewX) << c.what;
        EXPECT_EQ(EditorUndoSteps(), steps) << c.what;
        EXPECT_EQ(std::memcmp(&progress, &save, sizeof save), 0) << c.what << ": progress";
        // Undo still carries on from the same place, except after a close, when the question is
        // open.
        if (c.ending != 2) {
            Ctrl(kKeyZ);  // the history goes on where it was
            EXPECT_EQ(EditorUndoSteps(), steps - 1) << c.what;
        }
    }
}

// Escape ends a test play at once, wherever it stands: balls in flight, paused, blocks still
// shrinking. The next test play starts from none of it.
TEST_F(EditorHistoryTest, ATestPlayLeftWithEscapeLeavesNothingToTheNext) {
    Pass();
    Click(100, 100);
    stage.clearRule = 3;  // never cleared: play runs until it is left
    stage.ballStock = 5;
    Tap(kKeyF5);
    ASSERT_EQ(SceneId, kScenePlay);
    fake::MoveMouse(400, 767);
    Passes(30);
    ASSERT_EQ(stageRun.stageReady, 1);
    // Z and X are expected to put two balls in play within five passes.
    Tap(kKeyZ);
    Tap(kKeyX);
    Passes(5);
    ASSERT_EQ(stageRun.ballsInPlay, 2);
    // Space pauses, and Escape then leaves from the paused play.
    Tap(kKeySpace);
    ASSERT_EQ(stageRun.paused, 1);
    Tap(kKeyEscape);
    ASSERT_EQ(SceneId, kSceneEditor);
    Pass();

    Tap(kKeyF5);
    ASSERT_EQ(SceneId, kScenePlay);
    // For the first 30 passes of the next play, no ball is active and nothing is paused. By the
    // end the stage is ready, with no ball in play.
    for (int f = 0; f < 30; ++f) {
        EXPECT_EQ(std::count(std::begin(stageRun.ballActive), std::end(stageRun.ballActive), 1), 0)
            << "frame " << f << " ready " << stageRun.stageReady;
        EXPECT_EQ(stageRun.paused, 0) << "frame " << f;
        Pass();
    }
    EXPECT_EQ(stageRun.stageReady, 1);
    EXPECT_EQ(stageRun.ballsInPlay, 0);
    EXPECT_EQ(stage.ballStock, 5) << "the stage as the editor handed it over";
}

// ---- the overview, block names and testing from the view ----

TEST_F(EditorTest, TabShowsTheWholeStageAndAClickMovesTheViewThere) {
    // One block placed at cell (13, 3), centre (416, 112), and a second written directly at stage
    // y 3000, far below.
    Pass();
    editor.selectedType = 20;
    Click(400, 100);  // (416, 112)
    stage.blockUsed[1] = 1;
    stage.blockType[1] = 30;
    stage.blockX[1] = 400;
    stage.blockY[1] = 3000;  // far below the start screen
    // Tab opens the overview, where everything is drawn scaled below 0.3 so that y 3000 fits on
    // the screen.
    Tap(kKeyTab);
    ASSERT_TRUE(EditorOverviewOpen());
    // Both blocks are drawn, scaled down so that the whole stage fits.
    Pass();
    std::vector<fake::DrawCall> far;
    for (const auto& d : fake::K().draws)
        if (d.kind == fake::DrawKind::RotatedF && d.handle == BlockImage[30]) far.push_back(d);
    ASSERT_EQ(far.size(), 1u);
    EXPECT_LT(far[0].scale, 0.3);
    EXPECT_LT(far[0].y, 768);
    const std::vector<fake::DrawCall> near = fake::DrawsOf(BlockImage[20]);
    EXPECT_TRUE(std::any_of(near.begin(), near.end(),
                            [](const fake::DrawCall& d) { return d.scale < 0.3; }));
    // Nothing is placed or erased there; a click moves the view and closes it.
    const int used = UsedBlocks();
    // In the overview, right and left clicks place and erase nothing. The left click moves the
    // view so that the clicked stage point lies in the middle band of the view (y 300..468) on
    // whole 32-pixel cells, and it closes the overview.
    RightClick(int(far[0].x), int(far[0].y));
    EXPECT_EQ(UsedBlocks(), used);
    Click(int(far[0].x), int(far[0].y));
    EXPECT_FALSE(EditorOverviewOpen());
    EXPECT_EQ(UsedBlocks(), used);
    const double y = 3000 + editor.editorViewY;
    EXPECT_TRUE(y > 300 && y < 468) << "the clicked place is in the middle of the view: " << y;
    EXPECT_EQ(std::fmod(editor.editorViewY, 32.0f), 0) << "on whole cells";
    // The button opens it as Tab does, and Tab closes it.
    Click(500, 10);
    EXPECT_TRUE(EditorOverviewOpen());
    Tap(kKeyTab);
    EXPECT_FALSE(EditorOverviewOpen());
    EXPECT_EQ(UsedBlocks(), used);
}

TEST_F(EditorTest, TheRestingMouseShowsTheNameAndCodeOfTheBlockUnderIt) {
    // A grid click with type 16 puts a block at (112, 112). Resting the mouse on it at (118, 104)
    // names it.
    Pass();
    editor.selectedType = 16;
    Click(100, 100);  // a placed arrow block at (112, 112)
    // Names are drawn as the code, then ": ", then the name. Only draws holding both ": " and " /
    // " are read, and the expected text is compared only against the start of what is shown.
    struct Case {
        int page, x, y;
        const char* name;  // nullptr: no name shown
    } cases[] = {
        {0, 840, 70, "0: 壊れない壁 / Unbreakable wall"},
        {0, 873, 135, "11: 特殊ブロック / Special block"},
        {0, 840, 200, "20: 弾幕ブロック / Bullet block"},
        {0, 840, 100, nullptr},  // an odd row holds no code
        {3, 904, 200, "142: ダメージ / Costs a life"},
        {kExtraPalettePage, 833, 65, "5: 壊れない壁"},
        {0, 118, 104, "16: 上向き矢印 / Turns the ball up"},
        {0, 300, 300, nullptr},  // an empty cell
    };
    for (const Case& c : cases) {
        editor.palettePage = c.page;
        fake::MoveMouse(c.x, c.y);
        Pass();
        std::string shown;
        for (const auto& d : fake::K().draws)
            if (d.kind == fake::DrawKind::Text && d.text.find(": ") != std::string::npos &&
                d.text.find(" / ") != std::string::npos)
                shown = d.text;
        if (c.name)
            EXPECT_EQ(shown.compare(0, std::strlen(c.name), c.name), 0)
                << c.x << "," << c.y << ": " << shown;
        else
            EXPECT_EQ(shown, "") << c.x << "," << c.y;
    }
}

TEST_F(EditorHistoryTest, ShiftF5PlaysFromTheScreenInView) {
    // The view is moved to (-32, -64) by two Downs and a Right. A plain F5 plays from view (0, 0),
    // while Shift+F5 plays from the editor's view. Either way, the editor's view is unchanged
    // after Escape.
    for (bool shift : {false, true}) {
        Restart();
        Pass();
        Click(100, 100);
        Tap(kKeyDown);
        Tap(kKeyDown);
        Tap(kKeyRight);
        const float viewX = editor.editorViewX, viewY = editor.editorViewY;
        ASSERT_EQ(viewY, -64);
        if (shift) fake::Press(kKeyLShift);
        Tap(kKeyF5);
        if (shift) fake::Release(kKeyLShift);
        ASSERT_EQ(SceneId, kScenePlay) << shift;
        EXPECT_TRUE(stageRun.source.IsEditorTest());
        EXPECT_EQ(stageRun.viewX, shift ? viewX : 0) << shift;
        EXPECT_EQ(stageRun.viewY, shift ? viewY : 0) << shift;
        Passes(20);
        Tap(kKeyEscape);
        ASSERT_EQ(SceneId, kSceneEditor);
        Pass();
        EXPECT_EQ(editor.editorViewY, viewY) << "the editor's view is kept";
    }
}

// ---- the short-stop warning ----

TEST_F(EditorTest, SettingsPageWarnsWhenSlowGlidesStopShort) {
    // Each trigger's scroll target, in cells from the start. All triggers are placed at (100,
    // 100). Kind -1 is spent and kind 7 is one no play knows; neither counts.
    struct Trigger {
        int kind, x, y;
    };
    struct Case {
        const char* what;
        int speed;
        std::vector<Trigger> triggers;
        bool warns;
    };
    const Case cases[] = {
        {"no triggers", 1, {}, false},
        {"one cell from the start", 3, {{1, 1, 0}, {2, 0, -1}}, false},
        {"two cells down", 3, {{1, 0, 2}}, true},
        {"two cells left at speed 1", 1, {{3, -2, 0}}, true},
        {"the same glide at speed 4", 4, {{1, 0, 2}}, false},
        {"one cell apart, but five from the start", 2, {{1, 5, 0}, {2, 6, 0}}, true},
        {"a spent trigger does not count", 2, {{-1, 0, 9}}, false},
        {"a kind no play knows does not count", 2, {{7, 0, 9}}, false},
        {"targets three apart, neither far from the start", 3, {{1, 0, 1}, {2, 0, -2}}, true},
    };
    for (const Case& c : cases) {
        ResetStageRecord(&stage);
        stage.scrollSpeedMax = c.speed;
        int t = 0;
        for (const Trigger& tr : c.triggers) {
            stage.triggerKind[t] = tr.kind;
            stage.triggerScrollX[t] = tr.x;
            stage.triggerScrollY[t] = tr.y;
            stage.triggerX[t] = stage.triggerY[t] = 100;
            ++t;
        }
        // The check runs on the record directly, and is then shown by drawing: the warning text
        // must appear on the settings page only, and only when the check says so.
        EXPECT_EQ(GlideStopsShort(stage), c.warns) << c.what;
        editor.editorPage = 1;
        Pass();
        const bool drawn = std::any_of(fake::K().draws.begin(), fake::K().draws.end(),
                                       [](const fake::DrawCall& d) {
                                           return d.kind == fake::DrawKind::Text &&
                                                  d.text.find("1マス手前") != std::string::npos;
                                       });
        EXPECT_EQ(drawn, c.warns) << c.what;
        editor.editorPage = 0;
        Pass();
        EXPECT_FALSE(std::any_of(fake::K().draws.begin(), fake::K().draws.end(),
                                 [](const fake::DrawCall& d) {
                                     return d.kind == fake::DrawKind::Text &&
                                            d.text.find("1マス手前") != std::string::npos;
                                 }))
            << c.what << ": only the settings page warns";
    }
}

// ---- the selection ----

class EditorSelectionTest : public EditorHistoryTest {
   protected:
    // Blocks and triggers are compared by cell. The orderings sort by row, then column, so lists
    // compare without regard to slot order.
    struct Block {
        int type, cx, cy;  // a block in cell (cx, cy) of 32 pixels
        bool operator==(const Block& o) const {
            return type == o.type && cx == o.cx && cy == o.cy;
        }
        bool operator<(const Block& o) const {
            return std::tie(cy, cx, type) < std::tie(o.cy, o.cx, o.type);
        }
    };
    struct Trigger {
        int kind, cx, cy, value;
        bool operator==(const Trigger& o) const {
            return kind == o.kind && cx == o.cx && cy == o.cy && value == o.value;
        }
        bool operator<(const Trigger& o) const {
            return std::tie(cy, cx, kind, value) < std::tie(o.cy, o.cx, o.kind, o.value);
        }
    };
    // Cell c's centre is 32c + 16, the place where a grid click puts a block.
    static float Centre(int cell) { return float(32 * cell + 16); }
    void Lay(const std::vector<Block>& blocks, const std::vector<Trigger>& triggers) {
        // Slots are filled from 0 in list order.
        for (size_t i = 0; i < blocks.size(); ++i) {
            stage.blockUsed[i] = 1;
            stage.blockType[i] = blocks[i].type;
            stage.blockX[i] = Centre(blocks[i].cx);
            stage.blockY[i] = Centre(blocks[i].cy);
        }
        for (size_t t = 0; t < triggers.size(); ++t) {
            stage.triggerKind[t] = triggers[t].kind;
            stage.triggerX[t] = Centre(triggers[t].cx);
            stage.triggerY[t] = Centre(triggers[t].cy);
            stage.triggerValue[t] = triggers[t].value;
        }
    }
    // The stage's blocks in cells, in reading order; a block off the cell centres shows as -99.
    std::vector<Block> Blocks() {
        std::vector<Block> out;
        auto cell = [](float v) {
            // A value is exactly on a centre only when v - 16 is a whole multiple of 32; cell 3,
            // for example, is at x 112.
            return std::fmod(v - 16, 32.0f) == 0 ? int((v - 16) / 32) : -99;
        };
        for (int i = 0; i < kBlockSlots; ++i)
            if (stage.blockUsed[i] == 1)
                out.push_back({stage.blockType[i], cell(stage.blockX[i]), cell(stage.blockY[i])});
        std::sort(out.begin(), out.end());
        return out;
    }
    // Triggers with the cell of the trigger an "after" trigger waits for in place of its slot.
    std::vector<Trigger> Triggers() {
        std::vector<Trigger> out;
        for (int t = 0; t < kTriggerSlots; ++t) {
            if (stage.triggerKind[t] <= 0) continue;
            int value = stage.triggerValue[t];
            // An "after" trigger's value is the slot of the trigger it waits for. It is replaced
            // by that slot's cell, coded as 100 * column + row, so a pasted copy that points at a
            // copied partner compares by place. A partner at cell (1, 6) gives 106.
            if (stage.triggerKind[t] == kTriggerAfter)
                value = 100 * int((stage.triggerX[value] - 16) / 32) +
                        int((stage.triggerY[value] - 16) / 32);
            out.push_back({stage.triggerKind[t], int((stage.triggerX[t] - 16) / 32),
                           int((stage.triggerY[t] - 16) / 32), value});
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // A drag with the left button from one screen point to another, in small steps.
    void DragFrom(int x1, int y1, int x2, int y2, bool shift) {
        // Shift is held for the whole drag. In the cases, a drag without Shift selects only when
        // the select tool is on.
        if (shift) fake::Press(kKeyLShift);
        fake::MoveMouse(x1, y1);
        fake::SetButtons(kMouseLeft);
        Pass();
        // Four steps to the end point, one pass each, then the release pass.
        for (int k = 1; k <= 4; ++k) {
            fake::MoveMouse(x1 + (x2 - x1) * k / 4, y1 + (y2 - y1) * k / 4);
            Pass();
        }
        fake::SetButtons(0);
        Pass();
        if (shift) fake::Release(kKeyLShift);
    }
    // The select tool's button on the top row.
    void SelectTool() { Click(580, 10); }
};

TEST_F(EditorSelectionTest, EachActionChangesTheStageAsExpectedAndIsOneUndoStep) {
    // Two blocks side by side in cells (1, 1) and (2, 1) with a trigger under them, and one far off.
    const std::vector<Block> pair = {{18, 1, 1}, {20, 2, 1}, {30, 9, 9}};
    struct Case {
        const char* what;
        std::vector<Block> before;
        std::vector<Trigger> triggersBefore;
        std::function<void()> act;
        std::vector<Block> after;
        std::vector<Trigger> triggersAfter;
        int steps;  // undo steps the actions made
    };
    // Worked case two: the Shift drag from (40, 40) to (90, 70) covers cells (1, 1) to (2, 2), so
    // the cut takes both blocks and the trigger at (2, 2). The paste click at (200, 300) puts the
    // copy's top-left cell at (200 / 32, 300 / 32) = (6, 9). The blocks go to (6, 9) and (7, 9)
    // and the trigger to (7, 10), and the cut and the paste are two undo steps.
    const Case cases[] = {
        {"select tool drag, Delete", pair, {{kTriggerTouch, 2, 2, 0}},
         [this] {
             SelectTool();
             DragFrom(40, 40, 90, 70, false);
             Tap(kKeyDelete);
         },
         {{30, 9, 9}}, {}, 1},
        {"Shift drag, Ctrl+X, Ctrl+V, click", pair, {{kTriggerTouch, 2, 2, 0}},
         [this] {
             DragFrom(40, 40, 90, 70, true);
             Ctrl(kKeyX);
             Ctrl(kKeyV);
             Passes(2);
             Click(200, 300);  // the copy's top-left corner lands in cell (6, 9)
         },
         {{30, 9, 9}, {18, 6, 9}, {20, 7, 9}}, {{kTriggerTouch, 7, 10, 0}}, 2},
        {"Ctrl+C, then Ctrl+V twice", pair, {},
         [this] {
             DragFrom(40, 40, 70, 40, true);
             Ctrl(kKeyC);
             Ctrl(kKeyV);
             Click(100, 200);
             Ctrl(kKeyV);
             Click(100, 400);
         },
         {{18, 1, 1}, {20, 2, 1}, {18, 3, 6}, {20, 4, 6}, {30, 9, 9}, {18, 3, 12}, {20, 4, 12}},
         {}, 2},
        {"arrows move it and the trigger inside", pair, {{kTriggerView, 1, 1, 0}},
         [this] {
             DragFrom(40, 40, 70, 40, true);
             Tap(kKeyRight);
             Tap(kKeyDown);
             Tap(kKeyDown);
         },
         {{18, 2, 3}, {20, 3, 3}, {30, 9, 9}}, {{kTriggerView, 2, 3, 0}}, 3},
        {"H mirrors left to right and turns a left arrow right", pair, {{kTriggerView, 1, 1, 0}},
         [this] {
             SelectTool();
             DragFrom(40, 40, 100, 40, false);  // cells 1 to 3
             Tap(kKeyH);
         },
         {{20, 2, 1}, {19, 3, 1}, {30, 9, 9}}, {{kTriggerView, 3, 1, 0}}, 1},
        {"V mirrors top to bottom and turns up and down", {{16, 1, 1}, {17, 1, 2}, {18, 1, 3}}, {},
         [this] {
             SelectTool();
             DragFrom(40, 40, 40, 100, false);  // rows 1 to 3
             Tap(kKeyV);
         },
         {{18, 1, 1}, {16, 1, 2}, {17, 1, 3}}, {}, 1},
        {"a pasted \"after\" trigger waits for the pasted copy of its partner", {},
         {{kTriggerTouch, 1, 1, 0}, {kTriggerAfter, 2, 1, 0}},
         [this] {
             DragFrom(40, 40, 70, 40, true);
             Ctrl(kKeyC);
             Ctrl(kKeyV);
             Click(40, 200);  // cell (1, 6)
         },
         {},
         {{kTriggerTouch, 1, 1, 0}, {kTriggerAfter, 2, 1, 101}, {kTriggerTouch, 1, 6, 0},
          {kTriggerAfter, 2, 6, 106}},
         1},
        {"a click elsewhere lets it go: the arrows move the view again", pair, {},
         [this] {
             DragFrom(40, 40, 70, 40, true);
             Click(300, 500);  // places a block in cell (9, 15)
             Tap(kKeyRight);
             EXPECT_EQ(editor.editorViewX, -32);
             Tap(kKeyLeft);
         },
         {{18, 1, 1}, {20, 2, 1}, {30, 9, 9}, {0, 9, 15}}, {}, 1},
    };
    // In the mirror cases, H swaps the selected columns 1..3, so column 1 goes to 3 and column 2
    // stays, turning code 18 into 19. V swaps rows 1..3 and trades codes 16 and 17.
    for (const Case& c : cases) {
        Restart();
        // The clipboard is cleared so that a copy from the previous case cannot be pasted.
        ResetEditorClipboard();
        editor.selectTool = 0;
        // Type 0, so the block that the last case places with its click shows as code 0.
        editor.selectedType = 0;
        Lay(c.before, c.triggersBefore);
        Pass();  // the history starts from the laid-out stage
        const StageRecord before = stage;
        const std::vector<Trigger> triggersBefore = Triggers();
        c.act();
        // The expected lists are sorted the same way as Blocks and Triggers sort theirs.
        std::vector<Block> after = c.after;
        std::sort(after.begin(), after.end());
        std::vector<Trigger> triggersAfter = c.triggersAfter;
        std::sort(triggersAfter.begin(), triggersAfter.end());
        EXPECT_EQ(Blocks(), after) << c.what;
        EXPECT_EQ(Triggers(), triggersAfter) << c.what;
        // No case moves the view. The arrows move the selection while one is held, and the last
        // case moves the view right and then back.
        EXPECT_EQ(editor.editorViewX, 0) << c.what;
        EXPECT_EQ(editor.editorViewY, 0) << c.what << ": the arrows did not move the view";
        EXPECT_EQ(EditorUndoSteps(), c.steps) << c.what;
        // Undoing exactly the counted steps restores the laid-out record byte for byte.
        for (int i = 0; i < c.steps; ++i) Ctrl(kKeyZ);
        EXPECT_EQ(std::memcmp(&before, &stage, sizeof stage), 0) << c.what << ": undone";
        EXPECT_EQ(Triggers(), triggersBefore) << c.what;
    }
}

TEST_F(EditorSelectionTest, AShiftClickStillPlacesAndCtrlXDoesNotLeave) {
    Pass();
    Click(101, 203, true);
    EXPECT_EQ(UsedBlocks(), 1) << "a Shift click without a drag places freely";
    EXPECT_FALSE(EditorHasSelection());
    // A Shift drag from (90, 190) to (130, 230) encloses the Shift-placed block at (117, 219) and
    // places nothing.
    DragFrom(90, 190, 130, 230, true);
    EXPECT_EQ(UsedBlocks(), 1) << "a Shift drag places nothing";
    ASSERT_TRUE(EditorHasSelection());
    EXPECT_EQ(EditorSelectedBlocks(), 1);
    // Ctrl+X cuts; the X inside it does not start leaving the editor.
    Ctrl(kKeyX);
    EXPECT_EQ(editor.leavingEditor, 0);
    EXPECT_EQ(EditorOpenQuestion(), EditorQuestion::None);
    EXPECT_EQ(UsedBlocks(), 0);
    // Pasting into a stage without enough free slots places nothing and says why.
    for (int i = 0; i < kBlockSlots; ++i) stage.blockUsed[i] = 1;
    Pass();
    // Ctrl+V picks up the copy. With no free slot the click cannot place it, so the copy stays
    // carried and the screen says why.
    Ctrl(kKeyV);
    Click(300, 300);
    EXPECT_TRUE(EditorCarriesCopy());
    const auto& draws = fake::K().draws;
    EXPECT_TRUE(std::any_of(draws.begin(), draws.end(), [](const fake::DrawCall& d) {
        return d.kind == fake::DrawKind::Text && d.text.find("free slots") != std::string::npos;
    }));
    // A right click drops the carried copy without erasing anything under it.
    RightClick(300, 300);
    EXPECT_FALSE(EditorCarriesCopy());
    EXPECT_EQ(UsedBlocks(), kBlockSlots) << "the right click cancels and erases nothing";
}

// ---- the palette's last page ----

TEST_F(EditorTest, LastPalettePageOffersEveryTypeTheOthersLeaveOut) {
    // Together the pages offer every code once.
    std::vector<int> all;
    // Pages 0..3 offer 20, 20, 20 and 13 codes, 73 in all. The extra page's 127 codes make up the
    // 200, each offered once.
    for (int page = 0; page < 4; ++page)
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 5; ++c)
                if (40 * page + 10 * k + c <= 142) all.push_back(40 * page + 10 * k + c);
    for (int code : ExtraPaletteCodes()) all.push_back(code);
    std::sort(all.begin(), all.end());
    std::vector<int> every(kBlockTypes);
    for (int i = 0; i < kBlockTypes; ++i) every[size_t(i)] = i;
    EXPECT_EQ(all, every);

    editor.palettePage = kExtraPalettePage;
    Pass();
    std::vector<int> shown;
    // The extra page draws its codes as half-size pictures inside x 832..991 and y 64..319, in the
    // order ExtraPaletteCodes gives.
    for (const auto& d : fake::K().draws)
        if (d.kind == fake::DrawKind::Rotated && d.scale == 0.5 && d.x >= 832 && d.x < 992 &&
            d.y >= 64 && d.y < 320)
            for (int code = 0; code < kBlockTypes; ++code)
                if (BlockImage[code] == d.handle) shown.push_back(code);
    EXPECT_EQ(shown, ExtraPaletteCodes());

    struct Case {
        // Extra-page cells are 16 pixels square, ten to a row, from (832, 64). At (850, 100):
        // column (850 - 832) / 16 = 1 and row (100 - 64) / 16 = 2, so the index is 21. Rows 0 and
        // 1 hold 5..9, 15..19, 25..29 and 35..39, so index 20 is 45 and index 21 is 46. (936, 264)
        // falls in row 12, column 6: index 126, the last code.
        int x, y, selected;  // -1: stays as it was
    } cases[] = {
        {833, 65, 5},     // the first cell: the first code the other pages leave out
        {990, 65, 19},    // the tenth: 5 to 9, then 15 to 19
        {833, 81, 25},    // second row
        {900, 300, -1},   // past the last code (127 codes: 12 full rows and 7 more)
        {936, 264, 199},  // row 12, cell 6: the last code
        {850, 100, 46},   // row 2, cell 1
    };
    for (const Case& c : cases) {
        editor.selectedType = 77;
        Click(c.x, c.y);
        EXPECT_EQ(editor.selectedType, c.selected < 0 ? 77 : c.selected) << c.x << ", " << c.y;
    }
    // The picked type is placed like any other.
    editor.selectedType = 150;
    Click(100, 100);
    // The first free slot, 0, takes the block.
    EXPECT_EQ(stage.blockType[0], 150);
}

}  // namespace
