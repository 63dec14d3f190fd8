// The pad's controls named on screen: its buttons as small key caps among words, in the game's
// font, for the screens that tell the player the controls while a pad is in use.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Two looks, to sit on the dark play field or on the light menus.
enum class HintLook { Dark, Light };

// Draws one line of hints with its top-left at (x, y). Text in brackets is a button's cap ("[A]",
// "[START]"); A, B, X and Y take the colours pads print on them. The rest is drawn as words.
// `size` is the font size; the game's own size (20) is put back afterwards. Returns the width.
int DrawPadHintLine(int x, int y, const char* line, HintLook look, int size = 20);
// The width DrawPadHintLine takes, for centring.
int PadHintLineWidth(const char* line, int size = 20);
// The panel under hint lines.
void DrawPadHintPanel(int x, int y, int w, int h, HintLook look);
// The pad button the player has given a control action (ControlAction), as a cap: "[Y]".
std::string PadButtonCap(int action);
