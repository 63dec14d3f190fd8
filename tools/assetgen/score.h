// The text score format of data/music (see its README): parsed into timed MIDI events.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

struct ScoreEvent {
    double beat;  // in quarter notes from the start
    int order;    // keeps the written order of simultaneous events
    int channel;
    int type;  // kNoteOff, kNoteOn, kProgram, kControl
    int a, b;  // note and velocity, program, or controller and value
    enum { kNoteOff = 0, kNoteOn = 1, kProgram = 2, kControl = 3 };
};

struct Score {
    double tempo = 120;
    bool loop = false;
    double lengthBeats = 0;          // the longest part
    std::vector<double> partBeats;   // length of each part, for checking that loops line up
    std::vector<ScoreEvent> events;  // sorted by time, note offs before note ons
};

// False with a message in *error (naming the line) for a score it cannot read.
bool ParseScore(const std::string& text, Score* out, std::string* error);
