// Sound effects, score rendering and the sound file writers.
#include "audio.h"

#include <fluidsynth.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

bool WriteWav(const std::string& path, const std::vector<float>& mono, int rate) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) { unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; std::fwrite(b, 1, 4, f); };
    auto u16 = [&](uint16_t v) { unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)}; std::fwrite(b, 1, 2, f); };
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

bool WriteMp3(const std::string& path, const std::vector<float>& mono, int rate, int kbps) {
    lame_global_flags* gf = lame_init();
    if (!gf) return false;
    lame_set_in_samplerate(gf, rate);
    lame_set_out_samplerate(gf, rate);
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_brate(gf, kbps);
    lame_set_quality(gf, 5);
    lame_set_bWriteVbrTag(gf, 0);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return false;
    }
    std::vector<unsigned char> out;
    std::vector<unsigned char> buf(size_t(1.25 * 8192 + 7200));
    const size_t chunk = 8192;
    for (size_t i = 0; i < mono.size(); i += chunk) {
        int n = int(std::min(chunk, mono.size() - i));
        int got = lame_encode_buffer_ieee_float(gf, mono.data() + i, mono.data() + i, n, buf.data(), int(buf.size()));
        if (got < 0) {
            lame_close(gf);
            return false;
        }
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    int got = lame_encode_flush(gf, buf.data(), int(buf.size()));
    if (got > 0) out.insert(out.end(), buf.begin(), buf.begin() + got);
    lame_close(gf);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(out.data(), 1, out.size(), f);
    return std::fclose(f) == 0;
}

// ---- scores ----

namespace {

struct Event {
    double beat;  // in quarter notes
    int order;    // keeps the written order of simultaneous events
    int channel, type, a, b;  // type 0 note off, 1 note on, 2 program, 3 volume, 4 pan
};

int DrumNote(const std::string& name) {
    static const std::map<std::string, int> drums = {
        {"kick", 36}, {"snare", 38}, {"clap", 39}, {"hat", 42}, {"ohat", 46}, {"ptom", 41},
        {"ltom", 45}, {"htom", 48}, {"crash", 49}, {"ride", 51}, {"tamb", 54}, {"shaker", 70},
        {"rim", 37}, {"bell", 53}, {"cabasa", 69}};
    auto it = drums.find(name);
    return it == drums.end() ? -1 : it->second;
}

// "c4", "f#5", "bb3" -> MIDI note; -1 when it is not a note name.
int NoteNumber(const std::string& s) {
    if (s.empty()) return -1;
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    char c = char(std::tolower(s[0]));
    if (c < 'a' || c > 'g') return -1;
    int n = base[c - 'a'];
    size_t i = 1;
    while (i < s.size() && (s[i] == '#' || s[i] == 'b')) n += s[i++] == '#' ? 1 : -1;
    if (i >= s.size()) return -1;
    int octave = 0;
    bool neg = false;
    if (s[i] == '-') { neg = true; ++i; }
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) octave = octave * 10 + (s[i++] - '0');
    if (i != s.size()) return -1;
    if (neg) octave = -octave;
    int midi = (octave + 1) * 12 + n;
    return (midi >= 0 && midi <= 127) ? midi : -1;
}

// "4" quarter, "8." dotted eighth, "2" half, "1" whole, "16" sixteenth, "4t" triplet.
bool Duration(const std::string& s, double* beats) {
    if (s.empty()) return false;
    size_t i = 0;
    int d = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) d = d * 10 + (s[i++] - '0');
    if (d <= 0 || d > 64) return false;
    double b = 4.0 / d;
    if (i < s.size() && s[i] == '.') { b *= 1.5; ++i; }
    else if (i < s.size() && s[i] == 't') { b *= 2.0 / 3.0; ++i; }
    if (i != s.size()) return false;
    *beats = b;
    return true;
}

struct Parser {
    std::vector<Event> events;
    double tempo = 120;
    bool loop = false;
    double lengthBeats = 0;
    int order = 0;
    std::string error;

    bool Fail(const std::string& e) {
        error = e;
        return false;
    }

    // Expands "repeat N { ... }" blocks into a flat token list.
    bool Expand(const std::vector<std::string>& in, size_t& i, std::vector<std::string>& out, int depth) {
        if (depth > 8) return Fail("repeats nested too deeply");
        while (i < in.size()) {
            const std::string& t = in[i];
            if (t == "}") {
                if (depth == 0) return Fail("unmatched }");
                ++i;
                return true;
            }
            if (t == "repeat") {
                if (i + 2 >= in.size() || in[i + 2] != "{") return Fail("repeat needs a count and {");
                int n = std::atoi(in[i + 1].c_str());
                if (n < 1 || n > 64) return Fail("bad repeat count");
                i += 3;
                std::vector<std::string> body;
                if (!Expand(in, i, body, depth + 1)) return false;
                for (int k = 0; k < n; ++k) out.insert(out.end(), body.begin(), body.end());
                continue;
            }
            out.push_back(t);
            ++i;
        }
        if (depth != 0) return Fail("missing }");
        return true;
    }

    bool Part(int channel, bool drums, int velocity, double transpose, const std::vector<std::string>& raw) {
        std::vector<std::string> tokens;
        size_t i = 0;
        if (!Expand(raw, i, tokens, 0)) return false;
        double beat = 0;
        for (const std::string& tok : tokens) {
            if (tok == "|") continue;
            if (tok[0] == 'v' && tok.size() > 1 && std::isdigit(static_cast<unsigned char>(tok[1]))) {
                velocity = std::clamp(std::atoi(tok.c_str() + 1), 1, 127);
                continue;
            }
            size_t slash = tok.rfind('/');
            if (slash == std::string::npos) return Fail("token without a duration: " + tok);
            double len;
            if (!Duration(tok.substr(slash + 1), &len)) return Fail("bad duration: " + tok);
            std::string head = tok.substr(0, slash);
            std::vector<int> notes;
            if (head != "r") {
                std::stringstream hs(head);
                std::string one;
                while (std::getline(hs, one, '+')) {
                    int n = drums ? DrumNote(one) : NoteNumber(one);
                    if (n < 0) return Fail("bad note: " + one);
                    if (!drums) n = std::clamp(int(n + transpose), 0, 127);
                    notes.push_back(n);
                }
            }
            double gate = drums ? 0.25 : len * 0.92;
            for (int n : notes) {
                events.push_back({beat, order++, channel, 1, n, velocity});
                events.push_back({beat + gate, order++, channel, 0, n, 0});
            }
            beat += len;
        }
        lengthBeats = std::max(lengthBeats, beat);
        return true;
    }

    bool Parse(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        int channel = -1, velocity = 96;
        bool drums = false;
        double transpose = 0;
        std::vector<std::string> body;
        auto flush = [&]() {
            if (channel < 0) return true;
            bool ok = Part(channel, drums, velocity, transpose, body);
            body.clear();
            return ok;
        };
        while (std::getline(in, line)) {
            // '#' opens a comment only at the start of a word: inside one it is a sharp.
            for (size_t k = 0; k < line.size(); ++k)
                if (line[k] == '#' && (k == 0 || std::isspace(static_cast<unsigned char>(line[k - 1])))) {
                    line.erase(k);
                    break;
                }
            std::istringstream ls(line);
            std::vector<std::string> words;
            std::string w;
            while (ls >> w) words.push_back(w);
            if (words.empty()) continue;
            if (words[0] == "tempo" && words.size() == 2) {
                tempo = std::atof(words[1].c_str());
                if (tempo < 20 || tempo > 400) return Fail("bad tempo");
            } else if (words[0] == "loop" && words.size() == 2) {
                loop = words[1] == "yes";
            } else if (words[0] == "title") {
            } else if (words[0] == "part") {
                if (!flush()) return false;
                // part CHANNEL program P volume V pan X velocity V transpose T
                if (words.size() < 2) return Fail("part needs a channel");
                channel = std::atoi(words[1].c_str());
                if (channel < 0 || channel > 15) return Fail("bad channel");
                drums = channel == 9;
                velocity = 96;
                transpose = 0;
                for (size_t k = 2; k + 1 < words.size(); k += 2) {
                    int v = std::atoi(words[k + 1].c_str());
                    if (words[k] == "program") events.push_back({0, order++, channel, 2, std::clamp(v, 0, 127), 0});
                    else if (words[k] == "volume") events.push_back({0, order++, channel, 3, std::clamp(v, 0, 127), 0});
                    else if (words[k] == "pan") events.push_back({0, order++, channel, 4, std::clamp(v, 0, 127), 0});
                    else if (words[k] == "velocity") velocity = std::clamp(v, 1, 127);
                    else if (words[k] == "transpose") transpose = v;
                    else return Fail("unknown part setting " + words[k]);
                }
            } else {
                if (channel < 0) return Fail("notes before any part");
                body.insert(body.end(), words.begin(), words.end());
            }
        }
        return flush();
    }
};

}  // namespace

bool RenderScore(const std::string& text, const std::string& soundFont, std::vector<float>* out,
                 std::string* error) {
    Parser p;
    if (!p.Parse(text)) {
        *error = p.error;
        return false;
    }
    std::stable_sort(p.events.begin(), p.events.end(), [](const Event& a, const Event& b) {
        if (a.beat != b.beat) return a.beat < b.beat;
        if ((a.type == 0) != (b.type == 0)) return a.type == 0;  // offs before ons
        return a.order < b.order;
    });
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kAudioRate);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setnum(settings, "synth.gain", 0.45);
    fluid_settings_setint(settings, "synth.reverb.active", 1);
    fluid_settings_setint(settings, "synth.chorus.active", 1);
    fluid_settings_setnum(settings, "synth.reverb.room-size", 0.55);
    fluid_settings_setnum(settings, "synth.reverb.level", 0.6);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth || fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        if (synth) delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        *error = "cannot load the sound font " + soundFont;
        return false;
    }
    double samplesPerBeat = kAudioRate * 60.0 / p.tempo;
    size_t length = size_t(std::ceil(p.lengthBeats * samplesPerBeat));
    size_t tail = size_t(kAudioRate * 2.5);
    std::vector<float> left(length + tail), right(length + tail);
    size_t pos = 0;
    auto renderTo = [&](size_t end) {
        while (pos < end) {
            int n = int(std::min<size_t>(512, end - pos));
            fluid_synth_write_float(synth, n, left.data() + pos, 0, 1, right.data() + pos, 0, 1);
            pos += n;
        }
    };
    for (const Event& e : p.events) {
        renderTo(std::min(left.size(), size_t(std::llround(e.beat * samplesPerBeat))));
        switch (e.type) {
            case 0: fluid_synth_noteoff(synth, e.channel, e.a); break;
            case 1: fluid_synth_noteon(synth, e.channel, e.a, e.b); break;
            case 2: fluid_synth_program_change(synth, e.channel, e.a); break;
            case 3: fluid_synth_cc(synth, e.channel, 7, e.a); break;
            case 4: fluid_synth_cc(synth, e.channel, 10, e.a); break;
        }
    }
    if (p.loop) {
        for (int c = 0; c < 16; ++c) fluid_synth_all_notes_off(synth, c);
    }
    renderTo(left.size());
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    std::vector<float> mono(left.size());
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = (left[i] + right[i]) * 0.5f;
    if (p.loop) {
        for (size_t i = 0; i < tail && i < length; ++i) mono[i] += mono[length + i];
        mono.resize(length);
    } else {
        // A jingle keeps a short ring-out, faded, so that the scene waiting on it goes on soon.
        size_t end = std::min(mono.size(), length + size_t(kAudioRate * 1.0));
        size_t fade = size_t(kAudioRate * 0.4);
        for (size_t i = 0; i < fade && i < end; ++i) mono[end - 1 - i] *= float(i) / fade;
        mono.resize(end);
    }
    float peak = 0;
    double energy = 0;
    for (float s : mono) {
        peak = std::max(peak, std::fabs(s));
        energy += double(s) * s;
    }
    // A score that renders silent means a broken sound font or a wrong program: say so.
    if (peak < 1e-3f) {
        *error = "the score renders silent";
        return false;
    }
    float gain = std::min(0.89f / peak, 4.0f);
    for (float& s : mono) s *= gain;
    if (std::getenv("ASSETGEN_VERBOSE"))
        std::fprintf(stderr, "assetgen: %.1f s, rms %.3f\n", mono.size() / double(kAudioRate),
                     std::sqrt(energy / mono.size()) * gain);
    *out = std::move(mono);
    return true;
}

// ---- synthesised effects ----

namespace {

struct Synth {
    std::vector<float> buf;
    uint32_t noiseState = 0x12345678u;
    explicit Synth(double seconds) : buf(size_t(seconds * kAudioRate), 0.f) {}
    double Noise() {
        noiseState = noiseState * 1664525u + 1013904223u;
        return (noiseState >> 8) / double(1 << 24) * 2 - 1;
    }
    // A tone from t0 for len seconds, frequency sliding f0 -> f1, with an attack and an
    // exponential decay. wave: 0 sine, 1 square, 2 triangle, 3 saw.
    void Tone(double t0, double len, double f0, double f1, double amp, int wave, double decay = 6,
              double attack = 0.004) {
        size_t s0 = size_t(t0 * kAudioRate), n = size_t(len * kAudioRate);
        double phase = 0;
        for (size_t i = 0; i < n && s0 + i < buf.size(); ++i) {
            double t = double(i) / kAudioRate;
            double f = f0 * std::pow(f1 / f0, t / len);
            phase += f / kAudioRate;
            double ph = phase - std::floor(phase), v;
            switch (wave) {
                case 1: v = ph < 0.5 ? 0.6 : -0.6; break;
                case 2: v = 4 * std::fabs(ph - 0.5) - 1; break;
                case 3: v = (2 * ph - 1) * 0.7; break;
                default: v = std::sin(2 * M_PI * ph); break;
            }
            double env = std::min(1.0, t / attack) * std::exp(-decay * t) * std::min(1.0, (len - t) / 0.01);
            buf[s0 + i] += float(v * env * amp);
        }
    }
    void NoiseBurst(double t0, double len, double amp, double decay, double lowpass) {
        size_t s0 = size_t(t0 * kAudioRate), n = size_t(len * kAudioRate);
        double y = 0;
        for (size_t i = 0; i < n && s0 + i < buf.size(); ++i) {
            double t = double(i) / kAudioRate;
            y += lowpass * (Noise() - y);
            double env = std::min(1.0, t / 0.003) * std::exp(-decay * t) * std::min(1.0, (len - t) / 0.01);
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

}  // namespace

std::vector<float> SynthEffect(int n) {
    switch (n) {
        case 1: {  // cursor
            Synth s(0.09);
            s.Tone(0, 0.08, 1320, 1320, 0.35, 2, 30);
            s.Tone(0, 0.08, 2640, 2640, 0.08, 0, 40);
            return s.Done();
        }
        case 2: {  // confirm
            Synth s(0.32);
            s.Tone(0, 0.12, 784, 784, 0.35, 2, 14);
            s.Tone(0.07, 0.24, 1175, 1175, 0.35, 2, 10);
            s.Tone(0.07, 0.24, 2350, 2350, 0.08, 0, 14);
            return s.Done();
        }
        case 3: {  // editor click
            Synth s(0.05);
            s.Tone(0, 0.04, 1800, 1200, 0.35, 0, 60);
            s.NoiseBurst(0, 0.01, 0.15, 200, 0.6);
            return s.Done();
        }
        case 4: {  // bounce
            Synth s(0.12);
            s.Tone(0, 0.11, 880, 620, 0.45, 0, 30);
            s.Tone(0, 0.06, 1760, 1240, 0.12, 2, 50);
            return s.Done();
        }
        case 5: {  // bullet fire
            Synth s(0.14);
            s.Tone(0, 0.13, 1500, 420, 0.3, 1, 18);
            s.NoiseBurst(0, 0.05, 0.12, 60, 0.35);
            return s.Done();
        }
        case 6: {  // scroll whoosh
            Synth s(0.7);
            size_t n = s.buf.size();
            double y = 0;
            for (size_t i = 0; i < n; ++i) {
                double t = double(i) / n;
                double cut = 0.02 + 0.25 * std::sin(M_PI * t);
                y += cut * (s.Noise() - y);
                s.buf[i] = float(y * std::sin(M_PI * t) * 0.9);
            }
            s.Tone(0, 0.7, 300, 900, 0.12, 2, 2, 0.2);
            return s.Done();
        }
        case 7: {  // damage
            Synth s(0.55);
            s.NoiseBurst(0, 0.35, 0.6, 9, 0.5);
            s.Tone(0, 0.5, 420, 70, 0.45, 1, 5);
            s.Tone(0.02, 0.3, 980, 240, 0.2, 3, 10);
            return s.Done();
        }
        case 8: {  // clear condition met: a short fanfare
            Synth s(1.0);
            const double notes[] = {523.25, 659.25, 783.99, 1046.5};
            for (int i = 0; i < 4; ++i) {
                s.Tone(i * 0.09, i == 3 ? 0.7 : 0.2, notes[i], notes[i], 0.3, 2, i == 3 ? 3 : 8);
                s.Tone(i * 0.09, i == 3 ? 0.7 : 0.2, notes[i] * 2, notes[i] * 2, 0.07, 0, i == 3 ? 4 : 10);
            }
            return s.Done();
        }
        case 11: {  // notice sparkle
            Synth s(0.6);
            const double notes[] = {1318.5, 1568, 1975.5, 2637};
            for (int i = 0; i < 4; ++i) s.Tone(i * 0.06, 0.4, notes[i], notes[i], 0.22, 0, 9);
            return s.Done();
        }
        case 12: {  // bomb: a rising swell
            Synth s(1.4);
            size_t n = s.buf.size();
            double y = 0;
            for (size_t i = 0; i < n; ++i) {
                double t = double(i) / n;
                y += (0.03 + 0.3 * t) * (s.Noise() - y);
                s.buf[i] = float(y * std::min(1.0, t * 3) * (1 - t) * 1.4);
            }
            s.Tone(0, 1.4, 110, 880, 0.3, 3, 1.2, 0.3);
            s.Tone(0, 1.4, 165, 1320, 0.15, 2, 1.2, 0.3);
            return s.Done();
        }
        case 13: {  // bomb flash: a deep impact
            Synth s(0.8);
            s.Tone(0, 0.75, 120, 35, 0.8, 0, 5);
            s.NoiseBurst(0, 0.5, 0.45, 7, 0.25);
            return s.Done();
        }
        default: {
            Synth s(0.1);
            s.Tone(0, 0.1, 440, 440, 0.3, 0, 20);
            return s.Done();
        }
    }
}
