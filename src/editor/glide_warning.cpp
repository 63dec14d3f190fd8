// The settings page's warning that a slow top scroll speed stops long glides one cell short.
// SPDX-License-Identifier: MIT
#include <algorithm>

#include "editor/editor.h"
#include "kit/kit.h"
#include "stage/stage_record.h"

bool GlideStopsShort(const StageRecord& r) {
    // Speeds 1 to 3 start slowing 40 pixels before the target and then creep only to the next
    // whole cell, which for a glide of two cells or more is the one before the target. Stored
    // stages rely on that arithmetic, so the editor warns instead of changing it.
    if (r.scrollSpeedMax < 1 || r.scrollSpeedMax > 3) return false;
    // Which trigger fires after which is up to the player; any two targets (or a target and the
    // start view) two cells apart on an axis make such a glide possible.
    long long lo[2] = {0, 0}, hi[2] = {0, 0};
    for (int t = 0; t < kTriggerSlots; ++t) {
        if (!IsLiveTrigger(r.triggerKind[t])) continue;
        const long long v[2] = {r.triggerScrollX[t], r.triggerScrollY[t]};
        for (int a = 0; a < 2; ++a) {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    }
    return hi[0] - lo[0] >= 2 || hi[1] - lo[1] >= 2;
}

void DrawGlideWarning() {
    if (!GlideStopsShort(stage)) return;
    const unsigned red = GetColour(200, 0, 0);
    DrawText(8, 680, red, "注意: 上限スクロール速度 %d では、", int(stage.scrollSpeedMax));
    DrawText(8, 704, red, "2マス以上動くトリガーは目標の1マス手前で止まります (4以上で正確)");
}
