// The file chooser's rules without its drawing: listing, filters, names and paths.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "kit/kit.h"

struct ChooserEntry {
    std::string name;
    bool folder = false;
};

// True when `name` matches a filter pattern: "*.mtvn" style globs, several joined by ';',
// letters compared without case. "*.*" and "*" match every name, with or without a dot.
bool MatchesFilter(const std::string& name, const std::string& pattern);

// The folders (first, parent ".." on top unless at the root) and the files that match
// `pattern` in `folder`, each group sorted by name without case; hidden names are left out.
// False when the folder cannot be read (the list is then empty).
bool ListFolder(const std::string& folder, const std::string& pattern,
                std::vector<ChooserEntry>* entries);

// An absolute path with "." and ".." worked out and no doubled or trailing slash.
std::string NormalizePath(const std::string& path);
// `name` taken relative to the absolute `folder` (or as it is when absolute), normalised.
std::string ResolvePath(const std::string& folder, const std::string& name);
// The folder above; the root stays the root.
std::string ParentFolder(const std::string& folder);
// Splits a proposed path into its folder and name. An empty proposal gives `fallbackFolder`
// and no name; a proposal whose folder does not exist keeps the name in `fallbackFolder`.
void SplitProposal(const std::string& proposed, const std::string& fallbackFolder,
                   std::string* folder, std::string* name);
// `name` with ".extension" added when its last part has no extension (extension may be given
// with or without its dot; an empty one adds nothing).
std::string WithDefaultExtension(const std::string& name, const std::string& extension);

bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);

// What the chooser's keys do besides typing.
enum class ChooserKey { Up, Down, PageUp, PageDown, Tab, Backspace };

// The chooser's state and what the player's keys and clicks do to it, without the drawing: the
// SDL kit draws it and asks the overwrite question; the tests drive it directly.
struct ChooserState {
    static constexpr int kRows = 14;  // rows of the list in view
    enum class Step { Stay, Chosen, AskOverwrite };

    ChooserState(ChooserMode mode, std::vector<FileFilter> filters, int filterIndex,
                 std::string extension, const std::string& proposed,
                 const std::string& fallbackFolder);

    // `repeat`: the system repeats the key because it is held.
    void Key(ChooserKey key, bool repeat);
    void Type(const std::string& text);
    void Select(int i);
    void Scroll(int rows);
    void NextFilter();
    void EnterFolder(const std::string& path);
    // A click on row `row` of the whole list (a second one on the same row opens it).
    Step Click(int row, bool twice);
    // OK, Enter and a double click on a file. Chosen: `chosen` is the file. AskOverwrite: saving
    // would replace `chosen`, so the player is asked first.
    Step Activate();

    ChooserMode mode;
    std::vector<FileFilter> filters;
    std::string extension;
    int filter = 0;
    std::string folder;  // the folder in view, absolute
    std::string name;    // the name field
    std::string message;
    std::string chosen;
    std::vector<ChooserEntry> entries;
    int selected = -1, top = 0;
    bool folderChosen = false;  // the selection is a folder picked after the last typing

   private:
    void Reload();
};
