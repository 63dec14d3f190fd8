// Sound effects, score rendering, loudness levelling and the sound file writers.
// SPDX-License-Identifier: MIT
#include "audio.h"

#include <fluidsynth.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "base/assets.h"
#include "score.h"

bool WriteWav(const std::string& path, const std::vector<float>& mono, int rate) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) {
        unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](uint16_t v) {
        unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    uint32_t bytes = uint32_t(mono.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    for (float s : mono) u16(uint16_t(int16_t(std::lround(std::clamp(s, -1.f, 1.f) * 32767))));
    return std::fclose(f) == 0;
}

// ---- MP3 ----

namespace {

// The LAME tag's own check sum (CRC-16, polynomial 0x8005 reflected, starting at 0).
uint16_t TagCrc(const unsigned char* p, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// Adds frames to the delay and padding that the tag in the first frame announces.
bool WidenTagTrim(unsigned char* frame, size_t size, int moreDelay, int morePadding) {
    size_t info = 0;
    for (size_t i = 4; i + 4 <= size && i < 64; ++i)
        if (!std::memcmp(frame + i, "Info", 4) || !std::memcmp(frame + i, "Xing", 4)) {
            info = i;
            break;
        }
    if (!info || info + 156 > size || std::memcmp(frame + info + 120, "LAME", 4)) return false;
    unsigned char* trim = frame + info + 141;
    const size_t crcAt = info + 154;
    uint16_t stored = uint16_t(frame[crcAt] << 8 | frame[crcAt + 1]);
    if (TagCrc(frame, crcAt) != stored) return false;  // not the tag we know how to change
    int delay = trim[0] << 4 | trim[1] >> 4;
    int padding = (trim[1] & 0xF) << 8 | trim[2];
    delay += moreDelay;
    padding += morePadding;
    if (delay > 0xFFF || padding > 0xFFF) return false;
    trim[0] = uint8_t(delay >> 4);
    trim[1] = uint8_t((delay & 0xF) << 4 | padding >> 8);
    trim[2] = uint8_t(padding);
    uint16_t crc = TagCrc(frame, crcAt);
    frame[crcAt] = uint8_t(crc >> 8);
    frame[crcAt + 1] = uint8_t(crc);
    return true;
}

}  // namespace

bool EncodeMp3(const Pcm& pcm, int kbps, bool loop, std::vector<unsigned char>* out) {
    const size_t frames = pcm.Frames();
    const int ch = pcm.channels;
    if (frames == 0 || (ch != 1 && ch != 2)) return false;
    // Two MP3 frames of music on each side of a loop: enough for the codec's overlap.
    const size_t wrap = loop ? std::min<size_t>(2 * 1152, frames) : 0;
    std::vector<float> left, right;
    left.reserve(frames + 2 * wrap);
    right.reserve(frames + 2 * wrap);
    auto take = [&](size_t f) {
        left.push_back(pcm.samples[f * ch] * 32767.f);
        right.push_back(pcm.samples[f * ch + (ch - 1)] * 32767.f);
    };
    for (size_t f = frames - wrap; f < frames; ++f) take(f);
    for (size_t f = 0; f < frames; ++f) take(f);
    for (size_t f = 0; f < wrap; ++f) take(f);

    lame_global_flags* gf = lame_init();
    if (!gf) return false;
    lame_set_in_samplerate(gf, pcm.rate);
    lame_set_out_samplerate(gf, pcm.rate);
    lame_set_num_channels(gf, ch);
    lame_set_mode(gf, ch == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(gf, kbps);
    lame_set_quality(gf, 3);
    lame_set_bWriteVbrTag(gf, 1);  // the Info tag: delay, padding and the frame count
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return false;
    }
    out->clear();
    const size_t chunk = 8192;
    std::vector<unsigned char> buf(size_t(1.25 * chunk + 7200));
    for (size_t i = 0; i < left.size(); i += chunk) {
        int n = int(std::min(chunk, left.size() - i));
        // LAME's float entry takes samples in the 16-bit range.
        int got = lame_encode_buffer_float(gf, left.data() + i, right.data() + i, n, buf.data(),
                                           int(buf.size()));
        if (got < 0) {
            lame_close(gf);
            return false;
        }
        out->insert(out->end(), buf.begin(), buf.begin() + got);
    }
    int got = lame_encode_flush(gf, buf.data(), int(buf.size()));
    if (got > 0) out->insert(out->end(), buf.begin(), buf.begin() + got);
    std::vector<unsigned char> tag(2880);
    size_t tagSize = lame_get_lametag_frame(gf, tag.data(), tag.size());
    lame_close(gf);
    if (tagSize == 0 || tagSize > out->size()) return false;
    if (wrap && !WidenTagTrim(tag.data(), tagSize, int(wrap), int(wrap))) return false;
    std::copy(tag.begin(), tag.begin() + long(tagSize), out->begin());
    return true;
}

// ---- loudness ----

namespace {

struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0, z2 = 0;
    double Step(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages of BS.1770 at any rate.
void KWeighting(int rate, Biquad* shelf, Biquad* highPass) {
    double k = std::tan(M_PI * 1681.974450955533 / rate);
    double q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20.0);
    double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    *shelf = {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
              2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(M_PI * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    *highPass = {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}

}  // namespace

double Loudness(const Pcm& pcm) {
    const size_t frames = pcm.Frames();
    const int ch = pcm.channels;
    std::vector<double> power(frames, 0.0);  // K-weighted power summed over channels
    for (int c = 0; c < ch; ++c) {
        Biquad shelf, hp;
        KWeighting(pcm.rate, &shelf, &hp);
        for (size_t f = 0; f < frames; ++f) {
            double y = hp.Step(shelf.Step(pcm.samples[f * ch + c]));
            power[f] += y * y;
        }
    }
    const size_t block = size_t(pcm.rate * 0.4), step = size_t(pcm.rate * 0.1);
    std::vector<double> blocks;
    if (frames < block) {
        double sum = 0;
        for (double p : power) sum += p;
        blocks.push_back(frames ? sum / frames : 0);
    }
    std::vector<double> prefix(frames + 1, 0.0);
    for (size_t f = 0; f < frames; ++f) prefix[f + 1] = prefix[f] + power[f];
    for (size_t s = 0; s + block <= frames; s += step)
        blocks.push_back((prefix[s + block] - prefix[s]) / block);
    auto lufs = [](double z) { return -0.691 + 10 * std::log10(std::max(z, 1e-12)); };
    double sum = 0;
    int n = 0;
    for (double z : blocks)
        if (lufs(z) > -70) sum += z, ++n;
    if (!n) return -70;
    double relative = lufs(sum / n) - 10;
    sum = 0;
    n = 0;
    for (double z : blocks)
        if (lufs(z) > -70 && lufs(z) > relative) sum += z, ++n;
    return n ? lufs(sum / n) : -70;
}

namespace {

// Brings the music to the game's loudness and holds its peaks under the ceiling with a
// look-ahead limiter. A loop is treated as a circle so that the gain meets itself at the seam.
void Level(Pcm* pcm, double targetLufs, bool loop) {
    const double ceiling = 0.89;  // -1 dBFS, room for the codec's overshoot
    const int ch = pcm->channels;
    const size_t frames = pcm->Frames();
    double gain = std::pow(10.0, (targetLufs - Loudness(*pcm)) / 20.0);
    gain = std::min(gain, 8.0);
    for (float& s : pcm->samples) s = float(s * gain);

    const size_t ahead = size_t(pcm->rate * 0.002);
    const size_t warm = loop ? std::min(frames, size_t(pcm->rate * 2)) : 0;
    const size_t total = warm + frames + ahead;
    auto frameAt = [&](size_t e) -> long {  // source frame of extended index e, -1 for silence
        if (e < warm) return long(frames - warm + e);
        e -= warm;
        if (e < frames) return long(e);
        return loop ? long((e - frames) % frames) : -1;
    };
    std::vector<double> need(total);
    for (size_t e = 0; e < total; ++e) {
        long f = frameAt(e);
        double peak = 0;
        if (f >= 0)
            for (int c = 0; c < ch; ++c)
                peak = std::max(peak, double(std::fabs(pcm->samples[size_t(f) * ch + c])));
        need[e] = peak > ceiling ? ceiling / peak : 1.0;
    }
    // The least gain needed over the next `ahead` frames, then a release back towards 1, then
    // a moving average over `ahead` frames: smooth, and still low enough at every peak.
    std::vector<double> held(total);
    std::deque<size_t> window;
    for (size_t e = total; e-- > 0;) {
        while (!window.empty() && need[window.back()] >= need[e]) window.pop_back();
        window.push_back(e);
        while (window.front() >= e + ahead) window.pop_front();
        held[e] = need[window.front()];
    }
    const double release = 1.0 - std::exp(-1.0 / (pcm->rate * 0.08));
    double g = 1.0;
    for (size_t e = 0; e < total; ++e) {
        g = std::min(held[e], g + (1.0 - g) * release);
        held[e] = g;
    }
    double run = 0;
    std::vector<double> smooth(total);
    for (size_t e = 0; e < total; ++e) {
        run += held[e];
        if (e >= ahead) run -= held[e - ahead];
        smooth[e] = run / double(std::min(e + 1, ahead));
    }
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < ch; ++c) {
            float& s = pcm->samples[f * ch + c];
            s = float(std::clamp(s * smooth[warm + f], -ceiling, ceiling));
        }
}

}  // namespace

// ---- scores ----

struct ScoreRenderer::Impl {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    ~Impl() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

ScoreRenderer::ScoreRenderer() : impl_(new Impl) {}
ScoreRenderer::~ScoreRenderer() = default;

bool ScoreRenderer::Load(const std::string& soundFont, std::string* error) {
    // fluidsynth fills its shared tables when the first synthesiser is made, and marks them done
    // before they are: a second one made meanwhile copied half-filled tables and rendered its
    // piece differently. One load at a time.
    static std::mutex loading;
    std::lock_guard<std::mutex> hold(loading);
    Impl& m = *impl_;
    // The General MIDI fonts carry modulators that fluidsynth warns about on every load.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    m.settings = new_fluid_settings();
    fluid_settings_setnum(m.settings, "synth.sample-rate", kMusicRate);
    fluid_settings_setint(m.settings, "synth.cpu-cores", 1);
    fluid_settings_setint(m.settings, "synth.polyphony", 192);
    fluid_settings_setnum(m.settings, "synth.gain", 0.3);
    fluid_settings_setint(m.settings, "synth.reverb.active", 1);
    fluid_settings_setint(m.settings, "synth.chorus.active", 1);
    fluid_settings_setnum(m.settings, "synth.reverb.room-size", 0.6);
    fluid_settings_setnum(m.settings, "synth.reverb.damp", 0.35);
    fluid_settings_setnum(m.settings, "synth.reverb.width", 0.9);
    fluid_settings_setnum(m.settings, "synth.reverb.level", 0.55);
    m.synth = new_fluid_synth(m.settings);
    if (!m.synth || fluid_synth_sfload(m.synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        *error = "cannot load the sound font " + soundFont;
        return false;
    }
    return true;
}

namespace {

// Plays the score's events into left and right, which hold its length and a tail after it;
// every note is released at its length.
void PlayEvents(fluid_synth_t* synth, const Score& score, double framesPerBeat, size_t length,
                std::vector<float>& left, std::vector<float>& right) {
    size_t pos = 0;
    auto renderTo = [&](size_t end) {
        while (pos < end) {
            int n = int(std::min<size_t>(512, end - pos));
            fluid_synth_write_float(synth, n, left.data() + pos, 0, 1, right.data() + pos, 0, 1);
            pos += size_t(n);
        }
    };
    for (const ScoreEvent& e : score.events) {
        renderTo(std::min(left.size(), size_t(std::llround(e.beat * framesPerBeat))));
        switch (e.type) {
            case ScoreEvent::kNoteOff:
                fluid_synth_noteoff(synth, e.channel, e.a);
                break;
            case ScoreEvent::kNoteOn:
                fluid_synth_noteon(synth, e.channel, e.a, e.b);
                break;
            case ScoreEvent::kProgram:
                fluid_synth_program_change(synth, e.channel, e.a);
                break;
            case ScoreEvent::kControl:
                fluid_synth_cc(synth, e.channel, e.a, e.b);
                break;
        }
    }
    renderTo(std::min(left.size(), length));
    for (int c = 0; c < 16; ++c) fluid_synth_all_notes_off(synth, c);
    renderTo(left.size());
}

// What the piece keeps of its tail; returns the number of frames kept.
size_t FoldEnd(bool loop, size_t length, size_t tail, std::vector<float>& left,
               std::vector<float>& right) {
    if (loop) {
        // What rings on past the end sounds over the start when the piece comes round again.
        for (size_t i = 0; i < tail; ++i) {
            size_t to = i % std::max<size_t>(length, 1);
            left[to] += left[length + i];
            right[to] += right[length + i];
        }
        return length;
    }
    // A jingle keeps a short ring-out, faded, so that the scene waiting on it goes on soon.
    size_t keep = std::min(left.size(), length + size_t(kMusicRate * 1.2));
    size_t fade = size_t(kMusicRate * 0.5);
    for (size_t i = 0; i < fade && i < keep; ++i) {
        float g = float(i) / float(fade);
        left[keep - 1 - i] *= g;
        right[keep - 1 - i] *= g;
    }
    return keep;
}

}  // namespace

bool ScoreRenderer::Render(const std::string& text, Pcm* out, std::string* error) {
    Score score;
    if (!ParseScore(text, &score, error)) return false;
    fluid_synth_t* synth = impl_->synth;
    if (!synth) {
        *error = "no sound font";
        return false;
    }
    if (score.loop)
        for (double b : score.partBeats)
            if (std::fabs(b - score.lengthBeats) > 1e-6) {
                *error = "the parts of a loop differ in length (" + std::to_string(b) + " and " +
                         std::to_string(score.lengthBeats) + " beats)";
                return false;
            }
    // No note or controller left from the last piece. The reverb and chorus keep some of it all
    // the same, so a piece sounds the same every time only from a freshly loaded renderer.
    fluid_synth_system_reset(synth);
    {
        std::vector<float> l(4096), r(4096);
        fluid_synth_write_float(synth, 4096, l.data(), 0, 1, r.data(), 0, 1);
    }
    const double framesPerBeat = kMusicRate * 60.0 / score.tempo;
    const size_t length = size_t(std::llround(score.lengthBeats * framesPerBeat));
    const size_t tail = size_t(kMusicRate * 3.0);
    std::vector<float> left(length + tail), right(length + tail);
    PlayEvents(synth, score, framesPerBeat, length, left, right);

    Pcm pcm;
    pcm.channels = 2;
    pcm.rate = kMusicRate;
    const size_t keep = FoldEnd(score.loop, length, tail, left, right);
    if (keep == 0) {
        *error = "the score is empty";
        return false;
    }
    pcm.samples.resize(keep * 2);
    float peak = 0;
    for (size_t i = 0; i < keep; ++i) {
        pcm.samples[2 * i] = left[i];
        pcm.samples[2 * i + 1] = right[i];
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    }
    // A score that renders silent means a broken sound font or a wrong program: say so.
    if (peak < 1e-4f) {
        *error = "the score renders silent";
        return false;
    }
    Level(&pcm, score.loop ? -16.0 : -15.0, score.loop);
    *out = std::move(pcm);
    return true;
}

// ---- synthesised effects ----

namespace {

struct Synth {
    std::vector<float> buf;
    uint32_t noiseState = 0x12345678u;
    explicit Synth(double seconds) : buf(size_t(seconds * kEffectRate), 0.f) {}
    double Noise() {
        noiseState = noiseState * 1664525u + 1013904223u;
        return (noiseState >> 8) / double(1 << 24) * 2 - 1;
    }
    // A tone from t0 for len seconds, frequency sliding f0 -> f1, with an attack and an
    // exponential decay. wave: 0 sine, 1 square, 2 triangle, 3 saw.
    void Tone(double t0, double len, double f0, double f1, double amp, int wave, double decay = 6,
              double attack = 0.004) {
        size_t s0 = size_t(t0 * kEffectRate), n = size_t(len * kEffectRate);
        double phase = 0;
        for (size_t i = 0; i < n && s0 + i < buf.size(); ++i) {
            double t = double(i) / kEffectRate;
            double f = f0 * std::pow(f1 / f0, t / len);
            phase += f / kEffectRate;
            double ph = phase - std::floor(phase), v;
            switch (wave) {
                case 1:
                    v = ph < 0.5 ? 0.6 : -0.6;
                    break;
                case 2:
                    v = 4 * std::fabs(ph - 0.5) - 1;
                    break;
                case 3:
                    v = (2 * ph - 1) * 0.7;
                    break;
                default:
                    v = std::sin(2 * M_PI * ph);
                    break;
            }
            double env =
                std::min(1.0, t / attack) * std::exp(-decay * t) * std::min(1.0, (len - t) / 0.01);
            buf[s0 + i] += float(v * env * amp);
        }
    }
    void NoiseBurst(double t0, double len, double amp, double decay, double lowpass) {
        size_t s0 = size_t(t0 * kEffectRate), n = size_t(len * kEffectRate);
        double y = 0;
        for (size_t i = 0; i < n && s0 + i < buf.size(); ++i) {
            double t = double(i) / kEffectRate;
            y += lowpass * (Noise() - y);
            double env =
                std::min(1.0, t / 0.003) * std::exp(-decay * t) * std::min(1.0, (len - t) / 0.01);
            buf[s0 + i] += float(y * env * amp);
        }
    }
    std::vector<float> Done() {
        float peak = 0;
        for (float s : buf) peak = std::max(peak, std::fabs(s));
        if (peak > 0.95f)
            for (float& s : buf) s *= 0.95f / peak;
        return buf;
    }
};

// One part of a synthesised effect: a tone sliding from f0 to f1 in `wave`, or a burst of noise
// through a one-pole low-pass (f0, f1 and wave unused).
struct EffectPart {
    bool noise;
    double t0, len, f0, f1, amp;
    int wave;
    double decay, lowpass;
};

constexpr EffectPart ToneAt(double t0, double len, double f0, double f1, double amp, int wave,
                            double decay) {
    return {false, t0, len, f0, f1, amp, wave, decay, 0};
}

constexpr EffectPart NoiseAt(double t0, double len, double amp, double decay, double lowpass) {
    return {true, t0, len, 0, 0, amp, 0, decay, lowpass};
}

// The effects made of plain parts, mixed in this order.
struct PlainEffect {
    int slot;
    double seconds;
    std::vector<EffectPart> parts;
};

const PlainEffect kPlainEffects[] = {
    {kSoundCursor,
     0.09,
     {ToneAt(0, 0.08, 1320, 1320, 0.35, 2, 30), ToneAt(0, 0.08, 2640, 2640, 0.08, 0, 40)}},
    {kSoundConfirm,
     0.32,
     {ToneAt(0, 0.12, 784, 784, 0.35, 2, 14), ToneAt(0.07, 0.24, 1175, 1175, 0.35, 2, 10),
      ToneAt(0.07, 0.24, 2350, 2350, 0.08, 0, 14)}},
    {kSoundEditor,  // a click
     0.05,
     {ToneAt(0, 0.04, 1800, 1200, 0.35, 0, 60), NoiseAt(0, 0.01, 0.15, 200, 0.6)}},
    {kSoundBall,  // a bounce
     0.12,
     {ToneAt(0, 0.11, 880, 620, 0.45, 0, 30), ToneAt(0, 0.06, 1760, 1240, 0.12, 2, 50)}},
    {kSoundFire, 0.14, {ToneAt(0, 0.13, 1500, 420, 0.3, 1, 18), NoiseAt(0, 0.05, 0.12, 60, 0.35)}},
    {kSoundHurt,
     0.55,
     {NoiseAt(0, 0.35, 0.6, 9, 0.5), ToneAt(0, 0.5, 420, 70, 0.45, 1, 5),
      ToneAt(0.02, 0.3, 980, 240, 0.2, 3, 10)}},
    {kSoundBombFlash,  // a deep impact
     0.8,
     {ToneAt(0, 0.75, 120, 35, 0.8, 0, 5), NoiseAt(0, 0.5, 0.45, 7, 0.25)}},
};

// What a slot without an effect of its own sounds like.
const PlainEffect kPlainBeep = {0, 0.1, {ToneAt(0, 0.1, 440, 440, 0.3, 0, 20)}};

std::vector<float> Play(const PlainEffect& e) {
    Synth s(e.seconds);
    for (const EffectPart& p : e.parts) {
        if (p.noise)
            s.NoiseBurst(p.t0, p.len, p.amp, p.decay, p.lowpass);
        else
            s.Tone(p.t0, p.len, p.f0, p.f1, p.amp, p.wave, p.decay);
    }
    return s.Done();
}

// Fills the whole effect with noise through a one-pole low-pass whose cut-off follows the time
// t (0 to 1 over the effect), each sample shaped from the filtered value and t.
template <class Cut, class Shape>
void SweptNoise(Synth& s, Cut cut, Shape shape) {
    size_t n = s.buf.size();
    double y = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / n;
        y += cut(t) * (s.Noise() - y);
        s.buf[i] = float(shape(y, t));
    }
}

// The view glides: a whoosh of noise that opens and closes.
std::vector<float> Whoosh() {
    Synth s(0.7);
    SweptNoise(
        s, [](double t) { return 0.02 + 0.25 * std::sin(M_PI * t); },
        [](double y, double t) { return y * std::sin(M_PI * t) * 0.9; });
    s.Tone(0, 0.7, 300, 900, 0.12, 2, 2, 0.2);
    return s.Done();
}

// The clear condition is met: a short fanfare.
std::vector<float> Fanfare() {
    Synth s(1.0);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i) {
        s.Tone(i * 0.09, i == 3 ? 0.7 : 0.2, notes[i], notes[i], 0.3, 2, i == 3 ? 3 : 8);
        s.Tone(i * 0.09, i == 3 ? 0.7 : 0.2, notes[i] * 2, notes[i] * 2, 0.07, 0, i == 3 ? 4 : 10);
    }
    return s.Done();
}

// A notice: a sparkle of four rising notes.
std::vector<float> Sparkle() {
    Synth s(0.6);
    const double notes[] = {1318.5, 1568, 1975.5, 2637};
    for (int i = 0; i < 4; ++i) s.Tone(i * 0.06, 0.4, notes[i], notes[i], 0.22, 0, 9);
    return s.Done();
}

// A bomb: a rising swell.
std::vector<float> Swell() {
    Synth s(1.4);
    SweptNoise(
        s, [](double t) { return 0.03 + 0.3 * t; },
        [](double y, double t) { return y * std::min(1.0, t * 3) * (1 - t) * 1.4; });
    s.Tone(0, 1.4, 110, 880, 0.3, 3, 1.2, 0.3);
    s.Tone(0, 1.4, 165, 1320, 0.15, 2, 1.2, 0.3);
    return s.Done();
}

}  // namespace

std::vector<float> SynthEffect(int n) {
    switch (n) {
        case kSoundGlide:
            return Whoosh();
        case kSoundClearBanner:
            return Fanfare();
        case kSoundNotice:
            return Sparkle();
        case kSoundBomb:
            return Swell();
        default:
            break;
    }
    for (const PlainEffect& e : kPlainEffects)
        if (e.slot == n) return Play(e);
    return Play(kPlainBeep);
}

extern const char kAudioBuildStamp[] = __DATE__ " " __TIME__;
