// miltvan-tool stagepack: new, build, check and info of stage packs.
// SPDX-License-Identifier: MIT
#pragma once

// argv[1] is "stagepack"; returns the exit status.
int StagePackCommand(int argc, char** argv);
