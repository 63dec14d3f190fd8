// The file chooser's rules without its drawing: listing, filters, names and paths.
#include "kit/chooser_logic.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool NameLess(const ChooserEntry& a, const ChooserEntry& b) {
    const std::string la = Lower(a.name), lb = Lower(b.name);
    return la != lb ? la < lb : a.name < b.name;
}

}  // namespace

bool MatchesFilter(const std::string& name, const std::string& pattern) {
    size_t start = 0;
    while (start <= pattern.size()) {
        size_t end = pattern.find(';', start);
        if (end == std::string::npos) end = pattern.size();
        std::string one = pattern.substr(start, end - start);
        while (!one.empty() && one.front() == ' ') one.erase(one.begin());
        while (!one.empty() && one.back() == ' ') one.pop_back();
        if (one == "*.*" || one == "*") return true;
        if (!one.empty() && fnmatch(Lower(one).c_str(), Lower(name).c_str(), FNM_PERIOD) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ListFolder(const std::string& folder, const std::string& pattern,
                std::vector<ChooserEntry>* entries) {
    entries->clear();
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    std::vector<ChooserEntry> folders, files;
    while (dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name.empty() || name[0] == '.') continue;
        const std::string full = ResolvePath(folder, name);
        if (IsFolder(full))
            folders.push_back({name, true});
        else if (MatchesFilter(name, pattern))
            files.push_back({name, false});
    }
    closedir(dir);
    std::sort(folders.begin(), folders.end(), NameLess);
    std::sort(files.begin(), files.end(), NameLess);
    if (NormalizePath(folder) != "/") entries->push_back({"..", true});
    entries->insert(entries->end(), folders.begin(), folders.end());
    entries->insert(entries->end(), files.begin(), files.end());
    return true;
}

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
    if (!name.empty() && name[0] == '/') return NormalizePath(name);
    return NormalizePath(folder + "/" + name);
}

std::string ParentFolder(const std::string& folder) { return ResolvePath(folder, ".."); }

void SplitProposal(const std::string& proposed, const std::string& fallbackFolder,
                   std::string* folder, std::string* name) {
    *folder = NormalizePath(fallbackFolder);
    name->clear();
    if (proposed.empty()) return;
    const std::string full = ResolvePath(*folder, proposed);
    if (IsFolder(full)) {
        *folder = full;
        return;
    }
    const size_t slash = full.rfind('/');
    const std::string dir = slash == 0 ? "/" : full.substr(0, slash);
    *name = full.substr(slash + 1);
    if (IsFolder(dir)) *folder = dir;
}

std::string WithDefaultExtension(const std::string& name, const std::string& extension) {
    std::string ext = extension;
    while (!ext.empty() && ext[0] == '.') ext.erase(ext.begin());
    if (ext.empty() || name.empty()) return name;
    const size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = last.rfind('.');
    // A leading dot names a hidden file, not an extension; a trailing dot has no extension.
    if (dot != std::string::npos && dot != 0 && dot + 1 < last.size()) return name;
    if (!last.empty() && last.back() == '.') return name + ext;
    return name + "." + ext;
}
