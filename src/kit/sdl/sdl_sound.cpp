// SDL backend: sound effects and music through SDL_mixer; silent when there is no audio device.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <map>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/sdl/sdl_kit.h"

namespace sdlkit {
namespace {

constexpr int kChannels = 64;
constexpr int kMaxBuffers = 16;

// A loaded sound: one decoded chunk played on up to `buffers` mixer channels at once.
struct Sound {
    bool live = false;
    Mix_Chunk* chunk = nullptr;  // null when the kit runs silent
    int buffers = 1;
    int volume = 255;
    int channels[kMaxBuffers];    // channel of each buffer, -1 when none
    Uint32 started[kMaxBuffers];  // when each buffer last started, to pick the oldest
};

bool audioOpen = false;
std::vector<Sound> sounds;              // handle h lives at sounds[h - 1]; handles are never reused
int channelOwner[kChannels];            // sound handle that last started each channel
std::map<std::string, int> fileSounds;  // PlaySoundFile's sounds by path

Sound* SoundOf(int handle) {
    if (handle <= 0 || size_t(handle) > sounds.size()) return nullptr;
    Sound& s = sounds[size_t(handle) - 1];
    return s.live ? &s : nullptr;
}

// True while buffer b of the sound still sounds on its channel.
bool BufferPlaying(int handle, const Sound& s, int b) {
    const int ch = s.channels[b];
    return ch >= 0 && channelOwner[ch] == handle && Mix_Playing(ch) && Mix_GetChunk(ch) == s.chunk;
}

void StopBuffers(int handle, Sound& s) {
    for (int b = 0; b < s.buffers; ++b) {
        if (BufferPlaying(handle, s, b)) Mix_HaltChannel(s.channels[b]);
        s.channels[b] = -1;
    }
}

}  // namespace

void StartSound() {
    for (int& o : channelOwner) o = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(kChannels);
    audioOpen = true;
}

void EndSound() {
    if (audioOpen) Mix_HaltChannel(-1);
    for (Sound& s : sounds)
        if (s.chunk) Mix_FreeChunk(s.chunk);
    sounds.clear();
    fileSounds.clear();
    if (audioOpen) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    audioOpen = false;
}

}  // namespace sdlkit

using sdlkit::Sound;

int LoadSound(const char* path, int buffers) {
    std::vector<unsigned char> bytes;
    if (!path || !ReadAssetFile(path, &bytes) || bytes.empty() || bytes.size() > size_t(INT32_MAX))
        return -1;
    Sound s;
    s.live = true;
    s.buffers = buffers < 1 ? 1 : buffers > sdlkit::kMaxBuffers ? sdlkit::kMaxBuffers : buffers;
    for (int b = 0; b < sdlkit::kMaxBuffers; ++b) {
        s.channels[b] = -1;
        s.started[b] = 0;
    }
    if (sdlkit::audioOpen) {
        // Music is decoded whole as well: a track of a few minutes is some tens of megabytes at
        // most, and one code path serves effects, jingles and loops alike.
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
        s.chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!s.chunk) return -1;
    }
    sdlkit::sounds.push_back(s);
    return int(sdlkit::sounds.size());
}

int FreeSound(int sound) {
    Sound* s = sdlkit::SoundOf(sound);
    if (!s) return -1;
    if (s->chunk) {
        sdlkit::StopBuffers(sound, *s);
        Mix_FreeChunk(s->chunk);
    }
    *s = Sound{};
    return 0;
}

int PlaySound(int sound, int mode, int fromTop) {
    Sound* s = sdlkit::SoundOf(sound);
    if (!s || !s->chunk) return s ? 0 : -1;
    int freeBuffer = -1, oldest = 0;
    bool anyPlaying = false;
    for (int b = 0; b < s->buffers; ++b) {
        if (sdlkit::BufferPlaying(sound, *s, b)) {
            anyPlaying = true;
            if (s->started[b] < s->started[oldest]) oldest = b;
        } else if (freeBuffer < 0) {
            freeBuffer = b;
        }
    }
    if (anyPlaying && !fromTop) return 0;  // keeps sounding where it is
    int b = freeBuffer >= 0 ? freeBuffer : oldest;
    if (freeBuffer < 0) Mix_HaltChannel(s->channels[b]);
    const int ch = Mix_PlayChannel(-1, s->chunk, mode == kPlayLoop ? -1 : 0);
    if (ch < 0 || ch >= sdlkit::kChannels) return -1;
    sdlkit::channelOwner[ch] = sound;
    s->channels[b] = ch;
    s->started[b] = SDL_GetTicks();
    return 0;
}

int StopSound(int sound) {
    Sound* s = sdlkit::SoundOf(sound);
    if (!s) return -1;
    if (s->chunk) sdlkit::StopBuffers(sound, *s);
    return 0;
}

int IsSoundPlaying(int sound) {
    Sound* s = sdlkit::SoundOf(sound);
    if (!s || !s->chunk) return 0;
    for (int b = 0; b < s->buffers; ++b)
        if (sdlkit::BufferPlaying(sound, *s, b)) return 1;
    return 0;
}

int SetSoundVolume(int volume, int sound) {
    Sound* s = sdlkit::SoundOf(sound);
    if (!s) return -1;
    s->volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
    if (s->chunk) Mix_VolumeChunk(s->chunk, (s->volume * MIX_MAX_VOLUME + 127) / 255);
    return 0;
}

int PlaySoundFile(const char* path, int mode) {
    if (!path) return -1;
    auto it = sdlkit::fileSounds.find(path);
    int handle = it != sdlkit::fileSounds.end() ? it->second : -1;
    if (handle < 0) {
        handle = LoadSound(path, 1);
        if (handle < 0) return -1;
        sdlkit::fileSounds[path] = handle;
    }
    return PlaySound(handle, mode, 1);
}
