// MP3 decoding for the kit's sounds: the LAME/Info tag's encoder delay and padding are honoured,
// so an effect starts on its first sample and a looping track meets its start sample-exactly.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kitsound {

// True when the bytes start like an MP3 file (an ID3 tag or an MPEG audio frame), not like a
// RIFF WAVE or an Ogg file, which the mixer reads itself.
bool LooksLikeMp3(const unsigned char* data, size_t size);

// Decodes an MP3 held in memory as it is played: a few frames at a time, never the whole file.
class Mp3Stream {
   public:
    Mp3Stream();
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // Takes the file's bytes. False when they hold no MP3 audio of one or two channels.
    bool Open(std::vector<unsigned char> bytes);
    int Rate() const { return rate_; }
    int Channels() const { return channels_; }
    // Frames of one pass as the file's tag tells them (an estimate for a file without a tag).
    long long Length() const;
    // Writes up to `frames` frames of interleaved signed 16-bit samples. A looping read goes on
    // from the first frame after the last one, within the same call. Fewer frames than asked
    // only at the end of a pass that does not loop, or when the file turns out to be broken.
    int Read(int16_t* out, int frames, bool loop);
    // Back to the first frame. False when the file cannot be read again.
    bool Rewind();

   private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int rate_ = 0;
    int channels_ = 0;
};

// Decodes a whole MP3 file (for short effects). At most maxFrames frames are kept.
bool DecodeMp3(const unsigned char* data, size_t size, std::vector<int16_t>* samples, int* rate,
               int* channels, size_t maxFrames = size_t(44100) * 600);

}  // namespace kitsound
