// Asset catalogue: the load order, the image sets, the music track and the generated files.
// SPDX-License-Identifier: MIT
#include "base/assets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/asset_files.h"
#include "base/settings.h"
#include "base/system_files.h"
#include "front/front_state.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "kit/model.h"
#include "tests/support.h"

namespace {

// Every handle table flattened, so a test can tell whether anything changed.
std::vector<int> AllTables() {
    // The tables are appended in kAssetTables order and each table's handles in index order, so
    // two results compare equal only if every slot of every table holds the same handle.
    std::vector<int> all;
    for (const AssetTable& table : kAssetTables)
        all.insert(all.end(), table.handles, table.handles + table.count);
    return all;
}

// Counts every image the fake kit has ever loaded that is now marked freed; tests compare this
// count before and after a call to catch an extra or missing free.
int FreedImages() {
    int n = 0;
    for (auto& [h, info] : fake::K().images) n += info.freed ? 1 : 0;
    return n;
}

// A handle the fake kit never loaded, such as 0 or -1, gives an empty string, so a path check on
// it fails instead of reading a missing entry.
std::string ImagePath(int handle) {
    auto it = fake::K().images.find(handle);
    return it == fake::K().images.end() ? "" : it->second.path;
}

std::string SoundPath(int handle) {
    auto it = fake::K().soundsLoaded.find(handle);
    return it == fake::K().soundsLoaded.end() ? "" : it->second;
}

// An unknown handle counts as not freed, so this is true only for an image that was really loaded
// and then released.
bool ImageFreed(int handle) {
    auto it = fake::K().images.find(handle);
    return it != fake::K().images.end() && it->second.freed;
}

class Assets : public ::testing::Test {
   protected:
    // Each test starts from reset game state with pretendAssets set, so loads succeed and hand out
    // positive handles without files on disk; the missing-files test turns this off to see the -1
    // path.
    void SetUp() override {
        ResetGame();
        fake::K().pretendAssets = true;
    }
};

}  // namespace

// LoadAssets fills the start-up slots only: the opening, editor and unused effect slots stay 0
// until SwapImageSet brings them in, and the stage backdrop and music stay 0 until stage entry or
// PlayMusic.
TEST_F(Assets, LoadAssetsFillsEveryStartUpSlotAndNoSwappableOne) {
    LoadAssets();
    EXPECT_GT(BackgroundModel, 0);
    for (int slot = 1; slot < kEffectSlots; ++slot) {
        bool swappable = slot == kEffectOpeningRing || slot == kEffectOpeningCard ||
                         slot == kEffectEditorScreen || slot == kEffectEditorGridRow ||
                         slot == kEffectEditorGridColumn || slot == kEffectEditorSettings ||
                         slot == kEffectUnused;
        if (swappable)
            EXPECT_EQ(EffectImage[slot], 0) << "effect " << slot;
        else
            EXPECT_GT(EffectImage[slot], 0) << "effect " << slot;
    }
    for (int h : BlockImage) EXPECT_GT(h, 0);
    for (int h : DigitImage) EXPECT_GT(h, 0);
    for (int h : ClearImage) EXPECT_GT(h, 0);
    // These two tables are read from index 1, so index 0 is left unchecked.
    for (int n = 1; n <= 20; ++n) EXPECT_GT(BulletImage[n], 0);
    for (int n = 1; n <= 13; ++n) EXPECT_GT(SoundEffect[n], 0);
    for (int h : AreaImage) EXPECT_GT(h, 0);
    for (int h : StageCardImage) EXPECT_GT(h, 0);
    EXPECT_GT(BallImage, 0);
    EXPECT_GT(PaddleImage[1], 0);
    EXPECT_GT(PaddleImage[2], 0);
    EXPECT_EQ(StageBackdrop, 0);
    EXPECT_EQ(MusicHandle, 0);
}

// Spot checks of single slots against the game's backslash paths, for picture files, cut cells and
// sounds.
TEST_F(Assets, SlotsHoldTheirNamedFilesAndCells) {
    LoadAssets();
    EXPECT_EQ(fake::K().models[BackgroundModel], "image\\3D\\back01.mqo");
    EXPECT_EQ(ImagePath(EffectImage[kEffectLoading]), "image\\Effect\\EF03.png");
    EXPECT_EQ(ImagePath(EffectImage[kEffectIntroPage + 2]), "image\\Effect\\EF50.png");
    EXPECT_EQ(ImagePath(DigitImage[10]), "image\\Effect\\Mai1.png");
    EXPECT_EQ(ImagePath(DigitImage[12]), "image\\Effect\\Mai3.png");
    EXPECT_EQ(ImagePath(ClearImage[2]), "image\\Effect\\Clear03.png");
    EXPECT_EQ(ImagePath(BulletImage[7]), "image\\MainGame\\Danmaku\\Danmaku007.png");
    EXPECT_EQ(ImagePath(BulletRimImage[7]), "image\\MainGame\\Danmaku\\DanmakuRim007.png");
    EXPECT_EQ(ImagePath(StageCardImage[10]), "image\\MainGame\\Stage\\St10.png");
    EXPECT_EQ(ImagePath(BallImage), "image\\MainGame\\Stage\\ball1.png");
    EXPECT_EQ(ImagePath(PaddleImage[2]), "image\\MainGame\\Stage\\ber02.png");
    // Cut pictures: cell k of the table slot k, numbered row by row.
    auto& blk = fake::K().images[BlockImage[57]];
    EXPECT_EQ(blk.path, "image\\MainGame\\Block\\BlockData01.png");
    // Cell 57 of the block sheet lands in BlockImage[57], cut 32 pixels wide.
    EXPECT_EQ(blk.cell, 57);
    EXPECT_EQ(blk.width, 32);
    EXPECT_EQ(fake::K().images[DigitImage[9]].cell, 9);
    EXPECT_EQ(fake::K().images[DigitImage[9]].width, 24);
    EXPECT_EQ(fake::K().images[AreaImage[99]].cell, 99);
    EXPECT_EQ(fake::K().images[AreaImage[99]].height, 100);
    // Sound formats follow the slot.
    const char* wave[] = {"", "wav", "mp3", "mp3", "wav", "wav", "mp3", "wav",
                          "mp3", "mp3", "mp3", "wav", "mp3", "mp3"};
    // wave[n] is the extension of sound n, with index 0 padding because sounds start at 1; n = 2
    // expects "image\MSE\SE002.mp3" and n = 4 expects "SE004.wav".
    for (int n = 1; n <= 13; ++n) {
        char want[64];
        std::snprintf(want, sizeof want, "image\\MSE\\SE%03d.%s", n, wave[n]);
        EXPECT_EQ(SoundPath(SoundEffect[n]), want);
    }
}

// Every row of the asset table is loaded into its own slots, from its own file; backdrops, fields
// and tracks by their number into their one handle.
TEST_F(Assets, EveryRowIsLoadedIntoItsSlotFromItsFile) {
    LoadAssets();
    // The opening and editor sets are swapped in so their swappable effect slots hold handles the
    // loop can check.
    SwapImageSet(kSetOpening);
    SwapImageSet(kSetEditor);
    for (const AssetFile& f : kAssetFiles) {
        SCOPED_TRACE(f.path);
        if (f.set == AssetSet::English) continue;  // read in its row's place, below
        const std::string path = AssetGamePath(f);
        const AssetTable& table = kAssetTables[f.table];
        // LoadAssets leaves these rows unloaded, so each is brought in by the call that uses it:
        // backdrop 0 by the stage-file set, a track by PlayMusic, the other backdrops and the
        // fields by entering a stage.
        if (f.set == AssetSet::Backdrop || f.set == AssetSet::Music) {
            if (f.table == kTableBackdrop && f.slot == 0) SwapImageSet(kSetStageFile);
            if (f.table == kTableMusic) {
                // PlayMusic on held music only restarts it, so the track is stopped first to make
                // the next call load this row's file.
                PlayMusic(kMusicStop);
                PlayMusic(f.slot);
            }
            if (f.table == kTableField || (f.table == kTableBackdrop && f.slot > 0)) {
                // Backdrop number b shows Back0(b+1) and Field0(b+1).
                catalogue.stageBackdrop[0] = f.slot - 1;
                // The test writes entry 0 and enters stage (0,0,0), relying on that address
                // reading entry 0; a field row in slot 3 sets backdrop 2 and expects Back03 and
                // Field03.
                EnterStageImageSet(0, 0, 0);
            }
        }
        // Tables of one handle (backdrop, field, music) always keep the loaded row at index 0,
        // whatever its slot; other tables start at the row's own slot, so cell k lands at slot+k.
        const int first = table.count == 1 ? 0 : f.slot;
        for (int k = 0; k < AssetCells(f); ++k) {
            const int handle = table.handles[first + k];
            switch (f.kind) {
                case AssetKind::Picture:
                case AssetKind::Cells:
                    EXPECT_EQ(ImagePath(handle), path) << table.name << "[" << first + k << "]";
                    if (f.kind == AssetKind::Cells) {
                        // Cells are numbered from 0 within the row, row by row across the sheet,
                        // so slot first+k must hold cell k cut at the row's cell size.
                        EXPECT_EQ(fake::K().images[handle].cell, k);
                        EXPECT_EQ(fake::K().images[handle].width, f.width);
                        EXPECT_EQ(fake::K().images[handle].height, f.height);
                    }
                    break;
                case AssetKind::Sound:
                    EXPECT_EQ(SoundPath(handle), path) << table.name << "[" << first + k << "]";
                    break;
                case AssetKind::Model:
                    EXPECT_EQ(fake::K().models[handle], path);
                    break;
            }
        }
    }
}

// A row of AssetSet::English is read in place of its slot's row when the player reads English.
TEST_F(Assets, ThePlayersLanguageChoosesThePicturePages) {
    // The game is reset and reloaded per language because LoadAssets reads settings.language when
    // choosing between a slot's two rows.
    for (const char* language : {"ja", "en"}) {
        SCOPED_TRACE(language);
        ResetGame();
        fake::K().pretendAssets = true;
        settings.language = language;
        LoadAssets();
        const AssetFile* row =
            FindAssetFile(kTableEffect, kEffectPicturePages, std::string(language) == "en");
        // An absent row stops this iteration before the pointer is dereferenced.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(ImagePath(EffectImage[kEffectPicturePages]), AssetGamePath(*row));
    }
}

TEST_F(Assets, LoadOrderFollowsTheCatalogue) {
    LoadAssets();
    // Handles are handed out in load order, so comparing them compares load times.
    EXPECT_LT(EffectImage[kEffectLoading], EffectImage[kEffectVeil]);
    EXPECT_LT(EffectImage[kEffectVeil], BlockImage[0]);
    EXPECT_LT(BlockImage[199], DigitImage[0]);
    // Digit cells 0 to 9 come from one sheet and slots 10 to 12 from the separate Mai pictures,
    // which load after the sheet.
    EXPECT_LT(DigitImage[9], DigitImage[10]);
    EXPECT_LT(DigitImage[12], ClearImage[0]);
    EXPECT_LT(ClearImage[2], BulletImage[1]);
    EXPECT_LT(BulletImage[20], SoundEffect[1]);
    EXPECT_LT(SoundEffect[13], EffectImage[kEffectTitleItem]);
    EXPECT_LT(EffectImage[kEffectTitleItem + 4], EffectImage[kEffectClearFill]);
    EXPECT_LT(EffectImage[kEffectClearBanner2], EffectImage[kEffectNotice]);
    EXPECT_LT(EffectImage[kEffectIntroPage + 2], AreaImage[0]);
    EXPECT_LT(AreaImage[99], StageCardImage[0]);
    EXPECT_LT(StageCardImage[10], EffectImage[kEffectSelectOverlay]);
    EXPECT_LT(EffectImage[kEffectPause], EffectImage[kEffectDamageRing]);
    EXPECT_LT(EffectImage[kEffectDamageRing + 3], BallImage);
    EXPECT_LT(BallImage, PaddleImage[1]);
    EXPECT_LT(PaddleImage[1], PaddleImage[2]);
}

TEST_F(Assets, CodesWithoutASetChangeNothing) {
    LoadAssets();
    // The opening and editor sets are held first, so a stray free or reload by any code below
    // would show in the tables or counts.
    SwapImageSet(7);
    SwapImageSet(10);
    auto before = AllTables();
    size_t images = fake::K().images.size();
    int freed = FreedImages();
    // These codes, including the out-of-range -1 and 1000, select no set; none of them may load,
    // free or move a handle.
    for (int code : {1, 3, 4, 6, 8, 9, 11, 14, -1, 1000}) {
        SwapImageSet(code);
        EXPECT_EQ(AllTables(), before) << "code " << code;
        EXPECT_EQ(fake::K().images.size(), images) << "code " << code;
        EXPECT_EQ(FreedImages(), freed) << "code " << code;
    }
    // No code played music, so the fake kit recorded no sound call.
    EXPECT_TRUE(fake::K().sounds.empty());
}

// Code 10 loads these four editor slots and code 2 frees them and zeroes them.
constexpr int kEditorSlots[] = {kEffectEditorScreen, kEffectEditorGridRow, kEffectEditorGridColumn,
                                kEffectEditorSettings};

TEST_F(Assets, EditorSetLoadsAndFreesToZero) {
    SwapImageSet(2);  // nothing held: frees nothing
    EXPECT_EQ(FreedImages(), 0);
    for (int slot : kEditorSlots) EXPECT_EQ(EffectImage[slot], 0);

    SwapImageSet(10);
    int held[4];
    int i = 0;
    for (int slot : kEditorSlots) {
        held[i++] = EffectImage[slot];
        char want[40];
        // The file is named after the slot number, padded by %02d to two digits.
        std::snprintf(want, sizeof want, "image\\Effect\\EF%02d.png", slot);
        EXPECT_EQ(ImagePath(EffectImage[slot]), want);
    }
    SwapImageSet(2);
    // Leaving marks each held editor image freed and resets its slot to 0, which is why a second
    // leave finds nothing to free.
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(ImageFreed(held[k]));
    for (int slot : kEditorSlots) EXPECT_EQ(EffectImage[slot], 0);
    EXPECT_EQ(FreedImages(), 4);
    SwapImageSet(2);  // a second leave frees nothing more
    EXPECT_EQ(FreedImages(), 4);
}

// Entering the editor set while it is held frees the old images before loading new ones, so the
// slot gets a fresh, larger handle.
TEST_F(Assets, EditorSetEnteredTwiceDoesNotLeak) {
    SwapImageSet(10);
    int first = EffectImage[kEffectEditorScreen];
    SwapImageSet(10);
    EXPECT_TRUE(ImageFreed(first));
    EXPECT_NE(EffectImage[kEffectEditorScreen], first);
    EXPECT_FALSE(ImageFreed(EffectImage[kEffectEditorScreen]));
}

// Unlike the editor set, code 5 frees the opening images but leaves their old handle values in the
// slots.
TEST_F(Assets, OpeningSetLoadsThenFreesKeepingHandles) {
    SwapImageSet(7);
    int ring = EffectImage[kEffectOpeningRing], card = EffectImage[kEffectOpeningCard];
    EXPECT_EQ(ImagePath(ring), "image\\Effect\\EF01.png");
    EXPECT_EQ(ImagePath(card), "image\\Effect\\EF02.png");
    SwapImageSet(5);
    EXPECT_TRUE(ImageFreed(ring));
    EXPECT_TRUE(ImageFreed(card));
    EXPECT_EQ(EffectImage[kEffectOpeningRing], ring);
    EXPECT_EQ(EffectImage[kEffectOpeningCard], card);
}

TEST_F(Assets, StageEntryLoadsBackdropFieldAndMusicByBackdropNumber) {
    struct Case {
        int backdrop;
        const char* picture;  // nullptr: nothing loaded
        const char* field;
        const char* music;
        // True when the music handle is smaller than the backdrop handle, meaning the music loaded
        // first.
        bool musicFirst;
    };
    // Backdrop b maps to Back0(b+1), Field0(b+1) and BGM0(b+4): backdrop 0 gives BGM04 and
    // backdrop 3 gives BGM07; numbers 4, -1 and 1<<30 load nothing.
    const Case cases[] = {
        {0, "image\\MainGame\\StageBack\\Back01.png", "image\\MainGame\\StageBack\\Field01.png",
         "image\\BGM\\BGM04.mp3", false},
        {1, "image\\MainGame\\StageBack\\Back02.png", "image\\MainGame\\StageBack\\Field02.png",
         "image\\BGM\\BGM05.mp3", false},
        {2, "image\\MainGame\\StageBack\\Back03.png", "image\\MainGame\\StageBack\\Field03.png",
         "image\\BGM\\BGM06.mp3", false},
        {3, "image\\MainGame\\StageBack\\Back04.png", "image\\MainGame\\StageBack\\Field04.png",
         "image\\BGM\\BGM07.mp3", true},
        {4, nullptr, nullptr, nullptr, false},
        {-1, nullptr, nullptr, nullptr, false},
        {1 << 30, nullptr, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        ResetGame();
        fake::K().pretendAssets = true;
        // Track 3 is held before entry so the test can see stage entry free it and play its own
        // track.
        PlayMusic(3);  // the stage select's music is held
        int selectMusic = MusicHandle;
        catalogue.stageBackdrop[StageFlatIndex(2, 3, 4)] = c.backdrop;
        EnterStageImageSet(2, 3, 4);
        if (!c.picture) {
            EXPECT_EQ(StageBackdrop, 0) << c.backdrop;
            EXPECT_EQ(StageField, 0) << c.backdrop;
            EXPECT_EQ(MusicHandle, selectMusic) << c.backdrop;
            // The only recorded sound call is the track-3 play, so a rejected backdrop neither
            // stops the held music nor plays anything.
            EXPECT_EQ(fake::K().sounds.size(), 1u) << c.backdrop;
            continue;
        }
        EXPECT_EQ(ImagePath(StageBackdrop), c.picture);
        EXPECT_EQ(ImagePath(StageField), c.field);
        EXPECT_EQ(SoundPath(MusicHandle), c.music);
        EXPECT_TRUE(fake::K().freedSounds[selectMusic]);
        // Stage music is played exactly once after it loads.
        EXPECT_EQ(fake::PlaysOf(MusicHandle), 1);
        // Handles grow with load order: the fourth theme loads its music first.
        EXPECT_EQ(MusicHandle < StageBackdrop, c.musicFirst) << c.backdrop;
    }
}

TEST_F(Assets, StageEntryRejectsAddressesOutsideTheCatalogue) {
    // Kinds 3 and -1, areas 100 and -1 and stages 10 and -1 are all rejected: nothing loads, not
    // even music.
    for (auto [kind, area, st] : {std::tuple{0, 100, 0}, {0, -1, 0}, {0, 0, 10}, {3, 0, 0},
                                  {-1, 0, 0}, {2, 0, -1}}) {
        EnterStageImageSet(kind, area, st);
        EXPECT_EQ(StageBackdrop, 0);
        EXPECT_EQ(MusicHandle, 0);
    }
}

TEST_F(Assets, StageSetLoadsTheStagesBackdropFieldAndMusic) {
    // Backdrop 2 at address (0,2,5) expects Back03, Field03 and BGM06.
    catalogue.stageBackdrop[StageFlatIndex(0, 2, 5)] = 2;
    EnterStageImageSet(0, 2, 5);
    EXPECT_EQ(ImagePath(StageBackdrop), "image\\MainGame\\StageBack\\Back03.png");
    EXPECT_EQ(SoundPath(MusicHandle), "image\\BGM\\BGM06.mp3");

    EXPECT_EQ(ImagePath(StageField), "image\\MainGame\\StageBack\\Field03.png");

    int backdrop = StageBackdrop, field = StageField;
    // Code 0 frees both stage images, but only the field slot is zeroed.
    SwapImageSet(0);
    EXPECT_TRUE(ImageFreed(backdrop));
    EXPECT_TRUE(ImageFreed(field));
    EXPECT_EQ(StageBackdrop, backdrop);  // the slot keeps the freed value
    EXPECT_EQ(StageField, 0);            // play falls back to effect image 38
    SwapImageSet(0);                     // and freeing again touches nothing
    // Only the backdrop and the field were ever loaded, and each was freed once despite the second
    // code 0.
    EXPECT_EQ(FreedImages(), 2);
}

// Backdrop 1 gives Field02 and backdrop 3 gives Field04; entering the second stage frees the first
// field, and code 13 frees the second and zeroes the slot.
TEST_F(Assets, AFieldIsFreedBeforeTheNextIsLoadedAndAStageFilePlaysWithoutOne) {
    catalogue.stageBackdrop[StageFlatIndex(0, 0, 1)] = 1;
    catalogue.stageBackdrop[StageFlatIndex(0, 0, 2)] = 3;
    EnterStageImageSet(0, 0, 1);
    const int first = StageField;
    EnterStageImageSet(0, 0, 2);
    EXPECT_TRUE(ImageFreed(first));
    EXPECT_EQ(ImagePath(StageField), "image\\MainGame\\StageBack\\Field04.png");
    const int second = StageField;
    SwapImageSet(13);
    EXPECT_TRUE(ImageFreed(second));
    EXPECT_EQ(StageField, 0);
}

// Code 13 frees the held title track, then loads BGM09 before Back00, so the music handle is the
// smaller one.
TEST_F(Assets, StageFileSetPlaysTrackNineAndLoadsBackdropZero) {
    PlayMusic(1);
    int title = MusicHandle;
    SwapImageSet(13);
    EXPECT_TRUE(fake::K().freedSounds[title]);
    EXPECT_EQ(SoundPath(MusicHandle), "image\\BGM\\BGM09.mp3");
    EXPECT_EQ(ImagePath(StageBackdrop), "image\\MainGame\\StageBack\\Back00.png");
    EXPECT_LT(MusicHandle, StageBackdrop);
}

TEST_F(Assets, PlayMusicSequences) {
    PlayMusic(0);  // nothing held: harmless
    EXPECT_EQ(MusicHandle, 0);
    EXPECT_TRUE(fake::K().sounds.empty());

    PlayMusic(1);
    int title = MusicHandle;
    EXPECT_EQ(SoundPath(title), "image\\BGM\\BGM01.mp3");
    ASSERT_EQ(fake::K().sounds.size(), 1u);
    EXPECT_EQ(fake::K().sounds[0].mode, kPlayLoop);
    EXPECT_EQ(fake::K().sounds[0].fromTop, 1);

    // Held music is restarted rather than replaced by track 4, so changing tracks needs
    // PlayMusic(0) first.
    PlayMusic(4);  // held music restarts; nothing is loaded
    EXPECT_EQ(MusicHandle, title);
    EXPECT_EQ(fake::K().soundsLoaded.size(), 1u);
    EXPECT_EQ(fake::PlaysOf(title), 2);

    // Track 0 stops the music, frees the handle, zeroes MusicHandle and records a Stop call.
    PlayMusic(0);
    EXPECT_EQ(MusicHandle, 0);
    EXPECT_TRUE(fake::K().freedSounds[title]);
    EXPECT_EQ(fake::K().sounds.back().op, fake::SoundCall::Stop);

    PlayMusic(4);
    EXPECT_EQ(SoundPath(MusicHandle), "image\\BGM\\BGM04.mp3");

    int held = MusicHandle;
    // Track numbers 10, -1 and 99 are ignored: the held track is neither replaced nor played
    // again.
    for (int bad : {10, -1, 99}) PlayMusic(bad);
    EXPECT_EQ(MusicHandle, held);
    EXPECT_EQ(fake::PlaysOf(held), 1);
}

TEST_F(Assets, MissingFilesLeaveMinusOneAndTheGameRunsOn) {
    // With pretendAssets off and the working directory an empty temp folder, every load fails and
    // stores -1, while the unused slot, never loaded, keeps 0.
    fake::K().pretendAssets = false;
    TempDir dir;
    dir.Enter();
    LoadAssets();
    EXPECT_EQ(BackgroundModel, -1);
    EXPECT_EQ(EffectImage[kEffectLoading], -1);
    EXPECT_EQ(EffectImage[kEffectUnused], 0);
    EXPECT_EQ(BlockImage[0], -1);
    EXPECT_EQ(DigitImage[12], -1);
    EXPECT_EQ(SoundEffect[13], -1);
    EXPECT_EQ(AreaImage[50], -1);
    EXPECT_EQ(PaddleImage[2], -1);

    PlayMusic(1);
    EXPECT_EQ(MusicHandle, -1);
    PlayMusic(0);
    EXPECT_EQ(MusicHandle, 0);
    SwapImageSet(10);
    EXPECT_EQ(EffectImage[kEffectEditorScreen], -1);
    SwapImageSet(2);  // a failed set still counts as held: it is cleared
    EXPECT_EQ(EffectImage[kEffectEditorScreen], 0);
    SwapImageSet(13);
    EXPECT_EQ(StageBackdrop, -1);
    SwapImageSet(0);
    // Drawing with a -1 handle records no draw, so a game with missing files keeps running without
    // pictures.
    DrawImage(0, 0, EffectImage[kEffectLoading], 1);
    PlaySound(SoundEffect[2], kPlayOnce);
    EXPECT_TRUE(fake::K().draws.empty());
    // Restores the working directory so later tests find their files.
    dir.Leave();
}

// ---- the generated game folder ----

namespace {

// A PNG opens with an 8-byte signature and then the IHDR chunk, whose big-endian width and height
// sit at bytes 16 and 20; bytes 00 00 01 40 at 16 read as width 320.
bool ReadPngSize(const std::string& path, int* w, int* h) {
    std::ifstream in(path, std::ios::binary);
    unsigned char b[24] = {};
    if (!in.read(reinterpret_cast<char*>(b), 24)) return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (b[i] != sig[i]) return false;
    auto be32 = [&](int o) {
        return int((unsigned(b[o]) << 24) | (unsigned(b[o + 1]) << 16) |
                   (unsigned(b[o + 2]) << 8) | unsigned(b[o + 3]));
    };
    *w = be32(16);
    *h = be32(20);
    return true;
}

// Opening at the end makes tellg the file length; a file that cannot be opened gives -1.
long FileSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? long(in.tellg()) : -1;
}

// The first bytes say what a file is: a wave file, an MP3 stream or the text model.
std::string Kind(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char b[20] = {};
    in.read(reinterpret_cast<char*>(b), sizeof b);
    if (in.gcount() < 12) return "short";
    if (std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0) return "wav";
    // An MP3 either starts with an ID3 tag or with a frame sync: 0xFF and the top three bits of
    // the next byte set.
    if (std::memcmp(b, "ID3", 3) == 0 || (b[0] == 0xff && (b[1] & 0xe0) == 0xe0)) return "mp3";
    // The model header needs all 20 bytes; the buffer is zeroed first, so a shorter file cannot
    // match it.
    if (std::memcmp(b, "Metasequoia Document", 20) == 0) return "mqo";
    return "unknown";
}

}  // namespace

// The host path of a row in the built game folder.
std::string GeneratedPath(const AssetFile& f) {
    // Row paths use backslashes; they become slashes under MILTVAN_GAME_DIR/image so the host file
    // system can open them.
    std::string rel = f.path;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return MILTVAN_GAME_DIR "/image/" + rel;
}

// Sounds and models are checked by their header matching the extension and by a size over 400
// bytes; pictures by PNG dimensions equal to cell size times cells across and down, so 32-wide
// cells with 10 across need width 320.
TEST(GeneratedAssets, EveryRowOfTheAssetTableIsGeneratedWithItsSize) {
    for (const AssetFile& f : kAssetFiles) {
        const std::string path = GeneratedPath(f);
        if (f.kind == AssetKind::Sound || f.kind == AssetKind::Model) {
            std::string ext = path.substr(path.rfind('.') + 1);
            EXPECT_EQ(Kind(path), ext) << path;
            EXPECT_GT(FileSize(path), 400) << path;
            continue;
        }
        int w = 0, h = 0;
        // An unreadable picture stops the whole test, because its size would be meaningless.
        ASSERT_TRUE(ReadPngSize(path, &w, &h)) << path;
        EXPECT_EQ(w, f.width * f.across) << path;
        EXPECT_EQ(h, f.height * f.down) << path;
    }
    // EF09 does not exist: nothing ever draws effect picture 9.
    EXPECT_EQ(FindAssetFile(kTableEffect, kEffectUnused), nullptr);
    EXPECT_EQ(FileSize(MILTVAN_GAME_DIR "/image/Effect/EF09.png"), -1);
}

TEST(GeneratedAssets, TheGeneratorMakesNoFileTheAssetTableLacks) {
    std::set<std::string> rows;
    for (const AssetFile& f : kAssetFiles) {
        // Each row must have its own file, and FindAssetFile must return this very row for its
        // table, slot and language, so no two rows share a slot.
        EXPECT_TRUE(rows.insert(GeneratedPath(f)).second) << f.path << " has two rows";
        EXPECT_EQ(FindAssetFile(f.table, f.slot, f.set == AssetSet::English), &f)
            << f.path << " shares its slot";
    }
    // Played by its name as the opening starts, into no slot.
    const std::string openingSound = MILTVAN_GAME_DIR "/image/NSE/NoMemSE01.mp3";
    EXPECT_EQ(Kind(openingSound), "mp3");
    size_t files = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(MILTVAN_GAME_DIR "/image")) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        if (path == openingSound) continue;
        files += 1;
        EXPECT_EQ(rows.count(path), 1u) << path << " is generated but has no row";
    }
    // Every counted file is a row and the rows are unique, so equal counts also mean no row lacks
    // its file.
    EXPECT_EQ(files, rows.size());
}

TEST(GeneratedAssets, TheGameLoadsEveryGeneratedFile) {
    ResetGame();
    // Asset paths are relative, so the game folder becomes the working directory while loading and
    // the old one is restored before the checks.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(MILTVAN_GAME_DIR), 0);
    LoadAssets();
    // The opening, editor and stage-file sets fill the swappable slots and the backdrop and music
    // handles, so all of them can be checked.
    SwapImageSet(7);
    SwapImageSet(10);
    SwapImageSet(13);
    ASSERT_EQ(chdir(previous), 0);
    for (const AssetTable& table : kAssetTables)
        for (int i = 0; i < table.count; ++i)
            EXPECT_GE(table.handles[i], 0) << table.name << "[" << i << "] did not load";
    EXPECT_GT(BackgroundModel, 0);
    EXPECT_GT(StageBackdrop, 0);
    EXPECT_GT(MusicHandle, 0);
}

TEST(GeneratedAssets, TheModelIsAReadableTextModel) {
    std::ifstream in(MILTVAN_GAME_DIR "/image/3D/back01.mqo", std::ios::binary);
    // The model is read whole as bytes, which is the form ParseModel takes.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    Model model;
    ASSERT_TRUE(ParseModel(bytes, &model));
    size_t faces = 0;
    for (auto& o : model.objects) faces += o.faces.size();
    // Faces are summed over all objects of the model.
    EXPECT_GE(faces, 200u);
    EXPECT_FALSE(model.materials.empty());
}
