// The text form of stage files and of the stage catalogue, for people and for diffs; the tools
// and the stage pack reader build stages from it.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "base/system_files.h"
#include "stage/stage_record.h"

// Reads a stage or catalogue text through the game's bounded read; false and the one-line error
// text (naming the path) when it cannot or when the file is too large to be one.
bool ReadTextFile(const std::string& path, std::string* text, std::string* error);

// Builds a record from stage text: the fields the text gives, then the neighbour flags and the
// check sum as the editor's save computes them. False with "line N: reason" on bad text.
bool StageFromText(const std::string& text, StageRecord* out, std::string* why);

// Writes stage text that StageFromText turns back into the same bytes for every record whose
// neighbour flags and check sum are as the editor's save leaves them. `notes` gets a line for
// anything the text cannot keep (stale flags or check sum).
std::string StageToText(const StageRecord& record, std::vector<std::string>* notes);

// The catalogue text: "areas N", then one line per stage,
// "regular|hidden AREA STAGE card=N backdrop=N".
bool CatalogueFromText(const std::string& text, StageCatalogue* out, std::string* why);
std::string CatalogueToText(const StageCatalogue& catalogue);

// Whether the game opens a stage file of these bytes: exactly the record's size, and a check sum
// that holds. False with the reason.
bool StageBytesOpen(const std::string& bytes, std::string* why);

// Shortest decimal that reads back as the same float; "raw:XXXXXXXX" (the bits in hex) for
// values no decimal gives back, such as NaN.
std::string FloatText(float value);
bool ParseFloatText(const std::string& text, float* value);
