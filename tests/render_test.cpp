// "miltvan-tool stage render" run as stage makers run it: a small stage with screens above and
// left of the first one, drawn from a game folder or its archive, looked at pixel by pixel.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kit/folders.h"
#include "stage/stage_record.h"
#include "stage/stage_text.h"
#include "tests/support.h"
#include "tools/common/archive_writer.h"

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
    // Within a step or two of a colour (the writer nudges opaque key-coloured pixels).
    bool Near(int x, int y, const int* rgb) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        const unsigned char* p = at(x, y);
        return std::abs(p[0] - rgb[0]) + std::abs(p[1] - rgb[1]) + std::abs(p[2] - rgb[2]) <= 6;
    }
    bool Is(int x, int y, int r, int g, int b) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        const unsigned char* p = at(x, y);
        return p[0] == r && p[1] == g && p[2] == b && p[3] == 255;
    }
};

bool ReadPng(const std::string& path, Picture* out) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGBA;
    out->w = int(png.width);
    out->h = int(png.height);
    out->rgba.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, out->rgba.data(), 0, nullptr) != 0;
}

// A block sheet in which every pixel tells its cell and place: red 10 + code, green 4u + 1,
// blue 4v + 2 (never the colour key nor the outline's yellow), and the top-left pixel of every
// cell in the colour key, which the game shows as transparent.
constexpr int kKey[3] = {86, 56, 56};
void SheetPixel(int code, int u, int v, unsigned char* p) {
    p[0] = (unsigned char)(10 + code);
    p[1] = (unsigned char)(4 * u + 1);
    p[2] = (unsigned char)(4 * v + 2);
    p[3] = 255;
    if (u == 0 && v == 0) {
        p[0] = kKey[0];
        p[1] = kKey[1];
        p[2] = kKey[2];
    }
}

bool WriteSheet(const std::string& path) {
    std::vector<unsigned char> rgba(320 * 640 * 4);
    for (int code = 0; code < 200; ++code)
        for (int v = 0; v < 32; ++v)
            for (int u = 0; u < 32; ++u) {
                const int x = 32 * (code % 10) + u, y = 32 * (code / 10) + v;
                SheetPixel(code, u, v, &rgba[(size_t(y) * 320 + x) * 4]);
            }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 320;
    png.height = 640;
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// The first screen's outline: a yellow frame just outside (0,0)-(800,768). Returns the picture
// pixel of the stage point (0, 0), or false when no such frame is there.
constexpr int kOutline[3] = {255, 216, 0};
bool FindFirstScreen(const Picture& p, double scale, int* ox, int* oy) {
    const int fw = int(800 * scale), fh = int(768 * scale);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x + fw < p.w; ++x) {
            if (!p.Is(x, y, kOutline[0], kOutline[1], kOutline[2])) continue;
            // The frame's thickness, then the four sides around the inside.
            int t = 0;
            while (p.Is(x + t, y + t, kOutline[0], kOutline[1], kOutline[2])) ++t;
            const int ix = x + t, iy = y + t;
            bool frame = !p.Is(ix, iy, kOutline[0], kOutline[1], kOutline[2]);
            for (int i = -t; i < fw + t && frame; ++i)
                frame = p.Is(ix + i, iy - 1, kOutline[0], kOutline[1], kOutline[2]) &&
                        p.Is(ix + i, iy + fh, kOutline[0], kOutline[1], kOutline[2]);
            for (int j = 0; j < fh && frame; ++j)
                frame = p.Is(ix - 1, iy + j, kOutline[0], kOutline[1], kOutline[2]) &&
                        p.Is(ix + fw, iy + j, kOutline[0], kOutline[1], kOutline[2]);
            if (!frame) return false;
            *ox = ix;
            *oy = iy;
            return true;
        }
    return false;
}

// A stage with blocks inside the first screen, one screen above it and one to its left, and a
// trigger that scrolls up.
const char kStageText[] =
    "stage 1\n"
    "clear bullets\n"
    "start speed=6 lives=4 bombs=2 balls=12\n"
    "legend a 20\n"
    "legend # 0\n"
    "grid 0 0\n"
    "|a.#|\n"
    "block 57 336 -48\n"
    "block 143 -112 400\n"
    "trigger 0 touch 400 48 scroll=0,24\n"
    "trigger 1 view 600 -400 scroll=4,0\n";

struct Drawn {
    int type;
    float x, y;  // centre in stage pixels
};
const Drawn kDrawn[] = {{20, 16, 16}, {0, 80, 16}, {57, 336, -48}, {143, -112, 400}};

int RunTool(const std::string& args, std::string* err) {
    const std::string errFile = "tool-stderr.txt";
    const std::string command = std::string(MILTVAN_TOOL) + " " + args + " >/dev/null 2>" + errFile;
    const int status = std::system(command.c_str());
    std::ifstream in(errFile);
    err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return status;
}

class RenderTest : public ::testing::Test {
   protected:
    TempDir dir;
    void SetUp() override { dir.Enter(); }
    void TearDown() override { dir.Leave(); }

    // A game folder holding only the block sheet, as a folder or as image.pack.
    void MakeGameFolder(bool archive, const std::string& game = "game") {
        std::filesystem::create_directories(game + "/image/MainGame/Block");
        ASSERT_TRUE(WriteSheet(game + "/image/MainGame/Block/BlockData01.png"));
        if (!archive) return;
        PackOptions options;
        options.key = archive::MakeKey(MILTVAN_ARCHIVE_KEY);
        PackStats stats;
        std::string why;
        ASSERT_TRUE(PackFolder(game + "/image", game + "/image.pack", options, &stats, &why))
            << why;
        std::filesystem::remove_all(game + "/image");
    }
};

struct RenderCase {
    const char* what;
    double scale;
    bool archive;
    bool stageFile;  // the built .mtvn rather than the text
};

TEST_F(RenderTest, BlocksShowTheirOwnPictureAtTheirCellAroundTheOutlinedFirstScreen) {
    const RenderCase cases[] = {
        {"text, folder, scale 1", 1.0, false, false},
        {"stage file, archive, scale 2", 2.0, true, true},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("game");
        MakeGameFolder(c.archive);
        { std::ofstream("stage.txt") << kStageText; }
        std::string input = "stage.txt";
        if (c.stageFile) {
            StageRecord record{};
            std::string why;
            ASSERT_TRUE(StageFromText(kStageText, &record, &why)) << why;
            std::ofstream("stage.mtvn", std::ios::binary)
                .write(reinterpret_cast<const char*>(&record), sizeof record);
            input = "stage.mtvn";
        }
        std::string err;
        const int status = RunTool(
            "stage render " + input + " -o out.png --game game --scale " + std::to_string(c.scale),
            &err);
        ASSERT_EQ(status, 0) << err;
        Picture p;
        ASSERT_TRUE(ReadPng("out.png", &p));
        int ox = 0, oy = 0;
        ASSERT_TRUE(FindFirstScreen(p, c.scale, &ox, &oy));
        const int s = int(c.scale);
        for (const Drawn& d : kDrawn) {
            SCOPED_TRACE(d.type);
            const int left = ox + int((d.x - 16) * s), top = oy + int((d.y - 16) * s);
            ASSERT_GE(left, 0);
            ASSERT_GE(top, 0);
            int wrong = 0;
            for (int v = 0; v < 32; ++v)
                for (int u = 0; u < 32; ++u)
                    for (int k = 0; k < s * s; ++k) {
                        unsigned char want[4];
                        SheetPixel(d.type, u, v, want);
                        const int x = left + u * s + k % s, y = top + v * s + k / s;
                        const bool keyed = u == 0 && v == 0;
                        const bool showsKey = p.Near(x, y, kKey);
                        if (keyed ? showsKey : !p.Is(x, y, want[0], want[1], want[2])) ++wrong;
                    }
            EXPECT_EQ(wrong, 0);
        }
        // The picture reaches the screen the trigger scrolls up to and the block left of the
        // first screen, and no further than a little room around them.
        EXPECT_GE(oy, int(768 * c.scale));
        EXPECT_LE(oy, int(768 * c.scale) + 120);
        EXPECT_GE(ox, int(128 * c.scale));
        EXPECT_LE(ox, int(128 * c.scale) + 120);
    }
}

TEST_F(RenderTest, MissingDamagedOrHostileInputEndsWithAReasonNotACrash) {
    MakeGameFolder(false);
    std::mt19937 random(7);
    std::vector<char> noise(static_cast<size_t>(kStageFileSize));
    for (char& b : noise) b = char(random());
    std::ofstream("noise.mtvn", std::ios::binary)
        .write(noise.data(), std::streamsize(noise.size()));
    std::ofstream("bad.txt") << "stage 1\nlegend\n";
    StageRecord far{};
    far.blockUsed[0] = 1;
    far.blockX[0] = 1e20f;
    far.blockY[0] = 16;
    far.blockUsed[1] = 1;
    far.blockX[1] = std::nanf("");
    far.triggerKind[0] = kTriggerTouch;
    far.triggerScrollX[0] = 2000000000;
    std::ofstream("far.mtvn", std::ios::binary)
        .write(reinterpret_cast<const char*>(&far), sizeof far);

    struct Case {
        const char* input;
        int drawn;  // 1: a picture is written; 0: a reason and status 1; -1: either
    };
    const Case cases[] = {
        {"missing.mtvn", 0},
        {"bad.txt", 0},
        {"noise.mtvn", -1},  // drawn, or too large to draw
        {"far.mtvn", 1},     // the unreachable block and target are left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::remove("out.png");
        std::string err;
        const int status =
            RunTool(std::string("stage render ") + c.input + " -o out.png --game game", &err);
        ASSERT_TRUE(WIFEXITED(status));
        struct stat st;
        const bool written = stat("out.png", &st) == 0;
        EXPECT_EQ(WEXITSTATUS(status), written ? 0 : 1) << err;
        if (c.drawn >= 0) {
            EXPECT_EQ(written, c.drawn == 1) << err;
        }
        EXPECT_NE(err.find("miltvan-tool: "), std::string::npos);
    }
}

// A game folder named with --game must hold the block pictures: a folder that is not there or
// holds none ends with the reason, not with a picture of plain squares.
TEST_F(RenderTest, AGameFolderWithoutPicturesIsRefused) {
    std::ofstream("stage.txt") << kStageText;
    std::filesystem::create_directories("empty");
    for (const char* game : {"/nonexistent", "empty"}) {
        std::string err;
        const int status =
            RunTool(std::string("stage render stage.txt -o out.png --game ") + game, &err);
        ASSERT_TRUE(WIFEXITED(status)) << game;
        EXPECT_EQ(WEXITSTATUS(status), 1) << game;
        EXPECT_NE(err.find(std::string("--game ") + game), std::string::npos) << err;
        struct stat st;
        EXPECT_NE(stat("out.png", &st), 0) << game << ": no picture";
    }
}

// A small picture takes the caption on as many lines as it needs instead of cutting it off.
TEST_F(RenderTest, TheCaptionWrapsOnASmallPicture) {
    MakeGameFolder(false);
    std::ofstream("stage.txt") << kStageText;
    int bandRows[2] = {};
    const double scales[2] = {1, 0.25};
    for (int i = 0; i < 2; ++i) {
        std::string err;
        ASSERT_EQ(RunTool("stage render stage.txt -o out.png --game game --scale " +
                              std::to_string(scales[i]),
                          &err),
                  0)
            << err;
        Picture p;
        ASSERT_TRUE(ReadPng("out.png", &p));
        while (bandRows[i] < p.h && p.Is(0, bandRows[i], 16, 18, 26)) ++bandRows[i];
    }
    EXPECT_EQ(bandRows[0], 28) << "one line at full size";
    EXPECT_GE(bandRows[1], 3 * 17) << "three lines or more at a quarter";
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Without --game the tool finds the block pictures where the game finds its data, seen from the
// tool's own folder (a copy of the tool in each layout) and wherever it is started from.
TEST_F(RenderTest, WithoutGameThePicturesAreFoundFromTheToolsOwnFolder) {
    namespace fs = std::filesystem;
    // Named so that no layout below finds it as its ../game.
    MakeGameFolder(false, "reference");
    { std::ofstream("stage.txt") << kStageText; }
    std::string err;
    ASSERT_EQ(RunTool("stage render stage.txt -o want.png --game reference --scale 0.25", &err), 0)
        << err;
    // Started from here, where no build/game of its own lies to fall back on.
    fs::create_directories("elsewhere");
    struct Case {
        const char* what;
        std::string program;  // the folder the tool is copied to
        std::string data;     // where the pictures are; empty: nowhere
        bool archive;
    };
    // Installed in the folders this build installs to (P/bin and P/share/miltvan unless told
    // otherwise).
    const InstallLayout& layout = BuiltInstallLayout();
    const Case cases[] = {
        {"a build: ../game", "build/bin", "build/game", false},
        {"installed", "usr/" + layout.programs, "usr/" + layout.data, false},
        {"installed, packed", "opt/" + layout.programs, "opt/" + layout.data, true},
        {"beside the tool", "portable", "portable", false},
        {"nowhere", "bare/bin", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tool = c.program + "/miltvan-tool";
        fs::create_directories(c.program);
        ASSERT_TRUE(fs::copy_file(MILTVAN_TOOL, tool));
        fs::permissions(tool, fs::perms::owner_all);
        if (!c.data.empty()) MakeGameFolder(c.archive, c.data);
        std::remove("got.png");
        const int status = std::system(("cd elsewhere && ../" + tool +
                                        " stage render ../stage.txt -o ../got.png --scale 0.25"
                                        " >/dev/null 2>../err.txt")
                                           .c_str());
        err = FileText("err.txt");
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << err;
        if (!c.data.empty()) {
            EXPECT_EQ(err, "");
            EXPECT_TRUE(FileText("got.png") == FileText("want.png"))
                << "drawn with other pictures than --game's";
        } else {
            EXPECT_NE(err.find("build/game"), std::string::npos) << err;
            EXPECT_FALSE(FileText("got.png") == FileText("want.png"));
        }
    }
}

}  // namespace
