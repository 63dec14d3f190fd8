// The stage bot and the fresh game state it plays in, shared by the tests and the campaign table.
// SPDX-License-Identifier: MIT
#include "tools/campaign/stage_bot.h"

#include <algorithm>
#include <cmath>

#include "app/run_reset.h"
#include "app/shell.h"
#include "base/assets.h"
#include "base/system_files.h"
#include "bullets/bullets.h"
#include "editor/editor.h"
#include "front/front_state.h"
#include "front/stage_names.h"
#include "kit/archive.h"
#include "kit/fake/fake_kit.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/enter_play.h"
#include "play/feedback.h"
#include "play/play_state.h"
#include "play/stage_end.h"

// Plays a stage through the real frame loop on the fake kit with a scripted player, and resets the
// program for it. ResetGame and FreshGame bring the fake kit, archives, asset tables and run back
// to start-up, and FreshGame then loads the assets with the kit told to pretend they exist.
// PlayStage copies the record into the global stage and enters play. Each frame, Bot::Input sets
// keys and mouse, then LoopPass runs the frame, and the shared stageRun and bullets globals are
// read back into the Result. A Bot keeps its paddle and counters from frame to frame, so one Bot
// must see every frame of one stage in order.
void ResetGame() {
    fake::Reset();
    ResetArchives();
    ResetAssetTables();
    ResetRun();
}

namespace stagebot {

// The flag is set after ResetGame, which begins with fake::Reset, and before LoadAssets, the call
// it has to affect.
void FreshGame() {
    ResetGame();
    fake::K().pretendAssets = true;
    LoadAssets();
}

void Bot::Input(int frame) {
    // Keys are let go first, so only what this call presses is down for the coming pass.
    fake::ReleaseAll();
    int target = -1;
    // Picks the falling ball with the largest y, the lowest on screen; only angles strictly
    // between 0 and 180 count as falling, and inactive slots (ballActive <= 0) are skipped.
    for (int b = 0; b < kBallSlots; ++b) {
        if (stageRun.ballActive[b] <= 0) continue;
        const bool falling = stageRun.ballAngle[b] > 0 && stageRun.ballAngle[b] < 180;
        if (!falling) continue;
        if (target < 0 || stageRun.ballY[b] > stageRun.ballY[target]) target = b;
    }
    if (target >= 0) {
        // aim_ steps once per launch and once per broken block; the strike side flips every three
        // steps, e.g. aim_ 0 to 2 gives +12, 3 to 5 gives -12.
        int offset = (aim_ / 3) % 2 == 0 ? 12 : -12;
        // A ball caught in a loop that misses the last blocks: send it off at steeper angles,
        // one after another, until something breaks again.
        constexpr int kWide[] = {30, -30, 45, -45, 20, -20};
        // From 300 quiet frames on, the offset moves through kWide every 300 frames and wraps
        // after six: quiet_ 300 gives -30, 600 gives 45, 1800 gives 30 again.
        if (quiet_ >= 300) offset = kWide[(quiet_ / 300) % 6];
        const int want = int(stageRun.ballX[target]) + offset;
        // The chase moves at most 12 pixels a frame: a ball at 500 with offset 12 and the paddle
        // at 400 gives a step of 12, not 112.
        if (!dodge_) paddleX_ += std::clamp(want - paddleX_, -12, 12);
        if (dodge_) paddleX_ += DodgeStep(want);
    } else if (dodge_) {
        paddleX_ += DodgeStep(paddleX_);
    }
    paddleX_ = std::clamp(paddleX_, 0, 800);
    fake::MoveMouse(paddleX_, 767);
    // Launches only on even frames when no ball is in play and the stage is ready, alternating Z
    // and X by aim_'s parity; launches_ counts presses, not balls that actually left.
    if (stageRun.ballsInPlay <= 0 && stageRun.stageReady == 1 && frame % 2 == 0) {
        fake::Press(aim_ % 2 == 0 ? kKeyZ : kKeyX);
        ++aim_;
        ++launches_;
    }
    // A change in blocksDestroyed restarts the quiet count and also steps aim_, so every break can
    // shift the strike side.
    if (stageRun.blocksDestroyed != lastDestroyed_) {
        lastDestroyed_ = stageRun.blocksDestroyed;
        quiet_ = 0;
        ++aim_;
    } else {
        ++quiet_;
    }
}

int Bot::DodgeStep(int want) const {
    // The paddle's hit point rests at the bottom edge; bullets fly straight on for the look-ahead.
    constexpr float kPaddleY = 762, kDanger = 18;
    constexpr int kLookAhead = 8, kMaxStep = 12;
    // Returns the least distance from (x, 762) to any active bullet's straight-line position over
    // the next 8 frames; bullets with negative or NaN speed, or more than 200 pixels above the
    // paddle, are skipped, and with none left the result is 1e9.
    auto closest = [](float x) {
        float nearest = 1e9f;
        for (const Bullet& b : bullets.pool) {
            if (b.active != 1 || !(b.speed >= 0) || b.y < kPaddleY - 200) continue;
            const float vx = std::cos(b.angle) * b.speed, vy = std::sin(b.angle) * b.speed;
            for (int t = 1; t <= kLookAhead; ++t) {
                const float dx = b.x + vx * float(t) - x, dy = b.y + vy * float(t) - kPaddleY;
                nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy));
            }
        }
        return nearest;
    };
    int best = 0;
    float bestRoom = -1;
    int bestGap = 1 << 30;
    // Tries the nine steps -12, -9, up to 12. Room is capped at kDanger, so every place 18 or more
    // pixels from all bullets ties, and the distance to want decides among them; below that, more
    // room wins.
    for (int step = -kMaxStep; step <= kMaxStep; step += 3) {
        const int x = std::clamp(paddleX_ + step, 0, 800);
        const float room = std::min(closest(float(x)), kDanger);
        const int gap = std::abs(want - x);
        // Safe places first, then the one nearest the chase.
        if (room > bestRoom || (room == bestRoom && gap < bestGap)) {
            // The step is measured after clamping, so at the field edge it can be shorter than
            // step; the first candidate always beats bestRoom -1.
            best = x - paddleX_;
            bestRoom = room;
            bestGap = gap;
        }
    }
    return best;
}

namespace {

int LiveBullets() {
    int n = 0;
    for (const Bullet& b : bullets.pool) n += b.active == 1 ? 1 : 0;
    return n;
}

int BulletBlockCount() {
    int n = 0;
    for (int i = 0; i < kBlockSlots; ++i)
        if (stageRun.live.blockUsed[i] == 1 && BlockClassOf(stageRun.live.blockType[i]) == 0) ++n;
    return n;
}

}  // namespace

Result PlayStage(const StageRecord& record, const Options& o) {
    // As the stage select hands over to play.
    stage = record;
    // A positive o.lives replaces the stage's own; 0 or less keeps it.
    if (o.lives > 0) stage.lives = o.lives;
    play.introPage = 10;
    EnterPlay(PlaySource::Builtin(0, o.area, o.stageNo));

    Bot bot(o.dodge);
    Result r;
    int readyFrame = -1, destroyed = 0, quiet = 0;
    bool settled = false;  // the clear, the game over or giving up has been recorded
    bool pressEnter = false;
    auto settle = [&] {
        settled = true;
        // framesToClear counts from the first frame stageReady was 1, and is 0 if that never
        // happened.
        r.framesToClear = readyFrame < 0 ? 0 : r.frames - readyFrame;
        r.launches = bot.launches();
        r.ballsLeft = stageRun.live.ballStock;
        r.livesLost = stageRun.damageCount;
    };
    for (r.frames = 0; r.frames < o.maxFrames && SceneId == kScenePlay; ++r.frames) {
        bot.Input(r.frames);
        if (pressEnter) fake::Press(kKeyEnter);
        pressEnter = false;
        bool endNow = false;
        // A false pass or endNow leaves at once, before this frame's counters and checks.
        if (!LoopPass(&endNow) || endNow) break;
        r.mostBullets = std::max(r.mostBullets, LiveBullets());
        // mostBullets is taken before the sweep, so with sweepBullets it measures only the bullets
        // fired during one frame.
        if (o.sweepBullets) ClearBullets();
        if (readyFrame < 0 && stageRun.stageReady == 1) readyFrame = r.frames;
        if (stageRun.blocksDestroyed != destroyed) {
            destroyed = stageRun.blocksDestroyed;
            quiet = 0;
        } else {
            ++quiet;
        }
        if (!settled) {
            // Any nonzero phase below 100, including negative ones, is taken as a clear, 100 or
            // more as game over, and 0 as still playing.
            if (stageRun.playPhase != 0 && stageRun.playPhase < 100) {
                r.cleared = true;
                settle();
                if (!o.playOnAfterClear) break;
            } else if (stageRun.playPhase >= 100) {
                r.gameOver = true;
                settle();
                break;
            } else if (quiet > o.quietFrames) {
                break;  // the balls no longer reach anything
            }
            continue;
        }
        // The wait after the banners: go on while bullet blocks stand and balls can still get
        // at them.
        const bool stuck =
            quiet > o.quietFrames || (stageRun.ballsInPlay <= 0 && stageRun.live.ballStock <= 0);
        // The Enter press is held back to the start of the next frame, before LoopPass, and then
        // dropped. Play ends when SceneId leaves kScenePlay.
        if (stageRun.playPhase == -1 && (stageRun.classLeft[0] == 0 || stuck)) pressEnter = true;
    }
    // Runs stopped by the frame limit or by quiet still record their figures.
    if (!settled) settle();
    r.handedBack = SceneId != kScenePlay;
    r.bulletBlocksLeft = BulletBlockCount();
    r.viewX = stageRun.viewX;
    r.viewY = stageRun.viewY;
    return r;
}

// Uses the same class-0 filter as BulletBlockCount, with coordinates cut to whole numbers; it
// returns an empty string when none are left.
std::string BulletBlocksLeft() {
    const StageRecord& live = stageRun.live;
    std::string left;
    for (int i = 0; i < kBlockSlots; ++i)
        if (live.blockUsed[i] == 1 && BlockClassOf(live.blockType[i]) == 0)
            left += " " + std::to_string(live.blockType[i]) + "@" +
                    std::to_string(int(live.blockX[i])) + "," + std::to_string(int(live.blockY[i]));
    return left;
}

}  // namespace stagebot
