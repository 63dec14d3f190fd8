// The stage names and pars files built from the catalogue text. Each line made is held to the
// game's own reader, so the build never writes a file the game would refuse.
// SPDX-License-Identifier: MIT
#include "tools/common/system_texts.h"

#include <cstdint>
#include <sstream>
#include <vector>

#include "base/stage_pars.h"
#include "base/system_files.h"
#include "base/text_line.h"
#include "front/stage_names.h"

namespace {

// Walks the catalogue text's lines that are `tag` alone or `tag` and a blank, giving each one's
// rest (trimmed) to `line`, which returns an empty string or what is wrong with it. The reason
// names the line.
template <typename Line>
bool EachTaggedLine(const std::string& catalogueText, const std::string& tag, std::string* why,
                    Line line) {
    std::istringstream in(catalogueText);
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        const std::string t = TrimmedLine(text);
        if (t.rfind(tag, 0) != 0 ||
            (t.size() > tag.size() && t[tag.size()] != ' ' && t[tag.size()] != '\t'))
            continue;
        const std::string problem = line(TrimmedLine(t.substr(tag.size())));
        if (!problem.empty()) {
            if (why) *why = "line " + std::to_string(lineNo) + ": " + problem;
            return false;
        }
    }
    return true;
}

}  // namespace

bool StageNamesFromCatalogueText(const std::string& catalogueText, std::string* namesText,
                                 std::string* why) {
    std::string out = std::string(kStageNamesHeader) + "\n";
    std::vector<bool> seen(kStageFlatCount, false);
    const bool ok = EachTaggedLine(catalogueText, "#name", why, [&](const std::string& rest) {
        const size_t space = rest.find_first_of(" \t");
        const size_t bar = rest.find('|');
        if (space == std::string::npos || bar == std::string::npos || bar < space)
            return std::string("a name line is \"#name KAAS JAPANESE | ENGLISH\"");
        const std::string kaas = rest.substr(0, space);
        const int flat = FlatIndexOfStageName(kaas);
        if (flat < 0) return "'" + kaas + "' is no stage (KAAS)";
        if (seen[size_t(flat)]) return std::string("this stage is named twice");
        seen[size_t(flat)] = true;
        const std::string row = kaas + "\t" + TrimmedLine(rest.substr(space, bar - space)) + "\t" +
                                TrimmedLine(rest.substr(bar + 1)) + "\n";
        std::vector<StageName> names;
        if (!ParseStageNames(std::string(kStageNamesHeader) + "\n" + row, &names))
            return "a name is 1 to " + std::to_string(kStageNameMaxBytes) +
                   " bytes of text on one line";
        out += row;
        return std::string();
    });
    if (ok) *namesText = out;
    return ok;
}

bool StageParsFromCatalogueText(const std::string& catalogueText, std::string* parsText,
                                std::string* why) {
    std::string out = std::string(kStageParsHeader) + "\n";
    std::vector<bool> seen(kStageFlatCount, false);
    const bool ok = EachTaggedLine(catalogueText, "#par", why, [&](const std::string& rest) {
        const size_t space = rest.find_first_of(" \t");
        if (space == std::string::npos) return std::string("a par line is \"#par KAAS SECONDS\"");
        const std::string kaas = rest.substr(0, space);
        const int flat = FlatIndexOfStageName(kaas);
        if (flat < 0) return "'" + kaas + "' is no stage (KAAS)";
        if (seen[size_t(flat)]) return std::string("this stage has two pars");
        seen[size_t(flat)] = true;
        const std::string row = kaas + "\t" + TrimmedLine(rest.substr(space)) + "\n";
        std::vector<int32_t> pars;
        if (!ParseStagePars(std::string(kStageParsHeader) + "\n" + row, &pars))
            return "a par is whole seconds, 1 to " + std::to_string(kLongestPar);
        out += row;
        return std::string();
    });
    if (ok) *parsText = out;
    return ok;
}
