// The player's records on the stage select: each card's medal, best time and best result, each
// area's medals, the campaign's total, the best run to watch, and the select's passing messages.
// Everything is looked up by the digest of a stage's content, so a card of any origin (built-in
// or from a pack) shows its records through the same calls.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/records.h"

// A medal's name and colour, for the results screen and the select alike.
struct MedalLook {
    const char* jp;
    const char* en;
    int red, green, blue;
};
const MedalLook& MedalLookOf(int medal);
// A round medal of radius r centred at (x, y), at `alpha` (the kit draws rectangles only).
void DrawMedalDisc(int x, int y, int r, int medal, int alpha = 255);

// m:ss.cc from frames (40 a second).
std::string RecordTimeText(int frames);
// A figure with its thousands marked: 12,345.
std::string GroupedFigure(long long n);

// The records kept for the stage whose content has this digest; nullptr before its first run.
const StageBest* StageRecordsOf(uint64_t stageDigest);
// The digest by which the records know built-in stage (kind, area, stageNo): of its file, read
// the first time it is asked for in a run. False when there is no whole stage file.
bool BuiltinStageDigest(int kind, int area, int stageNo, uint64_t* digest);

// Medals won among some stages, and how many those stages could win (one each).
struct MedalCount {
    int gold = 0, silver = 0, bronze = 0;
    int possible = 0;
    int Won() const { return gold + silver + bronze; }
};
// Counts one stage in: its best medal by its digest.
void CountStageMedal(uint64_t stageDigest, MedalCount* count);
// The built-in stages of an area with a card (regular and hidden, locked ones included).
MedalCount AreaMedals(int area);
// Every built-in area of the catalogue.
MedalCount CampaignMedals();

// A card's records over the bottom of its plan, at the card's alpha: the medal, the best time
// and best result, or "no clear yet". (cardX, cardY) is the card's centre.
void DrawCardRecords(uint64_t stageDigest, int cardX, int cardY, int alpha);
// An area's medals centred under its picture at (x, y).
void DrawAreaMedals(const MedalCount& count, int x, int y, int alpha);
// The campaign's total, at the top right under the header.
void DrawCampaignMedals(const MedalCount& count);

// The banner over play while a recorded run is watched: that it is a replay, and the way out.
void DrawWatchBanner();

// ---- messages ----

// A message over the select (a replay refused, no best run yet) until a key goes down or it has
// been shown a while.
void ShowSelectMessage(const std::string& jp, const std::string& en);
// Draws the message and counts it down; true while it is up (the select then reads no keys but
// the one that puts it away).
bool RunSelectMessage();
// The message shown now; empty when none.
std::string SelectMessageText();

struct SelectRecordsState {
    std::vector<uint64_t> builtinDigests;  // by flat index; see kDigestUnknown, kDigestNone
    std::string messageJp, messageEn;
    int messageFrames = 0;  // left to show; 0 when no message is up
};
extern SelectRecordsState selectRecords;
