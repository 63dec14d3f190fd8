// miltvan-playtest FILE.mtvn: plays one stage file in the game window, from its fade-in to its
// end (or Escape), without touching the player's save record.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/shell.h"
#include "front/assets.h"
#include "front/front_state.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "stage/stage_record.h"

namespace {

const char kUsage[] = "usage: miltvan-playtest FILE.mtvn\n";

// The stage file as an absolute path, taken before the program moves to its own folder.
bool AbsolutePath(const char* given, std::string* out) {
    char resolved[PATH_MAX];
    if (!realpath(given, resolved)) return false;
    *out = resolved;
    return true;
}

// Reads the stage file into the record the way the title menu takes one: whole, and with its
// check sum right. Returns an error text, or nullptr.
const char* LoadStage(const std::string& path) {
    const long n = ReadStageFile(path);
    if (n < 0) return "the stage file cannot be opened";
    if (n != kStageFileSize) return "the file is not a stage file (wrong size)";
    if (ComputeCheckSum() != stage.checkSum)
        return "the stage file fails its check (damaged or changed outside the editor)";
    return nullptr;
}

// As the title menu hands a stage file over to play.
void EnterPlay() {
    SetWindowTitle("ミルトヴァン Ver1.0.1 エディットステージ");
    PlayingStageFile = 1;
    SwapImageSet(13);
    play.viewX = 0;
    play.viewY = 0;
    play.stageReady = 0;
    TransitionAlpha = 260;
    SceneId = kScenePlay;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string path;
    if (!AbsolutePath(argv[1], &path)) {
        std::fprintf(stderr, "miltvan-playtest: %s: the stage file cannot be opened\n", argv[1]);
        return 1;
    }
    // A folder, FIFO or device is refused before any window opens, and never waited on.
    if (std::string problem = NotAFileProblem(path); !problem.empty()) {
        std::fprintf(stderr, "miltvan-playtest: %s: %s\n", argv[1], problem.c_str());
        return 1;
    }
    // System and image are found beside the program wherever it is started from.
    ChangeToProgramFolder();
    if (StartUp() != 0) {
        std::fputs("miltvan-playtest: the game window cannot be opened\n", stderr);
        return 1;
    }
    if (const char* error = LoadStage(path)) {
        std::fprintf(stderr, "miltvan-playtest: %s: %s\n", argv[1], error);
        KitEnd();
        return 1;
    }
    EnterPlay();
    while (ProcessMessages() == 0) {
        bool endNow = false;
        if (!LoopPass(&endNow)) break;     // Escape or a failed frame
        if (SceneId != kScenePlay) break;  // the stage has ended and handed over
    }
    KitEnd();
    return 0;
}
