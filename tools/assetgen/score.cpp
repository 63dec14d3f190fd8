// Reads the text scores of data/music: parts of notes, named phrases, chord progressions and
// patterns played over them, all turned into timed MIDI events for the synthesiser.
// SPDX-License-Identifier: MIT
#include "score.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// A word of the score text with the line it came from, so errors found long after the text was
// split up still name their source line.
struct Tok {
    std::string s;
    int line;
};

using Toks = std::vector<Tok>;

// Looks a percussion name up in a fixed table and returns its note number, or -1 for any name not
// in the table; Note uses it for every step of a drum part.
int DrumNote(const std::string& name) {
    static const std::map<std::string, int> drums = {
        {"kick2", 35},  {"kick", 36},    {"rim", 37},    {"snare", 38},   {"clap", 39},
        {"snare2", 40}, {"ptom", 41},    {"hat", 42},    {"ftom", 43},    {"phat", 44},
        {"ltom", 45},   {"ohat", 46},    {"mtom", 47},   {"htom", 48},    {"crash", 49},
        {"ttom", 50},   {"ride", 51},    {"china", 52},  {"bell", 53},    {"tamb", 54},
        {"splash", 55}, {"cowbell", 56}, {"crash2", 57}, {"ride2", 59},   {"bongo", 60},
        {"lbongo", 61}, {"conga", 63},   {"lconga", 64}, {"timbale", 65}, {"agogo", 67},
        {"cabasa", 69}, {"shaker", 70},  {"clave", 75},  {"wood", 76},    {"lwood", 77},
        {"mtri", 80},   {"tri", 81}};
    auto it = drums.find(name);
    return it == drums.end() ? -1 : it->second;
}

// Pitch class of "c", "f#", "bb", "Eb"; the rest of the text in *rest. -1 when none.
int PitchClass(const std::string& s, size_t* used) {
    // Indexed by the lower-cased letter minus 'a'; after the letter each '#' adds a semitone and
    // each 'b' takes one away, greedily, so in "Bbmaj7" the flat is consumed, *used becomes 2, and
    // "maj7" is left for the quality lookup.
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (s.empty()) return -1;
    char c = char(std::tolower(static_cast<unsigned char>(s[0])));
    if (c < 'a' || c > 'g') return -1;
    int n = base[c - 'a'];
    size_t i = 1;
    while (i < s.size() && (s[i] == '#' || s[i] == 'b')) n += s[i++] == '#' ? 1 : -1;
    *used = i;
    // Wraps one accidental past the octave back into 0..11: "cb" gives -1 + 12 = 11, and "b#"
    // gives 12 % 12 = 0.
    return (n + 12) % 12;
}

// "c4", "f#5", "bb3" -> MIDI note (octave 4 holds middle C); -1 when it is not a note name.
int NoteNumber(const std::string& s) {
    // Same letter table and accidentals as PitchClass, but here the whole string must be the name,
    // an optional '-', and an octave number.
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};
    if (s.empty()) return -1;
    char c = char(std::tolower(static_cast<unsigned char>(s[0])));
    if (c < 'a' || c > 'g') return -1;
    int n = base[c - 'a'];
    size_t i = 1;
    while (i < s.size() && (s[i] == '#' || s[i] == 'b')) n += s[i++] == '#' ? 1 : -1;
    // A bare pitch with no octave, such as "c", is refused here.
    if (i >= s.size()) return -1;
    bool neg = false;
    if (s[i] == '-') {
        neg = true;
        ++i;
    }
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
    int octave = 0;
    // The cap at 100 ends the loop before a long run of digits can overflow; digits left over make
    // the length check below fail.
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && octave < 100)
        octave = octave * 10 + (s[i++] - '0');
    if (i != s.size()) return -1;
    if (neg) octave = -octave;
    // Worked: "c4" gives (4+1)*12+0 = 60, "f#5" gives 6*12+6 = 78, and "a-1" gives 0*12+9 = 9;
    // results outside 0..127 are refused.
    int midi = (octave + 1) * 12 + n;
    return (midi >= 0 && midi <= 127) ? midi : -1;
}

// One length: "4" quarter, "8." dotted eighth, "1" whole, "16", "4t" triplet quarter.
bool OneDuration(const std::string& s, double* beats) {
    size_t i = 0;
    int d = 0;
    // Reads the divisor d, and 4 / d gives the length in quarter-note beats, so "1" is 4 beats and
    // "16" a quarter beat; the d <= 64 guard stops the loop before overflow, and zero or anything
    // over 64 fails.
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && d <= 64)
        d = d * 10 + (s[i++] - '0');
    if (d <= 0 || d > 64) return false;
    double b = 4.0 / d;
    if (i < s.size() && s[i] == '.') {
        // Dotted: "8." is 0.5 * 1.5 = 0.75 beats.
        b *= 1.5;
        ++i;
    } else if (i < s.size() && s[i] == 't') {
        // Triplet: "4t" is 2/3 of a beat, so three of them fill two beats.
        b *= 2.0 / 3.0;
        ++i;
    }
    // At most one dot or one 't'; any other trailing text fails.
    if (i != s.size()) return false;
    *beats = b;
    return true;
}

// Lengths tied with '~' add up: "2~8" is a half and an eighth.
bool Duration(const std::string& s, double* beats) {
    double total = 0;
    size_t start = 0;
    while (true) {
        // Splits at each '~' and sums the pieces: "2~8" is 2 + 0.5 = 2.5 beats; an empty piece, as
        // in "4~", fails in OneDuration.
        size_t tilde = s.find('~', start);
        double b;
        if (!OneDuration(
                s.substr(start, tilde == std::string::npos ? std::string::npos : tilde - start),
                &b))
            return false;
        total += b;
        if (tilde == std::string::npos) break;
        start = tilde + 1;
    }
    *beats = total;
    return true;
}

// One chord of a progression with its length in beats; Progression fills it and Note turns its
// tones into MIDI notes.
struct Chord {
    int root = 0;                // pitch class
    int bass = 0;                // pitch class of the lowest note (a slash chord's bass)
    std::vector<int> intervals;  // from the root, the root first
    double beats = 0;
};

// "Am7", "F#dim", "Bbmaj7", "C_E" (C with E in the bass) -> the chord.
bool ParseChordName(const std::string& s, Chord* c) {
    // The text after the root maps to semitone offsets above the root; the empty suffix is the
    // major triad, and offsets above 12 reach into the next octave.
    static const std::map<std::string, std::vector<int>> qualities = {
        {"", {0, 4, 7}},           {"m", {0, 3, 7}},          {"5", {0, 7}},
        {"7", {0, 4, 7, 10}},      {"maj7", {0, 4, 7, 11}},   {"m7", {0, 3, 7, 10}},
        {"mmaj7", {0, 3, 7, 11}},  {"dim", {0, 3, 6}},        {"dim7", {0, 3, 6, 9}},
        {"m7b5", {0, 3, 6, 10}},   {"aug", {0, 4, 8}},        {"sus2", {0, 2, 7}},
        {"sus4", {0, 5, 7}},       {"7sus4", {0, 5, 7, 10}},  {"add9", {0, 4, 7, 14}},
        {"madd9", {0, 3, 7, 14}},  {"6", {0, 4, 7, 9}},       {"m6", {0, 3, 7, 9}},
        {"9", {0, 4, 7, 10, 14}},  {"m9", {0, 3, 7, 10, 14}}, {"maj9", {0, 4, 7, 11, 14}},
        {"7b9", {0, 4, 7, 10, 13}}};
    std::string name = s, bass;
    // Text after '_' names the bass; without it the bass is the root.
    size_t under = s.find('_');
    if (under != std::string::npos) {
        name = s.substr(0, under);
        bass = s.substr(under + 1);
    }
    size_t used = 0;
    int root = PitchClass(name, &used);
    if (root < 0) return false;
    // The whole remainder must be a listed quality, so "Am7x" fails.
    auto q = qualities.find(name.substr(used));
    if (q == qualities.end()) return false;
    c->root = root;
    c->intervals = q->second;
    c->bass = root;
    if (!bass.empty()) {
        size_t bassUsed = 0;
        c->bass = PitchClass(bass, &bassUsed);
        // The bass must be a bare pitch name with nothing after it: "C_E" gives root 0 and bass 4.
        if (c->bass < 0 || bassUsed != bass.size()) return false;
    }
    return true;
}

// How chord tones kN are placed: from the chord's bass in an octave, or as the chord's tones
// upward from a given note (an inversion that stays in one register).
struct Voicing {
    // False selects the root mode and true the from mode; Over sets it from the words root and
    // from.
    bool fromNote = false;
    int octave = 3;   // root mode: the bass sits in this octave
    int lowest = 60;  // from mode: k0 is the lowest chord tone at or above this note
};

// Running state of one part while its body plays: the position in beats and the channel, velocity
// and gate that new notes get; phrases, repeats and over blocks all share and advance this one
// state.
struct PartState {
    int channel = 0;
    bool drums = false;
    int velocity = 96;
    int transpose = 0;
    double gate = 0.92;
    // Spread of random velocity change, 0..30; each note moves by up to this much either way.
    int human = 0;
    // Current position in quarter notes; Note advances it by each step's sounding length.
    double beat = 0;
    // Seed of the velocity randomiser; BuildPart adds channel * 7919, so parts on different
    // channels start from different seeds.
    uint32_t rng = 0x2468ace1u;
};

// Parse first reads the text into phrase tables, chord tables and part definitions, then builds
// every part by playing its tokens into score.events, and finally sorts the events.
class Parser {
   public:
    Score score;
    std::string error;

    bool Parse(const std::string& text);

   private:
    // A part line's words (part, the channel, then setting and value pairs) and the tokens of the
    // non-keyword lines that follow it, up to the next part line.
    struct PartDef {
        int line;
        std::vector<std::string> settings;
        Toks body;
    };
    // Phrases from define blocks and chord lists from chords blocks, kept as raw tokens and
    // expanded only when a part uses them, so they may be defined after the parts that name them.
    std::map<std::string, Toks> defines_, progressions_;
    std::vector<PartDef> parts_;
    // Counter stamped into each event; it makes written order the last sort key.
    int order_ = 0;

    bool Fail(int line, const std::string& e) {
        // Keeps only the first message, so later failures that follow from it cannot overwrite it;
        // returning false lets callers write return Fail(...).
        if (error.empty()) error = "line " + std::to_string(line) + ": " + e;
        return false;
    }
    void Push(double beat, int channel, int type, int a, int b) {
        score.events.push_back({beat, order_++, channel, type, a, b});
    }
    // Index just past the "}" that closes the "{" at toks[open].
    bool Closing(const Toks& toks, size_t open, size_t end, size_t* after);
    bool Repeat(const Toks& toks, size_t i, size_t end, int* count, size_t* after);
    bool Run(const Toks& toks, size_t begin, size_t end, int transpose, PartState& st, int depth);
    bool Over(const Toks& toks, size_t& i, size_t end, int transpose, PartState& st, int depth);
    bool Progression(const std::string& name, int line, int transpose, std::vector<Chord>* out);
    bool Flatten(const Toks& toks, size_t begin, size_t end, Toks* out, int depth);
    bool Note(const Tok& t, int transpose, PartState& st, const Chord* chord, const Voicing* v,
              double maxLen);
    bool Control(const Tok& t, PartState& st, bool* handled);
    bool BuildPart(const PartDef& p);
};

// Counts nesting from toks[open], which must be '{', so the first token brings depth to 1 and the
// '}' that brings it back to 0 is the match; the search stops at end, so a brace beyond the
// caller's range is not found.
bool Parser::Closing(const Toks& toks, size_t open, size_t end, size_t* after) {
    int depth = 0;
    for (size_t k = open; k < end; ++k) {
        if (toks[k].s == "{") ++depth;
        if (toks[k].s == "}" && --depth == 0) {
            *after = k + 1;
            return true;
        }
    }
    return Fail(toks[open].line, "missing }");
}

// "repeat N {" at toks[i]: the count, and the index just past its closing "}".
bool Parser::Repeat(const Toks& toks, size_t i, size_t end, int* count, size_t* after) {
    // The count must be at i+1 and '{' at i+2; the body runs from i+3 up to the index before
    // *after, which is the closing brace.
    if (i + 2 >= end || toks[i + 2].s != "{")
        return Fail(toks[i].line, "repeat needs a count and {");
    *count = std::atoi(toks[i + 1].s.c_str());
    if (*count < 1 || *count > 64) return Fail(toks[i].line, "bad repeat count");
    return Closing(toks, i + 2, end, after);
}

// Expands repeats and phrases only: what a pattern or a progression holds.
bool Parser::Flatten(const Toks& toks, size_t begin, size_t end, Toks* out, int depth) {
    // Depth guard against phrases that name themselves or each other.
    if (depth > 16) return Fail(toks[begin].line, "nested too deeply");
    for (size_t i = begin; i < end; ++i) {
        const Tok& t = toks[i];
        // Bar lines are only for the reader and carry no time.
        if (t.s == "|") continue;
        if (t.s == "repeat") {
            int n;
            size_t after;
            if (!Repeat(toks, i, end, &n, &after)) return false;
            for (int k = 0; k < n; ++k)
                if (!Flatten(toks, i + 3, after - 1, out, depth + 1)) return false;
            // The loop's ++i then steps past the closing brace.
            i = after - 1;
            continue;
        }
        // Unlike Run, no ^ shift is split off here, so the whole rest of the word is the phrase
        // name.
        if (t.s[0] == '@') {  // a phrase of pattern steps
            auto it = defines_.find(t.s.substr(1));
            if (it == defines_.end()) return Fail(t.line, "no phrase named " + t.s.substr(1));
            if (!Flatten(it->second, 0, it->second.size(), out, depth + 1)) return false;
            continue;
        }
        // Any brace left here is not part of a repeat.
        if (t.s == "{" || t.s == "}") return Fail(t.line, "unexpected " + t.s);
        out->push_back(t);
    }
    return true;
}

// Flattens the named chords block, so repeats and phrases work inside it, then parses each token
// as NAME/LENGTH, such as "Am7/2" or "C_E/4", splitting at the last '/'.
bool Parser::Progression(const std::string& name, int line, int transpose,
                         std::vector<Chord>* out) {
    auto it = progressions_.find(name);
    if (it == progressions_.end()) return Fail(line, "no chords named " + name);
    Toks flat;
    if (!Flatten(it->second, 0, it->second.size(), &flat, 0)) return false;
    for (const Tok& t : flat) {
        size_t slash = t.s.rfind('/');
        Chord c;
        if (slash == std::string::npos || !ParseChordName(t.s.substr(0, slash), &c) ||
            !Duration(t.s.substr(slash + 1), &c.beats))
            return Fail(t.line, "bad chord " + t.s);
        // Transposes by pitch class only, wrapping negatives: root 2 with transpose -5 gives ((-3)
        // % 12 + 12) % 12 = 9.
        c.root = ((c.root + transpose) % 12 + 12) % 12;
        c.bass = ((c.bass + transpose) % 12 + 12) % 12;
        out->push_back(c);
    }
    // An empty list would leave an over block nothing to play over.
    if (out->empty()) return Fail(line, "chords " + name + " are empty");
    return true;
}

// "prog:N", "vol:N", "pan:N", "rev:N", "cho:N", "expr:N", "gate:N" change a part as it goes.
bool Parser::Control(const Tok& t, PartState& st, bool* handled) {
    *handled = false;
    size_t colon = t.s.find(':');
    // A word without ':' is not a control; handled stays false so the caller tries it as something
    // else.
    if (colon == std::string::npos) return true;
    std::string key = t.s.substr(0, colon);
    // atoi reads the value after the colon, 0 for a non-number; values are clamped rather than
    // refused.
    int v = std::atoi(t.s.c_str() + colon + 1);
    static const std::map<std::string, int> controllers = {
        {"vol", 7}, {"pan", 10}, {"expr", 11}, {"rev", 91}, {"cho", 93}};
    *handled = true;
    if (key == "prog") {
        // Program and controller changes are stamped at the part's current beat.
        Push(st.beat, st.channel, ScoreEvent::kProgram, std::clamp(v, 0, 127), 0);
    } else if (key == "gate") {
        // Percent of each note's length that sounds, 5..100: gate:50 gives 0.5.
        st.gate = std::clamp(v, 5, 100) / 100.0;
    } else if (controllers.count(key)) {
        Push(st.beat, st.channel, ScoreEvent::kControl, controllers.at(key), std::clamp(v, 0, 127));
    } else {
        return Fail(t.line, "unknown control " + t.s);
    }
    return true;
}

// One note, chord, chord tone pattern step or rest; maxLen cuts it at a chord's end.
bool Parser::Note(const Tok& t, int transpose, PartState& st, const Chord* chord, const Voicing* v,
                  double maxLen) {
    // Every step is HEAD/LENGTH, where HEAD is r for a rest or one or more notes joined by '+'.
    size_t slash = t.s.rfind('/');
    if (slash == std::string::npos) return Fail(t.line, "no length in " + t.s);
    double len;
    if (!Duration(t.s.substr(slash + 1), &len)) return Fail(t.line, "bad length in " + t.s);
    // Inside over, maxLen is the time left in the current chord, so an overrunning step is
    // shortened and the next chord starts on time; Run passes 1e9, which never cuts.
    double sounding = std::min(len, maxLen);
    std::string head = t.s.substr(0, slash);
    std::vector<int> notes;
    if (head != "r") {
        std::stringstream hs(head);
        std::string one;
        while (std::getline(hs, one, '+')) {
            // A drum part takes only drum names, so note names and chord tones fail there.
            if (st.drums) {
                int n = DrumNote(one);
                if (n < 0) return Fail(t.line, "bad drum " + one);
                notes.push_back(n);
                continue;
            }
            // A chord tone may be moved by octaves: k0' one up, k2, one down.
            int octaveShift = 0;
            // Strips trailing ' and , marks; the size > 2 test keeps at least k and one digit, so
            // "k1''" becomes k1 two octaves up.
            while (one.size() > 2 && (one.back() == '\'' || one.back() == ',')) {
                octaveShift += one.back() == '\'' ? 12 : -12;
                one.pop_back();
            }
            bool tone = one.size() >= 2 && one[0] == 'k' &&
                        (std::isdigit(static_cast<unsigned char>(one[1])) || one[1] == '-');
            if (octaveShift && !tone)
                return Fail(t.line, "octave marks only follow a chord tone: " + t.s);
            // ch plays every tone of the chord, k0 through the last interval.
            if (tone || one == "ch") {
                if (!chord) return Fail(t.line, one + " outside of over");
                std::vector<int> picks;
                if (tone) {
                    char* endp = nullptr;
                    long k = std::strtol(one.c_str() + 1, &endp, 10);
                    // The whole rest must be an integer in -16..16; "k2x" fails.
                    if (*endp || k < -16 || k > 16) return Fail(t.line, "bad chord tone " + one);
                    picks.push_back(int(k));
                } else {
                    for (size_t k = 0; k < chord->intervals.size(); ++k) picks.push_back(int(k));
                }
                const int n = int(chord->intervals.size());
                for (int k : picks) {
                    int midi;
                    if (v->fromNote) {
                        // Every chord tone of the keyboard, upwards: k0 is the first at or above.
                        std::vector<int> tones;
                        // Builds every MIDI note whose pitch class belongs to the chord, in
                        // ascending order; the break adds each note once even when two intervals
                        // share a pitch class.
                        for (int m = 0; m < 128; ++m)
                            for (int iv : chord->intervals)
                                if ((m - chord->root - iv) % 12 == 0) {
                                    tones.push_back(m);
                                    break;
                                }
                        // first is the index of the lowest chord tone at or above v->lowest, and k
                        // counts from it, clamped to the ends of the keyboard: C major from c4
                        // (60) gives k0 60, k1 64, k2 67 and k-1 55.
                        int first = int(std::lower_bound(tones.begin(), tones.end(), v->lowest) -
                                        tones.begin());
                        int idx = std::clamp(first + k, 0, int(tones.size()) - 1);
                        midi = tones[size_t(idx)];
                    } else {
                        // Root mode: k walks through the intervals and wraps into higher or lower
                        // octaves; Am7 in octave 3 has root 57, k5 is member 1 an octave up,
                        // 57+3+12 = 72, and k-1 is member 3 an octave down, 57+10-12 = 55.
                        int rootMidi = (v->octave + 1) * 12 + chord->root;
                        // A slash chord's k0 is its bass in the same octave: C_E in octave 3 gives
                        // 4*12+4 = 52; every other k still counts from the root.
                        if (k == 0 && chord->bass != chord->root) {
                            midi = (v->octave + 1) * 12 + chord->bass;
                        } else {
                            int member = ((k % n) + n) % n;
                            int octaves = (k - member) / n;
                            midi = rootMidi + chord->intervals[size_t(member)] + 12 * octaves;
                        }
                    }
                    // The part's transpose and the octave marks are added after voicing, then
                    // clamped into 0..127.
                    notes.push_back(std::clamp(midi + transpose + octaveShift, 0, 127));
                }
                continue;
            }
            int n = NoteNumber(one);
            if (n < 0) return Fail(t.line, "bad note " + one);
            notes.push_back(std::clamp(n + transpose, 0, 127));
        }
    }
    // Drum notes are released after at most a quarter beat whatever their written length; other
    // notes after the gate share of the sounding length, so a quarter at gate 0.92 ends at 0.92
    // beats.
    double gate = st.drums ? std::min(0.25, sounding) : sounding * st.gate;
    for (int n : notes) {
        int vel = st.velocity;
        if (st.human > 0) {
            // Linear congruential step; the high bits give an offset in -human..human, so human 10
            // draws from 21 values, -10 to 10, and each note of a chord draws its own.
            st.rng = st.rng * 1664525u + 1013904223u;
            vel += int((st.rng >> 16) % uint32_t(2 * st.human + 1)) - st.human;
        }
        Push(st.beat, st.channel, ScoreEvent::kNoteOn, n, std::clamp(vel, 1, 127));
        Push(st.beat + gate, st.channel, ScoreEvent::kNoteOff, n, 0);
    }
    // A rest pushes no events but still advances time.
    st.beat += sounding;
    return true;
}

// over NAME[^T] [root OCTAVE | from NOTE] { pattern }: the pattern cycles through each chord.
bool Parser::Over(const Toks& toks, size_t& i, size_t end, int transpose, PartState& st,
                  int depth) {
    const int line = toks[i].line;
    if (i + 1 >= end) return Fail(line, "over needs chords");
    std::string name = toks[i + 1].s;
    int chordShift = 0;
    size_t caret = name.find('^');
    if (caret != std::string::npos) {
        // NAME^T transposes the chords by T semitones before voicing, apart from the transpose the
        // notes themselves get.
        chordShift = std::atoi(name.c_str() + caret + 1);
        name.erase(caret);
    }
    size_t k = i + 2;
    Voicing v;
    // The words between the name and '{' come in pairs, root OCTAVE or from NOTE; when several are
    // given the last one decides the mode.
    while (k < end && toks[k].s != "{") {
        if (k + 1 >= end) return Fail(line, "over: missing {");
        if (toks[k].s == "root") {
            v.fromNote = false;
            v.octave = std::atoi(toks[k + 1].s.c_str());
            if (v.octave < 0 || v.octave > 8) return Fail(line, "bad octave");
        } else if (toks[k].s == "from") {
            v.fromNote = true;
            v.lowest = NoteNumber(toks[k + 1].s);
            if (v.lowest < 0) return Fail(line, "bad note " + toks[k + 1].s);
        } else {
            return Fail(line, "over: unknown word " + toks[k].s);
        }
        k += 2;
    }
    if (k >= end) return Fail(line, "over: missing {");
    size_t after;
    if (!Closing(toks, k, end, &after)) return false;
    Toks pattern;
    // The pattern is expanded once, so repeats and phrases inside it become one flat cycle of
    // steps.
    if (!Flatten(toks, k + 1, after - 1, &pattern, depth + 1)) return false;
    std::vector<Chord> chords;
    if (!Progression(name, line, chordShift, &chords)) return false;
    // Sums the lengths of steps that parse; controls and velocity words add nothing, and a pattern
    // with no length is refused because the loop below could then never reach a chord's end.
    double patternBeats = 0;
    for (const Tok& t : pattern) {
        size_t slash = t.s.rfind('/');
        double len;
        if (slash != std::string::npos && Duration(t.s.substr(slash + 1), &len))
            patternBeats += len;
    }
    if (patternBeats <= 0) return Fail(line, "over: the pattern has no length");
    for (const Chord& c : chords) {
        double chordEnd = st.beat + c.beats;
        // The pattern restarts at its first step on every chord and cycles until the chord is
        // filled; the 1e-6 margin absorbs rounding, as when three triplet quarters sum to just
        // under 2.
        size_t p = 0;
        while (st.beat < chordEnd - 1e-6) {
            const Tok& t = pattern[p];
            p = (p + 1) % pattern.size();
            bool handled;
            if (!Control(t, st, &handled)) return false;
            if (handled) continue;
            if (t.s.size() > 1 && t.s[0] == 'v' &&
                std::isdigit(static_cast<unsigned char>(t.s[1]))) {
                st.velocity = std::clamp(std::atoi(t.s.c_str() + 1), 1, 127);
                continue;
            }
            if (!Note(t, transpose, st, &c, &v, chordEnd - st.beat)) return false;
        }
    }
    // Leaves i on the closing brace so the caller's ++i continues after the block.
    i = after - 1;
    return true;
}

bool Parser::Run(const Toks& toks, size_t begin, size_t end, int transpose, PartState& st,
                 int depth) {
    // The begin < toks.size() test covers an empty phrase.
    if (depth > 16) return Fail(begin < toks.size() ? toks[begin].line : 0, "nested too deeply");
    for (size_t i = begin; i < end; ++i) {
        const Tok& t = toks[i];
        if (t.s == "|") continue;
        if (t.s == "repeat") {
            int n;
            size_t after;
            if (!Repeat(toks, i, end, &n, &after)) return false;
            for (int r = 0; r < n; ++r)
                if (!Run(toks, i + 3, after - 1, transpose, st, depth + 1)) return false;
            i = after - 1;
            continue;
        }
        if (t.s == "over") {
            if (!Over(toks, i, end, transpose, st, depth)) return false;
            continue;
        }
        // @NAME^T plays a phrase with T semitones added to the current transpose; shifts from
        // nested phrases add up.
        if (t.s[0] == '@') {
            std::string name = t.s.substr(1);
            int shift = 0;
            size_t caret = name.find('^');
            if (caret != std::string::npos) {
                shift = std::atoi(name.c_str() + caret + 1);
                name.erase(caret);
            }
            auto it = defines_.find(name);
            if (it == defines_.end()) return Fail(t.line, "no phrase named " + name);
            if (!Run(it->second, 0, it->second.size(), transpose + shift, st, depth + 1))
                return false;
            continue;
        }
        if (t.s == "{" || t.s == "}") return Fail(t.line, "unexpected " + t.s);
        // vN sets the velocity for the notes that follow, clamped to 1..127.
        if (t.s.size() > 1 && t.s[0] == 'v' && std::isdigit(static_cast<unsigned char>(t.s[1]))) {
            st.velocity = std::clamp(std::atoi(t.s.c_str() + 1), 1, 127);
            continue;
        }
        bool handled;
        if (!Control(t, st, &handled)) return false;
        if (handled) continue;
        // Outside over there is no chord, so kN and ch fail in Note.
        if (!Note(t, transpose, st, nullptr, nullptr, 1e9)) return false;
    }
    return true;
}

bool Parser::BuildPart(const PartDef& p) {
    PartState st;
    const auto& w = p.settings;
    // w[0] is the word part and w[1] the channel; settings follow in pairs.
    if (w.size() < 2) return Fail(p.line, "part needs a channel");
    st.channel = std::atoi(w[1].c_str());
    if (st.channel < 0 || st.channel > 15) return Fail(p.line, "bad channel");
    // Channel 9 switches Note to drum names and the short fixed release.
    st.drums = st.channel == 9;
    st.rng += uint32_t(st.channel) * 7919u;
    // Settings pushed here land at beat 0, before any note of the part.
    for (size_t k = 2; k + 1 < w.size(); k += 2) {
        int v = std::atoi(w[k + 1].c_str());
        static const std::map<std::string, int> controllers = {
            {"volume", 7}, {"pan", 10}, {"expression", 11}, {"reverb", 91}, {"chorus", 93}};
        if (w[k] == "program")
            Push(0, st.channel, ScoreEvent::kProgram, std::clamp(v, 0, 127), 0);
        else if (controllers.count(w[k]))
            Push(0, st.channel, ScoreEvent::kControl, controllers.at(w[k]), std::clamp(v, 0, 127));
        else if (w[k] == "velocity")
            st.velocity = std::clamp(v, 1, 127);
        else if (w[k] == "transpose")
            st.transpose = std::clamp(v, -48, 48);
        else if (w[k] == "gate")
            st.gate = std::clamp(v, 5, 100) / 100.0;
        else if (w[k] == "human")
            st.human = std::clamp(v, 0, 30);
        else
            return Fail(p.line, "unknown part setting " + w[k]);
    }
    // The loop stops before a key that lacks its value, so the odd count is caught here: "part 1
    // velocity" has three words.
    if (w.size() % 2 != 0) return Fail(p.line, "part setting without a value");
    // The part's transpose is given as the starting transpose, which phrases may add to.
    if (!Run(p.body, 0, p.body.size(), st.transpose, st, 0)) return false;
    // Each part keeps its own end, and the score's length is the longest of them.
    score.partBeats.push_back(st.beat);
    score.lengthBeats = std::max(score.lengthBeats, st.beat);
    return true;
}

bool Parser::Parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // While non-null, words go into this define or chords block instead of a part, and top-level
    // keywords are not recognised.
    Toks* collecting = nullptr;  // a define or chords block still open
    int depth = 0;
    int blockLine = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // '#' opens a comment only at the start of a word: inside one it is a sharp.
        for (size_t k = 0; k < line.size(); ++k)
            if (line[k] == '#' &&
                (k == 0 || std::isspace(static_cast<unsigned char>(line[k - 1])))) {
                // In "f#4/8 # hold" only the second '#' starts a comment.
                line.erase(k);
                break;
            }
        std::istringstream ls(line);
        std::vector<std::string> words;
        std::string w;
        while (ls >> w) words.push_back(w);
        if (words.empty()) continue;
        size_t first = 0;
        if (!collecting) {
            const std::string& key = words[0];
            // Keywords are recognised only as the first word of a line outside a block.
            if (key == "title") continue;
            if (key == "tempo") {
                if (words.size() != 2) return Fail(lineNo, "tempo needs one number");
                score.tempo = std::atof(words[1].c_str());
                if (!(score.tempo >= 20 && score.tempo <= 400)) return Fail(lineNo, "bad tempo");
                continue;
            }
            if (key == "loop") {
                if (words.size() != 2) return Fail(lineNo, "loop needs yes or no");
                // Anything but yes means no.
                score.loop = words[1] == "yes";
                continue;
            }
            if (key == "part") {
                // Every word of the line is kept as settings; BuildPart reads them only after all
                // blocks are known.
                parts_.push_back({lineNo, words, {}});
                continue;
            }
            if (key == "define" || key == "chords") {
                if (words.size() < 3 || words[2] != "{")
                    return Fail(lineNo, key + " needs a name and {");
                auto& table = key == "define" ? defines_ : progressions_;
                // A name may be used once per table; a phrase and a chords block may share a name.
                if (table.count(words[1])) return Fail(lineNo, words[1] + " is defined twice");
                collecting = &table[words[1]];
                depth = 1;
                blockLine = lineNo;
                // Words after the opening brace on the same line already belong to the block.
                first = 3;
            } else if (parts_.empty()) {
                return Fail(lineNo, "notes before any part");
            }
        }
        for (size_t k = first; k < words.size(); ++k) {
            if (collecting) {
                // Nested braces from repeat are kept as tokens; only the brace that balances the
                // block's opening one ends it, and that one is dropped.
                if (words[k] == "{") ++depth;
                if (words[k] == "}" && --depth == 0) {
                    collecting = nullptr;
                    if (k + 1 != words.size()) return Fail(lineNo, "words after the closing }");
                    break;
                }
                collecting->push_back({words[k], lineNo});
            } else {
                parts_.back().body.push_back({words[k], lineNo});
            }
        }
    }
    // A block still open at the end of the text is reported at its opening line.
    if (collecting) return Fail(blockLine, "missing }");
    // Parts are built in file order, so order_ numbers the events part by part.
    for (const PartDef& p : parts_)
        if (!BuildPart(p)) return false;
    if (parts_.empty()) return Fail(lineNo, "no parts");
    // Sorts by beat; at equal beats note-offs come first, so a note that ends as the same note
    // starts again is released before it sounds again, and remaining ties keep written order.
    std::stable_sort(score.events.begin(), score.events.end(),
                     [](const ScoreEvent& a, const ScoreEvent& b) {
                         if (a.beat != b.beat) return a.beat < b.beat;
                         if ((a.type == ScoreEvent::kNoteOff) != (b.type == ScoreEvent::kNoteOff))
                             return a.type == ScoreEvent::kNoteOff;  // offs before ons
                         return a.order < b.order;
                     });
    return true;
}

}  // namespace

// Compile date and time of this file; MakeSounds in sounds.cpp folds it into its cache recipe, so
// rebuilding the score reader renders the music again.
extern const char kScoreBuildStamp[] = __DATE__ " " __TIME__;

// On failure *out is left untouched and *error gets the first message; on success the parsed score
// is moved into *out.
bool ParseScore(const std::string& text, Score* out, std::string* error) {
    Parser p;
    if (!p.Parse(text)) {
        *error = p.error;
        return false;
    }
    *out = std::move(p.score);
    return true;
}
