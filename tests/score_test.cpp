// The music score format: chord tones land on the notes the README promises, phrases and ties
// add up, and a broken score is refused with the line at fault.
// SPDX-License-Identifier: MIT
#include "tools/assetgen/score.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The notes a score starts, in time order, as "beat:note".
std::vector<std::string> NotesOf(const std::string& text) {
    Score score;
    std::string error;
    EXPECT_TRUE(ParseScore(text, &score, &error)) << error;
    std::vector<std::string> out;
    for (const ScoreEvent& e : score.events)
        if (e.type == ScoreEvent::kNoteOn) {
            char b[32];
            std::snprintf(b, sizeof b, "%g:%d", e.beat, e.a);
            out.push_back(b);
        }
    return out;
}

using Notes = std::vector<std::string>;

TEST(ScoreFormat, ChordTonesFollowTheVoicing) {
    struct Case {
        const char* name;
        const char* body;
        Notes notes;
    } cases[] = {
        // Root position in octave 2: C2 E2 G2, then the root an octave up and down.
        {"root", "over p root 2 { k0/4 k1/4 k2/4 k0'/4 }", {"0:36", "1:40", "2:43", "3:48"}},
        {"octave down", "over p root 3 { k0,/4 k3/4 k2/2 }", {"0:36", "1:60", "2:55"}},
        // A slash chord's bass is k0; the rest stay on the root.
        {"slash bass", "over s root 2 { k0/4 k2/4 k1/2 }", {"0:40", "1:43", "2:40"}},
        // From E3 upward: E3 G3 C4 for C major, whatever the root.
        {"from", "over p from e3 { ch/1 }", {"0:52", "0:55", "0:60"}},
        {"from, minor seventh",
         "over m from c4 { k0/4 k1/4 k2/4 k3/2 }",
         {"0:60", "1:64", "2:67", "3:69"}},
        // A step longer than its chord is cut at the chord's end; the next chord starts the
        // pattern again.
        {"cut at the chord", "over two root 2 { k0/2. k2/4 }", {"0:36", "2:43"}},
        {"moved chords", "over p^2 root 2 { k0/1 }", {"0:38"}},
    };
    for (const Case& c : cases) {
        std::string text = std::string("tempo 120\nchords p { C/1 }\nchords s { C_E/1 }\n") +
                           "chords m { Am7/1 }\nchords two { C/2 G/2 }\npart 0\n" + c.body + "\n";
        EXPECT_EQ(NotesOf(text), c.notes) << c.name;
    }
}

TEST(ScoreFormat, PhrasesTiesAndRepeatsAddUp) {
    Score score;
    std::string error;
    ASSERT_TRUE(
        ParseScore("tempo 100\ndefine motif { c4/8 d4/8 }\n"
                   "part 0 transpose 12\nrepeat 2 { @motif } @motif^-12 e4/2~4~8\n"
                   "part 9\nkick/4 snare/4 r/2 | kick/2~4~8 hat/8\n",
                   &score, &error))
        << error;
    // Three times the one-beat motif and a tied 7/8 note; the drums run a bar and a 7/8 + 1/8.
    EXPECT_EQ(score.partBeats, (std::vector<double>{6.5, 8.0}));
    EXPECT_DOUBLE_EQ(score.lengthBeats, 8.0);
    std::vector<int> notes;
    for (const ScoreEvent& e : score.events)
        if (e.type == ScoreEvent::kNoteOn && e.channel == 0) notes.push_back(e.a);
    EXPECT_EQ(notes, (std::vector<int>{72, 74, 72, 74, 60, 62, 76}));
}

TEST(ScoreFormat, BrokenScoresAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"tempo 120\nc4/4\n", "line 2"},
        {"part 0\nx9/4\n", "bad note"},
        {"part 9\ntimpani/4\n", "bad drum"},
        {"chords p { H/1 }\npart 0\nover p root 2 { k0/4 }\n", "bad chord"},
        {"part 0\nover nothing root 2 { k0/4 }\n", "no chords named nothing"},
        {"chords p { C/1 }\npart 0\nover p root 2 { r/4\n", "missing }"},
        {"define a {\nc4/4\n", "line 1: missing }"},
        {"part 0\n@nowhere\n", "no phrase named nowhere"},
        {"define a { @a }\npart 0\n@a\n", "nested too deeply"},
        {"part 0\nk0/4\n", "outside of over"},
        {"part 0\nc4'/4\n", "octave marks"},
        {"part 0\nrepeat 99 { c4/4 }\n", "bad repeat count"},
        {"part 0\nc4/0\n", "bad length"},
        {"part 0\nwobble:3\n", "unknown control"},
        {"tempo 1\npart 0\nc4/4\n", "bad tempo"},
        {"part 0 loudness 3\nc4/4\n", "unknown part setting"},
        {"", "no parts"},
    };
    for (const Case& c : cases) {
        Score score;
        std::string error;
        EXPECT_FALSE(ParseScore(c.text, &score, &error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " said: " << error;
    }
}

}  // namespace
