// SDL backend: sound effects through SDL_mixer channels, long tracks streamed through the mixer's
// music hook and looped sample-exactly; silent when there is no audio device.
// SPDX-License-Identifier: MIT
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/sdl/sdl_kit.h"
#include "kit/sound_stream.h"

namespace sdlkit {
namespace {

constexpr int kChannels = 64;
constexpr int kMaxBuffers = 16;
constexpr int kRate = 44100;
constexpr int kDeviceFrames = 1024;  // 23 ms: effects start that soon after PlaySound
// MP3s longer than this are streamed as they play; shorter ones are decoded once.
constexpr long long kStreamFrames = 10LL * kRate;

// A track decoded as it plays. The audio thread reads it inside the music hook; the game
// thread changes it only while holding streamLock.
struct Stream {
    kitsound::Mp3Stream mp3;
    bool playing = false;
    bool loop = false;
    int volume = MIX_MAX_VOLUME;
};

// A loaded sound: one decoded chunk played on up to `buffers` mixer channels at once, or a
// stream (one voice; playing it again starts it from the top).
struct Sound {
    bool live = false;
    Mix_Chunk* chunk = nullptr;  // null when the kit runs silent or the sound is streamed
    Stream* stream = nullptr;
    int buffers = 1;
    int volume = 255;
    int channels[kMaxBuffers];    // channel of each buffer, -1 when none
    Uint32 started[kMaxBuffers];  // when each buffer last started, to pick the oldest
};

bool audioOpen = false;
std::vector<Sound> sounds;              // handle h lives at sounds[h - 1]; handles are never reused
int channelOwner[kChannels];            // sound handle that last started each channel
std::map<std::string, int> fileSounds;  // PlaySoundFile's sounds by path

std::mutex streamLock;
std::vector<std::unique_ptr<Stream>> streams;  // owned here, read by the audio thread
std::vector<Sint16> mixScratch;
// The player's volumes, 0..MIX_MAX_VOLUME: the streamed tracks (the music) and every other sound.
int musicLevel = MIX_MAX_VOLUME, effectsLevel = MIX_MAX_VOLUME;

// A program that ends without KitEnd (an exit() from a library, as Xlib's when the display goes
// away) still has the device running while the statics above are destroyed: the hook is taken
// off first, so that the audio thread never reads a freed stream. Defined after what the hook
// reads, so destroyed before it.
struct HookOffAtExit {
    ~HookOffAtExit() {
        if (audioOpen) Mix_HookMusic(nullptr, nullptr);
    }
} hookOffAtExit;

// The mixer's music hook: adds every playing stream to the device buffer (stereo, 16-bit,
// kRate, as the device was opened).
void MixStreams(void*, Uint8* bytes, int len) {
    Sint16* out = reinterpret_cast<Sint16*>(bytes);
    const int frames = len / int(2 * sizeof(Sint16));
    std::memset(bytes, 0, size_t(len));
    std::lock_guard<std::mutex> guard(streamLock);
    for (auto& s : streams) {
        if (!s->playing) continue;
        const int ch = s->mp3.Channels();
        mixScratch.resize(size_t(frames) * size_t(ch));
        int got = s->mp3.Read(mixScratch.data(), frames, s->loop);
        if (got < frames) s->playing = false;  // a track that does not loop has ended
        for (int f = 0; f < got; ++f)
            for (int c = 0; c < 2; ++c) {
                int v = mixScratch[size_t(f * ch + (ch == 2 ? c : 0))] * s->volume * musicLevel /
                        (MIX_MAX_VOLUME * MIX_MAX_VOLUME);
                int sum = out[2 * f + c] + v;
                out[2 * f + c] = Sint16(std::clamp(sum, -32768, 32767));
            }
    }
}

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

void DropStream(Stream* stream) {
    std::lock_guard<std::mutex> guard(streamLock);
    streams.erase(
        std::remove_if(streams.begin(), streams.end(),
                       [&](const std::unique_ptr<Stream>& p) { return p.get() == stream; }),
        streams.end());
}

// A RIFF WAVE of 16-bit samples in memory, so that the mixer converts it to the device format.
std::vector<Uint8> WaveOf(const std::vector<int16_t>& samples, int rate, int channels) {
    std::vector<Uint8> w;
    auto u32 = [&](Uint32 v) {
        for (int i = 0; i < 4; ++i) w.push_back(Uint8(v >> (8 * i)));
    };
    auto u16 = [&](Uint16 v) {
        w.push_back(Uint8(v));
        w.push_back(Uint8(v >> 8));
    };
    const Uint32 bytes = Uint32(samples.size() * 2);
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    u32(36 + bytes);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(Uint16(channels));
    u32(Uint32(rate));
    u32(Uint32(rate * channels * 2));
    u16(Uint16(channels * 2));
    u16(16);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    u32(bytes);
    for (int16_t s : samples) u16(Uint16(s));
    return w;
}

}  // namespace

void StartSound() {
    for (int& o : channelOwner) o = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    // The device gets exactly this format (SDL converts behind it if the hardware differs), so
    // streamed tracks can be added to its buffer as they are decoded.
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, kDeviceFrames, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(kChannels);
    Mix_Volume(-1, effectsLevel);
    Mix_HookMusic(MixStreams, nullptr);
    audioOpen = true;
}

void EndSound() {
    if (audioOpen) {
        Mix_HookMusic(nullptr, nullptr);
        Mix_HaltChannel(-1);
    }
    for (Sound& s : sounds)
        if (s.chunk) Mix_FreeChunk(s.chunk);
    sounds.clear();
    fileSounds.clear();
    {
        std::lock_guard<std::mutex> guard(streamLock);
        streams.clear();
    }
    if (audioOpen) {
        Mix_CloseAudio();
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
        if (kitsound::LooksLikeMp3(bytes.data(), bytes.size())) {
            // MP3s go through the gapless decoder: a long track of the device's own format is
            // streamed; anything else is decoded once and handed to the mixer as a WAVE.
            auto stream = std::make_unique<sdlkit::Stream>();
            if (!stream->mp3.Open(bytes)) return -1;
            if (stream->mp3.Length() > sdlkit::kStreamFrames &&
                stream->mp3.Rate() == sdlkit::kRate) {
                s.stream = stream.get();
                std::lock_guard<std::mutex> guard(sdlkit::streamLock);
                sdlkit::streams.push_back(std::move(stream));
            } else {
                std::vector<int16_t> pcm;
                int rate = 0, channels = 0;
                if (!kitsound::DecodeMp3(bytes.data(), bytes.size(), &pcm, &rate, &channels))
                    return -1;
                std::vector<Uint8> wave = sdlkit::WaveOf(pcm, rate, channels);
                SDL_RWops* rw = SDL_RWFromConstMem(wave.data(), int(wave.size()));
                s.chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
                if (!s.chunk) return -1;
            }
        } else {
            SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
            s.chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
            if (!s.chunk) return -1;
        }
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
    if (s->stream) sdlkit::DropStream(s->stream);
    *s = Sound{};
    return 0;
}

int PlaySound(int sound, int mode, int fromTop) {
    Sound* s = sdlkit::SoundOf(sound);
    if (!s) return -1;
    if (s->stream) {
        std::lock_guard<std::mutex> guard(sdlkit::streamLock);
        sdlkit::Stream& st = *s->stream;
        if (st.playing && !fromTop) return 0;  // keeps sounding where it is
        if (!st.mp3.Rewind()) return -1;
        st.loop = mode == kPlayLoop;
        st.playing = true;
        return 0;
    }
    if (!s->chunk) return 0;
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
    if (s->stream) {
        std::lock_guard<std::mutex> guard(sdlkit::streamLock);
        s->stream->playing = false;
    }
    return 0;
}

int IsSoundPlaying(int sound) {
    Sound* s = sdlkit::SoundOf(sound);
    if (!s) return 0;
    if (s->stream) {
        std::lock_guard<std::mutex> guard(sdlkit::streamLock);
        return s->stream->playing ? 1 : 0;
    }
    if (!s->chunk) return 0;
    for (int b = 0; b < s->buffers; ++b)
        if (sdlkit::BufferPlaying(sound, *s, b)) return 1;
    return 0;
}

int SetSoundVolume(int volume, int sound) {
    Sound* s = sdlkit::SoundOf(sound);
    if (!s) return -1;
    s->volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
    const int mixVolume = (s->volume * MIX_MAX_VOLUME + 127) / 255;
    if (s->chunk) Mix_VolumeChunk(s->chunk, mixVolume);
    if (s->stream) {
        std::lock_guard<std::mutex> guard(sdlkit::streamLock);
        s->stream->volume = mixVolume;
    }
    return 0;
}

int SetVolumes(int musicPercent, int effectsPercent) {
    const int music = std::clamp(musicPercent, 0, 100) * MIX_MAX_VOLUME / 100;
    const int effects = std::clamp(effectsPercent, 0, 100) * MIX_MAX_VOLUME / 100;
    {
        std::lock_guard<std::mutex> guard(sdlkit::streamLock);
        sdlkit::musicLevel = music;
    }
    sdlkit::effectsLevel = effects;
    if (sdlkit::audioOpen) Mix_Volume(-1, effects);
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
