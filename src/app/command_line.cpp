// The program's command line: parsing the options and the texts of --help and --version.
// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <cstring>

#include "play/replay.h"

const char kCommandLineHelp[] =
    "usage: miltvan [--windowed | --fullscreen] [--data DIR]\n"
    "       miltvan --help | --version\n"
    "\n"
    "  --windowed     play in a window this time (the options keep their own choice)\n"
    "  --fullscreen   play full screen this time (the options keep their own choice)\n"
    "  --data DIR     the game's data (image/ and System/) from DIR\n"
    "  --help         show this help\n"
    "  --version      show the game's version\n";

std::string VersionLine() { return std::string("miltvan ") + kGameVersion; }

const char kLicenceNotice[] =
    "Copyright (c) 2026 the Miltvan developers\n"
    "MIT licence: you may use, copy, change and share it, with this notice; it comes with no\n"
    "warranty. The music is played on the FluidR3 GM sound font (MIT licence, Frank Wen).\n";

// Arguments are read in one pass; --help and --version only set flags here, and the action is
// chosen after the loop, so "--help --bogus" still fails.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool help = false, version = false;
    // Each error returns at once with a copy of `line`, so the arguments after the first wrong one
    // are never looked at.
    auto fail = [&line](const std::string& why) {
        line.action = CommandLine::Action::Fail;
        line.error = "miltvan: " + why + " (see miltvan --help)";
        return line;
    };
    for (int i = 1; i < argc; ++i) {
        // A null entry becomes an empty string, which ends up as "unexpected argument ''".
        const std::string a = argv[i] ? argv[i] : "";
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--version") {
            version = true;
        } else if (a == "--windowed") {
            line.fullScreen = 0;
        } else if (a == "--fullscreen") {
            line.fullScreen = 1;
        } else if (a == "--data" || a.rfind("--data=", 0) == 0) {
            std::string folder;
            if (a == "--data") {
                // "--data --windowed" lost its folder; a folder named like an option can still
                // be given as ./-name or --data=-name.
                if (i + 1 >= argc || !argv[i + 1] || (argv[i + 1][0] == '-' && argv[i + 1][1]))
                    return fail("--data needs a folder");
                // The pre-increment consumes the folder, so the loop does not read it again as an
                // argument.
                folder = argv[++i];
            } else {
                // "--data=" leaves an empty folder, which the check below turns into a failure.
                folder = a.substr(std::strlen("--data="));
            }
            if (folder.empty()) return fail("--data needs a folder");
            // A repeated --data replaces the earlier folder, so the last one counts.
            line.dataFolder = folder;
        } else if (a.size() > 1 && a[0] == '-') {
            return fail("unknown option '" + a + "'");
        } else {
            return fail("unexpected argument '" + a + "'");
        }
    }
    // Reached only when every argument was accepted.
    if (help)
        line.action = CommandLine::Action::Help;
    else if (version)
        line.action = CommandLine::Action::Version;
    return line;
}
