// miltvan-playtest FILE.mtvn: plays one stage file in the game window, from its fade-in to its
// end (or Escape), without touching the player's save record; records the run as a replay, or
// plays a replay back in the window or, without a display, on the headless kit.
// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/playback.h"
#include "app/shell.h"
#include "base/assets.h"
#include "kit/folders.h"
#include "kit/kit.h"
#include "play/enter_play.h"
#include "play/replay.h"
#include "stage/stage_record.h"
#ifdef MILTVAN_PLAYTEST_HEADLESS
#include "kit/fake/fake_kit.h"
#endif

namespace {

const char kUsage[] =
    "usage: miltvan-playtest FILE.mtvn [--record REPLAY | --replay REPLAY [--headless]]\n"
    "                        [--data DIR]\n"
    "       miltvan-playtest --help | --version\n"
    "\n"
    "  --record REPLAY  play the stage and write the run to REPLAY\n"
    "  --replay REPLAY  play a recorded run of the stage back in the window\n"
    "  --headless       with --replay: no window; print the outcome\n"
    "  --data DIR       the game's data (image/ and System/) from DIR\n"
    "  --help           show this help\n"
    "  --version        show the game's version\n";

// The headless player is this program built on the headless kit, beside it.
const char kHeadlessProgram[] = "miltvan-playtest-headless";

// Exit statuses beyond 0, 1 and 2 (usage).
constexpr int kExitDiffers = 3;  // a playback that does not play as recorded

struct Options {
    const char* stageFile = nullptr;
    const char* record = nullptr;
    const char* replay = nullptr;
    std::string dataFolder;  // --data as given; empty: found as the game finds its own
    bool headless = false;
    bool help = false, version = false;
};

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int k = 1; k < argc; ++k) {
        const char* a = argv[k];
        const bool record = std::strcmp(a, "--record") == 0;
        if (record || std::strcmp(a, "--replay") == 0) {
            if (k + 1 >= argc) return false;
            (record ? o->record : o->replay) = argv[++k];
        } else if (std::strcmp(a, "--headless") == 0) {
            o->headless = true;
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            o->help = true;
        } else if (std::strcmp(a, "--version") == 0) {
            o->version = true;
        } else if (std::strcmp(a, "--data") == 0) {
            // As the game takes it: "--data --record" lost its folder; ./-name or --data=-name
            // still name a folder that looks like an option.
            if (k + 1 >= argc || (argv[k + 1][0] == '-' && argv[k + 1][1])) return false;
            o->dataFolder = argv[++k];
        } else if (std::strncmp(a, "--data=", 7) == 0) {
            o->dataFolder = a + 7;
            if (o->dataFolder.empty()) return false;
        } else if (a[0] == '-' && a[1] == '-') {
            return false;
        } else if (!o->stageFile) {
            o->stageFile = a;
        } else {
            return false;
        }
    }
    if (o->help || o->version) return true;
    if (!o->stageFile || (o->record && o->replay) || (o->headless && !o->replay)) return false;
    return true;
}

// A file to be written as an absolute path: its folder must be there already, so that a run is
// not played only to find that it cannot be kept.
bool AbsoluteOutputPath(const char* given, std::string* out) {
    std::string path = given;
    if (path.empty() || path.back() == '/') return false;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return false;
        path = std::string(cwd) + "/" + path;
    }
    // The kit's writer takes game paths, in which a backslash separates folders.
    if (path.find('\\') != std::string::npos) return false;
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    *out = path;
    return true;
}

#ifndef MILTVAN_PLAYTEST_HEADLESS
// Hands a headless playback over to the headless player with the same arguments: the one
// beside this program (the built game folder), else the one installed with it.
int RunHeadless(char** argv) {
    std::string program = kHeadlessProgram;
    const std::string folder = ProgramFolder();
    if (!folder.empty()) {
        program = folder + "/" + kHeadlessProgram;
        if (access(program.c_str(), X_OK) != 0)
            program = InstalledHelperFolder(folder) + "/" + kHeadlessProgram;
    }
    argv[0] = const_cast<char*>(program.c_str());
    execv(program.c_str(), argv);
    std::fprintf(stderr, "miltvan-playtest: the headless player %s cannot be started\n",
                 program.c_str());
    return 1;
}
#endif

void PrintOutcome(const RunOutcome& o) {
    std::printf("cleared=%d score=%d frames=%d\n", o.cleared ? 1 : 0, o.score, o.frames);
    std::fflush(stdout);
}

// The stage file as an absolute path, taken before the program moves to the data folder.
bool AbsolutePath(const char* given, std::string* out) {
    char resolved[PATH_MAX];
    if (!realpath(given, resolved)) return false;
    *out = resolved;
    return true;
}

// As the title menu hands a stage file over to play (a playback enters play itself).
void ShowStageFile() {
    ShowGameTitle("エディットステージ");
    SwapImageSet(kSetStageFile);
}

// Plays the stage live until it hands over, Escape or a closed window.
void PlayLive() {
    EnterPlay(PlaySource::StageFile());
    while (ProcessMessages() == 0) {
        bool endNow = false;
        if (!LoopPass(&endNow)) break;     // Escape or a failed frame
        if (SceneId != kScenePlay) break;  // the stage has ended and handed over
    }
    CutRecording();  // a run left by Escape or a closed window is kept as far as it went
}

// Enters the data folder the game would use and reads the player's options (mage, plain look,
// window mode) from the save record the game would read. The playtest never writes there, so
// it makes no player's folder and carries nothing over: before the game's first start in the
// player's folder, the old record in the data folder is still the player's.
bool EnterDataFolder(const std::string& dataOption) {
    const DataFolderChoice data = FindDataFolder(dataOption, CurrentDirectory(), ProgramFolder());
    if (data.folder.empty()) {
        std::fprintf(stderr, "miltvan-playtest: %s\n", data.problem.c_str());
        return false;
    }
    if (chdir(data.folder.c_str()) != 0) {
        std::fprintf(stderr, "miltvan-playtest: cannot enter the data folder %s\n",
                     data.folder.c_str());
        return false;
    }
    SetPlayerFolder("");
    if (!KeepsPlayerFilesApart(data)) return true;
    const std::string player = XdgPlayerFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    struct stat st;
    if (player.empty() || (lstat((player + "/Systems.mtvn").c_str(), &st) != 0 && errno == ENOENT))
        return true;
    SetPlayerFolder(player);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("miltvan-playtest %s\n%s", kGameVersion, kLicenceNotice);
        return 0;
    }
#ifndef MILTVAN_PLAYTEST_HEADLESS
    if (options.headless) return RunHeadless(argv);
#else
    if (!options.replay) {
        std::fputs("miltvan-playtest: without a display only a replay can be played\n", stderr);
        return 2;
    }
#endif
    std::string path;
    if (!AbsolutePath(options.stageFile, &path)) {
        std::fprintf(stderr, "miltvan-playtest: %s: the stage file cannot be opened\n",
                     options.stageFile);
        return 1;
    }
    // A folder, FIFO or device is refused before any window opens, and never waited on.
    if (std::string problem = NotAFileProblem(path); !problem.empty()) {
        std::fprintf(stderr, "miltvan-playtest: %s: %s\n", options.stageFile, problem.c_str());
        return 1;
    }
    std::string recordPath, replayPath;
    if (options.record && !AbsoluteOutputPath(options.record, &recordPath)) {
        std::fprintf(stderr, "miltvan-playtest: %s: the replay cannot be written there\n",
                     options.record);
        return 1;
    }
    if (options.replay && !AbsolutePath(options.replay, &replayPath)) {
        std::fprintf(stderr, "miltvan-playtest: %s: the replay cannot be opened\n", options.replay);
        return 1;
    }
    Replay replay;
    std::string why;
    if (options.replay && !ReadReplayFile(replayPath, &replay, &why)) {
        std::fprintf(stderr, "miltvan-playtest: %s: %s\n", options.replay, why.c_str());
        return 1;
    }
    // System and image are found as the game finds them, wherever the program is started from;
    // every path given on the command line is absolute by now.
    if (!EnterDataFolder(options.dataFolder)) return 1;
    if (OpenDisplay() != 0) {
        std::fprintf(stderr, "miltvan-playtest: %s\n", KitProblem());
        return 1;
    }
#ifdef MILTVAN_PLAYTEST_HEADLESS
    fake::K().pretendAssets = true;  // nothing is drawn, so no picture needs reading
#endif
    if (StartUp() != 0) {
        std::fprintf(stderr, "miltvan-playtest: %s\n", KitProblem());
        return 1;
    }
    // The same load as the title menu's and the editor's: whole, and with its check sum right.
    if (const StageLoad loaded = LoadStageFile(path, &stage); loaded != StageLoad::Loaded) {
        std::fprintf(stderr, "miltvan-playtest: %s: %s\n", options.stageFile,
                     StageLoadProblem(loaded));
        KitEnd();
        return 1;
    }
    if (options.replay && !ReplayFitsStage(replay, stage, &why)) {
        std::fprintf(stderr, "miltvan-playtest: %s: %s\n", options.replay, why.c_str());
        KitEnd();
        return 1;
    }
    ShowStageFile();
    if (!options.replay) {
        PlayLive();
        KitEnd();
        if (!options.record) return 0;
        if (!WriteReplayFile(recordPath, recorder.run, &why)) {
            std::fprintf(stderr, "miltvan-playtest: %s: %s\n", options.record, why.c_str());
            return 1;
        }
        PrintOutcome(recorder.run.outcome);
        return 0;
    }
    const PlaybackResult played = PlayBack(replay);
    KitEnd();
    PrintOutcome(played.outcome);
    if (played.stopped) {
        std::fprintf(stderr, "miltvan-playtest: %s: stopped at frame %d of %d\n", options.replay,
                     played.outcome.frames, replay.outcome.frames);
        return 0;
    }
    if (played.firstDifference >= 0) {
        std::fprintf(stderr, "miltvan-playtest: %s: %s\n", options.replay,
                     ReplayDiffersText(played.firstDifference).c_str());
        return kExitDiffers;
    }
    return 0;
}
