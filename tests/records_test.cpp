// The stage result's formula, the rules by which a run changes a stage's records, the records
// file (damaged, foreign and other versions set aside) and a run's end reaching the records.
// SPDX-License-Identifier: MIT
#include "base/records.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/scene.h"
#include "base/stage_pars.h"
#include "base/stage_result.h"
#include "base/system_files.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "front/select_records.h"
#include "kit/fake/fake_kit.h"
#include "kit/host_files.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "play/replay.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"
#include "tests/support.h"
#include "tools/common/system_texts.h"

namespace {

// ---- the result ----

TEST(StageResultFormula, AFasterCleanerClearScoresMore) {
    // The tally holds raw counts; the result holds the points each count earned and their sum, in
    // the order noted on each field.
    struct Case {
        const char* name;
        StageTally tally;  // blocks, frames, lives, balls, bombs, hits
        StageResult want;  // blocks, time, lives, balls, bombs, hits, total
    } cases[] = {
        {"nothing left, too slow for a time bonus",
         {40, 12000, 0, 0, 0, 0},
         {4000, 0, 0, 0, 0, 0, 4000}},
        {"slower than the bonus runs", {40, 50000, 0, 0, 0, 0}, {4000, 0, 0, 0, 0, 0, 4000}},
        {"one minute", {40, 2400, 0, 0, 0, 0}, {4000, 19200, 0, 0, 0, 0, 23200}},
        {"leftovers", {40, 2400, 3, 10, 2, 0}, {4000, 19200, 3000, 3000, 1000, 0, 30200}},
        {"two hits", {40, 2400, 3, 10, 2, 2}, {4000, 19200, 3000, 3000, 1000, -4000, 26200}},
        {"hits outweigh the rest", {1, 12000, 0, 0, 0, 5}, {100, 0, 0, 0, 0, -10000, 0}},
        {"negative counts count nothing",
         {-5, -100, INT_MIN, -1, -1, -1},
         {0, 24000, 0, 0, 0, 0, 24000}},
        {"a hostile file's counts stay bounded",
         {INT_MAX, 0, INT_MAX, INT_MAX, INT_MAX, 0},
         {999900, 24000, 9999000, 2999700, 4999500, 0, 19022100}},
    };
    // Worked from the "leftovers" row: 40 blocks × 100 = 4000, 2400 frames give 24000 − 2 × 2400 =
    // 19200, 3 lives × 1000, 10 balls × 300 and 2 bombs × 500 add 7000, for 30200. The rows also
    // show that frames at or past 12000 earn no time bonus, negative counts count as zero, each
    // count stops at 9999, and a total pulled below zero by hits stays at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StageResult r = ScoreStage(c.tally);
        EXPECT_EQ(r.blocks, c.want.blocks);
        EXPECT_EQ(r.time, c.want.time);
        EXPECT_EQ(r.lives, c.want.lives);
        EXPECT_EQ(r.balls, c.want.balls);
        EXPECT_EQ(r.bombs, c.want.bombs);
        EXPECT_EQ(r.hits, c.want.hits);
        EXPECT_EQ(r.total, c.want.total);
    }
    // Of two clears of the same stage, the faster and the one without a hit score more.
    EXPECT_GT(ScoreStage({40, 2000, 3, 5, 2, 0}).total, ScoreStage({40, 2001, 3, 5, 2, 0}).total);
    // Losing one more life and taking one hit cost 1000 of lives bonus and 2000 for the hit, so
    // the clean run wins at the same time.
    EXPECT_GT(ScoreStage({40, 2000, 3, 5, 2, 0}).total, ScoreStage({40, 2000, 2, 5, 2, 1}).total);
}

// ---- the record rules ----

constexpr uint64_t kStageA = 0x1111, kStageB = 0x2222;

// A cleared run end with a bronze medal; the fields it does not set keep `RunEnd`'s defaults.
RunEnd Clear(int32_t frames, int32_t result, int32_t livesLost = 0, int32_t date = 20261201) {
    RunEnd r;
    r.cleared = true;
    r.frames = frames;
    r.result = result;
    r.livesLost = livesLost;
    r.medal = kMedalBronze;
    r.date = date;
    return r;
}

// Only the lives lost and the date are set, so `cleared` stays at its default, which the game-over
// case below takes as not cleared.
RunEnd GameOver(int32_t livesLost) {
    RunEnd r;
    r.livesLost = livesLost;
    r.date = 20261202;
    return r;
}

TEST(RecordRules, EachRunChangesOnlyWhatItBeat) {
    // Every case starts from stage A cleared once: result 5000 in 3000 frames on 2026-11-30,
    // 4 attempts, 2 lives lost.
    const StageBest before{kStageA, 5000, 3000, 1, 4, 2, 20261130, kMedalBronze};
    // Read from the rows: every counted run adds one attempt and its lives lost, a clear also adds
    // one to `clears`, the best result and best time move on their own, and the best date moves
    // only with a new best result.
    struct Case {
        const char* name;
        uint64_t stage;
        RunEnd run;
        RecordsNews news;  // counted, new result, new time
        StageBest after;
    } cases[] = {
        {"better result, slower",
         kStageA,
         Clear(3500, 6000, 1),
         {true, true, false},
         {kStageA, 6000, 3000, 2, 5, 3, 20261201, kMedalBronze}},
        {"better time, lower result",
         kStageA,
         Clear(2500, 4000),
         {true, false, true},
         {kStageA, 5000, 2500, 2, 5, 2, 20261130, kMedalBronze}},
        {"both better",
         kStageA,
         Clear(2000, 9000),
         {true, true, true},
         {kStageA, 9000, 2000, 2, 5, 2, 20261201, kMedalBronze}},
        {"equal: no news, the best's date stays",
         kStageA,
         Clear(3000, 5000),
         {true, false, false},
         {kStageA, 5000, 3000, 2, 5, 2, 20261130, kMedalBronze}},
        {"game over: an attempt and the lives",
         kStageA,
         GameOver(3),
         {true, false, false},
         {kStageA, 5000, 3000, 1, 5, 5, 20261130, kMedalBronze}},
        {"test play: nothing",
         kStageA,
         [] {
             // This run would beat both bests (1 frame, 99999 points), so an unchanged record
             // shows that test plays are skipped, not just that they lost.
             RunEnd r = Clear(1, 99999);
             r.testPlay = true;
             return r;
         }(),
         {false, false, false},
         before},
        {"a better medal is kept",
         kStageA,
         [] {
             // A gold medal on a run that beats neither best: the medal is kept on its own,
             // whatever the result and time.
             RunEnd r = Clear(4000, 100);
             r.medal = kMedalGold;
             return r;
         }(),
         {true, false, false},
         {kStageA, 5000, 3000, 2, 5, 2, 20261130, kMedalGold}},
    };
    // Traced for "better result, slower": 6000 beats 5000, so the result and the date are taken,
    // while 3500 frames lose to 3000; clears go 1→2, attempts 4→5 and lives lost 2+1=3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own copy of `before`, so one case's changes never reach the
        // next.
        std::vector<StageBest> stages = {before};
        const RecordsNews news = ApplyRunEnd(&stages, c.stage, c.run);
        EXPECT_EQ(news.counted, c.news.counted);
        EXPECT_EQ(news.newResult, c.news.newResult);
        EXPECT_EQ(news.newTime, c.news.newTime);
        // A run of a stage already kept updates that entry in place and adds none.
        ASSERT_EQ(stages.size(), 1u);
        const StageBest& got = stages[0];
        EXPECT_EQ(got.bestResult, c.after.bestResult);
        EXPECT_EQ(got.bestFrames, c.after.bestFrames);
        EXPECT_EQ(got.clears, c.after.clears);
        EXPECT_EQ(got.attempts, c.after.attempts);
        EXPECT_EQ(got.livesLost, c.after.livesLost);
        EXPECT_EQ(got.bestDate, c.after.bestDate);
        EXPECT_EQ(got.bestMedal, c.after.bestMedal);
    }
}

TEST(RecordRules, AStageOfOtherContentStartsFresh) {
    // Records are kept per stage digest, so kStageB is a stage never seen, even when its numbers
    // match stage A's.
    std::vector<StageBest> stages = {{kStageA, 5000, 3000, 1, 1, 0, 20261130, kMedalBronze}};
    // A game over of a stage never played adds it with nothing cleared.
    EXPECT_TRUE(ApplyRunEnd(&stages, kStageB, GameOver(2)).counted);
    // The new stage is added after the existing one, so stage A stays at index 0.
    ASSERT_EQ(stages.size(), 2u);
    EXPECT_EQ(stages[1].clears, 0);
    EXPECT_EQ(stages[1].bestFrames, 0);
    // Its first clear is a new best on both counts, however slow and poor.
    const RecordsNews first = ApplyRunEnd(&stages, kStageB, Clear(90000, 0));
    EXPECT_TRUE(first.newResult);
    EXPECT_TRUE(first.newTime);
    EXPECT_EQ(stages[1].bestFrames, 90000);
    // Two attempts: the game over and this clear.
    EXPECT_EQ(stages[1].attempts, 2);
    EXPECT_EQ(stages[0].attempts, 1) << "stage A is untouched";
}

// ---- the file ----

std::vector<uint8_t> FileBytes(const std::string& path) {
    // Reads the whole file as raw bytes; a missing file gives an empty vector, which the tests
    // below use to tell that nothing was written.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Truncates first, so writing over a longer file leaves none of its old bytes.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(RecordsFile, WrittenRecordsReadBackWhole) {
    const std::vector<StageBest> stages = {{kStageA, 5000, 3000, 1, 4, 2, 20261130, 1},
                                           {kStageB, 0, 0, 0, 3, 7, 0, 0}};
    const std::vector<uint8_t> bytes = EncodeRecords(stages);
    // The encoding is a header followed by one `StageBest`-sized block per stage, with nothing
    // between.
    EXPECT_EQ(bytes.size(), sizeof(RecordsHeader) + 2 * sizeof(StageBest));
    std::vector<StageBest> back;
    std::string why;
    ASSERT_TRUE(DecodeRecords(bytes.data(), bytes.size(), &back, &why)) << why;
    ASSERT_EQ(back.size(), 2u);
    // Compared byte for byte, so every field of each record must come back exactly as written.
    EXPECT_EQ(std::memcmp(back.data(), stages.data(), 2 * sizeof(StageBest)), 0);
}

TEST(RecordsFile, DamagedForeignAndOtherVersionFilesAreSetAsideAndPlayStartsFresh) {
    const std::vector<uint8_t> good = EncodeRecords({{kStageA, 5000, 3000, 1, 4, 2, 20261130, 1}});
    // Copies the good file and changes one byte, so the only reason such a case can be refused is
    // that byte.
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    const struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 7)},
        {"cut inside a stage", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"a byte too many",
         [&] {
             auto b = good;
             b.push_back(0);
             return b;
         }()},
        {"foreign (a save record)", std::vector<uint8_t>(3560, 1)},
        {"another magic", changed(0, 'X')},
        {"an older version", changed(4, 0)},
        {"a later version", changed(4, 2)},
        {"another stage size", changed(6, 40)},
        {"a count past the bytes", changed(8, 2)},
        {"a count past any file", changed(11, 0xFF)},
        {"a negative clear count", changed(12 + 16 + 3, 0x80)},
        {"a medal out of range", changed(12 + 32, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the game state and works in a fresh folder, so nothing loaded or set
        // aside earlier leaks in.
        ResetGame();
        TempDir dir;
        dir.Enter();
        std::filesystem::create_directory("System");
        const std::string path = RecordsPath();
        WriteFile(path, c.bytes);
        // A bad file leaves no stages loaded and is moved to `<path>.damaged`, with its bytes
        // unchanged.
        LoadRecords();
        EXPECT_TRUE(records.stages.empty());
        EXPECT_EQ(records.setAsideAs, path + ".damaged");
        EXPECT_EQ(FileBytes(path + ".damaged"), c.bytes) << "kept as it was";
        // A second damaged file does not take the first one's place.
        WriteFile(path, c.bytes);
        LoadRecords();
        // The first set-aside file is already there, so the second gets the next free name and
        // both are kept.
        EXPECT_EQ(records.setAsideAs, path + ".damaged-2");
        // The next run's end writes a fresh file where the damaged one was.
        records.keepOnDisk = true;
        RecordRunEnd(kStageB, GameOver(1), LastRun());
        std::vector<StageBest> back;
        const std::vector<uint8_t> now = FileBytes(path);
        ASSERT_TRUE(DecodeRecords(now.data(), now.size(), &back, nullptr));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].stageDigest, kStageB);
        dir.Leave();
    }
}

TEST(RecordsFile, AGoodOrMissingFileIsNotSetAside) {
    ResetGame();
    TempDir dir;
    dir.Enter();
    std::filesystem::create_directory("System");
    // No records file exists yet: nothing is loaded and nothing is set aside.
    LoadRecords();
    EXPECT_TRUE(records.stages.empty());
    EXPECT_TRUE(records.setAsideAs.empty());
    WriteFile(RecordsPath(), EncodeRecords({{kStageA, 5000, 3000, 1, 4, 2, 20261130, 1}}));
    LoadRecords();
    ASSERT_EQ(records.stages.size(), 1u);
    EXPECT_EQ(records.stages[0].bestResult, 5000);
    EXPECT_TRUE(records.setAsideAs.empty());
    dir.Leave();
}

// ---- a run's end ----

// Runs the stage end from the shown clear or game-over picture until play hands over.
void LeaveStage(bool cleared) {
    // Places play at the point where the clear or game-over picture is already on screen and fully
    // faded in. Both sequences run on each step because `playPhase` picks which one applies; the
    // loop ends once the scene leaves play, or after 100 steps so that a stuck sequence fails the
    // caller's scene check instead of hanging.
    SceneId = kScenePlay;
    stageRun.stageReady = 1;
    stageRun.playPhase = cleared ? kPhaseClearShown : kPhaseGameOverShown;
    TransitionAlpha = 255;
    for (int n = 0; n < 100 && SceneId == kScenePlay; ++n) {
        RunClearSequence();
        RunGameOverSequence();
    }
}

TEST(RunEndRecords, ClearsAndGameOversOfEveryKindOfStageAreWrittenAtOnceButNotTestPlays) {
    const struct Case {
        const char* name;
        PlaySource source;
        bool cleared;
        bool written;
    } cases[] = {
        {"built-in clear", PlaySource::Builtin(0, 0, 2), true, true},
        {"built-in game over", PlaySource::Builtin(2, 1, 0), false, true},
        {"stage file clear", PlaySource::StageFile(), true, true},
        {"test play clear", PlaySource::EditorTest(), true, false},
        {"test play game over", PlaySource::EditorTest(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGame();
        TempDir dir;
        dir.Enter();
        std::filesystem::create_directory("System");
        records.keepOnDisk = true;
        stageRun.source = c.source;
        stageRun.stageDigest = kStageA;
        // These counts feed both the result (blocks, frames, leftovers, hits) and the record
        // (lives lost).
        stageRun.blocksDestroyed = 30;
        stageRun.clearFrames = 2400;
        stageRun.damageCount = 1;
        stageRun.bombsUsed = 2;
        stageRun.live.lives = 2;
        stageRun.live.bombs = 1;
        stageRun.live.ballStock = 4;
        LeaveStage(c.cleared);
        ASSERT_NE(SceneId, kScenePlay);
        const std::vector<uint8_t> bytes = FileBytes(RecordsPath());
        std::vector<StageBest> onDisk;
        if (!c.written) {
            // A test play writes no records file at all and leaves no last result to show.
            EXPECT_TRUE(bytes.empty());
            EXPECT_FALSE(records.last.valid);
            dir.Leave();
            continue;
        }
        ASSERT_TRUE(DecodeRecords(bytes.data(), bytes.size(), &onDisk, nullptr));
        ASSERT_EQ(onDisk.size(), 1u);
        EXPECT_EQ(onDisk[0].stageDigest, kStageA);
        // A clear and a game over each count one attempt and one life lost here.
        EXPECT_EQ(onDisk[0].attempts, 1);
        EXPECT_EQ(onDisk[0].livesLost, 1);
        EXPECT_EQ(onDisk[0].clears, c.cleared ? 1 : 0);
        // Only a clear leaves a last result to show.
        EXPECT_EQ(records.last.valid, c.cleared);
        if (c.cleared) {
            // 30 blocks, 2400 frames, 2 lives, 4 balls, 1 bomb, 1 hit.
            EXPECT_EQ(records.last.result.total, 3000 + 19200 + 2000 + 1200 + 500 - 2000);
            EXPECT_EQ(onDisk[0].bestResult, records.last.result.total);
            EXPECT_EQ(onDisk[0].bestFrames, 2400);
            EXPECT_EQ(records.last.bombsUsed, 2);
            // The stage had no record before, so any clear is a new best result.
            EXPECT_TRUE(records.last.news.newResult);
        }
        dir.Leave();
    }
}

}  // namespace

// ---- par times and medals ----

namespace {

TEST(Medals, BronzeForAClearSilverUnderParGoldUnderParWithoutALifeLost) {
    const struct Case {
        const char* name;
        bool cleared;
        int32_t frames, livesLost, par;
        int32_t medal;
    } cases[] = {
        {"game over", false, 100, 0, 4000, kMedalNone},
        {"over par", true, 4001, 0, 4000, kMedalBronze},
        {"at par is not under it", true, 4000, 0, 4000, kMedalBronze},
        {"under par, a life lost", true, 3999, 1, 4000, kMedalSilver},
        {"under par, no life lost", true, 3999, 0, 4000, kMedalGold},
        {"no par (a stage file)", true, 1, 0, 0, kMedalBronze},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Per the rows: a game over gets no medal, any clear at least bronze, silver needs
        // strictly fewer frames than the par, gold also needs no life lost, and a par of 0 means
        // there is no par and gives bronze.
        EXPECT_EQ(MedalOf(c.cleared, c.frames, c.livesLost, c.par), c.medal);
    }
}

TEST(StageParsFile, AnythingButAWholeGoodFileGivesNoPars) {
    const std::string head = std::string(kStageParsHeader) + "\n";
    const struct Case {
        const char* name;
        std::string text;
        bool good;
    } cases[] = {
        {"good", head + "0000\t43\n2031\t77\r\n\n", true},
        {"header alone", head, true},
        {"another header", "miltvan stage pars 9\n0000\t43\n", false},
        {"no tab", head + "0000 43\n", false},
        {"kind 1", head + "1000\t43\n", false},
        {"given twice", head + "0000\t43\n0000\t44\n", false},
        {"zero", head + "0000\t0\n", false},
        {"past an hour", head + "0000\t3601\n", false},
        {"not digits", head + "0000\t4e1\n", false},
        {"negative", head + "0000\t-4\n", false},
        {"empty", "", false},
        {"too long", head + std::string(size_t(kStageParsMaxBytes), '\n'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts non-empty so a refused file must leave the list empty rather than untouched, and
        // a good one must fill it.
        std::vector<int32_t> pars = {1};
        // A good file is the exact header, then lines of a four-digit stage code, a tab and a par
        // from 1 to 3600 seconds; CR line ends and blank lines pass, any bad or repeated line
        // fails the whole file.
        EXPECT_EQ(ParseStagePars(c.text, &pars), c.good);
        EXPECT_EQ(pars.empty(), !c.good);
    }
    std::vector<int32_t> pars;
    ASSERT_TRUE(ParseStagePars(head + "0000\t43\n2031\t77\n", &pars));
    // The code's digits are the first `StageFlatIndex` argument, the two-digit area, then the
    // stage: "2031" lands at (2, 3, 1).
    EXPECT_EQ(pars[size_t(StageFlatIndex(0, 0, 0))], 43);
    EXPECT_EQ(pars[size_t(StageFlatIndex(2, 3, 1))], 77);
    // A stage the file does not name has par 0, meaning none.
    EXPECT_EQ(pars[size_t(StageFlatIndex(0, 0, 1))], 0);
}

TEST(StageParsFile, EveryNamedStageOfTheShippedCatalogueHasAPar) {
    std::ifstream in(std::string(MILTVAN_SOURCE_DIR) + "/data/catalogue.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string parsText, why;
    ASSERT_TRUE(StageParsFromCatalogueText(text, &parsText, &why)) << why;
    std::vector<int32_t> pars;
    ASSERT_TRUE(ParseStagePars(parsText, &pars));
    int named = 0;
    std::istringstream lines(text);
    // Each "#name KAAS" line names one stage; its code is split the same way as in the pars file
    // and must have a par above zero.
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#name ", 0) != 0) continue;
        ++named;
        const std::string kaas = line.substr(6, 4);
        const int flat = StageFlatIndex(kaas[0] - '0', std::stoi(kaas.substr(1, 2)), kaas[3] - '0');
        EXPECT_GT(pars[size_t(flat)], 0) << kaas << " has no par";
    }
    // The shipped catalogue is expected to name exactly 43 stages, so a stage dropped from the
    // catalogue also fails here.
    EXPECT_EQ(named, 43);
    // A bad par line is refused with its line.
    for (const char* bad :
         {"areas 1\n#par 0000 0\n", "areas 1\n#par\n", "areas 1\n#par 9000 5\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(StageParsFromCatalogueText(bad, &parsText, &why));
        EXPECT_EQ(why.rfind("line 2: ", 0), 0u) << why;
    }
}

TEST(Medals, ABuiltinClearIsMeasuredAgainstItsParAndAStageFileGetsBronze) {
    const struct Case {
        const char* name;
        PlaySource source;
        int32_t frames;
        int damage;
        int32_t medal;
    } cases[] = {
        // Par 60 s: 2400 frames.
        {"under par, clean", PlaySource::Builtin(0, 0, 2), 2399, 0, kMedalGold},
        {"under par, hit", PlaySource::Builtin(0, 0, 2), 2399, 1, kMedalSilver},
        {"over par", PlaySource::Builtin(0, 0, 2), 2400, 0, kMedalBronze},
        {"a stage without a par", PlaySource::Builtin(0, 0, 3), 10, 0, kMedalBronze},
        {"a stage file", PlaySource::StageFile(), 10, 0, kMedalBronze},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGame();
        TempDir dir;
        dir.Enter();
        std::filesystem::create_directory("System");
        // Only stage 0002 gets a par: 60 seconds, which the medal test takes as 2400 frames.
        std::ofstream("System/StagePars.txt") << kStageParsHeader << "\n0002\t60\n";
        stageRun.source = c.source;
        stageRun.stageDigest = kStageA;
        stageRun.clearFrames = c.frames;
        // The hits taken here are what decide between gold and silver.
        stageRun.damageCount = c.damage;
        LeaveStage(true);
        // The medal is both shown as the last result and kept in the stage's record.
        EXPECT_EQ(records.last.medal, c.medal);
        ASSERT_EQ(records.stages.size(), 1u);
        EXPECT_EQ(records.stages[0].bestMedal, c.medal);
        dir.Leave();
    }
}

}  // namespace

// ---- the records on the stage select ----

namespace {

bool DrawsText(const std::string& text) {
    // Scans the fake kit's recorded draws for a text draw containing `text`, so a test sees what
    // reached the screen without any pixels.
    for (const fake::DrawCall& d : fake::K().draws)
        if (d.kind == fake::DrawKind::Text && d.text.find(text) != std::string::npos) return true;
    return false;
}

// A stage of its own content for each `variant`.
StageRecord VariantStage(int variant) {
    // Lays out variant + 1 blocks in a row, so each variant has different content and so a
    // different digest; sealed before being written as a stage file.
    StageRecord r{};
    ResetStageRecord(&r);
    for (int i = 0; i <= variant; ++i) {
        r.blockUsed[i] = 1;
        r.blockType[i] = 20;
        r.blockX[i] = float(16 + 32 * i);
        r.blockY[i] = 80;
    }
    SealStageRecord(&r);
    return r;
}

TEST(SelectRecords, CardsAndAreasShowTheRecordsKeptByTheStagesContent) {
    ResetGame();
    fake::K().pretendAssets = true;
    TempDir dir;
    dir.Enter();
    ASSERT_TRUE(MakeFolder("System"));
    catalogue.areaCount = 2;
    // Area 0: regular stages 0 and 1, hidden stage 0 (its file missing); area 1: one stage.
    for (int flat : {StageFlatIndex(0, 0, 0), StageFlatIndex(0, 0, 1), StageFlatIndex(2, 0, 0),
                     StageFlatIndex(0, 1, 0)})
        catalogue.stageCard[flat] = 1;
    ASSERT_TRUE(WriteStageFile("System/0000.mtvn", VariantStage(0)));
    ASSERT_TRUE(WriteStageFile("System/0001.mtvn", VariantStage(1)));
    ASSERT_TRUE(WriteStageFile("System/0010.mtvn", VariantStage(2)));
    // The hidden stage's file, 2000.mtvn, is never written, so it has no digest and nothing can be
    // kept for it.
    uint64_t first = 0, second = 0, other = 0, missing = 0;
    ASSERT_TRUE(BuiltinStageDigest(0, 0, 0, &first));
    ASSERT_TRUE(BuiltinStageDigest(0, 0, 1, &second));
    ASSERT_TRUE(BuiltinStageDigest(0, 1, 0, &other));
    EXPECT_FALSE(BuiltinStageDigest(2, 0, 0, &missing));
    // The digest the select looks records up by must be the one a run of that file is recorded
    // under.
    EXPECT_EQ(first, StageRecordDigest(VariantStage(0))) << "the digest play enters it with";

    // Stage 0 cleared for gold, stage 1 only tried, area 1's stage cleared for bronze.
    records.stages = {{first, 32612, 344, 1, 2, 0, 20261215, kMedalGold},
                      {second, 0, 0, 0, 3, 2, 0, kMedalNone},
                      {other, 900, 9000, 2, 2, 0, 20261215, kMedalBronze}};
    // Area 0 has three cards, counting the hidden stage with no file; a kept record with no medal
    // wins nothing; an area past `areaCount` counts nothing; the campaign adds every area's
    // counts.
    const struct {
        MedalCount count;
        int gold, silver, bronze, possible;
    } counts[] = {
        {AreaMedals(0), 1, 0, 0, 3},
        {AreaMedals(1), 0, 0, 1, 1},
        {AreaMedals(5), 0, 0, 0, 0},
        {CampaignMedals(), 1, 0, 1, 4},
    };
    for (const auto& c : counts) {
        EXPECT_EQ(c.count.gold, c.gold);
        EXPECT_EQ(c.count.silver, c.silver);
        EXPECT_EQ(c.count.bronze, c.bronze);
        EXPECT_EQ(c.count.possible, c.possible);
    }

    fake::K().draws.clear();
    DrawCardRecords(first, 512, 448, 255);
    // 344 frames at 40 frames a second, as in the par of 60 s = 2400 frames, is 8.60 seconds.
    EXPECT_TRUE(DrawsText("0:08.60"));
    EXPECT_TRUE(DrawsText("32,612"));
    EXPECT_FALSE(DrawsText("no clear yet"));
    fake::K().draws.clear();
    DrawCardRecords(second, 512, 448, 255);
    EXPECT_TRUE(DrawsText("no clear yet"));
    fake::K().draws.clear();
    DrawAreaMedals(AreaMedals(0), 512, 246, 255);
    // "1 of 3" counts medals won against stages that could win one.
    EXPECT_TRUE(DrawsText("Medals 1 of 3: 1 gold, 0 silver, 0 bronze"));
    fake::K().draws.clear();
    DrawCampaignMedals(CampaignMedals());
    // The campaign counts any medal won: one gold and one bronze, so 2 of 4.
    EXPECT_TRUE(DrawsText("Campaign medals 2 of 4"));

    // An edited stage is another stage: its card starts with no records of the old one.
    ASSERT_TRUE(WriteStageFile("System/0000.mtvn", VariantStage(5)));
    // The select's record state is reset so the card is looked up again from the rewritten file.
    selectRecords = SelectRecordsState();
    uint64_t edited = 0;
    ASSERT_TRUE(BuiltinStageDigest(0, 0, 0, &edited));
    EXPECT_NE(edited, first);
    // The old gold is still kept under the old digest, but the edited stage's digest has no
    // record, so area 0 shows no medal won.
    EXPECT_EQ(StageRecordsOf(edited), nullptr);
    EXPECT_EQ(AreaMedals(0).Won(), 0);
    dir.Leave();
}

}  // namespace

namespace {

// R (the pad's Y) on a card: the stage's best run when one is kept and fits, else why not.
TEST(SelectRecords, RWatchesTheBestRunOrSaysWhyNot) {
    struct Case {
        const char* name;
        bool recorded;        // the stage has records
        const char* file;     // the best run kept: nullptr none, "good", "old version", "game over"
        const char* message;  // shown instead of the run; nullptr: the select fades to it
    };
    const Case cases[] = {
        {"never played", false, nullptr, "This stage has no best run yet"},
        {"records without a run", true, nullptr, "This stage has no best run yet"},
        {"a run of another version", true, "old version", "recorded by Miltvan 0.9"},
        {"a run that is no clear", true, "game over", "no clear"},
        {"a good run", true, "good", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGame();
        fake::K().pretendAssets = true;
        TempDir dir;
        dir.Enter();
        ASSERT_TRUE(MakeFolder("System"));
        const StageRecord stageFile = VariantStage(3);
        ASSERT_TRUE(WriteStageFile("System/0000.mtvn", stageFile));
        catalogue.areaCount = 1;
        catalogue.stageCard[StageFlatIndex(0, 0, 0)] = 1;
        // Unlocked and on a card, so the select can act on it when R is pressed.
        save.unlocked[StageFlatIndex(0, 0, 0)] = 1;
        const uint64_t digest = StageRecordDigest(stageFile);
        if (c.recorded) records.stages = {{digest, 30000, 400, 1, 1, 0, 20261215, kMedalGold}};
        if (c.file) {
            // The kept run matches the stage file by digest and checksum, so each case's refusal
            // comes only from its version tag or its outcome.
            Replay run;
            run.stageDigest = digest;
            run.stageCheckSum = ComputeCheckSum(stageFile);
            run.source = PlaySource::Builtin(0, 0, 0);
            run.outcome.cleared = std::string(c.file) != "game over";
            if (std::string(c.file) == "old version") run.gameVersion = "0.9";
            std::vector<uint8_t> bytes;
            std::string why;
            ASSERT_TRUE(EncodeReplay(run, &bytes, &why)) << why;
            std::filesystem::create_directories("Replays");
            // The best run is stored under the stage's digest, like the records.
            WriteFile(BestRunPath(digest), bytes);
        }
        SceneId = kSceneStageSelect;
        front.selectStep = 1;  // browsing
        front.selectRow = 1;
        // R is held for one frame of the stage select and released right after, so only a single
        // press is seen.
        KeyHold[kKeyR] = 1;
        RunStageSelect();
        KeyHold[kKeyR] = 0;
        const std::string message = SelectMessageText();
        // When a reason is shown the select stays on browsing (step 1); a good run shows nothing
        // and moves to step 5, the fade out toward the run.
        if (c.message) {
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            EXPECT_EQ(front.selectStep, 1);
        } else {
            EXPECT_EQ(message, "");
            EXPECT_EQ(front.selectStep, 5) << "fading out toward the run";
        }
        dir.Leave();
    }
}

}  // namespace
