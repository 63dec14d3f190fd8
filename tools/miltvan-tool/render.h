// miltvan-tool stage render: a whole stage drawn into one PNG, for stage makers and reviews.
// SPDX-License-Identifier: MIT
#pragma once

// Runs "stage render" with the arguments that follow the word "render". Returns the exit status.
int StageRender(int argc, char** argv);
