// The area and stage select: three sliding rows, notice banners, the hand-over to play.
// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/assets.h"
#include "base/scene.h"
#include "base/system_files.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "front/select_records.h"
#include "front/stage_minis.h"
#include "front/stage_names.h"
#include "front/stage_packs.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/enter_play.h"
#include "play/play_state.h"
#include "play/replay.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"

namespace {

constexpr int kRowStep = 350;    // pixels between two items of a row
constexpr int kSlideSpeed = 25;  // pixels a frame while a row slides
constexpr int kMaxAreas = 100;
constexpr int kStagesPerArea = 10;
constexpr int kCardCount = 11;
constexpr int kNameSize = 20;        // the Japanese name's font size; the English one is smaller
constexpr int kShellFontSize = 20;   // what the shell sets at start-up
constexpr int kCardHalfHeight = 65;  // a stage card is 130 pixels high
constexpr int kCardHalfWidth = 150;  // and 300 wide

enum SelectStep {
    kSelectFadeIn = 0,
    kSelectBrowse = 1,
    kSelectToTitle = 3,
    kSelectToPlay = 4,
    kSelectToReplay = 5,      // fading out toward the chosen stage's best run
    kSelectSkippedPacks = 6,  // the page of packs left out, with why
};

struct RowLayout {
    int y;     // centre line of the row
    int kind;  // stage kind of a stage row; -1 for the area row
};

constexpr RowLayout kRows[3] = {
    // y   kind
    {192, -1},  // 0 areas
    {448, 0},   // 1 regular stages
    {704, 2},   // 2 hidden stages ("裏ステージ")
};

// The catalogue may claim any number of areas; only 0..99 have addresses.
int BuiltinAreaCount() {
    const int n = catalogue.areaCount;
    return n < 0 ? 0 : (n > kMaxAreas ? kMaxAreas : n);
}

// The stage packs' areas follow the built-in ones (ScanPacks leaves room for them only).
int AreaCount() {
    const int n = BuiltinAreaCount() + int(packShelf.areas.size());
    return n > kMaxAreas ? kMaxAreas : n;
}

// The pack area that stage select area `area` is (0 the first); -1 for a built-in area.
int PackAreaIndex(int area) {
    return area >= BuiltinAreaCount() && area < AreaCount() ? area - BuiltinAreaCount() : -1;
}

int Area() { return ShownArea(); }

bool Unlocked(int kind, int area, int stageNo) {
    // A pack has regular stages only, opened by its own progress.
    if (PackAreaIndex(area) >= 0) return kind == 0 && PackStageOpen(PackAreaIndex(area), stageNo);
    if (area < 0 || area >= kMaxAreas || stageNo < 0 || stageNo >= kStagesPerArea) return false;
    const int flat = StageFlatIndex(kind, area, stageNo);
    return ValidFlatIndex(flat) && save.unlocked[flat] == 1;
}

int Card(int kind, int area, int stageNo) {
    // A pack's stages show the cards numbered 1 to 10.
    if (const PackArea* pack = PackAreaOf(PackAreaIndex(area)))
        return kind == 0 && stageNo >= 0 && size_t(stageNo) < pack->stages.size() ? stageNo + 1 : 0;
    if (area < 0 || area >= kMaxAreas || stageNo < 0 || stageNo >= kStagesPerArea) return 0;
    const int flat = StageFlatIndex(kind, area, stageNo);
    return ValidFlatIndex(flat) ? catalogue.stageCard[flat] : 0;
}

// A stage plays only with its card and a whole stage file: a missing or cut-short file would
// leave (part of) the record of whatever was played or edited before.
bool Playable(int kind, int area, int stageNo) {
    if (!Unlocked(kind, area, stageNo) || Card(kind, area, stageNo) <= 0) return false;
    if (PackAreaIndex(area) >= 0) return true;  // read whole and checked at start-up
    const std::string path = BuiltinStagePath(kind, area, stageNo);
    if (path.empty()) return false;
    std::vector<unsigned char> probe(kStageFileSize);
    return ReadFilePrefix(path.c_str(), probe.data(), kStageFileSize) == kStageFileSize;
}

// The best run chosen on the select, read and checked, until the fade-out ends.
std::unique_ptr<Replay> chosenBestRun;

bool AtRest(int row) { return front.rowScroll[row] % kRowStep == 0; }

int RowKind(int row) { return row >= 0 && row < 3 && kRows[row].kind >= 0 ? kRows[row].kind : 0; }

void DrawRowItem(int row, int i, int image) {
    SetBlend(kBlendAlpha, i == front.rowSelection[row] ? 255 : 100);
    DrawImageRotated(512 + kRowStep * i + front.rowScroll[row], kRows[row].y, 1.0, 0.0, image, 1);
}

// The records of built-in stage (kind, area, stageNo) on its card centred at (x, y).
void DrawBuiltinCardRecords(int kind, int area, int stageNo, int x, int y, int alpha) {
    uint64_t digest = 0;
    if (BuiltinStageDigest(kind, area, stageNo, &digest)) DrawCardRecords(digest, x, y, alpha);
}

// `text` cut to `width` pixels at the current font size, with an ellipsis when cut.
std::string Fitted(const std::string& text, int width) {
    if (TextWidth(text.c_str()) <= width) return text;
    std::string cut = text;
    while (!cut.empty()) {
        // Drop one whole UTF-8 character from the end.
        do cut.pop_back();
        while (!cut.empty() && (uint8_t(cut.back()) & 0xC0) == 0x80);
        if (!cut.empty() && (uint8_t(cut.back()) & 0xC0) == 0xC0) cut.pop_back();
        if (TextWidth((cut + "…").c_str()) <= width) return cut + "…";
    }
    return cut;
}

// A pack's area in the area row: its pack's title and author over a plan of the area's first
// stage, as wide as the row's step leaves room for.
void DrawPackAreaTile(int i, int x, int y, int alpha) {
    const ShelvedPack* pack = PackOfArea(PackAreaIndex(i));
    const StageMini* mini = PackStageMini(PackAreaIndex(i), 0);
    if (!pack || !mini) return;
    constexpr int kHalfW = 160, kHalfH = 76;
    SetBlend(kBlendAlpha, alpha * 220 / 255);
    DrawRect(x - kHalfW, y - kHalfH, x + kHalfW, y + kHalfH, GetColour(16, 20, 48), 1);
    SetBlend(kBlendAlpha, alpha);
    DrawRect(x - kHalfW, y - kHalfH, x + kHalfW, y + kHalfH, GetColour(120, 150, 230), 0);
    const std::string title = pack->info.areas.size() > 1
                                  ? pack->info.title + " · " + PackAreaOf(PackAreaIndex(i))->title
                                  : pack->info.title;
    SetFontSize(16);
    std::string line = Fitted(title, 2 * kHalfW - 16);
    DrawText(x - TextWidth(line.c_str()) / 2, y - kHalfH + 5, GetColour(255, 255, 255), "%s",
             line.c_str());
    SetFontSize(12);
    line = Fitted(pack->info.author, 2 * kHalfW - 16);
    DrawText(x - TextWidth(line.c_str()) / 2, y - kHalfH + 25, GetColour(190, 210, 255), "%s",
             line.c_str());
    SetFontSize(kShellFontSize);
    DrawStageMiniAt(*mini, x - mini->width / 2, y + kHalfH - 6 - mini->height, alpha);
}

void DrawRows() {
    const int area = Area();
    for (int i = 0; i < AreaCount(); ++i) {
        const int x = 512 + kRowStep * i + front.rowScroll[0];
        if (PackAreaIndex(i) < 0) {
            DrawRowItem(0, i, AreaImage[i]);
            if (x > -kCardHalfWidth && x < 1024 + kCardHalfWidth)
                DrawAreaMedals(AreaMedals(i), x, kRows[0].y + 54, i == Area() ? 255 : 100);
            continue;
        }
        if (x > -200 && x < 1224)
            DrawPackAreaTile(i, x, kRows[0].y, i == front.rowSelection[0] ? 255 : 100);
    }
    for (int row = 1; row <= 2; ++row) {
        const int kind = kRows[row].kind;
        for (int i = 0; i < kStagesPerArea; ++i) {
            const int card = Card(kind, area, i);
            if (!Unlocked(kind, area, i) || card <= 0) continue;
            // A card number without a picture keeps its slot but shows nothing.
            DrawRowItem(row, i, card <= kCardCount ? StageCardImage[card - 1] : -1);
            // The stage's plan on its card; cards off the screen cost nothing.
            const int x = 512 + kRowStep * i + front.rowScroll[row];
            const int alpha = i == front.rowSelection[row] ? 255 : 100;
            if (card > kCardCount || x <= -kCardHalfWidth || x >= 1024 + kCardHalfWidth) continue;
            if (const StageMini* mini = PackStageMini(PackAreaIndex(area), i)) {
                DrawStageMiniOnCard(*mini, x, kRows[row].y, alpha);
                uint64_t digest = 0;
                if (PackStageDigest(PackAreaIndex(area), i, &digest))
                    DrawCardRecords(digest, x, kRows[row].y, alpha);
            } else {
                DrawStageMini(kind, area, i, x, kRows[row].y, alpha);
                DrawBuiltinCardRecords(kind, area, i, x, kRows[row].y, alpha);
            }
        }
        if (!Unlocked(kind, area, 0)) {
            SetBlend(kBlendNone, 0);
            DrawImageRotated(512, kRows[row].y, 1.0, 0.0, EffectImage[kEffectSelectLocked], 1);
        }
    }
    SetBlend(kBlendNone, 0);
}

// A pack's stage is named by its area's title over its file's name and par.
bool PackStageName(int area, int stageNo, StageName* name) {
    const PackArea* pack = PackAreaOf(PackAreaIndex(area));
    if (!pack || stageNo < 0 || size_t(stageNo) >= pack->stages.size()) return false;
    const PackStage& s = pack->stages[size_t(stageNo)];
    name->jp = pack->title;
    name->en = s.file + (s.par > 0 ? "  par " + std::to_string(s.par) + " s" : "");
    return true;
}

// The chosen card's name in each stage row, Japanese over English, when the names file gives
// it one.
void DrawStageNames() {
    const int area = Area();
    for (int row = 1; row <= 2; ++row) {
        const int i = front.rowSelection[row];
        const int kind = kRows[row].kind;
        if (!Unlocked(kind, area, i) || Card(kind, area, i) <= 0 || !AtRest(row)) continue;
        StageName packName;
        const StageName* name =
            PackStageName(area, i, &packName) ? &packName : StageNameOf(kind, area, i);
        if (!name) continue;
        // Under the regular card; over the hidden one, which has no room under it.
        const int y = row == 1 ? kRows[row].y + kCardHalfHeight + 8
                               : kRows[row].y - kCardHalfHeight - 2 * kNameSize - 6;
        SetFontSize(kNameSize);
        const int jpWidth = TextWidth(name->jp.c_str());
        SetFontSize(kNameSize - 6);
        const int enWidth = TextWidth(name->en.c_str());
        // A dark plate under the words: the menu's backdrop behind the rows is light.
        const int half = (jpWidth > enWidth ? jpWidth : enWidth) / 2 + 14;
        SetBlend(kBlendAlpha, 170);
        DrawRect(512 - half, y - 4, 512 + half, y + 2 * kNameSize, GetColour(16, 20, 48), 1);
        SetBlend(kBlendNone, 0);
        SetFontSize(kNameSize);
        DrawText(512 - jpWidth / 2, y, GetColour(255, 255, 255), "%s", name->jp.c_str());
        SetFontSize(kNameSize - 6);
        DrawText(512 - enWidth / 2, y + kNameSize + 2, GetColour(190, 210, 255), "%s",
                 name->en.c_str());
        SetFontSize(kShellFontSize);
    }
}

// One frame of the notice banner; true while a banner is on screen.
bool RunNoticeBanner() {
    const int image = EffectImage[kEffectNotice + (front.noticeKind & 3)];
    switch (front.noticeStep) {
        case kNoticeNone:
            for (int k = 0; k < 4; ++k) {
                if (PendingNotice[k] == 0) continue;
                PendingNotice[k] = 0;
                front.noticeKind = k;
                front.noticeY = -30;
                PlaySound(SoundEffect[kSoundNotice], kPlayOnce, 1);
                front.noticeStep = kNoticeSlideIn;
                break;
            }
            break;
        case kNoticeSlideIn:
            DrawImageRotated(512, front.noticeY, 1.0, 0.0, image, 1);
            if (front.noticeY < 360) {
                front.noticeY += 20;
            } else {
                front.noticeStep = kNoticeRest;
                front.noticeTimer = 0;
            }
            break;
        case kNoticeRest:
            DrawImageRotated(512, front.noticeY, 1.0, 0.0, image, 1);
            if (++front.noticeTimer >= 70) {
                front.noticeStep = kNoticeSlideOut;
                front.noticeTimer = 0;
            }
            break;
        case kNoticeSlideOut:
            DrawImageRotated(512, front.noticeY, 1.0, 0.0, image, 1);
            if (front.noticeY > -30) {
                front.noticeY -= 20;
            } else {
                front.noticeStep = kNoticeNone;
            }
            break;
        default:
            front.noticeStep = kNoticeNone;
            break;
    }
    return front.noticeStep != kNoticeNone;
}

void StepAreaRow() {
    const bool moved = KeyDown(kKeyRight) && AtRest(0) && Area() < AreaCount() - 1;
    if (moved) {
        front.rowScroll[0] -= kSlideSpeed;
        front.rowSelection[0]++;
        front.scrollDirection = 1;
    } else if (KeyDown(kKeyLeft) && AtRest(0) && Area() > 0) {
        front.rowScroll[0] += kSlideSpeed;
        front.rowSelection[0]--;
        front.scrollDirection = 0;
    } else {
        return;
    }
    // Another area starts both stage rows from their first stage.
    front.rowSelection[1] = front.rowSelection[2] = 0;
    front.rowScroll[1] = front.rowScroll[2] = 0;
}

void StepStageRow(int row) {
    const int kind = kRows[row].kind;
    int& s = front.rowSelection[row];
    if (KeyDown(kKeyRight) && s < kStagesPerArea - 1 && Card(kind, Area(), s + 1) > 0 &&
        AtRest(row) && Unlocked(kind, Area(), s + 1)) {
        front.rowScroll[row] -= kSlideSpeed;
        s++;
        front.scrollDirection = 1;
    } else if (KeyDown(kKeyLeft) && s > 0 && AtRest(row)) {
        front.rowScroll[row] += kSlideSpeed;
        s--;
        front.scrollDirection = 0;
    }
}

bool NoticeWaiting() {
    for (uint8_t n : PendingNotice)
        if (n != 0) return true;
    return false;
}

// R (the pad's Y) on a stage: its best run, when one is kept and still fits the stage and this
// game; else a message that says why not.
void ChooseBestRun(int row) {
    const int kind = RowKind(row), stageNo = front.rowSelection[row];
    uint64_t digest = 0;
    if (!Playable(kind, Area(), stageNo) || !BuiltinStageDigest(kind, Area(), stageNo, &digest))
        return;
    PlaySound(SoundEffect[kSoundConfirm], kPlayOnce, 1);
    const std::string path = BestRunPath(digest);
    if (!FindStageBest(records.stages, digest) || access(path.c_str(), F_OK) != 0) {
        ShowSelectMessage("このステージのベストランはまだありません",
                          "This stage has no best run yet");
        return;
    }
    std::unique_ptr<Replay> run(new Replay());
    std::unique_ptr<StageRecord> record(new StageRecord());
    std::string why;
    const std::string stagePath = BuiltinStagePath(kind, Area(), stageNo);
    if (ReadStageFile(HostPath(stagePath.c_str()), record.get()) != kStageFileSize) return;
    if (!ReadReplayFile(path, run.get(), &why) || !ReplayFitsStage(*run, *record, &why) ||
        !run->outcome.cleared) {
        if (why.empty()) why = "the run it holds is no clear";
        ShowSelectMessage("ベストランを再生できません", "The best run cannot be played: " + why);
        return;
    }
    chosenBestRun = std::move(run);
    front.selectStep = kSelectToReplay;
}

void Browse() {
    // Keys wait until the last of several banners has left the screen.
    if (RunNoticeBanner() || NoticeWaiting()) return;
    // A message stays until it has been read, or a key puts it away.
    if (RunSelectMessage()) {
        for (int key : {kKeyEnter, kKeyZ, kKeyX, kKeyR})
            if (KeyHold[key] == 1) selectRecords.messageFrames = 0;
        return;
    }

    int& row = front.selectRow;
    if (KeyHold[kKeyUp] == 1 && row > 0 && AtRest(row)) {
        row--;
        PlaySound(SoundEffect[kSoundCursor], kPlayOnce, 1);
    } else if (KeyHold[kKeyDown] == 1 && row < 2 && AtRest(row)) {
        row++;
        PlaySound(SoundEffect[kSoundCursor], kPlayOnce, 1);
    }

    if (row == 0) {
        StepAreaRow();
    } else {
        StepStageRow(row);
    }
    if (!AtRest(row))
        front.rowScroll[row] += front.scrollDirection == 1 ? -kSlideSpeed : kSlideSpeed;

    if (KeyHold[kKeyP] == 1 && !packShelf.skipped.empty()) {
        front.selectStep = kSelectSkippedPacks;
        front.skippedScroll = 0;
        PlaySound(SoundEffect[kSoundConfirm], kPlayOnce, 1);
        return;
    }
    if (KeyHold[kKeyX] == 1) {
        front.selectStep = kSelectToTitle;
        PlaySound(SoundEffect[kSoundConfirm], kPlayOnce, 1);
    }
    if (row >= 1 && (KeyHold[kKeyEnter] == 1 || KeyHold[kKeyZ] == 1) &&
        Playable(RowKind(row), Area(), front.rowSelection[row])) {
        front.selectStep = kSelectToPlay;
        PlaySound(SoundEffect[kSoundConfirm], kPlayOnce, 1);
    } else if (row >= 1 && KeyHold[kKeyR] == 1 && front.selectStep == kSelectBrowse) {
        ChooseBestRun(row);
    }
}

// The window title of play: the game, the area and the stage, then the stage's name when it has
// one, Japanese and English.
void SetPlayWindowTitle(int row, const StageName* name) {
    char title[256];
    std::snprintf(title, sizeof title, "%s エリア%d %s%d", kGameTitle, Area() + 1,
                  row == 2 ? "裏ステージ" : "ステージ", front.rowSelection[row] + 1);
    std::string text = title;
    if (name) text += " 「" + name->jp + "」 " + name->en;
    SetWindowTitle(text.c_str());
}

// A pack's stage plays as a stage file does, over the star field, from the record read at
// start-up; its clears go to the pack's own progress.
void StartPackStage() {
    const int packArea = PackAreaIndex(Area()), stageNo = front.rowSelection[1];
    const ShelvedPack* pack = PackOfArea(packArea);
    const PackStage& chosen = PackAreaOf(packArea)->stages[size_t(stageNo)];
    DrawFadeVeil(TransitionAlpha);
    ShowLoadingPicture();
    SwapImageSet(kSetLeaveSelect);
    SwapImageSet(kSetStageFile);
    front.selectStep = kSelectFadeIn;
    stage = *chosen.record;
    play.introPage = 10;
    const std::string title =
        pack->info.title + " · " + PackAreaOf(packArea)->title + " " + std::to_string(stageNo + 1);
    ShowGameTitle(title.c_str());
    EnterPlay(PlaySource::PackStage(Area(), stageNo, pack->info.id, chosen.par),
              StageTitle{PackAreaOf(packArea)->title, chosen.file});
}

void StartChosenStage() {
    const int row = front.selectRow;
    if (PackAreaIndex(Area()) >= 0) {
        StartPackStage();
        return;
    }
    DrawFadeVeil(TransitionAlpha);
    ShowLoadingPicture();
    SwapImageSet(kSetLeaveSelect);
    EnterStageImageSet(RowKind(row), Area(), front.rowSelection[row]);  // image set 12
    front.selectStep = kSelectFadeIn;
    LoadBuiltinStage(RowKind(row), front.rowSelection[row]);
    // Play shows its intro pages only before the very first stage.
    play.introPage = (row == 1 && front.rowSelection[1] == 0 && Area() == 0) ? 0 : 10;
    const StageName* name = StageNameOf(RowKind(row), Area(), front.rowSelection[row]);
    SetPlayWindowTitle(row, name);
    EnterPlay(
        PlaySource::Builtin(RowKind(row), Area(), front.rowSelection[row], front.rowSelection[1]),
        name ? StageTitle{name->jp, name->en} : StageTitle());
}

// The chosen stage's best run, played in the window as it was recorded.
void StartBestRun() {
    StartChosenStage();
    if (chosenBestRun) StartWatching(*chosenBestRun);
    chosenBestRun.reset();
}

}  // namespace

std::string BuiltinStagePath(int kind, int area, int stageNo) {
    if (kind < 0 || kind > 9 || area < 0 || area >= kMaxAreas || stageNo < 0 ||
        stageNo >= kStagesPerArea)
        return std::string();
    char path[32];
    std::snprintf(path, sizeof path, "System\\%d%d%d%d.mtvn", kind, area / 10, area % 10, stageNo);
    return path;
}

void LoadBuiltinStage(int kind, int stageNo) {
    const std::string path = BuiltinStagePath(kind, ShownArea(), stageNo);
    // A missing file leaves the record as it was; built-in stages get no check.
    if (!path.empty()) ReadStageFile(HostPath(path.c_str()), &stage);
}

// When packs were left out, a plate beside the area row's label says how many and which key
// lists them (the top right holds the campaign's medals and the replay key).
void DrawSkippedHint() {
    if (packShelf.skipped.empty()) return;
    const std::string en = std::to_string(packShelf.skipped.size()) +
                           (packShelf.skipped.size() == 1 ? " pack" : " packs") +
                           " left out: P shows why";
    const std::string jp = "読み込めなかったパック " + std::to_string(packShelf.skipped.size()) +
                           " 件（P キーで理由）";
    SetFontSize(13);
    const int width = std::max(TextWidth(en.c_str()), TextWidth(jp.c_str()));
    SetBlend(kBlendAlpha, 220);
    constexpr int kLeft = 236;
    DrawRect(kLeft, 66, kLeft + width + 16, 106, GetColour(150, 30, 30), 1);
    SetBlend(kBlendNone, 0);
    DrawText(kLeft + 8, 70, GetColour(255, 255, 255), "%s", jp.c_str());
    DrawText(kLeft + 8, 88, GetColour(255, 225, 215), "%s", en.c_str());
    SetFontSize(kShellFontSize);
}

// The page of packs left out: each pack's file and the reason, a screenful at a time; Up and
// Down scroll, X, Z, Enter or P go back.
void RunSkippedPacks() {
    constexpr int kTop = 110, kLineStep = 54, kShown = 11;
    const int count = int(packShelf.skipped.size());
    SetBlend(kBlendAlpha, 235);
    DrawRect(24, 24, 1000, 744, GetColour(12, 14, 34), 1);
    SetBlend(kBlendNone, 0);
    DrawRect(24, 24, 1000, 744, GetColour(120, 150, 230), 0);
    SetFontSize(22);
    DrawText(48, 40, GetColour(255, 255, 255), "読み込めなかったパック");
    SetFontSize(14);
    DrawText(48, 72, GetColour(190, 210, 255),
             "Packs left out of the stage select, and why (Up/Down to scroll, X to go back)");
    int& first = front.skippedScroll;
    if (KeyHold[kKeyDown] == 1 && first + kShown < count) first++;
    if (KeyHold[kKeyUp] == 1 && first > 0) first--;
    for (int k = 0; k < kShown && first + k < count; ++k) {
        const SkippedPack& p = packShelf.skipped[size_t(first + k)];
        const int y = kTop + k * kLineStep;
        SetFontSize(15);
        DrawText(48, y, GetColour(255, 230, 160), "%s", Fitted(p.path, 920).c_str());
        SetFontSize(13);
        DrawText(64, y + 20, GetColour(255, 255, 255), "%s", Fitted(p.why, 904).c_str());
    }
    SetFontSize(kShellFontSize);
    if (KeyHold[kKeyX] == 1 || KeyHold[kKeyZ] == 1 || KeyHold[kKeyEnter] == 1 ||
        KeyHold[kKeyP] == 1) {
        PlaySound(SoundEffect[kSoundCursor], kPlayOnce, 1);
        front.selectStep = kSelectBrowse;
    }
}

void RunStageSelect() {
    if (KeyDown(kKeyJ) && KeyDown(kKeyW) && KeyHold[kKeyEnter] == 1) {
        for (int kind = 0; kind < 3; ++kind)
            for (int flat = 0; flat < 4 * kStagesPerArea; ++flat)
                save.unlocked[StageFlatIndex(kind, 0, flat)] = 1;
    }

    DrawMenuBackground(1);
    DrawImage(0, 0, EffectImage[kEffectSelectOverlay], 1);
    ReadStageNames();
    DrawRows();
    DrawStageNames();
    DrawCampaignMedals(CampaignMedals());
    SetBlend(kBlendNone, 0);
    DrawImage(0, 118 + 256 * front.selectRow, EffectImage[kEffectSelectCursor], 1);
    DrawSkippedHint();

    switch (front.selectStep) {
        case kSelectFadeIn:
            if (LowerVeil(20)) front.selectStep = kSelectBrowse;
            break;
        case kSelectBrowse:
            Browse();
            break;
        case kSelectToTitle:
            if (!RaiseVeil()) break;
            SwapImageSet(kSetFreeEditor);
            EntryVeilAlpha = 255;
            SceneId = kSceneTitle;
            front.selectStep = kSelectFadeIn;
            break;
        case kSelectToPlay:
            if (!RaiseVeil()) break;
            StartChosenStage();
            break;
        case kSelectToReplay:
            if (!RaiseVeil()) break;
            StartBestRun();
            break;
        case kSelectSkippedPacks:
            RunSkippedPacks();
            break;
        default:
            front.selectStep = kSelectBrowse;
            break;
    }
}
