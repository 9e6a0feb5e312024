// Game paths to real files under the data root, one component at a time, case-insensitively.
#include "host/files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/host_internal.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Set at host start, before any other thread runs.
std::string gRoot = ".";

// Splits a game path into its components; false for a path that names nothing under the root:
// empty, absolute, with a drive letter, an empty, "." or ".." component, or a NUL byte.
bool SplitGamePath(std::string_view path, std::vector<std::string_view>& parts) {
    if (path.empty()) return false;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\' && path[i] != '/') continue;
        const std::string_view part = path.substr(start, i - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (part.find(':') != std::string_view::npos) return false;
        if (part.find('\0') != std::string_view::npos) return false;
        parts.push_back(part);
        start = i + 1;
    }
    return true;
}

// The entry of `dir` that matches `name`: the exact name when it exists, else the first of the
// sorted listing that matches without regard to case. Directories only when `wantDirectory`.
// Empty when there is none.
std::string MatchEntry(const fs::path& dir, std::string_view name, bool wantDirectory) {
    std::error_code ec;
    auto fits = [&](const fs::path& p) {
        const fs::file_status st = fs::status(p, ec);
        if (ec || !fs::exists(st)) return false;
        return !wantDirectory || fs::is_directory(st);
    };
    const std::string exact(name);
    if (fits(dir / exact)) return exact;
    std::vector<std::string> names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (detail::EqualNoCase(entry, name)) names.push_back(std::move(entry));
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        if (fits(dir / n)) return n;
    return {};
}

}  // namespace

void SetDataRoot(const std::string& root) {
    gRoot = root.empty() ? "." : root;
}

const std::string& DataRoot() {
    return gRoot;
}

std::optional<std::string> ResolveGamePath(std::string_view gamePath, bool forCreate) {
    std::vector<std::string_view> parts;
    if (!SplitGamePath(gamePath, parts)) return std::nullopt;
    fs::path path = DataRoot();
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::string match = MatchEntry(path, parts[i], !last);
        if (match.empty()) {
            if (!last || !forCreate) return std::nullopt;
            match = std::string(parts[i]);
        }
        path /= match;
    }
    return path.string();
}

FILE* OpenGameFile(std::string_view gamePath, const char* mode) {
    if (mode == nullptr) return nullptr;
    const bool create = std::strpbrk(mode, "wa") != nullptr;
    const std::optional<std::string> path = ResolveGamePath(gamePath, create);
    return path ? std::fopen(path->c_str(), mode) : nullptr;
}

bool RenameGameFile(std::string_view from, std::string_view to) {
    const std::optional<std::string> source = ResolveGamePath(from);
    const std::optional<std::string> target = ResolveGamePath(to, true);
    if (!source || !target) return false;
    std::error_code ec;
    fs::rename(*source, *target, ec);
    return !ec;
}

bool RemoveGameFile(std::string_view gamePath) {
    const std::optional<std::string> path = ResolveGamePath(gamePath);
    if (!path) return false;
    std::error_code ec;
    return fs::remove(*path, ec) && !ec;
}

}  // namespace host
