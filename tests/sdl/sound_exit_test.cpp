// The SDL kit's sound at the program's end: a program that ends through exit() while a long
// track streams, without KitEnd (as Xlib ends it when the display goes away), ends cleanly; the
// audio thread goes on mixing while the kit's statics are destroyed and must not read them.
// SPDX-License-Identifier: MIT
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "kit/kit.h"
#include "kit/sdl/sdl_kit.h"

namespace {

// Device buffers mixed so far, counted on the audio thread after the music hook has run.
std::atomic<int> mixes{0};
// Set just before exit(): the waiting below is for that program only.
std::atomic<bool> endingWithMusic{false};

void CountMix(void*, Uint8*, int) { mixes++; }

// Waits (within bounds, so that a device that stops cannot hang the program) until the audio
// thread has mixed `more` buffers after now. False when it did not.
bool AudioThreadMixes(int more) {
    const int from = mixes.load();
    for (int i = 0; i < 20000 && mixes.load() < from + more; ++i) SDL_Delay(1);
    return mixes.load() >= from + more;
}

// Runs after every static destructor of the program (C++ statics end through atexit, before the
// program's own destructor functions): the audio thread mixes a few more buffers here, as it
// may while a large program takes its time to end.
__attribute__((destructor)) void LetTheAudioThreadRunAfterTheStatics() {
    if (endingWithMusic) AudioThreadMixes(3);
}

// The child program: music streaming and looping, then exit() without KitEnd. The exit codes
// other than 0 tell which step failed.
[[noreturn]] void StreamThenExit() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sdlkit::StartSound();
    if (!Mix_QuerySpec(nullptr, nullptr, nullptr)) std::_Exit(3);
    // A track of more than ten seconds: streamed through the music hook.
    const int track = LoadSound(MILTVAN_GAME_DIR "/image/BGM/BGM01.mp3", 1);
    if (track < 0) std::_Exit(4);
    if (PlaySound(track, kPlayLoop, 1) != 0) std::_Exit(5);
    Mix_SetPostMix(CountMix, nullptr);
    if (!AudioThreadMixes(2) || !IsSoundPlaying(track)) std::_Exit(6);
    endingWithMusic = true;
    std::exit(0);
}

TEST(SdlSoundExit, ExitWhileMusicStreamsWithoutKitEndEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StreamThenExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
