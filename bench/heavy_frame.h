// The heaviest play frame the benchmarks measure: 250 balls, 4096 used blocks (600 in view),
// 256 triggers, 4096 live bullets and every impact feedback pool full, restorable so that every
// measured frame is the same.
// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

// Fills the stage, the play state and the bullet pool; assets must already be loaded.
void BuildHeavyFrame();
// Keeps the state as it is now, and puts it back before each measured frame.
void KeepHeavyFrame();
void RestoreHeavyFrame();
// Median of a list of times in milliseconds.
double MedianMs(std::vector<double> times);
// Prints one figure line: "name median_ms=... budget_ratio=...".
void PrintFigure(const char* name, double medianMs);
