// Sounds of the asset generator: synthesised effects, scores rendered through a General MIDI
// sound font, loudness levelling, and the WAV and MP3 writers.
// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

// The synthesised effects keep a small rate; music and jingles are CD quality.
constexpr int kEffectRate = 22050;
constexpr int kMusicRate = 44100;

// Interleaved samples, -1..1.
struct Pcm {
    int channels = 2;
    int rate = kMusicRate;
    std::vector<float> samples;
    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

bool WriteWav(const std::string& path, const std::vector<float>& mono, int rate);

// MP3 with a LAME/Info tag that carries the encoder delay and padding, so a decoder that
// honours it returns exactly the frames given. A loop is encoded with its own end before its
// start and its start after its end: the codec then sees the music the player hears at the
// seam, and the tag's delay and padding cover the borrowed frames.
bool EncodeMp3(const Pcm& pcm, int kbps, bool loop, std::vector<unsigned char>* out);

// Renders scores (format in data/music/README.md) with one sound font, loaded once. A piece
// renders byte for byte the same only as the first piece of its renderer.
class ScoreRenderer {
   public:
    ScoreRenderer();
    ~ScoreRenderer();
    bool Load(const std::string& soundFont, std::string* error);
    // A looping score has its reverb tail folded onto its start so that it loops without a
    // seam; a jingle keeps a short faded ring-out. Levelled to the game's loudness.
    bool Render(const std::string& text, Pcm* out, std::string* error);

   private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Loudness in LUFS (ITU-R BS.1770 K-weighting with its gates), for levelling and reports.
double Loudness(const Pcm& pcm);

// Sound effect n (1..13), synthesised, mono at kEffectRate.
std::vector<float> SynthEffect(int n);

// Writes every sound effect, jingle and music track under IMAGE_DIR. Rendered music is kept in
// cacheDir by a hash of its score and of how it is made, so a rerun costs nothing for an
// unchanged score. An empty cacheDir renders everything.
bool MakeSounds(const std::string& image, const std::string& music, const std::string& soundFont,
                const std::string& cacheDir);
