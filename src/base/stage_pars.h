// Par times of the built-in stages, read from System\StagePars.txt, a file of our own beside the
// stage catalogue (whose fixed layout has no room for them), and the medal a clear earns.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file's first line; a later format would bump the number and still read this one.
constexpr const char* kStageParsHeader = "miltvan stage pars 1";
constexpr long kStageParsMaxBytes = 64 * 1024;
// A par is whole seconds, 1 to this.
constexpr int32_t kLongestPar = 3600;
// Play passes a second: a par in seconds is this many frames.
constexpr int32_t kFramesPerSecond = 40;

struct StageParsState {
    bool read = false;                   // the file has been looked at (found or not)
    std::vector<int32_t> secondsByFlat;  // 0: no par; empty when there are none
};
extern StageParsState stagePars;

// Parses a pars file: the header line, then "KAAS<tab>SECONDS" lines. Anything but a whole,
// good file (a stage out of range or given twice, a par that is no whole number of 1 to
// kLongestPar seconds) gives false and leaves `secondsByFlat` empty.
bool ParseStagePars(const std::string& text, std::vector<int32_t>* secondsByFlat);
// Reads System\StagePars.txt the first time it is called; a missing or bad file leaves no pars.
void ReadStagePars();
// The par in frames of a built-in stage; 0 when it has none.
int32_t ParFramesOf(int kind, int area, int stageNo);

// Bronze for a clear, silver under par, gold under par without losing a life; a stage without
// a par gets bronze.
int32_t MedalOf(bool cleared, int32_t frames, int32_t livesLost, int32_t parFrames);
