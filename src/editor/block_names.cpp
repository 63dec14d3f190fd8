// Block names for the maker: what each type code is called, shown when the mouse rests on a
// palette cell or on a placed block, with its code.
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <string>

#include "editor/editor.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "stage/stage_record.h"

namespace {

// The name of a run of codes that do the same thing, from what the block catalogue says they do.
std::string RowName(int code) {
    const BlockTypeRow& row = BlockRow(code);
    switch (row.action) {
        case BlockAction::StartClear:
            return "クリアブロック / Clears the stage";
        case BlockAction::OneBall:
            return "ボール+1 / One more ball";
        case BlockAction::TenBalls:
            return "ボール+10 / Ten more balls";
        case BlockAction::TurnUp:
            return "上向き矢印 / Turns the ball up";
        case BlockAction::TurnDown:
            return "下向き矢印 / Turns the ball down";
        case BlockAction::TurnLeft:
            return "左向き矢印 / Turns the ball left";
        case BlockAction::TurnRight:
            return "右向き矢印 / Turns the ball right";
        case BlockAction::LivesToOne:
            return "残機1 / Lives down to one";
        case BlockAction::LifeUp:
            return "残機+1 / One more life";
        case BlockAction::Damage:
            return "ダメージ / Costs a life";
        case BlockAction::None:
            break;
    }
    if (row.hurts) return "触れると痛い壁 / Wall that hurts the paddle";
    if (row.blockClass == 0) return "弾幕ブロック / Bullet block (fires a pattern)";
    if (row.blockClass == 2) return "特殊ブロック / Special block";
    if (row.pulses) return "弾む壁 / Springy wall";
    return "壊れない壁 / Unbreakable wall";
}

// The block type under the mouse: a palette cell on the stage page, or a placed block in the
// field (the last one drawn wins, as it is the one on top). -1 when there is none.
int TypeUnderMouse() {
    const int mx = play.mouseX, my = play.mouseY;
    if (mx >= 832 && mx < 992 && my >= 64 && my < 320) {
        if (editor.palettePage == kExtraPalettePage) {
            const size_t i = size_t((my - 64) / 16) * 10 + size_t((mx - 832) / 16);
            return i < ExtraPaletteCodes().size() ? ExtraPaletteCodes()[i] : -1;
        }
        const int r = (my - 64) / 32, c = (mx - 832) / 32;
        const int code = 40 * editor.palettePage + 5 * r + c;
        return r % 2 == 0 && code <= 142 ? code : -1;
    }
    if (mx < 0 || mx > 799 || my < 24 || my > 767) return -1;
    const double x = mx - double(editor.editorViewX), y = my - double(editor.editorViewY);
    int found = -1;
    for (int i = 0; i < kBlockSlots; ++i)
        if (stage.blockUsed[i] == 1 && x >= stage.blockX[i] - 16 && x < stage.blockX[i] + 16 &&
            y >= stage.blockY[i] - 16 && y < stage.blockY[i] + 16)
            found = stage.blockType[i];
    return found;
}

}  // namespace

std::string BlockName(int code) {
    char text[24];
    std::snprintf(text, sizeof text, "%d: ", code);
    if (code < 0 || code >= kBlockTypes) return text + std::string("不明 / Unknown code");
    return text + RowName(code);
}

void DrawBlockNameUnderMouse() {
    if (Input.mouseButtons != 0) return;  // only while the mouse rests
    const int code = TypeUnderMouse();
    if (code < 0) return;
    const std::string name = BlockName(code);
    const int width = TextWidth(name.c_str()) + 12;
    // Beside the mouse, kept on the screen.
    int x = play.mouseX + 14, y = play.mouseY + 18;
    if (x + width > 1023) x = 1023 - width;
    if (y + 22 > 767) y = play.mouseY - 28;
    DrawRect(x, y, x + width, y + 22, GetColour(255, 250, 230), 1);
    DrawRect(x, y, x + width, y + 22, GetColour(210, 105, 31), 0);
    DrawText(x + 6, y + 3, GetColour(60, 30, 10), "%s", name.c_str());
}
