// miltvan-tool stage prove: whether the stage bot can finish each stage.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// Plays every stage file or stage text of `paths` with the stage bot, at most `seconds` of play
// each, giving up when nothing has broken for `quietSeconds`. Prints one line a stage; 0 when
// the bot cleared every one, 1 otherwise.
int StageProve(const std::vector<std::string>& paths, double seconds, double quietSeconds);
