// The records on the stage select, looked up by a stage's digest, and the select's messages.
// SPDX-License-Identifier: MIT
#include "front/select_records.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "base/system_files.h"
#include "front/scenes.h"
#include "kit/kit.h"
#include "play/replay.h"
#include "stage/stage_record.h"

// Serves the stage select's records and its passing messages, which share the global
// selectRecords. A built-in stage is known to the records by the digest of its whole file.
// BuiltinStageDigest reads each file once and caches the digest, or kDigestNone, by flat index,
// and CountArea, AreaMedals and CampaignMedals count medals through it and CountStageMedal. The
// drawing helpers build plates, medal discs and card strips from the kit's rectangles and text.
// ShowSelectMessage arms a message for kMessageFrames, and RunSelectMessage draws it and counts it
// down once per call.
SelectRecordsState selectRecords;

namespace {

// builtinDigests: not read yet, and read but no whole stage file there. A real digest that
// happens to equal either is only read again, or taken for a stage without records.
constexpr uint64_t kDigestUnknown = 0;
constexpr uint64_t kDigestNone = 1;

constexpr int kStagesPerArea = 10;
constexpr int kMaxAreas = 100;
constexpr int kStageKinds[] = {0, 2};  // regular and hidden; kind 1 has no cards
constexpr int kMessageFrames = 160;    // four seconds

// MedalLookOf indexes this table with the medal value itself.
constexpr MedalLook kMedals[] = {
    {"なし", "No medal", 150, 150, 160},
    {"銅メダル", "Bronze", 176, 110, 60},
    {"銀メダル", "Silver", 170, 178, 190},
    {"金メダル", "Gold", 230, 180, 30},
};

// Gives the catalogue's card value for a stage, or 0 when its flat index is not valid; CountArea
// skips any value of 0 or less.
int CardOf(int kind, int area, int stageNo) {
    const int flat = StageFlatIndex(kind, area, stageNo);
    return ValidFlatIndex(flat) ? catalogue.stageCard[flat] : 0;
}

void CountArea(int area, MedalCount* count) {
    for (int kind : kStageKinds)
        for (int s = 0; s < kStagesPerArea; ++s) {
            if (CardOf(kind, area, s) <= 0) continue;
            uint64_t digest = 0;
            // A stage with a digest is counted by CountStageMedal, which adds its own possible; a
            // stage without a whole file adds only to possible.
            if (BuiltinStageDigest(kind, area, s, &digest)) {
                CountStageMedal(digest, count);
            } else {
                count->possible += 1;  // a stage the player cannot play yet still counts
            }
        }
}

// The medals as one line each way: "3 / 12  金1 銀1 銅1".
void MedalLines(const MedalCount& c, const char* jpLead, const char* enLead, std::string* jp,
                std::string* en) {
    char text[160];
    std::snprintf(text, sizeof text, "%s %d / %d   金%d 銀%d 銅%d", jpLead, c.Won(), c.possible,
                  c.gold, c.silver, c.bronze);
    *jp = text;
    std::snprintf(text, sizeof text, "%s %d of %d: %d gold, %d silver, %d bronze", enLead, c.Won(),
                  c.possible, c.gold, c.silver, c.bronze);
    *en = text;
}

// Two lines on a dark plate, centred at x from its top y.
void DrawPlate(int x, int y, const std::string& jp, const std::string& en, int alpha) {
    SetFontSize(15);
    const int jpWidth = TextWidth(jp.c_str());
    SetFontSize(12);
    const int enWidth = TextWidth(en.c_str());
    const int half = (jpWidth > enWidth ? jpWidth : enWidth) / 2 + 10;
    // The plate is drawn at two thirds of the text's alpha, so 255 gives 170.
    SetBlend(kBlendAlpha, alpha * 170 / 255);
    DrawRect(x - half, y, x + half, y + 38, GetColour(16, 20, 48), 1);
    SetBlend(kBlendAlpha, alpha);
    SetFontSize(15);
    DrawText(x - jpWidth / 2, y + 3, GetColour(255, 255, 255), "%s", jp.c_str());
    SetFontSize(12);
    DrawText(x - enWidth / 2, y + 22, GetColour(190, 210, 255), "%s", en.c_str());
    SetFontSize(20);
    SetBlend(kBlendNone, 0);
}

}  // namespace

const MedalLook& MedalLookOf(int medal) {
    // A medal value outside kMedalNone to kMedalGold shows as no medal.
    return kMedals[medal >= kMedalNone && medal <= kMedalGold ? medal : kMedalNone];
}

void DrawMedalDisc(int x, int y, int r, int medal, int alpha) {
    const MedalLook& m = MedalLookOf(medal);
    // Large discs, such as the results' radius 58, get a 6-pixel rim; small ones, such as the
    // cards' radius 8, get 2 pixels.
    const int rimWidth = r >= 20 ? 6 : 2;
    const unsigned fill = GetColour(m.red, m.green, m.blue);
    // The rim is the fill at two thirds per channel: gold's 230, 180, 30 gives 153, 120, 20.
    const unsigned rim = GetColour(m.red * 2 / 3, m.green * 2 / 3, m.blue * 2 / 3);
    SetBlend(kBlendAlpha, alpha);
    // The disc is built one pixel row at a time. Each row gets a rim-coloured span whose half
    // width is the square root of r² − dy², then the fill over its middle; for r = 8 and dy = 0,
    // the spans have half widths 8 and 6.
    for (int dy = -r; dy <= r; ++dy) {
        const int outer = int(std::sqrt(double(r * r - dy * dy)));
        DrawRect(x - outer, y + dy, x + outer + 1, y + dy + 1, rim, 1);
        const int in = r - rimWidth;
        // Rows at or beyond the inner radius are rim only.
        if (dy * dy < in * in) {
            const int inner = int(std::sqrt(double(in * in - dy * dy)));
            DrawRect(x - inner, y + dy, x + inner + 1, y + dy + 1, fill, 1);
        }
    }
    SetBlend(kBlendNone, 0);
}

std::string RecordTimeText(int frames) {
    if (frames < 0) frames = 0;
    // At 40 frames a second, 2530 frames are 63 seconds and 10 frames, and 10 frames are 25
    // hundredths, giving "1:03.25".
    const int seconds = frames / 40, hundredths = (frames % 40) * 100 / 40;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d.%02d", seconds / 60, seconds % 60, hundredths);
    return text;
}

std::string GroupedFigure(long long n) {
    const bool negative = n < 0;
    std::string digits = std::to_string(negative ? -n : n);
    // Commas go in from the right every three digits: 1234567 gets one at 4 and then at 1, giving
    // 1,234,567.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
    return negative ? "-" + digits : digits;
}

const StageBest* StageRecordsOf(uint64_t stageDigest) {
    return FindStageBest(records.stages, stageDigest);
}

bool BuiltinStageDigest(int kind, int area, int stageNo, uint64_t* digest) {
    const std::string path = BuiltinStagePath(kind, area, stageNo);
    // An address out of range gives an empty path, and the flat index is then -1.
    const int flat = path.empty() ? -1 : StageFlatIndex(kind, area, stageNo);
    if (!ValidFlatIndex(flat)) return false;
    std::vector<uint64_t>& known = selectRecords.builtinDigests;
    if (known.size() != size_t(kStageFlatCount)) known.assign(size_t(kStageFlatCount), 0);
    if (known[size_t(flat)] == kDigestUnknown) {
        // As play enters it: the whole file is the record, so its digest is the file's.
        std::unique_ptr<StageRecord> record(new StageRecord());
        // Only a read of exactly kStageFileSize counts; a short or failed read caches kDigestNone,
        // so the file is not read again in this run.
        const bool whole = ReadStageFile(HostPath(path.c_str()), record.get()) == kStageFileSize;
        known[size_t(flat)] = whole ? StageRecordDigest(*record) : kDigestNone;
    }
    if (known[size_t(flat)] == kDigestNone) return false;
    *digest = known[size_t(flat)];
    return true;
}

void CountStageMedal(uint64_t stageDigest, MedalCount* count) {
    // Possible is counted first, so a stage never run still counts toward what could be won.
    count->possible += 1;
    const StageBest* best = StageRecordsOf(stageDigest);
    if (!best) return;
    if (best->bestMedal == kMedalGold) count->gold += 1;
    if (best->bestMedal == kMedalSilver) count->silver += 1;
    if (best->bestMedal == kMedalBronze) count->bronze += 1;
}

MedalCount AreaMedals(int area) {
    MedalCount count;
    // An area outside 0 to 99 gives an empty count.
    if (area >= 0 && area < kMaxAreas) CountArea(area, &count);
    return count;
}

MedalCount CampaignMedals() {
    MedalCount count;
    // A negative area count is read as none, and at most kMaxAreas areas are counted.
    const int areas = catalogue.areaCount < 0 ? 0 : catalogue.areaCount;
    for (int area = 0; area < areas && area < kMaxAreas; ++area) CountArea(area, &count);
    return count;
}

void DrawCardRecords(uint64_t stageDigest, int cardX, int cardY, int alpha) {
    // Along the bottom of the card's plan (the plan's plate runs from x - 40 to x + 142 and
    // ends 10 pixels above the card's edge).
    constexpr int kLeft = -40, kRight = 142, kTop = 34, kBottom = 55;
    const StageBest* best = StageRecordsOf(stageDigest);
    SetBlend(kBlendAlpha, alpha * 200 / 255);
    DrawRect(cardX + kLeft, cardY + kTop, cardX + kRight, cardY + kBottom, GetColour(16, 20, 48),
             1);
    SetBlend(kBlendAlpha, alpha);
    SetFontSize(13);
    const unsigned white = GetColour(255, 255, 255), pale = GetColour(190, 210, 255);
    // No entry, or an entry with no clears, shows the no-clear line.
    if (!best || best->clears <= 0) {
        const char* text = "未クリア  no clear yet";
        DrawText(cardX + (kLeft + kRight) / 2 - TextWidth(text) / 2, cardY + kTop + 3, pale, "%s",
                 text);
    } else {
        const std::string time = RecordTimeText(best->bestFrames);
        const std::string result = GroupedFigure(best->bestResult);
        DrawText(cardX + kLeft + 26, cardY + kTop + 3, white, "%s", time.c_str());
        DrawText(cardX + kRight - 6 - TextWidth(result.c_str()), cardY + kTop + 3, white, "%s",
                 result.c_str());
        // Draws a radius-8 disc at the strip's left, centred on its height: (34 + 55) / 2 = 44
        // below the card's centre.
        DrawMedalDisc(cardX + kLeft + 12, cardY + (kTop + kBottom) / 2, 8, best->bestMedal, alpha);
    }
    SetFontSize(20);
    SetBlend(kBlendNone, 0);
}

void DrawAreaMedals(const MedalCount& count, int x, int y, int alpha) {
    std::string jp, en;
    MedalLines(count, "メダル", "Medals", &jp, &en);
    DrawPlate(x, y, jp, en, alpha);
}

void DrawCampaignMedals(const MedalCount& count) {
    std::string jp, en;
    MedalLines(count, "全エリアのメダル", "Campaign medals", &jp, &en);
    SetFontSize(15);
    int width = TextWidth(jp.c_str());
    SetFontSize(12);
    const int enWidth = TextWidth(en.c_str());
    if (enWidth > width) width = enWidth;
    SetFontSize(20);
    // The plate is right-aligned. Its centre is 1008 − width/2 − 10, and DrawPlate's half width is
    // width/2 + 10, so its right edge lands at x 1008.
    DrawPlate(1024 - 16 - width / 2 - 10, 66, jp, en, 255);
    // The key that watches a card's best run, under the total.
    const char* hint = "R / パッドY : ベストランを見る   R or the pad's Y: watch the best run";
    SetFontSize(12);
    // The hint ends at the same x 1008 as the plate above it.
    DrawText(1024 - 16 - TextWidth(hint), 108, GetColour(34, 44, 100), "%s", hint);
    SetFontSize(20);
}

void DrawWatchBanner() {
    const char* jp = "リプレイ再生中 ― ベストラン";
    const char* en = "Replay of the best run · X (the pad's B) leaves it";
    // Over the top of the play field, clear of the status panel.
    SetFontSize(18);
    const int jpWidth = TextWidth(jp);
    SetFontSize(12);
    const int enWidth = TextWidth(en);
    const int half = (jpWidth > enWidth ? jpWidth : enWidth) / 2 + 16;
    SetBlend(kBlendAlpha, 190);
    DrawRect(400 - half, 8, 400 + half, 54, GetColour(120, 20, 40), 1);
    SetBlend(kBlendNone, 0);
    SetFontSize(18);
    DrawText(400 - jpWidth / 2, 12, GetColour(255, 255, 255), "%s", jp);
    SetFontSize(12);
    DrawText(400 - enWidth / 2, 36, GetColour(255, 220, 225), "%s", en);
    SetFontSize(20);
}

void ShowSelectMessage(const std::string& jp, const std::string& en) {
    selectRecords.messageJp = jp;
    selectRecords.messageEn = en;
    selectRecords.messageFrames = kMessageFrames;
}

bool RunSelectMessage() {
    if (selectRecords.messageFrames <= 0) return false;
    SetFontSize(22);
    const int jpWidth = TextWidth(selectRecords.messageJp.c_str());
    SetFontSize(15);
    const int enWidth = TextWidth(selectRecords.messageEn.c_str());
    const int half = (jpWidth > enWidth ? jpWidth : enWidth) / 2 + 24;
    SetBlend(kBlendAlpha, 230);
    DrawRect(512 - half, 270, 512 + half, 350, GetColour(246, 248, 252), 1);
    SetBlend(kBlendNone, 0);
    DrawRect(512 - half, 270, 512 + half, 350, GetColour(34, 44, 100), 0);
    SetFontSize(22);
    DrawText(512 - jpWidth / 2, 284, GetColour(34, 44, 100), "%s", selectRecords.messageJp.c_str());
    SetFontSize(15);
    DrawText(512 - enWidth / 2, 318, GetColour(110, 130, 180), "%s",
             selectRecords.messageEn.c_str());
    SetFontSize(20);
    // Counted down after drawing, so a message set to 160 is drawn on 160 calls.
    selectRecords.messageFrames -= 1;
    return true;
}

std::string SelectMessageText() {
    return selectRecords.messageFrames > 0 ? selectRecords.messageEn : std::string();
}
