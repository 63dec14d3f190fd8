// Shared test support: a fresh game state on the fake kit, and a temporary working folder.
// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

// Resets the fake kit and every subsystem's state to how the program starts (defined with the
// stage bot, tools/campaign/stage_bot.cpp, which the campaign table shares).
void ResetGame();

// A fresh temporary folder that a test may make its current directory.
class TempDir {
   public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    void Enter();
    void Leave();

   private:
    std::string path_;
    std::string previous_;
};

// Number of entries in a folder (without . and ..), -1 when it cannot be read.
int CountFiles(const std::string& folder);

// Runs `run` while no file may grow past `bytes` bytes: a write fails part-way, as on a full
// disk, whoever runs the test. False when the limit cannot be set.
bool WithFileSizeLimit(long bytes, const std::function<void()>& run);
