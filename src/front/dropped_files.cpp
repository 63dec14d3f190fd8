// Files dropped onto the window over the title menu or the stage select: stage files to play,
// stage packs to add after a yes/no question.
// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include "base/assets.h"
#include "base/scene.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "front/stage_packs.h"
#include "kit/kit.h"
#include "stage/stage_record.h"

namespace {

enum DropStep {
    kDropNone = 0,
    kDropAsk = 1,     // add the pack? Y or N
    kDropNotice = 2,  // what became of the file; any key goes on
};

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t = tail;
    if (s.size() < t.size()) return false;
    std::string end = s.substr(s.size() - t.size());
    for (char& c : end) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == t;
}

void Notice(const std::string& title, const std::string& message) {
    front.dropStep = kDropNotice;
    front.dropTitle = title;
    front.dropMessage = message;
}

// The scene is at rest, waiting for the player: a drop may be taken now.
bool SceneAtRest() {
    if (SceneId == kSceneTitle) return front.titleStep == kTitleMenu;
    return SceneId == kSceneStageSelect && front.selectStep == 1;  // browsing
}

void TakeDrop(const std::string& path) {
    if (EndsWith(path, ".mtvn")) {
        if (SceneId != kSceneTitle) {
            Notice("ステージファイルはタイトル画面で開きます",
                   "Stage files open from the title menu: drop it there.");
            return;
        }
        const StageLoad result = LoadStageFile(path, &stage);
        if (result != StageLoad::Loaded) {
            Notice("このステージファイルは開けません", path + ": " + StageLoadProblem(result));
            return;
        }
        PlayStageFileFromTitle();
        return;
    }
    if (EndsWith(path, ".zip")) {
        PackInfo info;
        std::string why;
        if (!ReadStagePack(path, &info, &why)) {
            Notice("このパックは追加できません", why);
            return;
        }
        front.dropStep = kDropAsk;
        front.dropPath = path;
        front.dropTitle = "このパックを追加しますか？  Add this pack?";
        front.dropMessage = "\"" + info.title + "\" by " + info.author + ", " +
                            std::to_string(info.StageCount()) + " stages";
        return;
    }
    Notice("開けないファイルです",
           "Only stage files (.mtvn) and stage packs (.zip) can be dropped onto the game.");
}

void DrawPanel(const char* keys) {
    constexpr int kLeft = 112, kRight = 912, kTop = 300, kBottom = 468;
    SetBlend(kBlendAlpha, 235);
    DrawRect(kLeft, kTop, kRight, kBottom, GetColour(12, 14, 34), 1);
    SetBlend(kBlendNone, 0);
    DrawRect(kLeft, kTop, kRight, kBottom, GetColour(120, 150, 230), 0);
    SetFontSize(20);
    DrawText(kLeft + 24, kTop + 20, GetColour(255, 255, 255), "%s", front.dropTitle.c_str());
    SetFontSize(14);
    // The message may be long (a path and a reason): it is cut into lines of the panel's width.
    std::string rest = front.dropMessage;
    for (int line = 0; line < 4 && !rest.empty(); ++line) {
        size_t take = rest.size();
        while (take > 0 && TextWidth(rest.substr(0, take).c_str()) > kRight - kLeft - 48) {
            --take;
            while (take > 0 && (uint8_t(rest[take]) & 0xC0) == 0x80) --take;
        }
        if (take == 0) break;
        DrawText(kLeft + 24, kTop + 60 + line * 20, GetColour(190, 210, 255), "%s",
                 rest.substr(0, take).c_str());
        rest.erase(0, take);
    }
    SetFontSize(16);
    DrawText(kLeft + 24, kBottom - 30, GetColour(255, 230, 160), "%s", keys);
    SetFontSize(20);
}

}  // namespace

bool RunDroppedFiles() {
    const std::vector<std::string> dropped = TakeDroppedFiles();
    // One at a time: a drop while another is being asked about is let go.
    if (front.dropStep == kDropNone && !dropped.empty() && SceneAtRest()) TakeDrop(dropped.back());
    if (front.dropStep == kDropNone) return false;

    DrawMenuBackground(SceneId == kSceneTitle ? 0 : 1);
    if (front.dropStep == kDropAsk) {
        DrawPanel("Y: 追加する (add)    N: やめる (cancel)");
        const bool yes = KeyHold[kKeyY] == 1 || KeyHold[kKeyEnter] == 1 || KeyHold[kKeyZ] == 1;
        const bool no = KeyHold[kKeyN] == 1 || KeyHold[kKeyX] == 1;
        if (yes) {
            PlaySound(SoundEffect[kSoundConfirm], kPlayOnce, 1);
            std::string why;
            if (AddPackFile(front.dropPath, &why))
                Notice("パックを追加しました  The pack was added",
                       front.dropMessage + ": in the stage select after the built-in areas.");
            else
                Notice("このパックは追加できません", why);
        } else if (no) {
            PlaySound(SoundEffect[kSoundCursor], kPlayOnce, 1);
            front.dropStep = kDropNone;
        }
        return true;
    }
    DrawPanel("Enter: OK");
    if (KeyHold[kKeyEnter] == 1 || KeyHold[kKeyZ] == 1 || KeyHold[kKeyX] == 1) {
        PlaySound(SoundEffect[kSoundCursor], kPlayOnce, 1);
        front.dropStep = kDropNone;
    }
    return true;
}
