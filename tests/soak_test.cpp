// Soak: random keys and mouse through every scene of the game on the fake kit for many frames,
// with the file choosers and number entries answered, quits and restarts; nothing may crash and
// the resident size must stay flat.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "app/shell.h"
#include "base/system_files.h"
#include "front/front_state.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "tests/support.h"

namespace {

// Keys the game reads somewhere; Escape is left out (it quits, which the soak does on its own
// schedule) and so is nothing else a player could press.
const int kSoakKeys[] = {kKeyUp, kKeyDown, kKeyLeft,   kKeyRight,    kKeyEnter,  kKeyZ,
                         kKeyX,  kKeyC,    kKeySpace,  kKeyLShift,   kKeyRShift, kKeyF1,
                         kKeyJ,  kKeyW,    kKeyDelete, kKeyLControl, kKeyA,      kKeyS,
                         kKey1,  kKey2,    kKeyBack,   kKeyTab};

long ResidentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

long SoakFrames() {
    // make asan runs the long soak by setting this; the normal run takes the short one.
    const char* frames = std::getenv("MILTVAN_SOAK_FRAMES");
    const long n = frames ? std::atol(frames) : 0;
    return n > 0 ? n : 10000;
}

class Soak {
   public:
    explicit Soak(const std::string& folder) : folder_(folder) {}

    void Start() {
        ResetGame();
        fake::K().pretendAssets = true;
        ASSERT_EQ(StartUp(), 0);
    }

    // One frame of a restless player: a few keys change, the mouse jumps or drifts, buttons
    // go down and up; every dialog the frame opens finds an answer waiting.
    void Input() {
        auto& k = fake::K();
        if (SceneId == kSceneTitle && chance_() % 4 != 0) {
            ChooseTitleItem();
        } else {
            for (int key : kSoakKeys)
                if (chance_() % 12 == 0) k.keys[key] = k.keys[key] ? 0 : 1;
        }
        if (chance_() % 40 == 0) {
            k.mouseX = int(chance_() % 1064) - 20;
            k.mouseY = int(chance_() % 808) - 20;
        } else {
            k.mouseX += int(chance_() % 21) - 10;
            k.mouseY += int(chance_() % 21) - 10;
        }
        if (chance_() % 10 == 0) k.mouseButtons ^= kMouseLeft;
        if (chance_() % 30 == 0) k.mouseButtons ^= kMouseRight;
        // Every number range of the editor holds 1..8.
        if (k.numberAnswers.empty()) k.numberAnswers.push_back(int(chance_() % 8) + 1);
        if (k.chooserAnswers.empty()) {
            const char* files[] = {nullptr, "good.mtvn", "bad.mtvn", "saved.mtvn"};
            const char* f = files[chance_() % 4];
            k.chooserAnswers.push_back(f ? std::optional<std::string>(folder_ + "/" + f)
                                         : std::nullopt);
        }
    }

    // At the title menu the player mostly heads for the item whose scene has run least, so
    // that a run of any length goes everywhere; the rest of the time the keys are random.
    void ChooseTitleItem() {
        // Scene of each title item; item 3 opens a stage file and plays it.
        // By TitleItem.
        static const int kItemScene[kTitleItemCount] = {kSceneStageSelect, kScenePictures,
                                                        kSceneEditor, kScenePlay, kSceneOptions};
        int target = 0;
        for (int i = 1; i < kTitleItemCount; ++i)
            if (framesIn_[kItemScene[i]] < framesIn_[kItemScene[target]]) target = i;
        fake::ReleaseAll();
        if (++titleTick_ % 2 == 0) return;  // menu keys act when pressed, so release between
        if (front.titleCursor < target) fake::Press(kKeyDown);
        if (front.titleCursor > target) fake::Press(kKeyUp);
        if (front.titleCursor == target) fake::Press(kKeyEnter);
    }

    // Runs one pass; a pass that ends the program ends it the way the program does and starts
    // it again. Every so often the player quits with Escape.
    void Pass(long frame) {
        static const std::set<int> kScenes = {0, 1, 2, 3, 4, 10, 11, 12, kSceneLoadFailure};
        ASSERT_TRUE(kScenes.count(SceneId)) << "frame " << frame << ": scene " << SceneId;
        visited_.insert(SceneId);
        ++framesIn_[SceneId];
        bool endNow = false;
        // The player quits now and then, and always when one scene has gone on a long time
        // (the picture pages run for minutes unless quit).
        sameScene_ = SceneId == lastScene_ ? sameScene_ + 1 : 0;
        lastScene_ = SceneId;
        if (frame % 3001 == 3000 || sameScene_ > 1500) fake::K().keys[kKeyEscape] = 1;
        const bool goOn = LoopPass(&endNow);
        fake::K().keys[kKeyEscape] = 0;
        if (goOn && ProcessMessages() == 0) return;
        if (!endNow) EndProgram();
        ++restarts_;
        Start();
    }

    std::mt19937 chance_{20261214};
    std::set<int> visited_;
    std::map<int, long> framesIn_;
    int restarts_ = 0;
    long titleTick_ = 0, sameScene_ = 0;
    int lastScene_ = -1;

   private:
    std::string folder_;
};

TEST(Soak, RandomInputThroughEveryScene) {
    TempDir dir;
    dir.Enter();
    namespace fs = std::filesystem;
    fs::copy(std::string(MILTVAN_GAME_DIR) + "/System", "System", fs::copy_options::recursive);
    fs::copy_file("System/0002.mtvn", "good.mtvn");
    fs::copy_file("System/0002.mtvn", "bad.mtvn");
    if (FILE* f = std::fopen("bad.mtvn", "r+b")) {
        std::fseek(f, 4136, SEEK_SET);  // a block type, so the check sum no longer matches
        std::fputc(0x77, f);
        std::fclose(f);
    }

    const long frames = SoakFrames();
    Soak soak(dir.path());
    soak.Start();
    // The resident size at every tenth of the run: it may rise while the first scenes load and
    // the sanitizer's quarantine fills, then it must stay flat.
    long resident[11] = {};
    for (long frame = 0; frame < frames; ++frame) {
        if (frame % (frames / 10) == 0 && frame / (frames / 10) < 10)
            resident[frame / (frames / 10)] = ResidentKb();
        soak.Input();
        soak.Pass(frame);
        if (::testing::Test::HasFatalFailure()) return;
    }
    resident[10] = ResidentKb();
    EndProgram();
    std::printf("soak: %ld frames, %d restarts; resident kB at each tenth:", frames,
                soak.restarts_);
    for (long kb : resident) std::printf(" %ld", kb);
    std::printf("\n");
    for (auto& [scene, n] : soak.framesIn_) std::printf("soak: scene %d, %ld frames\n", scene, n);
    for (int scene : {0, 1, 2, 3, 10, 11, 12})
        EXPECT_TRUE(soak.visited_.count(scene)) << "scene " << scene << " never ran";
    // Flat over the second half: what grew with the frames would show there as it did before.
    // Under AddressSanitizer the 8 MB quarantine of freed memory is still filling in the second
    // half of the short run; there the long run (soak_long, 100,000 frames) holds the size flat.
#if defined(__SANITIZE_ADDRESS__)
    constexpr long kFramesToFillTheQuarantine = 50000;
#else
    constexpr long kFramesToFillTheQuarantine = 0;
#endif
    if (frames >= kFramesToFillTheQuarantine) {
        EXPECT_LT(resident[10] - resident[5], 4 * 1024);
    }
    dir.Leave();
}

}  // namespace
