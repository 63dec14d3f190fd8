// Sounds of the asset generator: synthesised effects, scores rendered through a General MIDI
// sound font, and the WAV and MP3 writers.
#pragma once

#include <string>
#include <vector>

constexpr int kAudioRate = 22050;

bool WriteWav(const std::string& path, const std::vector<float>& mono, int rate);
bool WriteMp3(const std::string& path, const std::vector<float>& mono, int rate, int kbps);

// Renders a score text (format in data/music/README) with the sound font. A looping score
// has its tail folded onto its start so that it loops without a seam. False with a message
// in *error for a bad score or sound font.
bool RenderScore(const std::string& text, const std::string& soundFont, std::vector<float>* out,
                 std::string* error);

// Sound effect n (1..13), synthesised.
std::vector<float> SynthEffect(int n);
