// The palette's last page: every block type the first four pages leave out (codes ending in 5
// to 9, and 143 to 199), at half size so that all of them fit on one page.
// SPDX-License-Identifier: MIT
#include <vector>

#include "base/assets.h"
#include "editor/editor.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "stage/stage_record.h"

namespace {

constexpr int kColumns = 10, kCell = 16;
constexpr int kLeft = 832, kTop = 64;

}  // namespace

bool OnFirstPalettePages(int code) { return code >= 0 && code <= 142 && code % 10 <= 4; }

const std::vector<int>& ExtraPaletteCodes() {
    static const std::vector<int> codes = [] {
        std::vector<int> out;
        for (int code = 0; code < kBlockTypes; ++code)
            if (!OnFirstPalettePages(code)) out.push_back(code);
        return out;
    }();
    return codes;
}

void DrawExtraPalette() {
    const std::vector<int>& codes = ExtraPaletteCodes();
    for (size_t i = 0; i < codes.size(); ++i) {
        const int x = kLeft + kCell * int(i % kColumns) + kCell / 2;
        const int y = kTop + kCell * int(i / kColumns) + kCell / 2;
        DrawImageRotated(x, y, 0.5, 0.0, BlockImage[codes[i]], 1);
    }
}

void PickFromExtraPalette() {
    const int c = (play.mouseX - kLeft) / kCell;
    const int r = (play.mouseY - kTop) / kCell;
    if (c < 0 || c >= kColumns || r < 0) return;
    const size_t i = size_t(r) * kColumns + size_t(c);
    if (i < ExtraPaletteCodes().size()) editor.selectedType = ExtraPaletteCodes()[i];
}
