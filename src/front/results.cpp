// The results screen: what a clear earned, in Japanese with English under it.
// SPDX-License-Identifier: MIT
#include "front/results.h"

#include <cstdio>
#include <string>

#include "base/assets.h"
#include "base/records.h"
#include "base/scene.h"
#include "front/scenes.h"
#include "front/select_records.h"
#include "front/stage_names.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/play_state.h"

// Draws the results of the last clear from records.last every frame, and steps a fade-in, wait and
// fade-out machine held in the global results. RunResults draws first and then advances the step.
// The panel shows six scored parts with their counts and points, the total, lives lost and bombs
// used, the medal, a blink for new records and a mark for slowed speeds. Once the veil is fully
// raised, HandOver clears results and picks the next scene from the stage's source.
ResultsState results;

namespace {

// Panel, column and row positions are in screen pixels; the six part rows start at y 190 and are
// 54 apart.
constexpr int kPanelLeft = 112, kPanelRight = 912, kPanelTop = 40, kPanelBottom = 728;
constexpr int kLabelX = 160, kCountX = 470, kPointsRight = 700;
constexpr int kFirstRowY = 190, kRowStep = 54;

struct Colours {
    unsigned navy, pale, rule, white, gold, red, panel;
};

Colours Palette() {
    return {GetColour(34, 44, 100),   GetColour(110, 130, 180), GetColour(200, 206, 222),
            GetColour(255, 255, 255), GetColour(214, 160, 20),  GetColour(210, 40, 60),
            GetColour(246, 248, 252)};
}

// A caption with its English under it, as the options screen writes its rows.
void DrawCaption(int x, int y, const char* jp, const char* en, int size = 24) {
    const Colours c = Palette();
    SetFontSize(size);
    DrawText(x, y, c.navy, "%s", jp);
    SetFontSize(13);
    DrawText(x, y + size + 4, c.pale, "%s", en);
}

void DrawRight(int right, int y, int size, unsigned colour, const std::string& text) {
    SetFontSize(size);
    DrawText(right - TextWidth(text.c_str()), y, colour, "%s", text.c_str());
}

struct PartRow {
    const char* jp;
    const char* en;
};
// The rows are in the order DrawParts lists its counts and points, so the three arrays must stay
// aligned by index.
constexpr PartRow kPartRows[] = {
    {"ブロック", "Blocks destroyed"}, {"タイム", "Time"},         {"残りライフ", "Lives left"},
    {"残りボール", "Balls left"},     {"残りボム", "Bombs left"}, {"被弾", "Hits taken"},
};

void DrawParts(const LastRun& run) {
    const Colours c = Palette();
    const StageTally& t = run.tally;
    const StageResult& r = run.result;
    const std::string counts[] = {
        std::to_string(t.blocksDestroyed), RecordTimeText(t.frames),    std::to_string(t.livesLeft),
        std::to_string(t.ballsLeft),       std::to_string(t.bombsLeft), std::to_string(t.hits),
    };
    const int points[] = {r.blocks, r.time, r.lives, r.balls, r.bombs, r.hits};
    for (int i = 0; i < 6; ++i) {
        const int y = kFirstRowY + i * kRowStep;
        DrawCaption(kLabelX, y, kPartRows[i].jp, kPartRows[i].en);
        DrawRight(kCountX + 90, y + 2, 24, c.navy, counts[i]);
        // Negative points are drawn in red, the rest in navy.
        DrawRight(kPointsRight, y + 2, 24, points[i] < 0 ? c.red : c.navy,
                  GroupedFigure(points[i]));
        // Draws a one-pixel rule under each row, 46 pixels below its top.
        DrawRect(kLabelX, y + 46, kPointsRight, y + 47, c.rule, 1);
    }
}

// The mark is visible for three of every four 16-frame spans, so frames 48 to 63 of each 64 are
// hidden.
bool Blink() { return (results.frames / 16) % 4 != 3; }

void DrawNewRecord(int x, int y) {
    if (!Blink()) return;
    SetFontSize(18);
    DrawText(x, y, Palette().red, "NEW RECORD");
}

void DrawMedal(int medal) {
    const MedalLook& m = MedalLookOf(medal);
    constexpr int kCx = 800, kCy = 300, kR = 58;
    DrawMedalDisc(kCx, kCy, kR, medal);
    SetFontSize(22);
    DrawText(kCx - TextWidth(m.jp) / 2, kCy + kR + 14, Palette().navy, "%s", m.jp);
    SetFontSize(13);
    DrawText(kCx - TextWidth(m.en) / 2, kCy + kR + 42, Palette().pale, "%s", m.en);
}

// A run at a slower game speed is marked, and its records are its speed's own.
void DrawSlowMark(int speed) {
    const Colours c = Palette();
    constexpr int kCx = 800, kTop = 440;
    DrawRect(kCx - 80, kTop, kCx + 80, kTop + 56, c.red, 0);
    const std::string jp = "ゲーム速度 " + std::to_string(speed) + " %";
    const std::string en = "Game speed " + std::to_string(speed) + " %, kept apart";
    SetFontSize(18);
    DrawText(kCx - TextWidth(jp.c_str()) / 2, kTop + 8, c.red, "%s", jp.c_str());
    SetFontSize(12);
    DrawText(kCx - TextWidth(en.c_str()) / 2, kTop + 34, c.red, "%s", en.c_str());
}

void DrawResults() {
    const Colours c = Palette();
    const LastRun& run = records.last;
    DrawMenuBackground(1);
    SetBlend(kBlendAlpha, 230);
    DrawRect(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, c.panel, 1);
    SetBlend(kBlendNone, 0);
    DrawRect(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, c.navy, 0);

    DrawCaption(kLabelX, 64, "ステージクリア", "Stage clear", 40);
    const PlaySource& s = stageRun.source;
    // Only a built-in stage can have a name here; a stage file shows none, and neither does an
    // address that StageNameOf does not know.
    if (const StageName* name = s.IsStageFile() ? nullptr : StageNameOf(s.kind, s.area, s.stageNo))
        DrawCaption(kLabelX + 330, 74, name->jp.c_str(), name->en.c_str(), 24);
    DrawRect(kLabelX, 130, kPanelRight - 48, 133, c.navy, 1);

    DrawParts(run);
    // Placed beside the Time row, the second part row: y = 190 + 54 + 30 = 274.
    if (run.news.newTime) DrawNewRecord(kCountX - 80, kFirstRowY + kRowStep + 30);

    // Sits below the six part rows: 190 + 6 × 54 + 10 = 524.
    const int totalY = kFirstRowY + 6 * kRowStep + 10;
    DrawCaption(kLabelX, totalY, "合計", "Total", 32);
    DrawRight(kPointsRight, totalY, 40, c.navy, GroupedFigure(run.result.total));
    if (run.news.newResult) DrawNewRecord(kPointsRight - 120, totalY + 50);

    const int usedY = totalY + 84;
    DrawCaption(kLabelX, usedY, "失ったライフ", "Lives lost", 20);
    DrawRight(kLabelX + 260, usedY, 22, c.navy, std::to_string(run.livesLost));
    DrawCaption(kLabelX + 320, usedY, "使ったボム", "Bombs used", 20);
    DrawRight(kPointsRight, usedY, 22, c.navy, std::to_string(run.bombsUsed));

    DrawMedal(run.medal);
    // Only runs below 100 percent speed get the mark.
    if (run.speed < 100) DrawSlowMark(run.speed);

    SetFontSize(18);
    const char* next = "Enter / Z / クリック で次へ";
    DrawText(kPanelRight - 48 - TextWidth(next), kPanelBottom - 56, c.navy, "%s", next);
    SetFontSize(13);
    const char* nextEn = "Enter, Z or a click to go on";
    DrawText(kPanelRight - 48 - TextWidth(nextEn), kPanelBottom - 32, c.pale, "%s", nextEn);
    // Leaves the font size at 20 for whatever draws after the panel.
    SetFontSize(20);
}

bool GoOn() {
    const bool buttonDown = (Input.mouseButtons & kMouseLeft) != 0;
    // The click is judged before arming, so a button held down since play does not count until it
    // has been let go and pressed again.
    const bool click = results.clickArmed && buttonDown;
    if (!buttonDown) results.clickArmed = true;
    // Keys count only at a KeyHold of exactly 1.
    return KeyHold[kKeyEnter] == 1 || KeyHold[kKeyZ] == 1 || click;
}

// Where play would have gone without the results: the stage select, or the title menu after a
// stage file.
void HandOver() {
    // Cleared so that the next clear starts at the fade-in, with frames at 0 and the click
    // unarmed.
    results = ResultsState();
    if (!stageRun.source.BackToSelect()) {
        EntryVeilAlpha = 255;
        SceneId = kSceneTitle;
    } else {
        SceneId = kSceneStageSelect;
    }
}

}  // namespace

void RunResults() {
    ShowPointer(1);
    // Drawn before the step is handled, so the panel is also under the veil during both fades.
    DrawResults();
    switch (results.step) {
        case kResultsFadeIn:
            // frames advances only in the fade-in and shown steps, so the blink holds still while
            // fading out.
            results.frames += 1;
            if (LowerVeil()) results.step = kResultsShown;
            break;
        case kResultsShown:
            results.frames += 1;
            if (GoOn()) {
                PlaySound(SoundEffect[kSoundConfirm], kPlayOnce);
                results.step = kResultsFadeOut;
            }
            break;
        case kResultsFadeOut:
            if (RaiseVeil()) HandOver();
            break;
        default:
            // Any unknown step starts the screen over from the fade-in.
            results.step = kResultsFadeIn;
            break;
    }
}
