// Stage names: the names file's reader.
// SPDX-License-Identifier: MIT
#include "front/stage_names.h"

#include <cstddef>
#include <sstream>

#include "base/system_files.h"
#include "kit/kit.h"

StageNamesState stageNames;

namespace {

// Plain UTF-8 text of one line: printable ASCII and whole, shortest-form multi-byte sequences
// (no control characters, no surrogates, nothing past U+10FFFF), 1 to kStageNameMaxBytes bytes.
bool IsNameText(const std::string& s) {
    if (s.empty() || s.size() > kStageNameMaxBytes) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f) return false;
            i += 1;
            continue;
        }
        size_t more = 0;
        unsigned low = 0x80, high = 0xbf;  // the allowed range of the second byte
        if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            if (c == 0xe0) low = 0xa0;
            if (c == 0xed) high = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            if (c == 0xf0) low = 0x90;
            if (c == 0xf4) high = 0x8f;
        } else {
            return false;
        }
        if (i + more >= n) return false;  // the sequence runs past the end
        if (p[i + 1] < low || p[i + 1] > high) return false;
        for (size_t k = 2; k <= more; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xbf) return false;
        i += more + 1;
    }
    return true;
}

}  // namespace

bool ParseStageNames(const std::string& text, std::vector<StageName>* byFlat) {
    byFlat->clear();
    if (text.size() > size_t(kStageNamesMaxBytes)) return false;
    std::vector<StageName> names(kStageFlatCount);
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line != kStageNamesHeader) return false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) return false;
        const int flat = FlatIndexOfStageName(line.substr(0, tab1));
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
    return name.jp.empty() ? nullptr : &name;
}
