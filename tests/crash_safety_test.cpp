// Saves killed at random moments: the save record, a stage file, the records and a stage's best
// run on disk are always one whole version, never a mix or a stump.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/shell.h"
#include "base/records.h"
#include "base/system_files.h"
#include "kit/kit.h"
#include "play/replay.h"
#include "stage/stage_record.h"
#include "tests/support.h"

namespace {

std::vector<unsigned char> BytesOf(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    return std::vector<unsigned char>(b, b + n);
}

std::vector<unsigned char> FileBytes(const char* path) {
    std::vector<unsigned char> out;
    if (FILE* f = std::fopen(path, "rb")) {
        unsigned char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}

// Two versions of each file, different all through, each a valid file of its kind.
struct Versions {
    SaveRecord save[2];
    StageRecord stage[2];
    std::vector<StageBest> records[2];
    Replay bestRun[2];
};

// The best run as the game keeps it, by the stage's digest.
constexpr uint64_t kBestStage = 0x0123456789ABCDEFull;

Versions MakeVersions() {
    Versions v;
    for (int k = 0; k < 2; ++k) {
        std::memset(&v.save[k], k ? 0x5A : 0xA5, sizeof v.save[k]);
        v.save[k].totalScore = 1000 + k;
        ResetStageRecord(&stage);
        for (int i = 0; i < 600; ++i) {
            stage.blockUsed[i] = 1;
            stage.blockType[i] = (i * 7 + k * 13) % kBlockTypes;
            stage.blockX[i] = float((i % 25) * 32);
            stage.blockY[i] = float((i / 25) * 32 + k * 32);
        }
        stage.lives = 3 + k;
        SealStageRecord(&stage);
        v.stage[k] = stage;
        // Many stages' records, so that a write takes a while; every figure differs.
        for (int n = 0; n < 500; ++n)
            v.records[k].push_back(StageBest{uint64_t(n) * 7919 + uint64_t(k), 1000 + k, 2000 + k,
                                             1 + k, 2 + k, k, 20261215, 1 + k});
        Replay& run = v.bestRun[k];
        run.stageDigest = kBestStage;
        run.source = PlaySource::Builtin(0, 0, 1);
        run.start.seed = 77u + uint32_t(k);
        run.outcome.cleared = true;
        run.outcome.result = 30000 + k;
        // A long run of changes: the mouse moves every frame.
        for (int f = 0; f < 4000; ++f) {
            run.input.push_back(0x41);
            run.input.push_back(uint8_t(2 + 2 * k));  // one pixel right, or two
        }
        run.outcome.frames = 4000;
        run.digests.assign(size_t(4000 / run.digestInterval), 0x5555u + uint64_t(k));
    }
    return v;
}

void WriteRecordsAndBestRun(const Versions& v, int k) {
    records.stages = v.records[k];
    SaveRecords();
    recorder.run = v.bestRun[k];
    recorder.finished = true;
    KeepBestRun();
}

// The child: writes the two files back and forth until it is killed; one byte on `ready` once
// it has begun.
[[noreturn]] void WriteForever(const Versions& v, int ready) {
    for (int round = 0;; ++round) {
        save = v.save[round & 1];
        stage = v.stage[round & 1];
        SaveSaveRecord();
        WriteStageFile("stage.mtvn", stage);
        WriteRecordsAndBestRun(v, round & 1);
        if (round == 0) {
            const char one = 1;
            if (write(ready, &one, 1) != 1) _exit(2);
            close(ready);
        }
    }
}

TEST(CrashSafety, SavesKilledAtRandomMomentsLeaveOneWholeVersion) {
    TempDir dir;
    dir.Enter();
    ASSERT_TRUE(MakeFolder("System"));
    const Versions v = MakeVersions();
    save = v.save[0];
    stage = v.stage[0];
    ASSERT_TRUE(SaveSaveRecord());
    ASSERT_TRUE(WriteStageFile("stage.mtvn", stage));
    WriteRecordsAndBestRun(v, 0);
    const std::string bestRunPath = BestRunPath(kBestStage);
    ASSERT_TRUE(std::ifstream(bestRunPath).good());
    std::vector<unsigned char> recordsFiles[2], bestRuns[2];
    for (int k = 0; k < 2; ++k) {
        recordsFiles[k] = EncodeRecords(v.records[k]);
        std::string why;
        ASSERT_TRUE(EncodeReplay(v.bestRun[k], &bestRuns[k], &why)) << why;
    }
    const std::vector<unsigned char> saves[2] = {BytesOf(&v.save[0], sizeof(SaveRecord)),
                                                 BytesOf(&v.save[1], sizeof(SaveRecord))};
    const std::vector<unsigned char> stages[2] = {BytesOf(&v.stage[0], sizeof(StageRecord)),
                                                  BytesOf(&v.stage[1], sizeof(StageRecord))};

    // Kills spread over four rounds of the writer, however fast this disk syncs.
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < 4; ++k) {
        SaveSaveRecord();
        WriteStageFile("stage.mtvn", stage);
        WriteRecordsAndBestRun(v, 0);
    }
    const auto roundUs = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count() /
                         4;
    std::mt19937 chance(20261214);
    std::uniform_int_distribution<long> delayUs(0, std::max<long>(200, long(roundUs) * 4));
    int seen[4][2] = {};
    for (int attempt = 0; attempt < 200; ++attempt) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            WriteForever(v, pipeEnds[1]);
        }
        close(pipeEnds[1]);
        char byte = 0;
        ASSERT_EQ(read(pipeEnds[0], &byte, 1), 1) << "the writer died before its first round";
        close(pipeEnds[0]);
        usleep(useconds_t(delayUs(chance)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;

        const auto onDiskSave = FileBytes("System/Systems.mtvn");
        const int saveIs = onDiskSave == saves[0] ? 0 : onDiskSave == saves[1] ? 1 : -1;
        ASSERT_NE(saveIs, -1) << "kill " << attempt << ": save record of " << onDiskSave.size()
                              << " bytes is neither version";
        const auto onDiskStage = FileBytes("stage.mtvn");
        const int stageIs = onDiskStage == stages[0] ? 0 : onDiskStage == stages[1] ? 1 : -1;
        ASSERT_NE(stageIs, -1) << "kill " << attempt << ": stage file of " << onDiskStage.size()
                               << " bytes is neither version";
        ++seen[0][saveIs];
        ++seen[1][stageIs];
        const auto onDiskRecords = FileBytes("System/records.dat");
        const int recordsIs = onDiskRecords == recordsFiles[0]   ? 0
                              : onDiskRecords == recordsFiles[1] ? 1
                                                                 : -1;
        ASSERT_NE(recordsIs, -1) << "kill " << attempt << ": records of " << onDiskRecords.size()
                                 << " bytes are neither version";
        const auto onDiskRun = FileBytes(bestRunPath.c_str());
        const int runIs = onDiskRun == bestRuns[0] ? 0 : onDiskRun == bestRuns[1] ? 1 : -1;
        ASSERT_NE(runIs, -1) << "kill " << attempt << ": best run of " << onDiskRun.size()
                             << " bytes is neither version";
        ++seen[2][recordsIs];
        ++seen[3][runIs];

        // And the game takes them back: the record reads whole and the stage passes its check.
        ResetStageRecord(&stage);
        ASSERT_EQ(ReadStageFile("stage.mtvn", &stage), kStageFileSize);
        EXPECT_EQ(ComputeCheckSum(stage), stage.checkSum) << "kill " << attempt;
        ASSERT_EQ(ReadFilePrefix("System\\Systems.mtvn", &save, sizeof save), long(sizeof save));
    }
    // The kills fell at different points of the loop, not always before the first rewrite.
    for (int file = 0; file < 4; ++file)
        EXPECT_GT(seen[file][0] * seen[file][1], 0) << "file " << file;
    dir.Leave();
}

}  // namespace
