// Stage names: the names file's reader.
// SPDX-License-Identifier: MIT
#include "front/stage_names.h"

#include <cstddef>
#include <sstream>

#include "base/system_files.h"
#include "base/text_line.h"
#include "kit/kit.h"

// Shared by the reader and StageNameOf: `read` stops later reads, and `byFlat` stays empty until a
// whole file has parsed.
StageNamesState stageNames;

namespace {

// A name must be non-empty, at most kStageNameMaxBytes bytes, and pass IsPlainTextLine.
bool IsNameText(const std::string& s) {
    return !s.empty() && s.size() <= kStageNameMaxBytes && IsPlainTextLine(s);
}

}  // namespace

// The names are gathered in a local table and moved into `byFlat` only once every line has passed,
// so any failing line leaves `byFlat` cleared.
bool ParseStageNames(const std::string& text, std::vector<StageName>* byFlat) {
    byFlat->clear();
    if (text.size() > size_t(kStageNamesMaxBytes)) return false;
    std::vector<StageName> names(kStageFlatCount);
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) return false;
    // Drops a trailing carriage return so that files with CRLF line ends still match the header
    // and split cleanly.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line != kStageNamesHeader) return false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) return false;
        const int flat = FlatIndexOfStageName(line.substr(0, tab1));
        // A slot whose Japanese name is already filled means this stage has been named twice.
        // IsNameText never lets an empty name in, so an empty `jp` always marks an unused slot.
        if (flat < 0 || !names[size_t(flat)].jp.empty()) return false;
        StageName name{line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)};
        if (!IsNameText(name.jp) || !IsNameText(name.en)) return false;
        names[size_t(flat)] = name;
    }
    *byFlat = std::move(names);
    return true;
}

void ReadStageNames() {
    if (stageNames.read) return;
    // This is set before reading, so a missing or bad file is not tried again on later frames.
    stageNames.read = true;
    std::string text;
    if (ReadSystemText("System\\StageNames.txt", kStageNamesMaxBytes, &text))
        ParseStageNames(text, &stageNames.byFlat);
}

const StageName* StageNameOf(int kind, int area, int stageNo) {
    if (area < 0 || area > 99 || stageNo < 0 || stageNo > 9) return nullptr;
    const int flat = StageFlatIndex(kind, area, stageNo);
    if (!ValidFlatIndex(flat) || size_t(flat) >= stageNames.byFlat.size()) return nullptr;
    const StageName& name = stageNames.byFlat[size_t(flat)];
    // An empty Japanese name marks a stage the file did not name.
    return name.jp.empty() ? nullptr : &name;
}
