// Stage names: each built-in stage's short name in Japanese and English, read from
// System\StageNames.txt, a file of our own beside the stage catalogue (whose fixed layout has no
// room for them).
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// The file's first line; a later format would bump the number and still read this one.
constexpr const char* kStageNamesHeader = "miltvan stage names 1";
// The file is a few kilobytes; one larger than this is not a names file.
constexpr long kStageNamesMaxBytes = 64 * 1024;
// A name is one short line of UTF-8 text: at most this many bytes.
constexpr size_t kStageNameMaxBytes = 48;

struct StageName {
    std::string jp, en;
};

struct StageNamesState {
    bool read = false;              // the file has been looked at (found or not)
    std::vector<StageName> byFlat;  // by flat stage index; empty when there are no names
};
extern StageNamesState stageNames;

// Parses a names file: the header line, then one line per stage, "KAAS<tab>JAPANESE<tab>ENGLISH"
// (KAAS as the stage's file name). Anything but a whole, good file (a stage out of range or
// named twice, an empty or overlong name, bytes that are not plain UTF-8 text) gives false
// and leaves `byFlat` empty.
bool ParseStageNames(const std::string& text, std::vector<StageName>* byFlat);

// Reads System\StageNames.txt the first time it is called; a missing or bad file leaves no
// names, and the game goes on without them.
void ReadStageNames();

// The stage's name, or nullptr when it has none.
const StageName* StageNameOf(int kind, int area, int stageNo);
