// Replays: recording a run through the real loop and playing it back to the same state, the
// replay file against damage, and the recorded runs of shipped stages under tests/replays.
// SPDX-License-Identifier: MIT
#include "play/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/playback.h"
#include "app/shell.h"
#include "base/assets.h"
#include "base/records.h"
#include "base/settings.h"
#include "bullets/bullets.h"
#include "front/front_state.h"
#include "front/select_records.h"
#include "kit/fake/fake_kit.h"
#include "kit/folders.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/enter_play.h"
#include "play/play_state.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"
#include "tests/play_harness.h"
#include "tests/support.h"

namespace {

// A player for recordings, driving the fake kit's input: the paddle chases the lowest falling
// ball along the bottom edge (with the mouse, or with the arrow keys), a ball is launched when
// none is in play, and the bomb goes off when a bullet comes close. A lazy one leaves the paddle
// in a corner; one with a pause frame pauses there for 30 frames.
struct Bot {
    bool arrowKeys = false;
    bool pad = false;  // the stick steers (as far as the paddle is off), pad buttons for keys
    bool bombs = true;
    bool lazy = false;
    int pauseAt = -1;
    int paddleX = 400;
    int frame = 0;

    void Input() {
        fake::ReleaseAll();
        fake::ReleasePad(~0);
        fake::K().stickX = fake::K().stickY = 0;
        int target = -1;
        for (int b = 0; b < kBallSlots; ++b) {
            if (stageRun.ballActive[b] <= 0 ||
                !(stageRun.ballAngle[b] > 0 && stageRun.ballAngle[b] < 180))
                continue;
            if (target < 0 || stageRun.ballY[b] > stageRun.ballY[target]) target = b;
        }
        // Strike a little off centre, the side changing now and then.
        int want = target >= 0 ? int(stageRun.ballX[target]) + ((frame / 200) % 2 ? 14 : -14) : 400;
        if (lazy) want = 760;
        if (pad) {
            fake::MoveMouse(400, 767);
            const int off = want - int(play.paddleX);
            fake::TiltStick(std::abs(off) < 3 ? 0 : std::clamp(off * 2000, -32767, 32767),
                            play.paddleY < 760 ? 32767 : 0);
        } else if (arrowKeys) {
            fake::MoveMouse(400, 767);  // still: the keys keep steering
            if (play.paddleX < want - 6) fake::Press(kKeyRight);
            if (play.paddleX > want + 6) fake::Press(kKeyLeft);
            if (play.paddleY < 760) fake::Press(kKeyDown);
        } else {
            paddleX += std::clamp(want - paddleX, -12, 12);
            fake::MoveMouse(std::clamp(paddleX, 0, 800), 767);
        }
        const auto press = [&](int key, int button) {
            if (pad)
                fake::PressPad(button);
            else
                fake::Press(key);
        };
        if (stageRun.ballsInPlay <= 0 && stageRun.stageReady == 1 && frame % 2 == 0)
            press(frame % 4 == 0 ? kKeyZ : kKeyX, frame % 4 == 0 ? kPadA : kPadB);
        if (play.introPage <= 2 && frame % 20 == 0) press(kKeyEnter, kPadA);
        if (bombs && Threatened()) press(kKeyC, kPadX);
        if (pauseAt >= 0 && (frame == pauseAt || frame == pauseAt + 30))
            press(kKeySpace, kPadStart);
        ++frame;
    }

    static bool Threatened() {
        for (const Bullet& b : bullets.pool) {
            if (b.active != 1) continue;
            const float dx = b.x - play.paddleX, dy = b.y - play.paddleY;
            if (dx * dx + dy * dy < 70.0f * 70.0f) return true;
        }
        return false;
    }
};

// Runs the loop with the bot until play hands over or `limit` frames have passed, then ends
// the recording (cut short at the limit). `after` sees every frame (its number from 1).
void PlayWithBot(Bot& bot, int limit, const std::function<void(int)>& after = nullptr) {
    for (int f = 1; f <= limit && SceneId == kScenePlay; ++f) {
        bot.Input();
        bool endNow = false;
        ASSERT_TRUE(LoopPass(&endNow));
        if (after) after(f);
    }
    CutRecording();
    fake::ReleaseAll();
    fake::ReleasePad(~0);
    fake::K().stickX = fake::K().stickY = 0;
}

std::vector<uint8_t> Encoded(const Replay& r) {
    std::vector<uint8_t> bytes;
    std::string why;
    EXPECT_TRUE(EncodeReplay(r, &bytes, &why)) << why;
    return bytes;
}

class ReplayTest : public ::testing::Test {
   protected:
    TempDir dir;
    std::optional<playtest::Story> story;
    StageRecord atEntry{};

    void SetUp() override {
        ResetGame();
        dir.Enter();
        story.emplace();
        BuildStage();
    }
    void TearDown() override { dir.Leave(); }

    // A stage with breakable blocks, two bullet blocks and an extra-ball block: balls bounce at
    // random angles, bullets fly, extra balls appear.
    void BuildStage() {
        story->Rule(kClearAll).Start(9, 2, 20);
        story->BlockRow(0, 6, 150, 240, 160).BlockRow(6, 2, 20, 300, 260).Block(8, 1, 600, 300);
        story->Block(9, 14, 500, 200);
        atEntry = stage;
    }

    // Records a run of the stage from its entry into play.
    Replay Record(int limit, const std::function<void(int)>& after = nullptr, Bot bot = Bot()) {
        story->Enter();
        PlayWithBot(bot, limit, after);
        EXPECT_TRUE(recorder.finished);
        return recorder.run;
    }

    // The program as it starts, with the stage as it was when the run entered play.
    void Fresh() {
        ResetGame();
        story.emplace();
        stage = atEntry;
    }
};

TEST_F(ReplayTest, ARunPlaysBackToTheSameStateAndRecordsTheSameFile) {
    const Replay run = Record(20000);
    ASSERT_GT(run.outcome.frames, 300);
    EXPECT_TRUE(run.outcome.cleared) << "the bot should clear this small stage";
    EXPECT_EQ(run.digests.size(), size_t(run.outcome.frames / kDigestInterval));
    const std::vector<uint8_t> recorded = Encoded(run);

    Fresh();
    // The player's own mouse and keys are elsewhere: scenes see only the replayed snapshots.
    fake::MoveMouse(30, 30);
    fake::Press(kKeyLeft);
    fake::Press(kKeyC);
    const PlaybackResult back = PlayBack(run);
    EXPECT_FALSE(back.stopped);
    EXPECT_EQ(back.firstDifference, -1);
    EXPECT_EQ(back.outcome.frames, run.outcome.frames);
    EXPECT_EQ(back.outcome.score, run.outcome.score);
    EXPECT_TRUE(back.outcome.cleared);
    EXPECT_EQ(SceneId, kSceneResults);
    EXPECT_EQ(Encoded(recorder.run), recorded) << "the playback is the same run, byte for byte";
}

// A run at 70 % is the same run as at full speed, frame for frame: only the waits between its
// passes are longer. The replay says so, plays back at 70 % whatever the player has chosen
// since, and its records are kept apart from the full-speed ones and marked.
TEST_F(ReplayTest, ARunAtSeventyPercentIsTheSameRunAndPlaysBackAtItsSpeed) {
    const Replay full = Record(20000);
    ASSERT_TRUE(full.outcome.cleared);
    EXPECT_EQ(full.speed, 100);

    Fresh();
    settings.gameSpeed = 70;
    const int started = NowMs();
    const Replay slow = Record(20000);
    const int took = NowMs() - started;
    EXPECT_EQ(slow.speed, 70);
    EXPECT_EQ(slow.digests, full.digests) << "a pass's work is the same at any speed";
    EXPECT_EQ(slow.outcome.finalDigest, full.outcome.finalDigest);
    EXPECT_EQ(slow.input, full.input);
    EXPECT_NEAR(slow.outcome.frames * 1000.0 / took, 28.0, 0.1) << "passes a second";
    ASSERT_NE(FindStageBest(records.stages, RecordsKey(slow.stageDigest, 70)), nullptr);
    EXPECT_EQ(FindStageBest(records.stages, slow.stageDigest), nullptr)
        << "nothing under the full-speed key";
    EXPECT_EQ(records.last.speed, 70) << "the results screen marks the run";

    const std::vector<uint8_t> bytes = Encoded(slow);
    EXPECT_EQ(bytes[6], 70);
    Replay decoded;
    std::string why;
    ASSERT_TRUE(DecodeReplay(bytes, &decoded, &why)) << why;
    EXPECT_EQ(decoded.speed, 70);
    std::vector<uint8_t> older = bytes;
    older[6] = 0;  // written before speeds could be chosen
    ASSERT_TRUE(DecodeReplay(older, &decoded, &why)) << why;
    EXPECT_EQ(decoded.speed, 100);

    Fresh();
    settings.gameSpeed = 100;
    const int playbackStarted = NowMs();
    const PlaybackResult back = PlayBack(slow);
    EXPECT_EQ(back.firstDifference, -1);
    EXPECT_NEAR(back.outcome.frames * 1000.0 / (NowMs() - playbackStarted), 28.0, 0.1);
    EXPECT_EQ(Encoded(recorder.run), bytes) << "the playback is the same run at the same speed";
}

TEST_F(ReplayTest, ARunOnThePadPlaysBackTheSameWithItsStick) {
    Bot padBot;
    padBot.pad = true;
    padBot.pauseAt = 200;
    int stickFrames = 0, partTilts = 0;
    const Replay run = Record(
        20000,
        [&](int) {
            stickFrames += Input.stickX != 0;
            partTilts += Input.stickX != 0 && std::abs(Input.stickX) < kPadStickMax;
        },
        padBot);
    ASSERT_GT(run.outcome.frames, 300);
    EXPECT_TRUE(run.outcome.cleared) << "launched, bombed and steered from the pad alone";
    EXPECT_GT(stickFrames, 50);
    EXPECT_GT(partTilts, 10) << "the stick was not only at full tilt";
    const std::vector<uint8_t> recorded = Encoded(run);
    EXPECT_EQ(recorded[4], 3) << "format 2 added the stick, 3 the result";

    Fresh();
    fake::TiltStick(-32767, 0);  // the player's own pad does nothing to a playback
    fake::PressPad(kPadA | kPadX);
    const PlaybackResult back = PlayBack(run);
    EXPECT_EQ(back.firstDifference, -1);
    EXPECT_EQ(back.outcome.frames, run.outcome.frames);
    EXPECT_TRUE(back.outcome.cleared);
    EXPECT_EQ(Encoded(recorder.run), recorded) << "the playback is the same run, byte for byte";
    Replay decoded;
    std::string why;
    ASSERT_TRUE(DecodeReplay(recorded, &decoded, &why)) << why;
    EXPECT_EQ(decoded.input, run.input);
}

// The game keeps the last run of a stage also when other stages were played before it in the
// same session: nothing of them is carried into the stage, so the run plays back from the start.
TEST_F(ReplayTest, ARunAfterAnotherStagePlaysBackFromTheProgramsStart) {
    ASSERT_TRUE(Record(20000).outcome.cleared) << "the first stage leaves its end behind";
    stage = atEntry;
    const Replay second = Record(20000);
    ASSERT_TRUE(second.outcome.cleared);

    Fresh();
    const PlaybackResult back = PlayBack(second);
    EXPECT_EQ(back.firstDifference, -1);
    EXPECT_EQ(back.outcome.frames, second.outcome.frames);
    EXPECT_EQ(back.outcome.score, second.outcome.score);
}

TEST_F(ReplayTest, AChangeInPlayIsReportedAtTheFirstDigestAfterIt) {
    std::vector<uint64_t> recorded;
    const Replay run = Record(20000, [&](int) { recorded.push_back(PlayStateDigest()); });
    ASSERT_GT(run.outcome.frames, 600);

    // The change: one breakable block sits a cell lower than when the run was recorded (the
    // check sum does not see positions, so only play itself tells).
    const auto changeStage = [this] {
        Fresh();
        stage.blockY[3] += 32;
    };
    // Where play first differs, found frame by frame.
    changeStage();
    EnterPlay(run.source);
    ApplyRunStart(run);
    ReplayCursor cursor;
    StartCursor(run, &cursor);
    InputSnapshot pass;
    int differs = -1;
    while (differs < 0 && NextFrame(run, &cursor, &pass)) {
        bool endNow = false;
        ASSERT_TRUE(LoopPass(&endNow, &pass));
        if (PlayStateDigest() != recorded[size_t(cursor.frame - 1)]) differs = cursor.frame;
        if (SceneId != kScenePlay) break;
    }
    ASSERT_GT(differs, 0) << "moving a block should change the run";

    changeStage();
    const PlaybackResult back = PlayBack(run);
    EXPECT_GE(back.firstDifference, differs);
    EXPECT_LT(back.firstDifference, differs + kDigestInterval);
}

TEST_F(ReplayTest, TheJingleHoldsThePlaybackAsLongAsItHeldTheRun) {
    // While recording, the clear jingle sounds for 90 frames of the picture; on the kit that
    // plays the run back it never sounds at all.
    int heldFrom = -1;
    const Replay run = Record(20000, [&](int f) {
        if (stageRun.playPhase == 11 && heldFrom < 0) heldFrom = f;
        fake::K().soundPlaying[SoundEffect[9]] = heldFrom >= 0 && f - heldFrom < 90;
    });
    ASSERT_GE(heldFrom, 0);
    ASSERT_TRUE(run.outcome.cleared);

    Fresh();
    const PlaybackResult back = PlayBack(run);
    EXPECT_EQ(back.firstDifference, -1);
    EXPECT_EQ(back.outcome.frames, run.outcome.frames);
}

TEST_F(ReplayTest, AKeyHeldAsPlayBeginsIsNoNewPressInThePlayback) {
    // Enter is held from before play begins: the intro page must not turn on the first frame,
    // in the run or in its playback.
    play.introPage = 0;
    fake::Press(kKeyEnter);
    SceneId = 99;  // an empty scene
    story->Frames(5);
    story->Enter();
    for (int f = 0; f < 130; ++f) story->Frames(1);
    fake::ReleaseAll();
    ASSERT_TRUE(CutRecording());
    const Replay run = recorder.run;
    EXPECT_EQ(run.start.keyHold[kKeyEnter], 5);
    EXPECT_EQ(play.introPage, 0);

    Fresh();
    const PlaybackResult back = PlayBack(run);
    EXPECT_EQ(back.firstDifference, -1);
    EXPECT_EQ(play.introPage, 0);
}

TEST_F(ReplayTest, TheGameKeepsTheLastRunOfEachBuiltinStage) {
    shell.keepLastRuns = true;
    front.rowSelection[1] = 2;
    const Replay run = Record(20000);
    Replay kept;
    std::string why;
    ASSERT_TRUE(ReadReplayFile("Replays/0002.mtvr", &kept, &why)) << why;
    EXPECT_EQ(Encoded(kept), Encoded(run));
    EXPECT_EQ(kept.source.kind, 0);
    EXPECT_EQ(kept.source.stageNo, 2);

    // A run cut short by the end of the program is kept as far as it went.
    Fresh();
    shell.keepLastRuns = true;
    front.rowSelection[1] = 2;
    story->Enter();
    story->Frames(100);
    EndProgram();
    ASSERT_TRUE(ReadReplayFile("Replays/0002.mtvr", &kept, &why)) << why;
    EXPECT_EQ(kept.outcome.frames, 100);
    EXPECT_FALSE(kept.outcome.cleared);

    // The last runs of stage files are the playtest's to record, not the game's (a best run
    // is kept by the stage's content, whatever its origin).
    Fresh();
    shell.keepLastRuns = true;
    story->FromStageFile();
    std::filesystem::remove_all("Replays");
    ASSERT_TRUE(Record(20000).outcome.cleared);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator("Replays"))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{BestRunPath(StageRecordDigest(atEntry)).substr(8)});
}

// A clear that sets a new best result is kept as the stage's best run, by the stage's digest,
// with the result in its header; a clear that sets none leaves the best run as it was.
TEST_F(ReplayTest, ANewBestResultKeepsTheRunAsTheStagesBestRun) {
    shell.keepLastRuns = true;
    front.rowSelection[1] = 2;
    const Replay run = Record(20000);
    ASSERT_TRUE(run.outcome.cleared);
    ASSERT_TRUE(records.last.news.newResult) << "the first clear is a best";
    const std::string path = BestRunPath(StageRecordDigest(atEntry));
    Replay best;
    std::string why;
    ASSERT_TRUE(ReadReplayFile(path, &best, &why)) << why;
    EXPECT_EQ(Encoded(best), Encoded(run));
    EXPECT_EQ(best.outcome.result, records.last.result.total);
    EXPECT_GT(best.outcome.result, 0);
    EXPECT_EQ(best.stageDigest, StageRecordDigest(atEntry));

    // A best no clear can beat: the next clear is no new best and the file stays.
    ASSERT_EQ(records.stages.size(), 1u);
    records.stages[0].bestResult = 999999;
    stage = atEntry;
    ASSERT_TRUE(Record(20000).outcome.cleared);
    EXPECT_FALSE(records.last.news.newResult);
    ASSERT_TRUE(ReadReplayFile(path, &best, &why)) << why;
    EXPECT_EQ(Encoded(best), Encoded(run));
}

// Watching a run in the game: each pass takes the recording's input while the player's own
// does nothing, a banner says it is a replay, and the run counts for nothing.
TEST_F(ReplayTest, AWatchedRunPlaysWithItsBannerAndCountsForNothing) {
    const Replay run = Record(20000);
    ASSERT_TRUE(run.outcome.cleared);
    Fresh();
    const SaveRecord saveBefore = save;
    EnterPlay(run.source);
    StartWatching(run);
    fake::MoveMouse(30, 30);
    fake::Press(kKeyLeft);
    bool banner = false;
    for (int n = 0; n < run.outcome.frames + 10 && SceneId == kScenePlay; ++n) {
        story->Frames(1);
        for (const fake::DrawCall& d : fake::K().draws)
            banner = banner || (d.kind == fake::DrawKind::Text &&
                                d.text.find("リプレイ再生中") != std::string::npos);
    }
    EXPECT_EQ(SceneId, kSceneResults);
    EXPECT_TRUE(banner);
    EXPECT_FALSE(watch.active);
    EXPECT_EQ(SelectMessageText(), "") << "it played as recorded";
    EXPECT_EQ(recorder.run.outcome.frames, run.outcome.frames);
    EXPECT_TRUE(records.stages.empty()) << "no attempt, no clear";
    EXPECT_TRUE(records.last.valid) << "the results screen shows the watched clear";
    EXPECT_FALSE(records.last.news.newResult);
    EXPECT_EQ(save.totalScore, saveBefore.totalScore);
    EXPECT_EQ(std::memcmp(save.unlocked, saveBefore.unlocked, sizeof save.unlocked), 0);
}

// A watched run that goes another way than its recording stops and says at which frame; X (the
// pad's B) leaves a watched run for the stage select.
TEST_F(ReplayTest, AWatchedRunThatDiffersStopsAndSaysWhereAndXLeavesIt) {
    const Replay run = Record(20000);
    ASSERT_GT(run.outcome.frames, 600);
    struct Case {
        const char* name;
        std::function<void()> change;
        int leaveAt;  // frame at which X is pressed; -1 never
        bool differs;
    };
    const Case cases[] = {
        {"a block moved", [] { stage.blockY[3] += 32; }, -1, true},
        {"X pressed", [] {}, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.change();
        EnterPlay(run.source);
        StartWatching(run);
        for (int n = 0; n < run.outcome.frames + 10 && SceneId == kScenePlay; ++n) {
            if (n == c.leaveAt) fake::Press(kKeyX);
            story->Frames(1);
        }
        fake::ReleaseAll();
        EXPECT_EQ(SceneId, kSceneStageSelect);
        EXPECT_FALSE(watch.active);
        const std::string message = SelectMessageText();
        EXPECT_EQ(message.rfind("this replay differs from the game at frame ", 0) == 0, c.differs)
            << message;
        if (!c.differs) {
            EXPECT_EQ(message, "");
            EXPECT_EQ(KeyHold[kKeyX] > 1 || KeyHold[kKeyX] == 0, true)
                << "the X that left is no new press on the select";
        }
        EXPECT_TRUE(records.stages.empty());
    }
}

// An installed game keeps its runs with the save record in the player's folder, which the first
// kept run makes when nothing else has.
TEST_F(ReplayTest, AnInstalledGameKeepsItsRunsInThePlayersFolder) {
    const std::string player = dir.path() + "/home/.local/share/miltvan";
    SetPlayerFolder(player);
    shell.keepLastRuns = true;
    front.rowSelection[1] = 2;
    story->Enter();
    story->Frames(100);
    EndProgram();
    SetPlayerFolder("");
    Replay kept;
    std::string why;
    ASSERT_TRUE(ReadReplayFile(player + "/Replays/0002.mtvr", &kept, &why)) << why;
    EXPECT_EQ(kept.outcome.frames, 100);
    EXPECT_TRUE(std::filesystem::is_regular_file(player + "/Systems.mtvn"));
    EXPECT_FALSE(std::filesystem::exists("Replays"));
    EXPECT_FALSE(std::filesystem::exists("System/Systems.mtvn"));
}

TEST_F(ReplayTest, AReplayOfAnotherVersionOrAnotherStageIsRefused) {
    const Replay run = Record(200);
    struct Case {
        const char* name;
        std::function<void(Replay&)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"as recorded", [](Replay&) {}, nullptr},
        {"another version", [](Replay& r) { r.gameVersion = "0.9"; }, "recorded by Miltvan 0.9"},
        {"another stage", [](Replay&) { stage.blockType[0] = 151; }, "another stage"},
        {"a block moved", [](Replay&) { stage.blockX[0] += 32; }, "has been changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stage = atEntry;
        Replay r = run;
        c.change(r);
        std::string why;
        EXPECT_EQ(ReplayFitsStage(r, stage, &why), c.reason == nullptr);
        if (c.reason) {
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        }
    }
}

TEST_F(ReplayTest, ADamagedFileIsRefusedWithAReasonAndNeverReadPastItsEnd) {
    const std::vector<uint8_t> good = Encoded(Record(700));
    Replay r;
    std::string why;
    ASSERT_TRUE(DecodeReplay(good, &r, &why)) << why;

    const auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    const size_t input = good.size() - r.input.size();
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"not a replay", [](auto& b) { b[0] = 'X'; }, "not a replay file"},
        {"a later format", [](auto& b) { b[4] = 4; }, "format 4 is not known"},
        {"no format", [](auto& b) { b[4] = 0; }, "format 0 is not known"},
        {"a stick in format 1, which has none",
         [&](auto& b) {
             // Format 1 has no result in its header either.
             b[4] = 1;
             b.erase(b.begin() + 160, b.begin() + 164);
             b[input - 4] = 0x60;
         },
         "(input)"},
        {"a version without its end",
         [](auto& b) { std::fill(b.begin() + 8, b.begin() + 24, 'A'); }, "game version"},
        {"a stage out of range", [](auto& b) { b[37] = 200; }, "(stage)"},
        {"more frames than the digests", [&](auto& b) { put32(b, 48, 5000); }, "digest count"},
        {"a negative frame count", [&](auto& b) { put32(b, 48, 0xFFFFFFF0u); }, "frame count"},
        {"no digest interval", [&](auto& b) { put32(b, 60, 0); }, "digest interval"},
        {"a huge held-key count", [&](auto& b) { put32(b, 72, 100000); }, "counts"},
        {"a huge input length", [&](auto& b) { put32(b, 68, 0x7FFFFFFF); }, "counts"},
        {"one byte more", [](auto& b) { b.push_back(0); }, "past its end"},
        {"one byte less", [](auto& b) { b.pop_back(); }, "cut short"},
        {"a paddle that is no number", [&](auto& b) { put32(b, 80, 0x7FC00000u); }, "start state"},
        {"a paddle far off the field", [&](auto& b) { put32(b, 84, 0x4E6E6B28u); }, "start state"},
        {"a result angle beyond reason", [&](auto& b) { put32(b, 156, 0x7F000000u); },
         "start state"},
        {"a key held for ever",
         [&](auto& b) {
             put32(b, 72, 1);
             b.insert(b.begin() + 164, {uint8_t(kKeyEnter), 0xFF, 0xFF, 0xFF, 0x7F});
         },
         "held keys"},
        {"a bullet slot out of range", [&](auto& b) { put32(b, 104, 4096); }, "start state"},
        {"an unknown input tag", [&](auto& b) { b[input] = 0xC0; }, "(input)"},
        {"a game speed off the list", [](auto& b) { b[6] = 75; }, "game speed"},
        {"a game speed below half", [](auto& b) { b[6] = 40; }, "game speed"},
        {"a game speed above full", [](auto& b) { b[6] = 110; }, "game speed"},
        {"a repeat past the last frame",
         [&](auto& b) {
             b.push_back(0x00);
             put32(b, 68, uint32_t(r.input.size() + 1));
         },
         "past the last frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        why.clear();
        EXPECT_FALSE(DecodeReplay(bytes, &r, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }

    // A folder (or a pipe, or a device) is no replay, and is never read.
    EXPECT_FALSE(ReadReplayFile(".", &r, &why));
    EXPECT_NE(why.find("not a plain file"), std::string::npos) << why;

    // Every cut and random damage: a refusal or a replay whose every frame can be walked.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        ASSERT_FALSE(DecodeReplay(cut, &r, &why)) << n;
    }
    std::mt19937 rng(5);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int k = 0; k < 1 + round % 4; ++k) bytes[rng() % bytes.size()] = uint8_t(rng());
        if (!DecodeReplay(bytes, &r, &why)) continue;
        ReplayCursor cursor;
        StartCursor(r, &cursor);
        InputSnapshot pass;
        int frames = 0;
        while (NextFrame(r, &cursor, &pass)) ++frames;
        ASSERT_EQ(frames, r.outcome.frames);
    }
}

// ---- the recorded runs of shipped stages ----

std::string ReplayFolder() { return std::string(MILTVAN_SOURCE_DIR) + "/tests/replays"; }

std::vector<std::string> RecordedRuns() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ReplayFolder(), ec))
        if (e.path().extension() == ".mtvr") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string BuiltinStageFile(const PlaySource& s) {
    char name[32];
    std::snprintf(name, sizeof name, "/System/%d%02d%d.mtvn", s.kind, s.area, s.stageNo);
    return std::string(MILTVAN_GAME_DIR) + name;
}

// The program as the headless playtest starts it, with a shipped stage loaded.
void StartWithShippedStage(const PlaySource& source) {
    ResetGame();
    fake::K().pretendAssets = true;
    LoadAssets();
    ASSERT_EQ(ReadStageFile(BuiltinStageFile(source), &stage), kStageFileSize);
}

class RecordedRun : public ::testing::TestWithParam<std::string> {};

TEST_P(RecordedRun, PlaysBackAsRecorded) {
    Replay run;
    std::string why;
    ASSERT_TRUE(ReadReplayFile(ReplayFolder() + "/" + GetParam() + ".mtvr", &run, &why)) << why;
    ASSERT_FALSE(run.source.IsStageFile());
    StartWithShippedStage(run.source);
    ASSERT_TRUE(ReplayFitsStage(run, stage, &why)) << why << " (record the runs again: see "
                                                   << "docs/replay-format.md)";
    const PlaybackResult back = PlayBack(run);
    EXPECT_EQ(back.firstDifference, -1)
        << "play differs from the recording at frame " << back.firstDifference;
    EXPECT_EQ(back.outcome.cleared, run.outcome.cleared);
    EXPECT_EQ(back.outcome.score, run.outcome.score);
    EXPECT_EQ(back.outcome.frames, run.outcome.frames);
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RecordedRun);
INSTANTIATE_TEST_SUITE_P(TestsReplays, RecordedRun, ::testing::ValuesIn(RecordedRuns()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(RecordedRuns, TheFolderHoldsRunsOfShippedStages) {
    EXPECT_GE(RecordedRuns().size(), 3u) << ReplayFolder();
}

// Makes the runs under tests/replays; run it on purpose when play has changed on purpose:
//   build/tests/miltvan_tests --gtest_also_run_disabled_tests
//                             --gtest_filter=RecordedRuns.DISABLED_RecordAgain
TEST(RecordedRuns, DISABLED_RecordAgain) {
    struct Run {
        const char* name;
        PlaySource source;
        bool arrowKeys, bombs, lazy;
        int pauseAt;
        int limit;
    };
    // clang-format off
    const Run runs[] = {
        // name                 stage                          keys   bombs  lazy   pause  limit
        {"0000-mouse",          PlaySource::Builtin(0, 0, 0), false, true,  false, -1,    30000},
        {"0001-arrow-keys",     PlaySource::Builtin(0, 0, 1), true,  true,  false, 900,   30000},
        {"0002-game-over",      PlaySource::Builtin(0, 0, 2), false, false, true,  -1,    30000},
        {"0003-no-bombs",       PlaySource::Builtin(0, 0, 3), false, false, false, -1,    30000},
    };
    // clang-format on
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        StartWithShippedStage(r.source);
        // As the stage select enters these stages: the intro pages before the very first one.
        play.introPage = (r.source.stageNo == 0 && r.source.area == 0) ? 0 : 10;
        EnterPlay(r.source);
        Bot bot;
        bot.arrowKeys = r.arrowKeys;
        bot.bombs = r.bombs;
        bot.lazy = r.lazy;
        bot.pauseAt = r.pauseAt;
        PlayWithBot(bot, r.limit);
        std::string why;
        ASSERT_TRUE(WriteReplayFile(ReplayFolder() + "/" + r.name + ".mtvr", recorder.run, &why))
            << why;
        const RunOutcome& o = recorder.run.outcome;
        std::printf("%s cleared=%d score=%d frames=%d\n", r.name, int(o.cleared), o.score,
                    o.frames);
    }
}

}  // namespace

namespace {

// ---- the digest covers the state ----

// A byte range of a struct that the play-state digest leaves out, and why.
struct Outside {
    size_t begin, end;
    const char* why;
};

// Flips every byte of `object` in turn, outside the listed ranges, and returns the offsets whose
// change the digest did not see.
template <typename T>
std::vector<size_t> BytesTheDigestMisses(T* object, const std::vector<Outside>& outside) {
    std::vector<size_t> missed;
    auto* bytes = reinterpret_cast<unsigned char*>(object);
    const uint64_t base = PlayStateDigest();
    for (size_t o = 0; o < sizeof(T); ++o) {
        bool listed = false;
        for (const Outside& r : outside) listed = listed || (o >= r.begin && o < r.end);
        if (listed) continue;
        bytes[o] ^= 0x5A;
        if (PlayStateDigest() == base) missed.push_back(o);
        bytes[o] ^= 0x5A;
    }
    return missed;
}

#define FIELD_RANGE(Type, field) offsetof(Type, field), offsetof(Type, field) + sizeof(Type::field)

TEST(PlayStateDigestCover, EveryByteOfThePlayAndStageStateChangesTheDigest) {
    ResetGame();
    const std::vector<Outside> playOutside = {
        {FIELD_RANGE(PlayState, prevMouseX), "set from mouseX before every read"},
        {FIELD_RANGE(PlayState, prevMouseY), "set from mouseY before every read"},
    };
    EXPECT_EQ(BytesTheDigestMisses(&play, playOutside), std::vector<size_t>());

    // The stage in play: what play writes into its copy of the record is followed; the rest
    // stays as entered, which the replay's stage digest covers.
    const size_t live = offsetof(StageRunState, live);
    auto fixed = [live](size_t begin, size_t end) {
        return Outside{live + begin, live + end, "fixed during play"};
    };
    const std::vector<Outside> runOutside = {
        {FIELD_RANGE(StageRunState, source), "the replay stores it beside the input"},
        fixed(0, offsetof(StageRecord, blockUsed)),
        fixed(offsetof(StageRecord, blockUsed) + sizeof(StageRecord::blockUsed),
              offsetof(StageRecord, triggerKind)),
        fixed(offsetof(StageRecord, triggerKind) + sizeof(StageRecord::triggerKind),
              offsetof(StageRecord, triggerHits)),
        fixed(offsetof(StageRecord, triggerHits) + sizeof(StageRecord::triggerHits),
              offsetof(StageRecord, lives)),
        // The result's tally only counts what play does; play never reads it back, so the
        // digest would see nothing new in it (and the recorded runs keep their digests).
        {FIELD_RANGE(StageRunState, clearFrames), "the result's clock, never read by play"},
        {FIELD_RANGE(StageRunState, bombsUsed), "counts the bombs the digest already follows"},
        {FIELD_RANGE(StageRunState, stageDigest), "the replay stores the stage's digest itself"},
        {offsetof(StageRunState, bombsUsed) + sizeof(int), offsetof(StageRunState, stageDigest),
         "padding"},
        // The bytes between a flag and the next int hold nothing.
        {offsetof(StageRunState, scrolling) + 1, offsetof(StageRunState, scrollStep), "padding"},
        {offsetof(StageRunState, bounceSoundRequest) + 1, offsetof(StageRunState, blockAnim),
         "padding"},
    };
    EXPECT_EQ(BytesTheDigestMisses(&stageRun, runOutside), std::vector<size_t>());

    // The loaded record is not play's: the digest never sees it.
    const uint64_t base = PlayStateDigest();
    stage.lives += 1;
    stage.blockUsed[0] ^= 1;
    EXPECT_EQ(PlayStateDigest(), base);
}

}  // namespace
