// Shared test support.
#include "tests/support.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "app/shell.h"
#include "bullets/bullets.h"
#include "editor/editor.h"
#include "front/assets.h"
#include "front/front_state.h"
#include "front/system_files.h"
#include "kit/archive.h"
#include "kit/fake/fake_kit.h"
#include "play/damage.h"
#include "play/play_state.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"

void ResetGame() {
    fake::Reset();
    SceneId = 0;
    for (int& k : KeyHold) k = 0;
    TransitionAlpha = 0;
    EntryVeilAlpha = 0;
    shell = ShellState();
    catalogue = StageCatalogue{};
    save = SaveRecord{};
    stage = StageRecord{};
    stageDialog = StageDialogState();
    ResetArchives();
    play = PlayState();
    bullets = BulletPoolState();
    editor = EditorState();
    stageEnd = StageEndState();
    damageBomb = DamageBombState();
    PlayingStageFile = 0;
    for (auto& n : PendingNotice) n = 0;
    for (int& r : rowSelection) r = 0;
    front = FrontState();
    ResetAssetTables();
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/miltvan-test-XXXXXX";
    char* made = mkdtemp(tmpl);
    path_ = made ? made : "/tmp";
}

TempDir::~TempDir() {
    Leave();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::Enter() {
    char buf[4096];
    if (previous_.empty() && getcwd(buf, sizeof buf)) previous_ = buf;
    if (chdir(path_.c_str()) != 0) std::abort();
}

void TempDir::Leave() {
    if (!previous_.empty()) {
        if (chdir(previous_.c_str()) != 0) std::abort();
        previous_.clear();
    }
}

int CountFiles(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    if (!d) return -1;
    int n = 0;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") ++n;
    }
    closedir(d);
    return n;
}

bool WithFileSizeLimit(long bytes, const std::function<void()>& run) {
    struct rlimit old;
    if (getrlimit(RLIMIT_FSIZE, &old) != 0) return false;
    struct rlimit small = old;
    small.rlim_cur = rlim_t(bytes);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
        std::signal(SIGXFSZ, previousHandler);
        return false;
    }
    run();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    return true;
}
