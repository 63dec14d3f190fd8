// Bullet pool and pattern tests: motion kinds, freezing, paddle hits, culls, the ring, patterns.
// SPDX-License-Identifier: MIT
#include "bullets/bullets.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "app/shell.h"
#include "base/assets.h"
#include "base/settings.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "tests/support.h"

namespace {

// Degrees to radians through the single-precision pi the game uses.
constexpr double kDeg = double(3.1415927f) / 180.0;

// Every bullet test starts from ResetGame with the fake kit's pretendAssets on, and checks its
// results through the pool, stageRun.damageState and the draws and sounds that fake::K() records.
class Bullets : public ::testing::Test {
   protected:
    void SetUp() override {
        // The reset comes before the loads below, so the image and sound handles the tests compare
        // against are the ones in use for the whole test.
        ResetGame();
        fake::K().pretendAssets = true;
        // Only image numbers 1 to 20 get a plain and a rimmed picture; OddSlotsAreSafe puts 0 and
        // 21 and expects neither to be drawn.
        for (int n = 1; n <= 20; ++n) {
            BulletImage[n] = LoadImage(("bullet" + std::to_string(n)).c_str());
            BulletRimImage[n] = LoadImage(("rim" + std::to_string(n)).c_str());
        }
        // The pattern tests expect every burst to play this handle exactly once.
        SoundEffect[5] = LoadSound("image\\MSE\\SE005.wav", 1);
        // Far below the bullets of most tests.
        play.paddleX = 400;
        // Kind 8 and the kind 9 to 10 change aim at this point, so the expected angles in the
        // motion table depend on it; from (400, 300) the paddle is 400 pixels off, far beyond any
        // hit radius.
        play.paddleY = 700;
    }

    // Returns a writable reference into the shared pool, so a test can corrupt a field directly,
    // as OddSlotsAreSafe does with active = 2.
    static Bullet& Slot(int i) { return bullets.pool[i]; }

    // A live bullet in the next ring slot; returns its slot.
    static int Put(int kind, float x, float y, float angle = 0, float speed = 0, int counter = 0,
                   int image = 1) {
        // Read before spawning because SpawnBullet advances nextBulletSlot; reading it afterwards
        // would name the following slot.
        const int slot = bullets.nextBulletSlot;
        // Put's parameters are reordered into SpawnBullet's order: position, kind, image, speed,
        // angle, a zero, counter.
        SpawnBullet(x, y, kind, image, speed, angle, 0.0f, counter);
        return slot;
    }

    // One UpdatePlayBullets call is one frame: motion, culling, the paddle hit and drawing all
    // happen in it, which is why FreezeWhileTheViewScrolls counts 5 bullets × 3 frames = 15 draws.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) UpdatePlayBullets();
    }

    static int LiveBullets() {
        int n = 0;
        // Only active == 1 counts as live; a slot holding any other value is not counted.
        for (const Bullet& b : bullets.pool) n += b.active == 1;
        return n;
    }
};

// Each kind started at (400, 300) with the paddle at (400, 700), worked out by hand from the
// motion rules with a calculator (degrees through pi = 3.1415927).
TEST_F(Bullets, EveryMotionKindFollowsItsRule) {
    // The start values (angle, speed, counter), the number of frames to run, then the state
    // expected after them.
    struct Case {
        int kind;
        float angle, speed;
        int counter, frames;
        float x, y, endAngle, endSpeed;
        int endCounter, endKind;
    };
    // clang-format off
    const Case cases[] = {
        // kind  angle speed  ctr fr         x         y      angle speed  ctr kind
        { 1, 0.6435011,    5,   0, 2,      408,      306,  0.643501,    5,   0,  1},  // 3-4-5
        { 2,         0,    5,   0, 2, 409.9962, 300.2617,  0.034907,    5,   2,  2},  // turn, move
        { 3,         0,    5,   0, 2, 409.9962, 299.7383, -0.034907,    5,   2,  3},
        { 2,         0,    5, 100, 2, 409.9985, 300.1745,  0.017453,    5, 101,  2},  // last turn
        { 5,         0,    5,   0, 1, 404.9992, 300.0872,  0.017453,    5,   1,  5},
        { 6,         0,    5,   0, 1, 404.9989, 300.1047,  0.020944,    5,   1,  6},
        { 7,         0,    5,   0, 1, 404.9985, 300.1222,  0.024435,    5,   1,  7},
        { 4, 1.5707964,    4,  20, 2, 407.9877,      308,  1.570796,    4,  22,  4},  // side step
        { 8,         0,    5,   0, 2, 404.9375, 304.9996,  1.583296,    5,   2,  8},  // move, aim
        { 8,         0,    5,  80, 2,      410,      300,         0,    5,  80,  8},  // done aiming
        { 9,         0,    3,   0, 2,    405.9,      300,         0,  2.8,   2,  9},
        { 9,         0,    0,   0, 2,      400,      300,         0,    0,   2,  9},  // at rest
        { 9,         0, 0.05,   0, 2,      400,      300,         0,    0,   2,  9},  // back
        { 9,         0,    0,  59, 1,      400,      300,  1.570796,    0,   1, 10},  // turns to 10
        {10, 1.5707964,    0,   1, 2,      400,    300.1,  1.570796,  0.2,   3, 10},
        {11,         0,    5,   0, 2, 410.0469, 299.8238, -0.069813,  5.1,   2, 11},  // move, turn
        {12,         0,    5,   0, 1,      405,      300, -0.034907, 5.06,   1, 12},
        {13,         0,    5,   0, 1,      405,      300, -0.034907, 5.07,   1, 13},
        {14,         0,    5,   0, 2, 410.0452, 300.2203,  0.087441,  5.1,   2, 14},  // 2.5, 2.51
        {14,         0,    5,  99, 1,      405,      300,  0.043633, 5.05, 100, 14},  // last turn
        {14,         0,    5, 100, 1,      405,      300,         0, 5.05, 101, 14},  // no turn
        {14,         0,    7,   0, 2,  414.041, 300.3567,  0.101404, 7.05,   2, 14},  // gain stops
        {15,         0,    5,   0, 1,      405,      300, -0.043633, 5.05,   1, 15},
        {16,         0, 7.95,   0, 2,   415.97,      300,         0,    8,   0, 16},  // held at 8
        {16,         0,    8,   0, 1,      408,      300,         0,    8,   0, 16},
        {17,         0, 4.95,   0, 2, 409.9669, 299.8248, -0.069813, 5.22,   2, 17},  // .07, .2
        {17,         0,    5,   0, 1,      405,      300, -0.034907,  5.2,   1, 17},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " counter " + std::to_string(c.counter));
        // A fresh pool per case puts the bullet in slot 0 and leaves no bullet from an earlier
        // case to move, hit or be drawn.
        bullets = BulletPoolState();
        // A hit only raises an idle damage state (see HitsOnlyRaiseAnIdleDamageState), so a value
        // left from an earlier case could hide one.
        stageRun.damageState = 0;
        const int slot = Put(c.kind, 400, 300, c.angle, c.speed, c.counter);
        // Worked case, kind 2 at speed 5: frame one turns to 1° then moves 4.99924 right and
        // 0.08726 down; frame two turns to 2° and moves 4.99695 and 0.17450, giving (409.9962,
        // 300.2617). Kind 1 at 0.6435011 rad has cos 0.8 and sin 0.6, so it steps (4, 3) a frame
        // and ends at (408, 306).
        Frames(c.frames);
        const Bullet& b = Slot(slot);
        EXPECT_EQ(b.active, 1);
        EXPECT_EQ(b.kind, c.endKind);
        // The 2e-4 pixel tolerance allows for the table's values being rounded to four decimals.
        EXPECT_NEAR(b.x, c.x, 2e-4);
        EXPECT_NEAR(b.y, c.y, 2e-4);
        EXPECT_NEAR(b.angle, c.endAngle, 2e-6);
        EXPECT_NEAR(b.speed, c.endSpeed, 1e-5);
        EXPECT_EQ(b.counter, c.endCounter);
        // Kinds 1..13 spin 33 degrees a frame; the glowing kinds never spin.
        EXPECT_FLOAT_EQ(b.spin, c.kind <= 13 ? 33.0f * c.frames : 0.0f);
        // No case comes within reach of the paddle at (400, 700).
        EXPECT_EQ(stageRun.damageState, 0);
    }
}

TEST_F(Bullets, CurvesTurnForOneHundredAndOneFramesThenFlyStraight) {
    // Both start at speed 0, so only their angle and counter change and neither leaves the field
    // during the 150 frames.
    const int right = Put(2, 400, 300, 0, 0);
    const int left = Put(3, 400, 300, 0, 0);
    Frames(150);
    // The counter stops at 101 although 150 frames run; 101 turns of one degree give 101 × kDeg,
    // positive for kind 2 and negative for kind 3.
    EXPECT_EQ(Slot(right).counter, 101);
    EXPECT_NEAR(Slot(right).angle, 101 * kDeg, 1e-4);
    EXPECT_EQ(Slot(left).counter, 101);
    EXPECT_NEAR(Slot(left).angle, -101 * kDeg, 1e-4);
}

// Turning is plain arithmetic in a fixed order (through degrees, float at every step), so a whole
// turn is reproducible to the last bit; a shortcut such as adding radians drifts away from it.
TEST_F(Bullets, TurningIsExactToTheBit) {
    // Angle and end speed are compared with EXPECT_EQ, so every digit of these float literals
    // matters.
    struct Case {
        int kind;
        float speed;
        int frames;
        float angle, endSpeed;
    };
    // clang-format off
    const Case cases[] = {
        { 2, 0.0f, 101,  1.76278389f, 0.0f},
        { 6, 0.0f, 101,  2.11534071f, 0.0f},
        {14, 0.0f, 100,  3.48193192f, 5.00000095f},
        {15, 3.0f, 100, -4.49596834f, 7.00001049f},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        // At (400, 384) kinds 2 and 6 with speed 0 never move, and the moving kinds stay inside
        // the cull bounds for the frames run here.
        const int slot = Put(c.kind, 400, 384, 0, c.speed);
        Frames(c.frames);
        EXPECT_EQ(Slot(slot).angle, c.angle);
        // Small excesses such as 5.00000095 over a round figure come from float rounding summed
        // frame by frame, which is exactly what this bit-for-bit check fixes.
        EXPECT_EQ(Slot(slot).speed, c.endSpeed);
    }
}

TEST_F(Bullets, DrawsSpinningAndGlowingBulletsWithTheirBlend) {
    // Image 3 on a spinning kind and image 12 on a glowing kind, so their handles can be told
    // apart in the draw list.
    const int plain = Put(1, 100, 200, 0, 0, 0, 3);
    const int glowing = Put(16, 300, 400, 0, 0, 0, 12);
    // A known blend state before the frames, so the final check shows the glowing draw turned its
    // own blend back off.
    SetBlend(0, 0);
    Frames(2);
    // Two draws a frame: draws[0] and draws[1] are frame one, draws[2] and draws[3] frame two.
    ASSERT_EQ(fake::K().draws.size(), 4u);
    const fake::DrawCall& p = fake::K().draws[2];
    EXPECT_EQ(p.kind, fake::DrawKind::RotatedF);
    EXPECT_EQ(p.handle, BulletImage[3]);
    EXPECT_EQ(p.x, Slot(plain).x);
    EXPECT_EQ(p.y, Slot(plain).y);
    EXPECT_EQ(p.scale, 1.0);
    // Two frames at 33 degrees make 66 degrees, converted through the game's single-precision pi.
    EXPECT_NEAR(p.angle, 66 * kDeg, 1e-9);
    EXPECT_EQ(p.transparent, 1);
    EXPECT_EQ(p.mirror, 0);
    EXPECT_EQ(p.blendMode, 0);
    const fake::DrawCall& g = fake::K().draws[3];
    EXPECT_EQ(g.handle, BulletImage[12]);
    EXPECT_EQ(g.x, Slot(glowing).x);
    // Glowing kinds never spin, so they are drawn at angle 0 with blend mode 2 at full level 255.
    EXPECT_EQ(g.angle, 0.0);
    EXPECT_EQ(g.blendMode, 2);
    EXPECT_EQ(g.blendLevel, 255);
    EXPECT_EQ(g.transparent, 1);
    // The blend is off again for whatever play draws next.
    EXPECT_EQ(fake::K().blendMode, 0);
}

// With the outline on, each bullet is its rimmed picture in the plain one's place: the same
// place, turn and number of draws, and a glowing one laid over the field, not added to it.
TEST_F(Bullets, TheOutlineDrawsTheRimmedPictureInThePlainOnesPlace) {
    // Only this setting differs from the previous test; the same two bullets and frames then swap
    // every handle for its rimmed one.
    settings.bulletOutline = true;
    const int plain = Put(1, 100, 200, 0, 0, 0, 3);
    const int glowing = Put(16, 300, 400, 0, 0, 0, 12);
    SetBlend(0, 0);
    Frames(2);
    ASSERT_EQ(fake::K().draws.size(), 4u) << "one draw a bullet, as without the outline";
    const fake::DrawCall& p = fake::K().draws[2];
    EXPECT_EQ(p.handle, BulletRimImage[3]);
    EXPECT_EQ(p.x, Slot(plain).x);
    EXPECT_EQ(p.y, Slot(plain).y);
    EXPECT_NEAR(p.angle, 66 * kDeg, 1e-9);
    EXPECT_EQ(p.blendMode, 0);
    const fake::DrawCall& g = fake::K().draws[3];
    EXPECT_EQ(g.handle, BulletRimImage[12]);
    EXPECT_EQ(g.x, Slot(glowing).x);
    EXPECT_EQ(g.angle, 0.0);
    // Unlike the plain glowing draw, the rimmed one uses blend mode 0.
    EXPECT_EQ(g.blendMode, 0);
    // The plain pictures are not drawn at all, underneath or on top of the rimmed ones.
    EXPECT_TRUE(fake::DrawsOf(BulletImage[3]).empty());
    EXPECT_TRUE(fake::DrawsOf(BulletImage[12]).empty());
}

TEST_F(Bullets, LaterSlotsAreDrawnOnTop) {
    // Three bullets in consecutive ring slots, with images in a non-sorted order so that draw
    // order cannot follow image number.
    for (int image : {7, 2, 9}) Put(1, 400, 300, 0, 0, 0, image);
    Frames(1);
    ASSERT_EQ(fake::K().draws.size(), 3u);
    EXPECT_EQ(fake::K().draws[0].handle, BulletImage[7]);
    EXPECT_EQ(fake::K().draws[1].handle, BulletImage[2]);
    EXPECT_EQ(fake::K().draws[2].handle, BulletImage[9]);
}

// A slot is plain memory: a bad image number is not drawn, a bad kind or active byte leaves the
// slot alone.
TEST_F(Bullets, OddSlotsAreSafe) {
    // The fixture leaves the ring at 0, so these five go to slots 0 to 4; speed 2 at angle 0 moves
    // each to x = 402 even though its draw is skipped.
    for (int image : {0, 21, -1, INT_MAX, INT_MIN}) Put(1, 400, 300, 0, 2, 0, image);
    // At x = -500 these are far past the -30 cull line, so staying active and unmoved shows that
    // an unknown kind is skipped whole.
    const int kindZero = Put(0, -500, 300, 0, 2);
    const int kindTooBig = Put(18, -500, 300, 0, 2);
    const int notLive = Put(1, 400, 300, 0, 2);
    // Active 2 is neither live nor free: the slot is not moved, spun, culled or drawn.
    Slot(notLive).active = 2;
    Frames(1);
    EXPECT_TRUE(fake::K().draws.empty());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Slot(i).x, 402.0f);  // still moved
    EXPECT_EQ(Slot(kindZero).active, 1);                       // not culled either
    EXPECT_EQ(Slot(kindZero).x, -500.0f);
    EXPECT_EQ(Slot(kindTooBig).active, 1);
    EXPECT_EQ(Slot(kindTooBig).x, -500.0f);
    EXPECT_EQ(Slot(notLive).x, 400.0f);
    EXPECT_EQ(Slot(notLive).spin, 0.0f);
}

// A damaged stage file can place a block at a position that is not a number; its bullets must
// still leave the pool.
TEST_F(Bullets, BulletsAtNoNumberLeaveThePool) {
    // Any comparison with NaN is false, so removal here requires the cull to keep only bullets
    // shown to be inside the field; infinity is simply past the right edge.
    const float nan = std::nanf("");
    const int nanX = Put(1, nan, 300, 0, 1);
    const int nanY = Put(16, 300, nan, 0, 1);
    const int infX = Put(1, INFINITY, 300, 0, 1);
    Frames(1);
    EXPECT_EQ(Slot(nanX).active, 0);
    EXPECT_EQ(Slot(nanY).active, 0);
    EXPECT_EQ(Slot(infX).active, 0);
    // A position that is not a number does not register a hit either.
    EXPECT_EQ(stageRun.damageState, 0);
}

TEST_F(Bullets, FreezeWhileTheViewScrolls) {
    // The paddle is moved under onPaddle, so that bullet would hit it on any frame that is not
    // frozen.
    play.paddleX = 200;
    play.paddleY = 200;
    const int straight = Put(1, 400, 300, 0, 5);
    const int curve = Put(2, 400, 300, 0, 5);
    const int shot = Put(10, 400, 300, 0, 5, 7);
    const int swirl = Put(14, 400, 300, 0, 5);
    const int onPaddle = Put(1, 200, 200, 0, 1);
    // While scrolling, motion, turning, speed change, curve counters and hits stop; the shot's
    // counter, spin and drawing go on.
    stageRun.scrolling = 1;
    Frames(3);
    for (int s : {straight, curve, shot, swirl}) {
        EXPECT_EQ(Slot(s).x, 400.0f);
        EXPECT_EQ(Slot(s).y, 300.0f);
        EXPECT_EQ(Slot(s).angle, 0.0f);
        EXPECT_EQ(Slot(s).speed, 5.0f);
    }
    EXPECT_EQ(Slot(onPaddle).x, 200.0f);
    EXPECT_EQ(stageRun.damageState, 0);  // frozen bullets cannot hurt
    EXPECT_EQ(Slot(curve).counter, 0);
    EXPECT_EQ(Slot(swirl).counter, 0);
    // The shot started at counter 7; three frames make 10.
    EXPECT_EQ(Slot(shot).counter, 10);      // the shot's grace time runs on
    // Three frames at 33 degrees make 99; kind 14 glows and never spins.
    EXPECT_EQ(Slot(straight).spin, 99.0f);  // and everything keeps spinning
    EXPECT_EQ(Slot(swirl).spin, 0.0f);
    EXPECT_EQ(fake::K().draws.size(), 15u);  // still drawn every frame

    // On the first frame after scrolling the straight bullet moves its 5 pixels and onPaddle moves
    // 1 and hits.
    stageRun.scrolling = 0;
    Frames(1);
    EXPECT_EQ(Slot(straight).x, 405.0f);
    EXPECT_EQ(Slot(onPaddle).x, 201.0f);
    EXPECT_EQ(stageRun.damageState, 1);
}

// A bullet survives while -30 <= x <= 830 and -30 <= y <= 798.
TEST_F(Bullets, CullAtThirtyPixelsOutsideTheField) {
    struct Case {
        float x, y;
        bool kept;
    };
    // Speed 0 keeps each bullet where it was put, so each pair brackets one bound: exactly on it
    // is kept, 0.01 past it is removed.
    const Case cases[] = {
        {-30.0f, 300, true},    {-30.01f, 300, false},  {830.0f, 300, true}, {830.01f, 300, false},
        {400, -30.0f, true},    {400, -30.01f, false},  {400, 798.0f, true}, {400, 798.01f, false},
        {-30.0f, -30.0f, true}, {830.0f, 798.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        // The pool is not reset between cases; removed bullets free their slot and kept ones sit
        // well away from the paddle.
        const int slot = Put(1, c.x, c.y);
        Frames(1);
        EXPECT_EQ(Slot(slot).active, c.kept ? 1 : 0);
    }
}

TEST_F(Bullets, EachKindHasItsOwnCull) {
    struct Case {
        int kind, counter;
        bool kept;
    };
    // All start at (-5000, -5000). Kind 10 starting at 78 reaches 79 and stays, while 79 reaches
    // 80 and goes; kinds 14 and 15 starting at 99 reach 100 and stay, while 100 goes.
    const Case cases[] = {
        {2, 0, false},  {8, 0, false},    {11, 0, false}, {16, 0, false},
        {17, 0, false}, {9, 0, true},     // never culled
        {10, 78, true}, {10, 79, false},  // culled once its counter reaches 80
        {14, 99, true}, {14, 100, false}, {15, 99, true}, {15, 100, false},  // after its swirl
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " counter " + std::to_string(c.counter));
        const int slot = Put(c.kind, -5000, -5000, 0, 0, c.counter);
        Frames(1);
        EXPECT_EQ(Slot(slot).active, c.kept ? 1 : 0);
    }
}

TEST_F(Bullets, ABrakingBulletOffTheFieldReturnsAsAnAimedShot) {
    // Kind 9 is never culled off the field; its speed of 0.5 falls to 0 in its first frames, so it
    // waits near (-5000, -5000).
    const int slot = Put(9, -5000, -5000, 0, 0.5f);
    // After 60 frames kind 9 has become kind 10 with counter 1, aimed from where it stands at the
    // paddle (400, 700).
    Frames(60);
    ASSERT_EQ(Slot(slot).active, 1);
    EXPECT_EQ(Slot(slot).kind, 10);
    EXPECT_EQ(Slot(slot).counter, 1);
    EXPECT_EQ(Slot(slot).speed, 0.0f);
    const float x = Slot(slot).x, y = Slot(slot).y;
    EXPECT_NEAR(Slot(slot).angle, std::atan2(700.0 - y, 400.0 - x), 1e-6);
    // 1 + 78 = 79, one short of the cull at 80; the next frame removes it.
    Frames(78);  // still far out, but its grace time is not over
    EXPECT_EQ(Slot(slot).active, 1);
    EXPECT_EQ(Slot(slot).counter, 79);
    Frames(1);
    EXPECT_EQ(Slot(slot).active, 0);
}

TEST_F(Bullets, PaddleHitRadii) {
    struct Case {
        int kind;
        float dx, dy;
        bool hit;
    };
    // Kinds 1 and 13 hit when nearer than 12 pixels, kinds 14, 16 and 17 when nearer than 10; for
    // kind 17, (6, 8) is exactly 10 away and misses, (6, 7.99) hits.
    const Case cases[] = {
        {1, 12, 0, false},   {1, 11.99f, 0, true},
        {1, 0, -12, false},  {1, 0, -11.99f, true},
        {13, -12, 0, false}, {13, -11.99f, 0, true},
        {14, 10, 0, false},  {14, 9.99f, 0, true},
        {16, 0, 10, false},  {16, 0, 9.99f, true},
        {17, 6, 8, false},   {17, 6, 7.99f, true},  // exactly touching on a slant is no hit
    };
    play.paddleX = 300;
    play.paddleY = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " at " + std::to_string(c.dx) + ", " +
                     std::to_string(c.dy));
        // Reset per case so the previous case's bullet cannot register the hit.
        bullets = BulletPoolState();
        stageRun.damageState = 0;
        const int slot = Put(c.kind, 300 + c.dx, 300 + c.dy);
        Frames(1);
        EXPECT_EQ(stageRun.damageState, c.hit ? 1 : 0);
        // A hit sets damageState but leaves the bullet live.
        EXPECT_EQ(Slot(slot).active, 1);  // a bullet flies on through the paddle
    }
}

TEST_F(Bullets, HitsOnlyRaiseAnIdleDamageState) {
    play.paddleX = 300;
    play.paddleY = 300;
    Put(1, 300, 300);
    // A bullet sits on the paddle each frame, yet states 1, 2 and 3 are left as they are; only 0
    // is raised.
    for (int state : {1, 2, 3}) {
        stageRun.damageState = state;
        Frames(1);
        EXPECT_EQ(stageRun.damageState, state);
    }
    // Called directly, the boundary matches kind 1 in PaddleHitRadii: 11.99 pixels away is a hit,
    // 12 is not.
    EXPECT_EQ(BulletHitsPaddle(311.99f, 300, 1, 11, play.paddleX, play.paddleY), 1);
    EXPECT_EQ(BulletHitsPaddle(312.0f, 300, 1, 11, play.paddleX, play.paddleY), 0);
}

TEST_F(Bullets, TheRingOverwritesTheOldestSlot) {
    bullets.nextBulletSlot = 0;
    Put(1, 400, 300, 0, 5);  // slot 0, heading right
    Frames(1);
    EXPECT_EQ(Slot(0).x, 405.0f);
    // After slot 0, the other kBulletSlots - 1 spawns fill the pool and wrap nextBulletSlot back
    // to 0 with every slot live.
    for (int i = 1; i < kBulletSlots; ++i) Put(1, 400, 300, 0, 0);
    EXPECT_EQ(bullets.nextBulletSlot, 0);
    EXPECT_EQ(LiveBullets(), kBulletSlots);
    // The next spawn replaces slot 0 even though it is live: its position, image and spin are all
    // taken from the new bullet.
    Put(1, 100, 100, 1.5707964f, 2, 0, 4);  // the 4097th, heading down
    EXPECT_EQ(bullets.nextBulletSlot, 1);
    EXPECT_EQ(Slot(0).x, 100.0f);
    EXPECT_EQ(Slot(0).image, 4);
    EXPECT_EQ(Slot(0).spin, 0.0f);
    Frames(1);
    // The float pi/2 has a cosine that is not exactly 0, so x is checked within a tolerance while
    // y moves exactly 2.
    EXPECT_NEAR(Slot(0).x, 100.0f, 1e-4);
    EXPECT_EQ(Slot(0).y, 102.0f);

    // ClearBullets frees every slot but leaves the ring position at 1.
    ClearBullets();
    EXPECT_EQ(LiveBullets(), 0);
    EXPECT_EQ(bullets.nextBulletSlot, 1);
}

// ---- patterns ----

class BulletPatterns : public Bullets {
   protected:
    void SetUp() override {
        // The same paddle point as the base fixture, set again here so the pattern tables rely
        // only on this class.
        Bullets::SetUp();
        // The block is straight above the paddle: the aimed angle is 90 degrees.
        play.paddleX = 400;
        play.paddleY = 700;
    }
};

TEST_F(BulletPatterns, EveryCodeGroup) {
    // The expected kind, image, speed, angle in degrees and counter of one bullet of a burst.
    struct Probe {
        int kind, image;
        float speed;
        double degrees;
        int counter;
    };
    struct Case {
        int code, count;
        Probe first, last;
        int probeIndex;  // a bullet that shows the order of arms and runs
        float probeSpeed;
        double probeDegrees;
    };
    const double S = 90 + 30 * std::sin(174.0) - 15;  // the scatter's last offset
    // clang-format off
    const Case cases[] = {
        // code cnt   first: kind img spd  deg cnt       last: kind img spd  deg   cnt    probe
        { 20,   1, { 1,  1, 4.0f,   90,  0}, { 1,  1, 4.0f,   90,    0},  0, 4.0f,   90},
        { 29,   1, { 1, 10, 4.0f,   90,  0}, { 1, 10, 4.0f,   90,    0},  0, 4.0f,   90},
        { 30,   3, { 1,  1, 4.0f,   90,  0}, { 1,  1, 4.0f,  100,    0},  1, 4.0f,   80},
        { 34,   3, { 1,  5, 4.0f,   90,  0}, { 1,  5, 4.0f,  100,    0},  1, 4.0f,   80},
        { 35,   5, { 1,  6, 3.0f,   90,  0}, { 1,  6, 7.0f,   90,    0},  1, 4.0f,   90},
        { 39,   5, { 1, 10, 3.0f,   90,  0}, { 1, 10, 7.0f,   90,    0},  1, 4.0f,   90},
        { 40,   4, { 1,  1, 5.0f,    0,  0}, { 1,  1, 5.0f,  270,    0},  1, 5.0f,   90},
        { 44,   4, { 1,  5, 5.0f,    0,  0}, { 1,  5, 5.0f,  270,    0},  1, 5.0f,   90},
        { 45,   4, { 1,  6, 5.0f,   90,  0}, { 1,  6, 5.0f,  360,    0},  1, 5.0f,  180},
        { 49,   4, { 1, 10, 5.0f,   90,  0}, { 1, 10, 5.0f,  360,    0},  1, 5.0f,  180},
        { 50,  20, { 1,  1, 3.0f,    0,  0}, { 1,  1, 7.0f,  270,    0},  5, 3.0f,   90},
        { 54,  20, { 1,  5, 3.0f,    0,  0}, { 1,  5, 7.0f,  270,    0},  5, 3.0f,   90},
        { 55,  20, { 1,  6, 3.0f,   90,  0}, { 1,  6, 7.0f,  360,    0},  5, 3.0f,  180},
        { 59,  20, { 1, 10, 3.0f,   90,  0}, { 1, 10, 7.0f,  360,    0},  5, 3.0f,  180},
        { 60,  30, { 1,  1, 2.0f,  260,  0}, { 1,  1, 6.5f,   38,    0}, 10, 2.0f,  140},
        { 61,  30, { 1,  2, 2.0f,  260,  0}, { 1,  2, 6.5f,   38,    0},  1, 2.5f,  262},
        { 62,  30, { 1,  3, 2.0f,   80,  0}, { 1,  3, 6.5f, -142,    0}, 10, 2.0f,  -40},
        { 63,  30, { 1,  4, 2.0f,   80,  0}, { 1,  4, 6.5f, -142,    0}, 10, 2.0f,  -40},
        { 64,  30, { 2,  5, 2.0f,  260,  0}, { 2,  5, 6.5f,   38,    0}, 10, 2.0f,  140},
        { 65,  30, { 2,  6, 2.0f,  260,  0}, { 2,  6, 6.5f,   38,    0}, 10, 2.0f,  140},
        { 66,  30, { 3,  7, 2.0f,  260,  0}, { 3,  7, 6.5f,   38,    0}, 10, 2.0f,  140},
        { 67,  30, { 3,  8, 2.0f,  260,  0}, { 3,  8, 6.5f,   38,    0}, 10, 2.0f,  140},
        { 68,  20, { 4,  9, 2.0f,   90,  0}, { 4,  9, 5.8f,   90,   95},  1, 2.2f,   90},
        { 69,  20, { 4, 10, 2.0f,   90,  0}, { 4, 10, 5.8f,   90,   95},  1, 2.2f,   90},
        { 70,  60, { 1,  1, 2.0f,    0,  0}, { 1,  1, 7.9f,  708,    0},  1, 2.1f,   12},
        { 74,  60, { 1,  5, 2.0f,    0,  0}, { 1,  5, 7.9f,  708,    0},  1, 2.1f,   12},
        { 75,  60, { 4,  6, 4.0f,    0,  0}, { 4,  6, 4.0f,  708,  180}, 30, 4.0f,  360},
        { 79,  60, { 4, 10, 4.0f,    0,  0}, { 4, 10, 4.0f,  708,  180}, 30, 4.0f,  360},
        { 90,  30, { 3,  1, 4.0f,    0,  0}, { 2,  1, 4.0f,  696,    0}, 15, 4.0f,  360},
        { 94,  30, { 3,  5, 4.0f,    0,  0}, { 2,  5, 4.0f,  696,    0}, 15, 4.0f,  360},
        { 95,  60, { 3,  6, 4.0f,    0,  0}, { 2,  6, 4.0f,  708,    0}, 30, 4.0f,  360},
        { 99,  60, { 3, 10, 4.0f,    0,  0}, { 2, 10, 4.0f,  708,    0}, 30, 4.0f,  360},
        {100,  60, { 5,  1, 4.0f,    0,  0}, { 7,  1, 6.0f, 1062,    0}, 20, 5.0f,  360},
        {104,  60, { 5,  5, 4.0f,    0,  0}, { 7,  5, 6.0f, 1062,    0}, 20, 5.0f,  360},
        {105,   5, { 8,  6, 3.0f,   90,  0}, { 8,  6, 7.0f,   90,    0},  1, 4.0f,   90},
        {109,   5, { 8, 10, 3.0f,   90,  0}, { 8, 10, 7.0f,   90,    0},  1, 4.0f,   90},
        {110,  20, { 9,  1, 3.0f,  330,  0}, { 9,  1, 7.5f,  210,    0}, 10, 3.0f,  210},
        {114,  20, { 9,  5, 3.0f,  330,  0}, { 9,  5, 7.5f,  210,    0}, 10, 3.0f,  210},
        {115,  30, { 1,  6, 3.0f,   75,  0}, { 1,  6, 8.8f,    S,    0},  1, 3.2f, 66.617535},
        {119,  30, { 1, 10, 3.0f,   75,  0}, { 1, 10, 8.8f,    S,    0},  1, 3.2f, 66.617535},
        {120,  60, {11,  1, 4.0f,    0,  0}, {13,  1, 6.0f, 1062,    0}, 20, 5.0f,  360},
        {124,  60, {11,  5, 4.0f,    0,  0}, {13,  5, 6.0f, 1062,    0}, 20, 5.0f,  360},
        {125,  30, { 4,  6, 3.0f,   75,  0}, { 4,  6, 8.8f,    S,  348},  1, 3.2f, 66.617535},
        {126,  30, { 4,  7, 3.0f,   75,  0}, { 4,  7, 8.8f,    S,  348},  1, 3.2f, 66.617535},
        {127,  40, {14, 18, 3.0f,  270,  0}, {15, 18, 6.8f,  252,    0}, 10, 5.0f,  270},
        {129,  40, {14, 20, 3.0f,  270,  0}, {15, 20, 6.8f,  252,    0}, 20, 3.0f,  270},
        {130, 160, {16, 11, 4.0f,   90,  0}, {16, 11, 7.8f,  405,    0}, 20, 4.0f,  135},
        {134, 160, {16, 15, 4.0f,   90,  0}, {16, 15, 7.8f,  405,    0}, 20, 4.0f,  135},
        {135, 160, {17, 16, 1.0f,   90,  0}, {17, 16, 4.8f,  405,    0}, 20, 1.0f,  135},
        {139, 160, {17, 20, 1.0f,   90,  0}, {17, 20, 4.8f,  405,    0}, 20, 1.0f,  135},
    };
    // clang-format on
    auto check = [](const Bullet& b, const Probe& p) {
        // Every pattern bullet starts at the block (400, 100) with no spin; angles are compared
        // after conversion through kDeg.
        EXPECT_EQ(b.active, 1);
        EXPECT_EQ(b.kind, p.kind);
        EXPECT_EQ(b.image, p.image);
        EXPECT_NEAR(b.speed, p.speed, 1e-6);
        EXPECT_NEAR(b.angle, p.degrees * kDeg, 4e-6);
        EXPECT_EQ(b.counter, p.counter);
        EXPECT_EQ(b.x, 400.0f);
        EXPECT_EQ(b.y, 100.0f);
        EXPECT_EQ(b.spin, 0.0f);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        bullets = BulletPoolState();
        fake::K().sounds.clear();
        // Starting at 4000 makes bursts wider than 96 bullets wrap: code 130 fills 4000 to 4095
        // and then 0 to 63, leaving the next slot at (4000 + 160) % 4096 = 64.
        bullets.nextBulletSlot = 4000;  // patterns run on across the end of the ring
        FirePatternAtPaddle(c.code, 400, 100);
        EXPECT_EQ(LiveBullets(), c.count);
        EXPECT_EQ(bullets.nextBulletSlot, (4000 + c.count) % kBulletSlots);
        check(Slot(4000), c.first);
        // The last bullet of a burst is at (4000 + count - 1) % kBulletSlots, which for 160
        // bullets is slot 63.
        check(Slot((4000 + c.count - 1) % kBulletSlots), c.last);
        const Bullet& probe = Slot((4000 + c.probeIndex) % kBulletSlots);
        EXPECT_NEAR(probe.speed, c.probeSpeed, 1e-6);
        EXPECT_NEAR(probe.angle, c.probeDegrees * kDeg, 4e-6);
        // Each burst plays SoundEffect[5] once, in play-once mode from the top.
        ASSERT_EQ(fake::K().sounds.size(), 1u);
        EXPECT_EQ(fake::K().sounds[0].handle, SoundEffect[5]);
        EXPECT_EQ(fake::K().sounds[0].mode, kPlayOnce);
        EXPECT_EQ(fake::K().sounds[0].fromTop, 1);
    }
}

TEST_F(BulletPatterns, TheAimedShotFliesExactlyAtThePaddle) {
    play.paddleX = 123.5f;
    play.paddleY = 654.25f;
    // 654.25 - 64 = 590.25 and 123.5 - 700 = -576.5: the differences are taken in float, atan2 in
    // double, and the result rounded back to float.
    FirePatternAtPaddle(20, 700, 64);
    const float expected = float(std::atan2(double(654.25f - 64.0f), double(123.5f - 700.0f)));
    // EXPECT_EQ: the bullet's angle must be this float to the bit.
    EXPECT_EQ(Slot(0).angle, expected);
}

TEST_F(BulletPatterns, CodesWithoutAPatternDoNothing) {
    bullets.nextBulletSlot = 17;
    // Ints at both ends of the range and gaps between the code groups (80 to 89, 140 and up) fire
    // nothing.
    for (int code : {INT_MIN, -1, 0, 12, 19, 80, 85, 89, 140, 142, 199, 200, INT_MAX}) {
        SCOPED_TRACE("code " + std::to_string(code));
        FirePatternAtPaddle(code, 400, 100);
        EXPECT_EQ(LiveBullets(), 0);
        // The ring is not advanced and no sound plays.
        EXPECT_EQ(bullets.nextBulletSlot, 17);
        EXPECT_TRUE(fake::K().sounds.empty());
    }
}

TEST_F(BulletPatterns, TwentySixEightWayBurstsInOneFrameWrapThePool) {
    bullets.nextBulletSlot = 0;
    // Codes 130 to 139 in turn, 160 bullets each: 26 × 160 = 4160, which is 64 more than the pool
    // holds.
    for (int block = 0; block < 26; ++block) FirePatternAtPaddle(130 + block % 10, 400, 100);
    EXPECT_EQ(LiveBullets(), kBulletSlots);
    EXPECT_EQ(bullets.nextBulletSlot, 4160 - kBulletSlots);
    // The last burst (code 135) overwrote the first 64 slots of the frame.
    EXPECT_EQ(Slot(0).kind, 17);
    EXPECT_EQ(Slot(63).kind, 17);
    // Slot 64 still holds the first burst's bullet from code 130, kind 16 with image 11.
    EXPECT_EQ(Slot(64).kind, 16);  // the first burst's survivors
    EXPECT_EQ(Slot(64).image, 11);
    // One sound for each of the 26 bursts, even though some of their bullets were overwritten.
    EXPECT_EQ(fake::PlaysOf(SoundEffect[5]), 26);
}

}  // namespace
