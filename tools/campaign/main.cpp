// miltvan-campaign: plays every stage of the catalogue with the stage bot and writes the campaign
// table (blocks, patterns, frames to clear, lives lost, bullets at once) as Markdown.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/system_files.h"
#include "front/stage_names.h"
#include "stage/stage_record.h"
#include "stage/stage_text.h"
#include "tools/campaign/stage_bot.h"
#include "tools/common/system_texts.h"

namespace {

const char kHelp[] =
    "usage: miltvan-campaign [--data DIR] [-o FILE.md] [--stages KAAS,KAAS,...]\n"
    "\n"
    "Plays every stage that DIR/catalogue.txt lists (DIR/stages/KAAS.txt) with the stage bot,\n"
    "bullets live, and writes the campaign table as Markdown (to FILE.md or the standard\n"
    "output; with FILE.md, the curve by stage goes beside it as FILE-curve.svg). DIR\n"
    "defaults to data. --stages plays only the stages named.\n";

// The bullet patterns by the codes that fire them.
struct PatternGroup {
    int first, last;
    const char* name;
};
const PatternGroup kPatterns[] = {
    {20, 29, "aimed shot"},
    {30, 34, "aimed three-way"},
    {35, 39, "aimed stream"},
    {40, 44, "four-way cross"},
    {45, 49, "aimed cross"},
    {50, 54, "cross of streams"},
    {55, 59, "aimed cross of streams"},
    {60, 61, "three arms"},
    {62, 63, "aimed three arms"},
    {64, 65, "three arms turning right"},
    {66, 67, "three arms turning left"},
    {68, 69, "aimed weaving stream"},
    {70, 74, "double spiral"},
    {75, 79, "weaving double ring"},
    {90, 94, "rings turning apart"},
    {95, 99, "dense rings turning apart"},
    {100, 104, "rings at three rates"},
    {105, 109, "homing stream"},
    {110, 114, "braking streams"},
    {115, 119, "scattered burst"},
    {120, 124, "accelerating rings"},
    {125, 126, "scattered weaving burst"},
    {127, 129, "glowing fountain"},
    {130, 134, "glowing eight-way streams"},
    {135, 139, "glowing curving streams"},
};

constexpr int kFramesPerSecond = 40;
// The pace the campaign is built for, in the bot's seconds to the clear: a regular stage at
// most kRegularGoal (and the middle one under kRegularMedianGoal), a hidden one kHiddenGoal.
constexpr int kRegularGoal = 300, kRegularMedianGoal = 180, kHiddenGoal = 360;

bool ReadText(const std::string& path, std::string* text) {
    std::string error;
    return ReadTextFile(path, text, &error);
}

std::string KaasName(int flat) {
    char name[16];
    std::snprintf(name, sizeof name, "%d%02d%d", flat / 1000 % 10, flat / 10 % 100, flat % 10);
    return name;
}

// The opening comment of a stage text, joined into one line: the stage's idea.
std::string Idea(const std::string& text) {
    std::istringstream in(text);
    std::string line, idea;
    while (std::getline(in, line)) {
        const size_t at = line.find_first_not_of(" \t\r");
        if (at == std::string::npos) {
            if (!idea.empty()) break;
            continue;
        }
        if (line[at] != '#') break;
        std::string words = line.substr(at + 1);
        words.erase(0, words.find_first_not_of(' '));
        while (!words.empty() && (words.back() == '\r' || words.back() == ' ')) words.pop_back();
        if (!words.empty()) idea += (idea.empty() ? "" : " ") + words;
    }
    return idea;
}

std::string ClearText(const StageRecord& r) {
    if (!IsKnownClearRule(r.clearRule)) return "rule " + std::to_string(r.clearRule);
    std::string text = ClearRuleWord(r.clearRule);
    if (r.clearRule == kClearCount) text += " " + std::to_string(r.clearTarget);
    return text;
}

std::string Seconds(int frames) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(frames) / kFramesPerSecond);
    return text;
}

int GoalSeconds(int kind) { return kind == 0 ? kRegularGoal : kHiddenGoal; }

// The bot's time against the stage's goal: the share of the goal it took, and "over" past it.
std::string AgainstGoal(int kind, int frames) {
    const int goal = GoalSeconds(kind);
    const double share = double(frames) / kFramesPerSecond / goal;
    char text[48];
    std::snprintf(text, sizeof text, "%d%% of %d%s", int(share * 100 + 0.5), goal,
                  share > 1.0 ? " **over**" : "");
    return text;
}

double HitsPerMinute(const stagebot::Result& r) {
    return r.framesToClear > 0 ? r.livesLost * 60.0 * kFramesPerSecond / r.framesToClear : 0;
}

std::string HitsAMinute(const stagebot::Result& r) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", HitsPerMinute(r));
    return text;
}

struct Row {
    std::string name, title, idea, clear, patterns, result;
    int area = 0, kind = 0, stageNo = 0;
    int byClass[3] = {};
    stagebot::Result bot;
    stagebot::Result dodger;  // the dodging bot, with the stage's own lives
    bool played = false;
};

// The patterns of the stage's bullet blocks, most used first; patterns not seen in an earlier
// stage of the campaign are in bold.
std::string Patterns(const StageRecord& r, std::set<int>* seen) {
    std::map<int, int> count;  // pattern index -> blocks
    int plain = 0;
    for (int i = 0; i < kBlockSlots; ++i) {
        if (r.blockUsed[i] != 1 || BlockClassOf(r.blockType[i]) != 0) continue;
        const int code = r.blockType[i];
        int found = -1;
        for (int p = 0; p < int(std::size(kPatterns)); ++p)
            if (code >= kPatterns[p].first && code <= kPatterns[p].last) found = p;
        if (found < 0)
            ++plain;
        else
            ++count[found];
    }
    std::vector<std::pair<int, int>> order(count.begin(), count.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    for (const auto& [p, n] : order) {
        const bool fresh = seen->insert(p).second;
        text += text.empty() ? "" : ", ";
        text += (fresh ? "**" : "") + std::string(kPatterns[p].name) + (fresh ? "**" : "") + " " +
                std::to_string(n);
    }
    if (plain > 0)
        text += (text.empty() ? "" : ", ") + std::string("no pattern ") + std::to_string(plain);
    return text.empty() ? "-" : text;
}

// The dodging bot's run in a few words: the outcome, its time and the hits it took.
std::string DodgeText(const stagebot::Result& r) {
    const std::string tail = " in " + Seconds(r.framesToClear) + " s, " +
                             std::to_string(r.livesLost) + (r.livesLost == 1 ? " hit" : " hits");
    if (r.cleared) return "cleared" + tail;
    if (r.gameOver)
        return std::string(r.ballsLeft <= 0 ? "**out of balls**" : "**game over**") + tail;
    return "**not cleared**" + tail;
}

std::string ResultText(const stagebot::Result& r, const stagebot::Options& o) {
    if (r.cleared) return "cleared";
    if (r.gameOver) return r.ballsLeft <= 0 ? "out of balls" : "game over";
    if (r.frames >= o.maxFrames) return "not cleared in " + Seconds(o.maxFrames) + " s";
    return "stuck: nothing broke for " + Seconds(o.quietFrames) + " s";
}

// The curve area by area: the regular stages' mean of the most bullets at once and of the hits
// a minute, which should only climb from one area to the next.
void WriteCurve(std::ostream& out, const std::vector<Row>& rows) {
    std::map<int, std::vector<const Row*>> byArea;
    for (const Row& r : rows)
        if (r.played && r.kind == 0) byArea[r.area].push_back(&r);
    if (byArea.empty()) return;
    out << "\n| area | regular stages | bullets at once, mean | hits a minute, mean |\n"
        << "|---|---|---|---|\n";
    for (const auto& [area, list] : byArea) {
        double bullets = 0, hits = 0;
        for (const Row* r : list) {
            bullets += r->bot.mostBullets;
            hits += HitsPerMinute(r->bot);
        }
        char line[96];
        std::snprintf(line, sizeof line, "| %d | %zu | %.0f | %.2f |\n", area, list.size(),
                      bullets / double(list.size()), hits / double(list.size()));
        out << line;
    }
}

// The pace in three figures under the table: the middle and the slowest regular stage, and
// the slowest hidden one, each against its goal.
void WritePace(std::ostream& out, const std::vector<Row>& rows) {
    std::vector<int> regular;
    int worstRegular = -1, worstHidden = -1;
    std::string worstRegularName, worstHiddenName;
    for (const Row& r : rows) {
        if (!r.played) continue;
        const int f = r.bot.framesToClear;
        if (r.kind == 0) {
            regular.push_back(f);
            if (f > worstRegular) worstRegular = f, worstRegularName = r.name;
        } else if (f > worstHidden) {
            worstHidden = f, worstHiddenName = r.name;
        }
    }
    out << "\n";
    if (!regular.empty()) {
        std::sort(regular.begin(), regular.end());
        const size_t n = regular.size();
        const int median = (regular[(n - 1) / 2] + regular[n / 2]) / 2;
        out << "Regular stages: the middle one " << Seconds(median) << " s (goal under "
            << kRegularMedianGoal << "), the slowest " << worstRegularName << " at "
            << Seconds(worstRegular) << " s (goal " << kRegularGoal << ").";
    }
    if (worstHidden >= 0)
        out << " Hidden stages: the slowest " << worstHiddenName << " at " << Seconds(worstHidden)
            << " s (goal " << kHiddenGoal << ").";
    out << "\n";
    WriteCurve(out, rows);
}

// The curve by stage as a small SVG picture: bullets at once above, hits a minute below, one
// point a stage in campaign order, regular stages filled and hidden ones hollow, the areas
// apart by faint lines.
std::string CurveSvg(const std::vector<Row>& rows) {
    std::vector<const Row*> played;
    for (const Row& r : rows)
        if (r.played) played.push_back(&r);
    constexpr int kWidth = 720, kPanel = 150, kLeft = 56, kRight = 16, kTop = 24, kGap = 40;
    const int height = kTop + 2 * kPanel + kGap + 36;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
        << height << "\" viewBox=\"0 0 " << kWidth << " " << height
        << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    if (played.empty()) {
        svg << "</svg>\n";
        return svg.str();
    }
    const double step =
        double(kWidth - kLeft - kRight) / double(std::max<size_t>(played.size(), 2) - 1);
    auto xOf = [&](size_t i) { return kLeft + step * double(i); };
    struct Panel {
        const char* title;
        const char* colour;
        double (*value)(const Row&);
    };
    const Panel panels[2] = {
        {"bullets at once", "#d0603a", [](const Row& r) { return double(r.bot.mostBullets); }},
        {"hits a minute", "#3a6fd0", [](const Row& r) { return HitsPerMinute(r.bot); }},
    };
    for (int p = 0; p < 2; ++p) {
        const int top = kTop + p * (kPanel + kGap);
        double most = 0;
        for (const Row* r : played) most = std::max(most, panels[p].value(*r));
        // A round top for the scale: a power of ten times one of a few easy steps.
        double power = 1;
        while (power * 10 < most) power *= 10;
        double scale = power * 10;
        for (double k : {1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0})
            if (most <= k * power) {
                scale = k * power;
                break;
            }
        auto yOf = [&](double v) { return top + kPanel - kPanel * v / scale; };
        char line[256];
        std::snprintf(line, sizeof line,
                      "<text x=\"%d\" y=\"%d\" font-weight=\"bold\">%s</text>\n"
                      "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#888\"/>\n"
                      "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%g</text>\n"
                      "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">0</text>\n",
                      kLeft, top - 8, panels[p].title, kLeft, top + kPanel, kWidth - kRight,
                      top + kPanel, kLeft - 6, top + 4, scale, kLeft - 6, top + kPanel + 4);
        svg << line;
        // The areas: a faint line before each new one, its number under the lower panel.
        for (size_t i = 0; i < played.size(); ++i) {
            const bool first = i == 0 || played[i]->area != played[i - 1]->area;
            if (!first) continue;
            const double x = i == 0 ? xOf(0) : (xOf(i) + xOf(i - 1)) / 2;
            std::snprintf(line, sizeof line,
                          "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#ddd\"/>\n",
                          x, top, x, top + kPanel);
            if (i > 0) svg << line;
            if (p == 1) {
                std::snprintf(line, sizeof line, "<text x=\"%.1f\" y=\"%d\">area %d</text>\n",
                              x + 4, top + kPanel + 16, played[i]->area);
                svg << line;
            }
        }
        // Regular stages joined area by area; hidden ones stand apart.
        std::string path;
        for (size_t i = 0; i < played.size(); ++i) {
            const Row& r = *played[i];
            if (r.kind != 0) continue;
            const bool start =
                path.empty() || played[i - 1]->kind != 0 || played[i - 1]->area != r.area;
            std::snprintf(line, sizeof line, "%s%.1f,%.1f ", start ? "M" : "L", xOf(i),
                          yOf(panels[p].value(r)));
            path += line;
        }
        svg << "<path d=\"" << path << "\" fill=\"none\" stroke=\"" << panels[p].colour
            << "\" stroke-width=\"1.5\"/>\n";
        for (size_t i = 0; i < played.size(); ++i) {
            const Row& r = *played[i];
            std::snprintf(line, sizeof line,
                          "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"%s\" stroke=\"%s\">"
                          "<title>%s</title></circle>\n",
                          xOf(i), yOf(panels[p].value(r)),
                          r.kind == 0 ? panels[p].colour : "#ffffff", panels[p].colour,
                          r.name.c_str());
            svg << line;
        }
    }
    svg << "<text x=\"" << kWidth - kRight << "\" y=\"" << height - 4
        << "\" text-anchor=\"end\" fill=\"#555\">filled: regular stages, hollow: hidden "
           "stages</text>\n</svg>\n";
    return svg.str();
}

void WriteTable(std::ostream& out, const std::vector<Row>& rows, const std::string& plotName) {
    out << "# The campaign\n\n"
           "Written by `scripts/campaign-table` (the program `miltvan-campaign`) from\n"
           "`data/catalogue.txt` and `data/stages/`; do not edit by hand.\n\n"
           "Every stage the catalogue lists, area by area, regular stages before hidden ones, "
           "named\n"
           "and numbered as their files are (from 0; the game shows stage 0 of area 0 as area 1,\n"
           "stage 1). The blocks are counted by class (bullet and breakable, unbreakable, "
           "special). Patterns "
           "are\n"
           "those of the stage's bullet blocks with the number of blocks that fire each; a "
           "pattern\n"
           "in **bold** appears here for the first time in the campaign.\n\n"
           "The last columns come from the stage bot playing the stage on the fake kit with the\n"
           "bullets live: its paddle chases the lowest falling ball and never dodges, and it "
           "starts\n"
           "with lives enough never to die. *Time* is the bot's play time to the clear at 40\n"
           "frames a second, *hits* the bullets (and harmful blocks) that reached the paddle\n"
           "before the clear (and *hits a minute* the same over the time), *bullets* the most\n"
           "bullets alive at once, *balls* the balls still in stock at the clear. The small table\n"
           "under it is the curve: area by area, the means of the regular stages. A player who\n"
           "dodges is hit far less, and clears sooner; the numbers show how the stages rise\n"
           "against each other, not how hard they are.\n\n";
    out << "*Dodging* is a second bot that chases the ball the same way but steps aside from\n"
           "every bullet that would reach the paddle within a few frames, with the stage's own\n"
           "lives: it shows that a player who dodges can clear the stage. The goal is read from\n"
           "the first bot alone.\n\n";
    out << "*Goal* is the bot's time against the pace the stages are built for: at most "
        << kRegularGoal << " s for\na regular stage, with the middle regular stage under "
        << kRegularMedianGoal << " s, and at most " << kHiddenGoal << " s for a hidden stage.\n\n";
    out << "| stage | name | area | kind | clear | bullet | unbreakable | special | patterns | "
           "time s | "
           "goal | hits | hits a minute | bullets | balls | result | dodging |\n"
        << "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const Row& r : rows) {
        out << "| " << r.name << " | " << (r.title.empty() ? "-" : r.title) << " | " << r.area
            << " | " << (r.kind == 0 ? "regular " : "hidden ") << r.stageNo << " | " << r.clear
            << " | " << r.byClass[0] << " | " << r.byClass[1] << " | " << r.byClass[2] << " | "
            << r.patterns << " | ";
        if (r.played)
            out << Seconds(r.bot.framesToClear) << " | " << AgainstGoal(r.kind, r.bot.framesToClear)
                << " | " << r.bot.livesLost << " | " << HitsAMinute(r.bot) << " | "
                << r.bot.mostBullets << " | " << r.bot.ballsLeft << " | " << r.result << " | "
                << DodgeText(r.dodger) << " |\n";
        else
            out << "- | - | - | - | - | - | " << r.result << " | - |\n";
    }
    WritePace(out, rows);
    if (!plotName.empty())
        out << "\nThe curve by stage, in the table's order (drawn by the same "
               "program):\n\n![Bullets "
               "at once and hits a minute by stage]("
            << plotName << ")\n";
    out << "\n## The stages' ideas\n\n";
    for (const Row& r : rows)
        out << "- **" << r.name << "** " << (r.title.empty() ? "" : "*" + r.title + "* ")
            << (r.idea.empty() ? "(no opening comment)" : r.idea) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = "data", output, only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--data" && more) {
            data = argv[++i];
        } else if ((a == "-o" || a == "--output") && more) {
            output = argv[++i];
        } else if (a == "--stages" && more) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "miltvan-campaign: unexpected '%s' (try --help)\n", a.c_str());
            return 2;
        }
    }

    std::string text, why;
    std::unique_ptr<StageCatalogue> catalogue(new StageCatalogue());
    if (!ReadText(data + "/catalogue.txt", &text) ||
        !CatalogueFromText(text, catalogue.get(), &why)) {
        std::fprintf(stderr, "miltvan-campaign: %s/catalogue.txt: %s\n", data.c_str(),
                     why.empty() ? "cannot read" : why.c_str());
        return 1;
    }

    // The stages' names, from the catalogue text's name lines.
    std::vector<StageName> names;
    {
        std::string namesText;
        if (!StageNamesFromCatalogueText(text, &namesText, &why) ||
            !ParseStageNames(namesText, &names))
            std::fprintf(stderr, "miltvan-campaign: %s/catalogue.txt: the names: %s\n",
                         data.c_str(), why.c_str());
    }

    // Campaign order: area by area, regular stages before hidden ones.
    std::vector<int> flats;
    for (int area = 0; area < 100; ++area)
        for (int kind : {0, 2})
            for (int s = 0; s < 10; ++s) {
                const int flat = StageFlatIndex(kind, area, s);
                if (!ValidFlatIndex(flat) || catalogue->stageCard[flat] <= 0) continue;
                if (!only.empty() &&
                    ("," + only + ",").find("," + KaasName(flat) + ",") == std::string::npos)
                    continue;
                flats.push_back(flat);
            }

    stagebot::Options options;
    options.sweepBullets = false;
    options.lives = 1000000;
    std::vector<Row> rows;
    std::set<int> seen;
    std::unique_ptr<StageRecord> record(new StageRecord());
    int failures = 0;
    for (int flat : flats) {
        Row row;
        row.name = KaasName(flat);
        row.kind = flat / 1000;
        row.area = flat / 10 % 100;
        row.stageNo = flat % 10;
        if (size_t(flat) < names.size() && !names[size_t(flat)].jp.empty())
            row.title = names[size_t(flat)].jp + " / " + names[size_t(flat)].en;
        const std::string path = data + "/stages/" + row.name + ".txt";
        *record = StageRecord{};
        if (!ReadText(path, &text)) {
            row.result = "no stage text";
        } else if (!StageFromText(text, record.get(), &why)) {
            row.result = "stage text fails: " + why;
        } else {
            row.idea = Idea(text);
            row.clear = ClearText(*record);
            for (int i = 0; i < kBlockSlots; ++i)
                if (record->blockUsed[i] == 1) row.byClass[BlockClassOf(record->blockType[i])]++;
            row.patterns = Patterns(*record, &seen);
            stagebot::FreshGame();
            options.area = row.area;
            options.stageNo = row.kind == 0 ? row.stageNo : 0;
            row.bot = stagebot::PlayStage(*record, options);
            row.played = true;
            row.result = ResultText(row.bot, options);
            // The same stage again as a player who dodges would play it, with its own lives.
            stagebot::Options dodging = options;
            dodging.dodge = true;
            dodging.lives = 0;
            stagebot::FreshGame();
            row.dodger = stagebot::PlayStage(*record, dodging);
        }
        if (!row.played || !row.bot.cleared) ++failures;
        std::fprintf(stderr, "miltvan-campaign: %s %s\n", row.name.c_str(), row.result.c_str());
        rows.push_back(row);
    }

    // The plot goes beside the table, named after it: campaign.md gets campaign-curve.svg.
    std::string plotPath, plotName;
    if (!output.empty()) {
        const size_t slash = output.find_last_of('/');
        std::string base = output.substr(slash == std::string::npos ? 0 : slash + 1);
        const size_t dot = base.find_last_of('.');
        if (dot != std::string::npos && dot > 0) base.erase(dot);
        plotName = base + "-curve.svg";
        plotPath = output.substr(0, slash == std::string::npos ? 0 : slash + 1) + plotName;
    }
    std::ostringstream table;
    WriteTable(table, rows, plotName);
    if (output.empty()) {
        std::fputs(table.str().c_str(), stdout);
    } else {
        const std::string svg = CurveSvg(rows);
        if (!WriteBytesAtomic(output, table.str().data(), table.str().size()) ||
            !WriteBytesAtomic(plotPath, svg.data(), svg.size())) {
            std::fprintf(stderr, "miltvan-campaign: %s: cannot write\n", output.c_str());
            return 1;
        }
    }
    if (failures)
        std::fprintf(stderr, "miltvan-campaign: %d stage(s) not cleared by the bot\n", failures);
    return 0;
}
