// miltvan-tool stage render: a whole stage drawn into one PNG, for stage makers and reviews.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "stage/stage_record.h"

// A stage file or stage text into `out`; false with the one-line reason when it is neither.
bool ReadStageInput(const std::string& path, StageRecord* out, std::string* why);

// Runs "stage render" with the arguments that follow the word "render". Returns the exit status.
int StageRender(int argc, char** argv);
