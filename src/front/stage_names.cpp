// Stage names: the names file's reader and the catalogue text's name lines that make it.
// SPDX-License-Identifier: MIT
#include "front/stage_names.h"

#include <cstddef>
#include <sstream>

#include "base/system_files.h"
#include "base/text_line.h"
#include "kit/kit.h"

StageNamesState stageNames;

namespace {

bool IsNameText(const std::string& s) {
    return !s.empty() && s.size() <= kStageNameMaxBytes && IsPlainTextLine(s);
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

bool StageNamesFromCatalogueText(const std::string& catalogueText, std::string* namesText,
                                 std::string* why) {
    std::istringstream in(catalogueText);
    std::string line, out = std::string(kStageNamesHeader) + "\n";
    std::vector<bool> seen(kStageFlatCount, false);
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        if (why) *why = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string t = TrimmedLine(line);
        if (t.rfind("#name", 0) != 0 || (t.size() > 5 && t[5] != ' ' && t[5] != '\t')) continue;
        const std::string rest = TrimmedLine(t.substr(5));
        const size_t space = rest.find_first_of(" \t");
        const size_t bar = rest.find('|');
        if (space == std::string::npos || bar == std::string::npos || bar < space)
            return fail("a name line is \"#name KAAS JAPANESE | ENGLISH\"");
        const int flat = FlatIndexOfStageName(rest.substr(0, space));
        if (flat < 0) return fail("'" + rest.substr(0, space) + "' is no stage (KAAS)");
        if (seen[size_t(flat)]) return fail("this stage is named twice");
        seen[size_t(flat)] = true;
        const std::string jp = TrimmedLine(rest.substr(space, bar - space));
        const std::string en = TrimmedLine(rest.substr(bar + 1));
        if (!IsNameText(jp) || !IsNameText(en))
            return fail("a name is 1 to " + std::to_string(kStageNameMaxBytes) +
                        " bytes of text on one line");
        out += rest.substr(0, space) + "\t" + jp + "\t" + en + "\n";
    }
    *namesText = out;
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
