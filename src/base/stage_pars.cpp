// Stage par times: the pars file's reader, and medals.
// SPDX-License-Identifier: MIT
#include "base/stage_pars.h"

#include <sstream>

#include "base/records.h"
#include "base/system_files.h"
#include "kit/kit.h"

// Filled once by ReadStagePars and read by ParFramesOf.
StageParsState stagePars;

namespace {

// 1 to kLongestPar written in digits alone; 0 for anything else.
int32_t ParSeconds(const std::string& s) {
    // At most four digits, so v stays below 10000 and cannot overflow; "0060" gives 60, while "0"
    // and "3601" give 0.
    if (s.empty() || s.size() > 4) return 0;
    int32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v >= 1 && v <= kLongestPar ? v : 0;
}

}  // namespace

bool ParseStagePars(const std::string& text, std::vector<int32_t>* secondsByFlat) {
    // Cleared first so every false return leaves it empty.
    secondsByFlat->clear();
    if (text.size() > size_t(kStageParsMaxBytes)) return false;
    // 0 marks a stage without a par, which also catches a stage listed twice.
    std::vector<int32_t> pars(kStageFlatCount, 0);
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The header must match exactly once a Windows line end is dropped.
    if (line != kStageParsHeader) return false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) return false;
        const int flat = FlatIndexOfStageName(line.substr(0, tab));
        const int32_t seconds = ParSeconds(line.substr(tab + 1));
        if (flat < 0 || seconds == 0 || pars[size_t(flat)] != 0) return false;
        pars[size_t(flat)] = seconds;
    }
    *secondsByFlat = std::move(pars);
    return true;
}

void ReadStagePars() {
    // Marked read before reading, so a missing or bad file is not tried again.
    if (stagePars.read) return;
    stagePars.read = true;
    std::string text;
    if (ReadSystemText("System\\StagePars.txt", kStageParsMaxBytes, &text))
        ParseStagePars(text, &stagePars.secondsByFlat);
}

int32_t ParFramesOf(int kind, int area, int stageNo) {
    // An area over 99 or a stage over 9 would land on another stage's index: kind 0, area 100 is
    // flat 1000, the index of kind 1, area 0.
    if (kind < 0 || area < 0 || area > 99 || stageNo < 0 || stageNo > 9) return 0;
    ReadStagePars();
    const int flat = StageFlatIndex(kind, area, stageNo);
    if (!ValidFlatIndex(flat) || size_t(flat) >= stagePars.secondsByFlat.size()) return 0;
    // A 90-second par gives 3600 frames.
    return stagePars.secondsByFlat[size_t(flat)] * kFramesPerSecond;
}

int32_t MedalOf(bool cleared, int32_t frames, int32_t livesLost, int32_t parFrames) {
    if (!cleared) return kMedalNone;
    // A time equal to par earns only bronze; with par 3600, 3599 frames without a lost life earns
    // gold.
    if (parFrames <= 0 || frames >= parFrames) return kMedalBronze;
    return livesLost == 0 ? kMedalGold : kMedalSilver;
}
