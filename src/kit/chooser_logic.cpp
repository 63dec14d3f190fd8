// The file chooser's rules without its drawing: listing, filters, names and paths.
// SPDX-License-Identifier: MIT
#include "kit/chooser_logic.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// Each byte goes through std::tolower. The cast to unsigned char keeps bytes of multi-byte
// characters out of the negative range that tolower does not accept.
std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Orders names by their lower-cased form and breaks ties on the exact bytes, giving std::sort a
// strict order. For example, "Readme" and "README" tie lower-cased, and "README" then comes first
// because 'E' (0x45) sorts before 'e' (0x65).
bool NameLess(const ChooserEntry& a, const ChooserEntry& b) {
    const std::string la = Lower(a.name), lb = Lower(b.name);
    return la != lb ? la < lb : a.name < b.name;
}

}  // namespace

// Each ';'-separated piece is trimmed of spaces and tried in turn, and the first match wins. For
// example, "*.png; *.bmp" against "Title.PNG" tries "*.png" against "title.png", which matches.
// FNM_PERIOD means a leading dot must be matched literally, so "*.png" does not match ".png".
bool MatchesFilter(const std::string& name, const std::string& pattern) {
    size_t start = 0;
    // The "<=" lets the piece after the last ';' be visited. An empty pattern gives one empty
    // piece, which is skipped, so the result is false.
    while (start <= pattern.size()) {
        size_t end = pattern.find(';', start);
        if (end == std::string::npos) end = pattern.size();
        std::string one = pattern.substr(start, end - start);
        while (!one.empty() && one.front() == ' ') one.erase(one.begin());
        while (!one.empty() && one.back() == ' ') one.pop_back();
        // These two are answered before fnmatch because the glob "*.*" needs a dot, while this
        // rule also accepts names without one.
        if (one == "*.*" || one == "*") return true;
        if (!one.empty() && fnmatch(Lower(one).c_str(), Lower(name).c_str(), FNM_PERIOD) == 0)
            return true;
        // After the last piece, end equals the pattern size, so start passes it and the loop ends.
        start = end + 1;
    }
    return false;
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// stat'ed is neither a folder nor a file.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True for anything that exists and is not a directory, not only regular files.
bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ListFolder(const std::string& folder, const std::string& pattern,
                std::vector<ChooserEntry>* entries) {
    // Cleared first so that a folder that cannot be opened leaves an empty list, as the header
    // promises.
    entries->clear();
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    std::vector<ChooserEntry> folders, files;
    while (dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        // A leading dot also drops "." and ".."; ".." is added back on top below unless the folder
        // is the root.
        if (name.empty() || name[0] == '.') continue;
        const std::string full = ResolvePath(folder, name);
        // Folders are listed whatever the filter is; only files must match the pattern.
        if (IsFolder(full))
            folders.push_back({name, true});
        else if (MatchesFilter(name, pattern))
            files.push_back({name, false});
    }
    closedir(dir);
    std::sort(folders.begin(), folders.end(), NameLess);
    std::sort(files.begin(), files.end(), NameLess);
    // The folder is normalised so that spellings like "/./" are also treated as the root.
    if (NormalizePath(folder) != "/") entries->push_back({"..", true});
    entries->insert(entries->end(), folders.begin(), folders.end());
    entries->insert(entries->end(), files.begin(), files.end());
    return true;
}

// Works by splitting at '/', dropping empty and "." parts, and letting ".." remove the part before
// it (nothing at the root). For example, "/home//x/./y/../z/" gives "/home/x/z", "/../a" gives
// "/a", a relative "a/b" gives "/a/b", and "" gives "/".
std::string NormalizePath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string ResolvePath(const std::string& folder, const std::string& name) {
    // An absolute name ignores `folder` entirely.
    if (!name.empty() && name[0] == '/') return NormalizePath(name);
    return NormalizePath(folder + "/" + name);
}

// For example, "/a/b" gives "/a" and "/" gives "/", because NormalizePath drops a ".." at the
// root.
std::string ParentFolder(const std::string& folder) { return ResolvePath(folder, ".."); }

void SplitProposal(const std::string& proposed, const std::string& fallbackFolder,
                   std::string* folder, std::string* name) {
    *folder = NormalizePath(fallbackFolder);
    // Here `folder` already holds the normalised fallback.
    name->clear();
    if (proposed.empty()) return;
    const std::string full = ResolvePath(*folder, proposed);
    // A proposal that names an existing folder opens that folder with an empty name.
    if (IsFolder(full)) {
        *folder = full;
        return;
    }
    // `full` is normalised and absolute, so a slash is always found. For example,
    // "/game/saves/one.mtvn" gives dir "/game/saves" and name "one.mtvn"; if that folder is
    // missing, the name stays and the folder stays the fallback.
    const size_t slash = full.rfind('/');
    // A slash at position 0 means the file sits directly under the root.
    const std::string dir = slash == 0 ? "/" : full.substr(0, slash);
    *name = full.substr(slash + 1);
    if (IsFolder(dir)) *folder = dir;
}

std::string WithDefaultExtension(const std::string& name, const std::string& extension) {
    std::string ext = extension;
    while (!ext.empty() && ext[0] == '.') ext.erase(ext.begin());
    if (ext.empty() || name.empty()) return name;
    // Only the last path part is examined, so a dot in a folder name ("/x.d/save") does not count
    // as an extension.
    const size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = last.rfind('.');
    // A leading dot names a hidden file, not an extension; a trailing dot has no extension.
    if (dot != std::string::npos && dot != 0 && dot + 1 < last.size()) return name;
    // For example, "save." gives "save.mtvn" rather than "save..mtvn", while ".hidden" gives
    // ".hidden.mtvn" and "a.txt" is returned as it is.
    if (!last.empty() && last.back() == '.') return name + ext;
    return name + "." + ext;
}

namespace {

// Drops the last UTF-8 character.
void PopCharacter(std::string* s) {
    // Pops bytes until it has removed one that is not a continuation byte (10xxxxxx). For example,
    // "あ" is E3 81 82: 82 and 81 are popped, then E3, and the loop stops.
    while (!s->empty()) {
        const unsigned char c = static_cast<unsigned char>(s->back());
        s->pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

}  // namespace

ChooserState::ChooserState(ChooserMode mode_, std::vector<FileFilter> filters_, int filterIndex,
                           std::string extension_, const std::string& proposed,
                           const std::string& fallbackFolder)
    : mode(mode_), filters(std::move(filters_)), extension(std::move(extension_)) {
    // A default filter keeps filters[filter] valid in every later Reload and NextFilter.
    if (filters.empty()) filters.push_back({"すべてのファイル {*.*}", "*.*"});
    // The clamp is safe here because `filters` is non-empty at this point.
    filter = std::clamp(filterIndex, 0, int(filters.size()) - 1);
    SplitProposal(proposed, fallbackFolder, &folder, &name);
    Reload();
    // Selecting the proposed file scrolls it into view and highlights it.
    for (size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].folder && entries[i].name == name) Select(int(i));
}

void ChooserState::Reload() {
    // Runs after every folder or filter change. It resets the selection and scroll, so no stale
    // row index survives a new list.
    if (!ListFolder(folder, filters[size_t(filter)].pattern, &entries)) {
        message = "フォルダを開けません  (cannot open this folder)";
        entries.clear();
        // Leaving ".." in the list lets the player climb out of a folder that cannot be read.
        if (folder != "/") entries.push_back({"..", true});
    }
    selected = -1;
    top = 0;
}

// Clamps the index to the list and moves `top` so the row stays in the kRows-row window. For
// example, with top 0 and i 15, top becomes 15 - 14 + 1 = 2. Picking a file copies its name into
// the field; picking a folder leaves the name and sets folderChosen.
void ChooserState::Select(int i) {
    if (entries.empty()) return;
    selected = std::clamp(i, 0, int(entries.size()) - 1);
    if (selected < top) top = selected;
    if (selected >= top + kRows) top = selected - kRows + 1;
    folderChosen = entries[size_t(selected)].folder;
    if (!folderChosen) name = entries[size_t(selected)].name;
}

void ChooserState::Scroll(int rows) {
    // maxTop keeps the last page full, and it is 0 when fewer than kRows entries exist.
    const int maxTop = std::max(0, int(entries.size()) - kRows);
    top = std::clamp(top + rows, 0, maxTop);
}

void ChooserState::NextFilter() {
    // With one filter the list is left as it is, without a reload.
    if (filters.size() < 2) return;
    filter = (filter + 1) % int(filters.size());
    Reload();
}

// A name being saved goes along into the new folder; one being opened named a file of the old.
void ChooserState::EnterFolder(const std::string& path) {
    folder = path;
    if (mode == ChooserMode::Open) name.clear();
    message.clear();
    folderChosen = false;
    Reload();
}

void ChooserState::Key(ChooserKey key, bool repeat) {
    switch (key) {
        case ChooserKey::Up:
            // From no selection (-1), both Up and Down pick the first row. PageUp and PageDown
            // rely on Select's clamp to stop at either end.
            Select(selected < 0 ? 0 : selected - 1);
            break;
        case ChooserKey::Down:
            Select(selected + 1);
            break;
        case ChooserKey::PageUp:
            Select(selected - kRows);
            break;
        case ChooserKey::PageDown:
            Select(selected + kRows);
            break;
        case ChooserKey::Tab:
            NextFilter();
            break;
        case ChooserKey::Backspace:
            if (!name.empty()) {
                // Removes one whole UTF-8 character, not one byte.
                PopCharacter(&name);
                folderChosen = false;
            } else if (!repeat) {
                // Only a fresh press climbs: Backspace held to clear the name stops at the
                // empty name instead of running on up to the root.
                EnterFolder(ParentFolder(folder));
            }
            break;
    }
}

void ChooserState::Type(const std::string& text) {
    // Text is appended only while the field is under 1024 bytes. Typing clears folderChosen so
    // that Activate uses the typed name.
    if (name.size() < 1024) name += text;
    message.clear();
    folderChosen = false;
}

ChooserState::Step ChooserState::Click(int row, bool twice) {
    if (row < 0 || row >= int(entries.size())) return Step::Stay;
    // `again` is taken before Select moves the selection, so a double click on a row that was not
    // yet selected only selects it.
    const bool again = twice && row == selected;
    Select(row);
    if (!again) return Step::Stay;
    if (entries[size_t(row)].folder) {
        EnterFolder(ResolvePath(folder, entries[size_t(row)].name));
        return Step::Stay;
    }
    return Activate();
}

ChooserState::Step ChooserState::Activate() {
    message.clear();
    chosen.clear();
    // A folder picked in the list since the name was last typed is entered.
    if (name.empty() || folderChosen) {
        if (selected >= 0 && entries[size_t(selected)].folder)
            EnterFolder(ResolvePath(folder, entries[size_t(selected)].name));
        return Step::Stay;
    }
    // The typed name may carry a path, such as "../x" or "/tmp/x".
    std::string target = ResolvePath(folder, name);
    if (IsFolder(target)) {
        EnterFolder(target);
        return Step::Stay;
    }
    if (mode == ChooserMode::Open) {
        // Opening requires an existing non-folder target; otherwise the chooser stays with a
        // message.
        if (IsFile(target)) {
            chosen = target;
            return Step::Chosen;
        }
        message = "ファイルが見つかりません  (file not found)";
        return Step::Stay;
    }
    // The extension is added before the folder check, so "maps" with extension "mtvn" is also
    // tested as the folder "maps.mtvn".
    target = WithDefaultExtension(target, extension);
    if (IsFolder(target)) {
        EnterFolder(target);
        return Step::Stay;
    }
    const std::string into = ParentFolder(target);
    if (!IsFolder(into)) {
        message = "保存先のフォルダがありません  (no such folder)";
        return Step::Stay;
    }
    if (into != NormalizePath(folder)) {
        // A name with a path in it ("../x", "/tmp/x") saves nowhere the player cannot see: the
        // chooser shows that folder with the bare name, and the next Enter saves there.
        name = target.substr(target.rfind('/') + 1);
        EnterFolder(into);
        return Step::Stay;
    }
    chosen = target;
    // Chosen is still set for AskOverwrite, so the caller knows which file would be replaced.
    return IsFile(target) ? Step::AskOverwrite : Step::Chosen;
}
