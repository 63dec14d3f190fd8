// The stage bot: plays a stage on the fake kit through the real frame loop, for the tests that
// prove every stage can be finished and for the campaign table.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "stage/stage_record.h"

// Resets the fake kit, its archives, the asset tables and the whole run (ResetRun) to how the
// program starts.
void ResetGame();

namespace stagebot {

// ResetGame, then every asset of the start-up loaded as a stand-in, so that play runs as in the
// game without any file.
void FreshGame();

// The bot's hands: a paddle that chases the lowest falling ball at most 12 pixels a frame,
// striking it a little off centre (changing side now and then so the ball visits the whole
// field; steeper after a long spell with nothing broken), and launches, Z and X in turn,
// whenever no ball is in play. It never dodges, unless made to: then each frame it steps only
// where no bullet, flying on as it flies now, will reach the paddle in the next few frames,
// keeping as close to its chase as that allows.
class Bot {
   public:
    explicit Bot(bool dodge = false) : dodge_(dodge) {}
    // Sets the fake kit's keys and mouse for the next pass of the loop.
    void Input(int frame);
    int launches() const { return launches_; }

   private:
    // The step toward `want` (at most 12 pixels) that keeps the paddle clear of the bullets.
    int DodgeStep(int want) const;

    bool dodge_ = false;
    int paddleX_ = 400;
    int aim_ = 0;
    int launches_ = 0;
    int lastDestroyed_ = 0;
    int quiet_ = 0;  // frames since a block was last destroyed
};

struct Options {
    // Frees every bullet after every frame, so that what is played is the stage alone.
    bool sweepBullets = true;
    // After the clear, plays on through the banners and the wait as a player who wants every
    // bullet block would: presses Enter once none is left (or nothing more can be done), and
    // runs until play hands back to the stage select.
    bool playOnAfterClear = false;
    // Lives at the start, in place of the stage's own (high, so that the bot does not die);
    // 0 keeps the stage's own.
    int32_t lives = 99;
    // The bot dodges the bullets (Bot above).
    bool dodge = false;
    int maxFrames = 60000;
    // Gives up when no block has broken for this many frames.
    int quietFrames = 16000;
    // The stage played, as the stage select hands it to play: a clear is recorded for it.
    int area = 0;
    int stageNo = 0;
};

struct Result {
    bool cleared = false;     // the clear rule was met
    bool gameOver = false;    // out of balls (or lives) before the clear
    bool handedBack = false;  // play ended and handed over to the stage select
    int framesToClear = 0;    // play frames from the set-up to the clear (or to the end)
    int frames = 0;           // passes run in all
    int launches = 0;
    int ballsLeft = 0;         // the ball stock at the clear (or at the end)
    int livesLost = 0;         // hits taken before the clear (or the end)
    int mostBullets = 0;       // most bullets alive at once after any frame
    int bulletBlocksLeft = 0;  // class-0 blocks still standing at the end
    float viewX = 0, viewY = 0;
};

// Plays `record` from its set-up, as if the stage select had just handed over.
Result PlayStage(const StageRecord& record, const Options& options);

// The class-0 blocks still standing in the stage record, as " type@x,y" words.
std::string BulletBlocksLeft();

}  // namespace stagebot
