// miltvan-tool stage prove: the stage bot plays each stage headless and says whether it was
// cleared, or why not.
// SPDX-License-Identifier: MIT
#include "prove.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "play/play_state.h"
#include "render.h"
#include "stage/stage_record.h"
#include "tools/campaign/stage_bot.h"
#include "tools/common/stage_lint.h"

namespace {

// Play's frames a second.
constexpr int kFramesPerSecond = 40;

std::string Seconds(int frames) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(frames) / kFramesPerSecond);
    return text;
}

// The view offset in cells, as a trigger's scroll= gives it.
std::string ViewCells(float x, float y) {
    return std::to_string(long(std::lround(x / 32.0))) + "," +
           std::to_string(long(std::lround(y / 32.0)));
}

}  // namespace

int StageProve(const std::vector<std::string>& paths, double seconds, double quietSeconds) {
    int status = 0;
    std::unique_ptr<StageRecord> record(new StageRecord());
    for (const std::string& path : paths) {
        std::string why;
        if (!ReadStageInput(path, record.get(), &why)) {
            std::fprintf(stderr, "miltvan-tool: %s\n", why.c_str());
            status = 1;
            continue;
        }
        stagebot::Options options;
        options.sweepBullets = false;  // bullets fly as in the game; the hits are counted
        options.lives = 1000000;       // and the bot, which never dodges, plays on through them
        options.maxFrames = int(seconds * kFramesPerSecond);
        options.quietFrames = int(quietSeconds * kFramesPerSecond);
        stagebot::FreshGame();
        const stagebot::Result r = stagebot::PlayStage(*record, options);
        const std::string hits =
            std::to_string(r.livesLost) + (r.livesLost == 1 ? " hit" : " hits");
        std::string verdict;
        if (r.cleared) {
            std::printf("%s: cleared in %s s, %s, %d ball(s) left\n", path.c_str(),
                        Seconds(r.framesToClear).c_str(), hits.c_str(), r.ballsLeft);
            std::fflush(stdout);
            continue;
        }
        const std::string view = ViewCells(r.viewX, r.viewY);
        if (r.gameOver && r.ballsLeft <= 0) {
            verdict = "out of balls after " + Seconds(r.framesToClear) + " s, at view " + view;
        } else if (r.gameOver) {
            verdict = "game over after " + Seconds(r.framesToClear) + " s, at view " + view;
        } else if (r.frames >= options.maxFrames) {
            verdict = "not cleared in " + Seconds(options.maxFrames) + " s, at view " + view;
        } else if (!ViewHasSomethingToDo(stage, r.viewX, r.viewY)) {
            verdict = "stuck: a glide to a screen with no block (view " + view +
                      "), nothing broke for " + Seconds(options.quietFrames) + " s";
        } else {
            verdict =
                "stuck: nothing broke for " + Seconds(options.quietFrames) + " s, at view " + view;
        }
        std::printf("%s: NOT CLEARED: %s (%s)\n", path.c_str(), verdict.c_str(), hits.c_str());
        std::fflush(stdout);
        status = 1;
    }
    return status;
}
