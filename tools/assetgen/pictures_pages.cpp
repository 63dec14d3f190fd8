// The picture pages: one tall picture of ten screens (gallery, characters, guides, patterns).
// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstdio>
#include <functional>

#include "pictures.h"

namespace {

// Plain white at the given opacity; the alpha is narrowed to float for Rgba.
Rgba White(double a) { return Rgba{1, 1, 1, float(a)}; }

// The pages are made twice, in Japanese and in English; this says which is being made.
bool english = false;
// Returns one of the two pointers unchanged, chosen by the global english flag, so every page text
// follows whichever language MakePagePictures has set.
const char* Say(const char* jp, const char* en) { return english ? en : jp; }

// A bullet in panel coordinates: position, heading in radians, distance per frame, a kind that
// selects its motion rule in Simulate, a picture number for BulletPicture, and a frame counter.
struct Shot {
    double x, y, angle, speed;
    int kind, image, counter;
};

// Just enough of the bullet motion to pose a pattern after `frames` frames.
void Simulate(std::vector<Shot>& shots, int frames) {
    // Each frame advances every shot once; shots never affect each other, so their order in the
    // vector does not change the result.
    for (int f = 0; f < frames; ++f)
        for (Shot& s : shots) {
            double turn = 0;
            // Kind 2 turns by +1 degree per frame and kind 3 by -1, but only while the counter is
            // at most 100, so from frame 101 on they fly straight.
            if ((s.kind == 2 || s.kind == 3) && s.counter <= 100) turn = s.kind == 2 ? 1 : -1;
            if (s.kind == 14 || s.kind == 15) {
                // The turn grows with speed: at speed 3 it is 0.2*3+1.5 = 2.1 degrees per frame.
                if (s.counter <= 100) turn = (s.kind == 14 ? 1 : -1) * (0.2 * s.speed + 1.5);
                // Speed rises by 0.05 while it is at most 7, so it can end just above 7 (7.0
                // becomes 7.05).
                if (s.speed <= 7) s.speed += 0.05;
            }
            // Kind 16 speeds up by 0.07 per frame until it reaches 8 or a little more.
            if (s.kind == 16 && s.speed < 8) s.speed += 0.07;
            // Kind 4 sways sideways on a sine with an 80-frame period scaled by speed; a counter
            // starting at 180 is two and a quarter periods in, so such shots sway a quarter period
            // out of step.
            if (s.kind == 4) s.x += std::sin(M_PI * s.counter / 40) * s.speed;
            s.x += std::cos(s.angle) * s.speed;
            s.y += std::sin(s.angle) * s.speed;
            // The turn is applied after moving, so a shot's first step always follows its starting
            // heading.
            s.angle += turn * M_PI / 180;
            ++s.counter;
        }
}

// Shots are offset by the panel origin (ox, oy); a shot whose centre is outside the w×h box is
// skipped, but one near the edge can still draw up to half its picture past the box.
void DrawShots(Image& img, const std::vector<Shot>& shots, double ox, double oy, double w,
               double h) {
    for (const Shot& s : shots) {
        double x = ox + s.x, y = oy + s.y;
        if (x < ox || y < oy || x > ox + w || y > oy + h) continue;
        Image b = BulletPicture(s.image);
        // The last flag is set only for picture numbers above 10.
        Blit(img, b, x - b.w / 2.0, y - b.h / 2.0, 1.0, 1.0, s.image > 10);
    }
}

// Fills one 1024×768 band of the tall image starting at row page*768: a vertical gradient tinted
// toward the accent where noise is high, then a dark title bar with an accent underline, the two
// titles and the page number. Every page function calls this first, so it paints over whatever
// already lay in its band.
void PageFrame(Image& img, int page, const std::string& jp, const std::string& en, Rgba accent) {
    int oy = page * 768;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            // The noise is sampled at the absolute row y+oy, so its pattern runs on across page
            // seams instead of repeating on each page.
            double n = Fbm(x / 240.0, (y + oy) / 240.0, 5, 4);
            Rgba c = Mix(C8(14, 16, 40), C8(30, 26, 70), y / 767.0);
            // The tint weight is max(0, n-0.45)*1.2: n = 0.7 gives 0.3, and anything at or below
            // 0.45 leaves the plain gradient.
            img.at(x, y + oy) =
                Mix(c, Mix(accent, C8(20, 20, 50), 0.6), std::max(0.0, n - 0.45) * 1.2);
        }
    FillRect(img, 0, oy, 1024, oy + 84, Solid(C8(10, 12, 30, 170)));
    FillRect(img, 0, oy + 84, 1024, oy + 87, Solid(accent));
    TextStyle h = Outlined(40, White(1), C8(10, 12, 30), 2);
    h.glow = 8;
    h.glowColour = WithAlpha(accent, 0.6);
    DrawText(img, jp, 40, oy + 38, h, 0);
    DrawText(img, en, 42, oy + 70, Style(15, accent, Face::Latin), 0);
    char num[16];
    // page counts from zero, so page 0 prints "1 / 10".
    std::snprintf(num, sizeof num, "%d / 10", page + 1);
    DrawText(img, num, 990, oy + 42, Style(22, White(0.8), Face::Latin), 2);
}

// Each line sits 1.7 times the text size below the last: at size 22 that is 37.4 pixels.
void Para(Image& img, const std::vector<std::string>& lines, double x, double y, int size = 22,
          Rgba c = Rgba{1, 1, 1, 0.92f}) {
    for (size_t i = 0; i < lines.size(); ++i)
        DrawText(img, lines[i], x, y + i * size * 1.7, Style(size, c), 0);
}

void Panel(Image& img, double x0, double y0, double x1, double y1, Rgba accent) {
    FillRoundRect(img, x0, y0, x1, y1, 14, Solid(C8(10, 12, 34, 190)));
    StrokeRoundRect(img, x0, y0, x1, y1, 14, 1.5, Solid(WithAlpha(accent, 0.7)));
}

// page picks the band and c (0 to 2) indexes every table below; MakePagePictures passes page 1+c.
void CharacterPage(Image& img, int page, int c) {
    static const char* names[3] = {"ルナ", "ソル", "ステラ"};
    static const char* en[3] = {"LUNA - MAGE OF THE MOON", "SOL - MAGE OF THE SUN",
                                "STELLA - MAGE OF THE STARS"};
    static const Rgba ac[3] = {C8(110, 180, 255), C8(255, 160, 70), C8(190, 120, 255)};
    static const std::vector<std::string> text[3] = {
        {"静かな夜を守る月の魔導士。", "三日月の光でどんな弾幕も洗い流す。", "落ち着いた性格で、",
         "弟子たちからの信頼も厚い。"},
        {"明るく真っすぐな陽の魔導士。", "ボムを放つと太陽のように", "フィールドを照らし出す。",
         "好きなものは朝焼けと焼きたてのパン。"},
        {"星を読み、未来を占う魔導士。", "きらめく星くずが", "彼女のまわりを舞い踊る。",
         "夜空の地図をいつも持ち歩いている。"}};
    static const char* namesEn[3] = {"Luna", "Sol", "Stella"};
    static const std::vector<std::string> textEn[3] = {
        {"A mage of the moon who guards the", "quiet night. Her crescent's light washes",
         "any bullet storm away. Calm by nature,", "she has her pupils' whole trust."},
        {"A bright, straightforward mage of the", "sun. When she casts a bomb she lights",
         "up the field like the sun. She loves", "sunrises and fresh-baked bread."},
        {"A mage who reads the stars and tells", "the future. Glittering stardust dances",
         "all around her. She always carries", "a map of the night sky."}};
    // The large title is the name in the current language; the smaller line is always the English
    // subtitle from en.
    PageFrame(img, page, english ? namesEn[c] : names[c], en[c], ac[c]);
    int oy = page * 768;
    Image pic = CharacterPicture(c);
    Blit(img, pic, 60, oy + 110, 1.0);
    Panel(img, 540, oy + 150, 980, oy + 520, ac[c]);
    // English lines are longer, so they are drawn at size 20 instead of 22.
    Para(img, english ? textEn[c] : text[c], 570, oy + 200, english ? 20 : 22);
    DrawText(img,
             Say("ボムのときに現れて、弾を消してくれる。",
                 "She comes with your bomb and clears the bullets."),
             570, oy + 470, Style(17, Mix(ac[c], White(1), 0.4)), 0);
    Image deco = DecorationPicture(c);
    for (int k = 0; k < 4; ++k) Blit(img, deco, 600 + k * 90, oy + 580, 1.0, 1.0, true);
    DrawText(img, Say("オプションで選べます  CHOOSE IN THE OPTIONS", "CHOOSE HER IN THE OPTIONS"),
             760, oy + 700, Style(15, White(0.8)), 1);
}

// Page 1: the cover.
void CoverPage(Image& img) {
    PageFrame(img, 0, Say("ミルトヴァン ギャラリー", "Miltvan Gallery"), "PICTURE GALLERY",
              pal::cyan);
    // Six rings from radius 120 to 320 in steps of 40, their alpha falling from 0.5 by 0.07 each,
    // to 0.15 for the outermost.
    for (int k = 0; k < 6; ++k)
        Ring(img, 512, 420, 120 + k * 40, 1.5, Solid(WithAlpha(pal::cyan, 0.5 - k * 0.07)));
    TextStyle t = Outlined(110, White(1), C8(20, 40, 100), 3);
    // The gradient runs between absolute rows 340 and 460, which fits the title drawn at y 400
    // only because this is page 0.
    t.fill = Linear(0, 340, White(1), 0, 460, C8(150, 215, 255));
    t.glow = 20;
    t.glowColour = WithAlpha(C8(60, 160, 255), 0.8);
    DrawText(img, "ミルトヴァン", 512, 400, t, 1);
    DrawText(img, "M I L T V A N", 512, 490, Style(34, C8(190, 230, 255), Face::Latin), 1);
    for (int k = 0; k < 10; ++k) {
        Image b = BlockPicture(20 + k * 11, 2);
        // Ten 72-pixel slots centred on x 512: the first starts at 512-360+4 = 156.
        Blit(img, b, 512 - 5 * 72 + k * 72 + 4, 600);
    }
    DrawText(img,
             Say("ブロック崩し × 弾幕  ― ページは自動でめくれます ―",
                 "Block breaking × bullet patterns  - the pages turn by themselves -"),
             512, 720, Style(20, White(0.85)), 1);
}

// Page 5: the blocks.
void BlocksPage(Image& img) {
    int oy = 4 * 768;
    PageFrame(img, 4, Say("ブロック図鑑", "Block Guide"), "BLOCKS", pal::gold);
    struct Group {
        const char* jp;
        const char* en;
        int first, count;
    };
    // Each group is one row of ten blocks counted from first.
    const Group groups[] = {
        {Say("壊れないブロック", "Unbreakable"), "UNBREAKABLE", 0, 10},
        {Say("壊れないブロック（黒鉄）", "Unbreakable (iron)"), "UNBREAKABLE", 80, 10},
        {Say("弾幕ブロック", "Bullet blocks"), "BULLET BLOCKS", 20, 10},
        {Say("弾幕ブロック", "Bullet blocks"), "BULLET BLOCKS", 90, 10},
        {Say("ふつうのブロック", "Plain blocks"), "PLAIN BLOCKS", 150, 10},
        {Say("ふつうのブロック", "Plain blocks"), "PLAIN BLOCKS", 170, 10}};
    for (int g = 0; g < 6; ++g) {
        // Rows are 100 pixels apart from 120 below the page top, so the sixth row starts at 620.
        int y = oy + 120 + g * 100;
        DrawText(img, groups[g].jp, 60, y + 20, Style(20, White(0.95)), 0);
        DrawText(img, groups[g].en, 62, y + 44, Style(11, pal::gold, Face::Latin), 0);
        // Rows 2 and 3 step block numbers by 5 (20, 25 … 65 and 90, 95 … 135); the other rows step
        // by 1.
        for (int k = 0; k < groups[g].count; ++k)
            Blit(img,
                 BlockPicture(groups[g].first + k * (g == 2 ? 5 : 1) + (g == 3 ? k * 4 : 0), 2),
                 330 + k * 66, y);
    }
}

// Page 6: the special blocks.
void SpecialBlocksPage(Image& img) {
    int oy = 5 * 768;
    PageFrame(img, 5, Say("特殊ブロック", "Special Blocks"), "SPECIAL BLOCKS", pal::magenta);
    struct Item {
        int type;
        const char* jp;
        const char* en;
    };
    // type is the block number passed to BlockPicture.
    const Item items[] = {
        {13,
         Say("クリアスター：当てるとステージクリア", "Clear star: strike it to clear the stage"),
         "CLEAR STAR"},
        {14, Say("ボール＋1：ボールが1つ増える", "Ball +1: one more ball"), "EXTRA BALL"},
        {15, Say("ボール＋10：ボールが10個増える", "Ball +10: ten more balls"), "TEN BALLS"},
        {141, Say("ライフ：残機が1つ増える", "Life: one more life"), "EXTRA LIFE"},
        {140, Say("残機1：残機が1になってしまう", "One life: your lives drop to one"),
         "LIVES TO ONE"},
        {142, Say("ダメージ：当てるとパドルがダメージ", "Damage: a strike hurts the paddle"),
         "DAMAGE"},
        {12, Say("トゲ：パドルで触れるとダメージ", "Spikes: the paddle is hurt on touch"),
         "SPIKES"},
        {10, Say("バウンド：何度でも跳ね返す", "Bounce: sends the ball back every time"), "PULSE"},
        {16, Say("方向転換：ボールの向きを変える", "Arrows: turn the ball's way"), "ARROWS"}};
    for (int i = 0; i < 9; ++i) {
        // Two columns filled row by row, so the ninth item sits alone at the left of row 4, 600
        // below the page top.
        int col = i % 2, row = i / 2;
        int x = 60 + col * 480, y = oy + 120 + row * 120;
        Blit(img, BlockPicture(items[i].type, 2), x, y);
        // The arrow block also shows blocks 17, 18 and 19 at scale 1 below and beside it, at x
        // offsets 70, 106 and 142.
        if (items[i].type == 16)
            for (int k = 1; k < 4; ++k)
                Blit(img, BlockPicture(16 + k, 1), x + 70 + k * 36 - 36, y + 70);
        // The style goes through Fit with a width of 380, the room left in a 480-wide column after
        // the block.
        DrawText(img, items[i].jp, x + 80, y + 24, Fit(items[i].jp, Style(19, White(0.95)), 380),
                 0);
        DrawText(img, items[i].en, x + 82, y + 50, Style(11, pal::magenta, Face::Latin), 0);
    }
}

// Degrees to radians for the Fire functions.
double Rad(double degrees) { return degrees * M_PI / 180; }

// The patterns shown on pages 7 and 8, each fired from (x, y).
void FireTurningArms(std::vector<Shot>& shots, double x, double y) {
    // Three arms 120 degrees apart, ten shots each fanning by 2 degrees and 0.5 faster per shot;
    // kind 1 has no rule in Simulate, so these fly straight.
    for (double b : {260.0, 140.0, 20.0})
        for (int i = 0; i < 10; ++i) shots.push_back({x, y, Rad(b + 2 * i), 2 + 0.5 * i, 1, 3, 0});
}

void FireDoubleSpiral(std::vector<Shot>& shots, double x, double y) {
    // Sixty shots 12 degrees apart make two full turns, and speed rising 0.1 per shot puts the
    // second turn outside the first.
    for (int i = 0; i < 60; ++i) shots.push_back({x, y, Rad(12 * i), 2 + 0.1 * i, 1, 6, 0});
}

void FireRingsApart(std::vector<Shot>& shots, double x, double y) {
    // Thirty shots 24 degrees apart make two overlapping rings; the first fifteen are kind 3 and
    // the rest kind 2, so the rings turn opposite ways.
    for (int i = 0; i < 30; ++i) shots.push_back({x, y, Rad(24 * i), 4, i < 15 ? 3 : 2, 8, 0});
}

void FireCrossStreams(std::vector<Shot>& shots, double x, double y) {
    // Every stream uses d+45, giving four diagonal streams of five shots at speeds 3 to 7.
    for (double d : {0.0, 90.0, 180.0, 270.0})
        for (int i = 0; i < 5; ++i) shots.push_back({x, y, Rad(d + 45), 3.0 + i, 1, 2, 0});
}

void FireFountain(std::vector<Shot>& shots, double x, double y) {
    // Runs 0 and 1 fan upward by +2 degrees as kind 14, runs 2 and 3 by -2 as kind 15; odd runs
    // start at speed 5, even at 3; pictures cycle 18, 19, 20, 18.
    for (int run = 0; run < 4; ++run)
        for (int i = 0; i < 10; ++i)
            shots.push_back({x, y, Rad(270 + (run < 2 ? 2 : -2) * i), (run % 2 ? 5 : 3) + 0.2 * i,
                             run < 2 ? 14 : 15, 18 + (run % 3), 0});
}

void FireGlowingEightWay(std::vector<Shot>& shots, double x, double y) {
    // Eight directions 45 degrees apart turned by 20, twenty shots each at speeds 4 to 7.8;
    // pictures cycle 11 to 15 by j%5.
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 20; ++i)
            shots.push_back({x, y, Rad(45 * j + 20), 4 + 0.2 * i, 16, 11 + j % 5, 0});
}

void FireWeavingRings(std::vector<Shot>& shots, double x, double y) {
    // Kind 4 shots; the second thirty start their counter at 180, so the two rings sway out of
    // step.
    for (int i = 0; i < 60; ++i) shots.push_back({x, y, Rad(12 * i), 2.2, 4, 10, i < 30 ? 0 : 180});
}

void FireScatter(std::vector<Shot>& shots, double x, double y) {
    // The heading is 75 + 30*sin(6i) degrees with i in radians, so it stays between 45 and 105
    // while looking scattered.
    for (int i = 0; i < 30; ++i)
        shots.push_back({x, y, Rad(90 + 30 * std::sin(6 * i) - 15), 3 + 0.2 * i, 1, 1, 0});
}

// Four to a page, each fired from its panel's centre moved down by `originDy` and shown after
// `frames` frames.
struct Demo {
    // The English title sits at the same index in kDemoTitlesEn, so both arrays must keep the same
    // order.
    const char* title;
    double originDy;
    int frames;
    void (*fire)(std::vector<Shot>& shots, double x, double y);
};
// Entry p*4+q: the first pattern page uses 0 to 3, the second 4 to 7.
const Demo kDemos[8] = {
    {"三本の曲がる腕", 0, 22, FireTurningArms},    {"二重らせん", 0, 24, FireDoubleSpiral},
    {"離れてゆく二つの輪", 0, 28, FireRingsApart}, {"十字の流れ", 0, 20, FireCrossStreams},
    {"光の噴水", 100, 26, FireFountain},           {"光の八方向", 0, 14, FireGlowingEightWay},
    {"ゆれる二重の輪", 0, 26, FireWeavingRings},   {"散らばる狙い撃ち", -60, 22, FireScatter},
};
const char* const kDemoTitlesEn[8] = {
    "Three turning arms",  "Double spiral",         "Two rings drifting apart",
    "Crossing streams",    "Fountain of light",     "Light in eight ways",
    "Swaying double ring", "Scattered aimed shots",
};

// Pages 7 and 8: the bullet patterns.
void PatternPage(Image& img, int p) {
    // p is 0 or 1, giving zero-based bands 6 and 7.
    int page = 6 + p, oy = page * 768;
    PageFrame(img, page,
              p == 0 ? Say("弾幕いろいろ 1", "Bullet Patterns 1")
                     : Say("弾幕いろいろ 2", "Bullet Patterns 2"),
              p == 0 ? "BULLET PATTERNS 1" : "BULLET PATTERNS 2", pal::green);
    for (int q = 0; q < 4; ++q) {
        // A 2×2 grid of 460×300 panels with 20-pixel gutters: q = 3 starts at (520, oy+430).
        int bx = 40 + (q % 2) * 480, by = oy + 110 + (q / 2) * 320;
        Panel(img, bx, by, bx + 460, by + 300, pal::green);
        const Demo& demo = kDemos[p * 4 + q];
        // The origin is in panel coordinates: x is the panel's centre, y 130 plus the shift, so
        // the fountain fires from y 230 and the scatter from 70.
        const double cx = 230, cy = 130 + demo.originDy;
        std::vector<Shot> shots;
        demo.fire(shots, cx, cy);
        Simulate(shots, demo.frames);
        DrawShots(img, shots, bx, by, 460, 300);
        // The firing point is marked after the shots, so it stays visible over them.
        FillCircle(img, bx + cx, by + cy, 6, Solid(White(0.9)));
        DrawText(img, Say(demo.title, kDemoTitlesEn[p * 4 + q]), bx + 20, by + 276,
                 Style(18, White(0.95)), 0);
    }
}

// Page 9: the editor.
void EditorPage(Image& img) {
    int oy = 8 * 768;
    PageFrame(img, 8, Say("ステージエディット", "Stage Editor"), "MAKE YOUR OWN STAGES", pal::gold);
    Panel(img, 60, oy + 130, 964, oy + 700, pal::gold);
    if (english)
        Para(img,
             {"\"Stage Edit\" on the title menu makes stages of your own.",
              "Pick a block from the palette, left-click to place it, right-drag to erase.",
              "Click with Shift held to place a block freely, off the grid.",
              "A trigger scrolls the view when its condition is met.",
              "F1 opens the settings: the clear rule, lives, bombs and balls.",
              "\"Save\" writes a stage file, which \"Stage File\"", "on the title menu plays."},
             100, oy + 190, 21);
    else
        Para(img,
             {"タイトルの「ステージエディット」でステージを作れます。",
              "パレットからブロックを選び、左クリックで置き、右ドラッグで消します。",
              "Shift を押しながらクリックすると、グリッドに合わせず自由に置けます。",
              "トリガーを置くと、条件を満たしたときに画面がスクロールします。",
              "F1 で設定ページ：クリア条件・残機・ボム・ボールの数を決めます。",
              "「保存」でステージファイルに書き出し、",
              "タイトルの「ステージファイル」から遊べます。"},
             100, oy + 190, 22);
    // Twelve small blocks numbered 3, 15 … 135.
    for (int k = 0; k < 12; ++k) Blit(img, BlockPicture(k * 12 + 3, 1), 120 + k * 64, oy + 630);
}

// Page 10: thanks.
void ThanksPage(Image& img) {
    int oy = 9 * 768;
    PageFrame(img, 9, Say("ありがとう！", "Thank You!"), "THANK YOU FOR PLAYING", pal::violet);
    for (int c = 0; c < 3; ++c) {
        Image pic = CharacterPicture(c);
        // The three character pictures at three-quarter scale, 300 pixels apart.
        Blit(img, pic, 80 + c * 300, oy + 150, 0.75);
    }
    TextStyle t = Outlined(48, White(1), C8(20, 20, 60), 2);
    t.glow = 10;
    t.glowColour = WithAlpha(pal::violet, 0.7);
    DrawText(img, Say("またあそんでね！", "Come back and play again!"), 512, oy + 690, t, 1);
}

}  // namespace

// Builds the whole ten-page picture twice, Japanese then English, and saves each one.
void MakePagePictures(const std::string& dir) {
    for (bool inEnglish : {false, true}) {
        english = inEnglish;
        // 7680 rows are ten pages of 768.
        Image img(1024, 7680);
        CoverPage(img);
        for (int c = 0; c < 3; ++c) CharacterPage(img, 1 + c, c);
        BlocksPage(img);
        SpecialBlocksPage(img);
        for (int p = 0; p < 2; ++p) PatternPage(img, p);
        EditorPage(img);
        ThanksPage(img);
        // inEnglish is passed so the two saved pictures can be told apart.
        SavePicture(dir, kTableEffect, kEffectPicturePages, img, inEnglish);
    }
    // Resets the flag so any later call to Say returns the Japanese text.
    english = false;
}
