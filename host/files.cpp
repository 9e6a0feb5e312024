// Game paths to real files under the data root, one component at a time, case-insensitively.
#include "host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "host/headless/file_controls.h"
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
// sorted listing that matches without regard to case. Directories (links to them included) only
// when `wantDirectory`; otherwise any entry, a link that leads nowhere too. Empty when there is
// none.
std::string MatchEntry(const fs::path& dir, std::string_view name, bool wantDirectory) {
    std::error_code ec;
    auto fits = [&](const fs::path& p) {
        if (wantDirectory) return fs::is_directory(fs::status(p, ec));
        return fs::exists(fs::symlink_status(p, ec));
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

// True when `path`, with every link in it followed, lies inside the data root.
bool InsideRoot(const fs::path& path) {
    std::error_code ec;
    const fs::path root = fs::canonical(DataRoot(), ec);
    if (ec) return false;
    const fs::path real = fs::canonical(path, ec);
    if (ec) return false;
    return std::mismatch(root.begin(), root.end(), real.begin(), real.end()).first == root.end();
}

// A game path resolved: to an entry that is there, to a name that is free in a directory of the
// root, or refused.
struct Resolution {
    enum class State { Found, Missing, Refused } state;
    fs::path path;  // Found: the entry; Missing: the free name when its directory exists
};

// Resolves a game path. With `followLast` the entry found must lead to something inside the root
// (a link is followed); without it only its directory must lie inside (the entry itself is what
// the caller works on: a removal or a rename's target).
Resolution Resolve(std::string_view gamePath, bool followLast) {
    using State = Resolution::State;
    std::vector<std::string_view> parts;
    if (!SplitGamePath(gamePath, parts)) return {State::Refused, {}};
    fs::path dir = DataRoot();
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string match = MatchEntry(dir, parts[i], true);
        if (match.empty()) return {State::Missing, {}};
        dir /= match;
    }
    if (!InsideRoot(dir)) return {State::Refused, {}};
    const std::string match = MatchEntry(dir, parts.back(), false);
    if (match.empty()) return {State::Missing, dir / std::string(parts.back())};
    fs::path path = dir / match;
    if (followLast && !InsideRoot(path)) return {State::Refused, {}};
    return {State::Found, std::move(path)};
}

// Files made to fail by tests, by game path (case and separators as the resolver ignores them).
std::mutex gFaultLock;
std::vector<std::pair<std::string, FileFault>> gFaults;

std::string FaultKey(std::string_view gamePath) {
    std::string key(gamePath);
    for (char& c : key) {
        if (c == '\\') c = '/';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

FileFault FaultOf(std::string_view gamePath) {
    std::lock_guard<std::mutex> lock(gFaultLock);
    if (gFaults.empty()) return FileFault::None;
    const std::string key = FaultKey(gamePath);
    for (const auto& [name, fault] : gFaults)
        if (name == key) return fault;
    return FileFault::None;
}

// A stream over a descriptor whose reads or writes fail as the fault says.
struct FaultyFile {
    int fd;
    FileFault fault;
};

ssize_t FaultyRead(void* cookie, char* buffer, size_t size) {
    auto* f = static_cast<FaultyFile*>(cookie);
    if (f->fault == FileFault::Read) {
        errno = EIO;
        return -1;
    }
    return ::read(f->fd, buffer, size);
}

ssize_t FaultyWrite(void* cookie, const char* buffer, size_t size) {
    auto* f = static_cast<FaultyFile*>(cookie);
    if (f->fault == FileFault::Write) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(f->fd, buffer, size);
}

int FaultySeek(void* cookie, off64_t* offset, int whence) {
    const off64_t at = ::lseek64(static_cast<FaultyFile*>(cookie)->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

int FaultyClose(void* cookie) {
    auto* f = static_cast<FaultyFile*>(cookie);
    const int result = ::close(f->fd);
    delete f;
    return result;
}

// The stream for an open descriptor: a plain one, or one that fails on purpose. The descriptor
// is closed when no stream can be made.
FILE* StreamOf(int fd, const char* mode, FileFault fault) {
    FILE* file = nullptr;
    if (fault == FileFault::Read || fault == FileFault::Write) {
        auto* cookie = new FaultyFile{fd, fault};
        file = fopencookie(cookie, mode,
                           cookie_io_functions_t{FaultyRead, FaultyWrite, FaultySeek, FaultyClose});
        if (file == nullptr) delete cookie;
    } else {
        file = ::fdopen(fd, mode);
    }
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

// An fopen mode as open(2) flags and the stream's own mode ("b" and "t" dropped); false for a
// mode fopen would not take.
bool ParseMode(const char* mode, int& flags, char (&streamMode)[3]) {
    const bool update = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r':
            flags = update ? O_RDWR : O_RDONLY;
            break;
        case 'w':
            flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            break;
        case 'a':
            flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            break;
        default:
            return false;
    }
    if (std::strchr(mode, 'x') != nullptr) flags |= O_EXCL;
    streamMode[0] = mode[0];
    streamMode[1] = update ? '+' : '\0';
    streamMode[2] = '\0';
    return true;
}

}  // namespace

namespace detail {

int OpenRegularFile(const char* path, int flags, unsigned mode) {
    // Nothing but a regular file is opened at all when it can be told beforehand: opening a
    // device can have effects of its own.
    struct stat before;
    if (::stat(path, &before) == 0 && !S_ISREG(before.st_mode)) {
        errno = S_ISDIR(before.st_mode) ? EISDIR : ENXIO;
        return -1;
    }
    // Non-blocking, so that a FIFO put there in the meantime answers at once.
    const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace detail

void SetDataRoot(const std::string& root) {
    gRoot = root.empty() ? "." : root;
}

const std::string& DataRoot() {
    return gRoot;
}

std::optional<std::string> ResolveGamePath(std::string_view gamePath, bool forCreate) {
    const Resolution r = Resolve(gamePath, true);
    if (r.state == Resolution::State::Found) return r.path.string();
    if (r.state == Resolution::State::Missing && forCreate && !r.path.empty())
        return r.path.string();
    return std::nullopt;
}

GameFileKind GameFileKindOf(std::string_view gamePath) {
    const Resolution r = Resolve(gamePath, true);
    if (r.state == Resolution::State::Missing) return GameFileKind::Missing;
    if (r.state == Resolution::State::Refused) return GameFileKind::Other;
    std::error_code ec;
    return fs::is_regular_file(fs::status(r.path, ec)) ? GameFileKind::Regular
                                                       : GameFileKind::Other;
}

FILE* OpenGameFile(std::string_view gamePath, const char* mode) {
    int flags = 0;
    char streamMode[3];
    if (mode == nullptr || !ParseMode(mode, flags, streamMode)) {
        errno = EINVAL;
        return nullptr;
    }
    const FileFault fault = FaultOf(gamePath);
    if (fault == FileFault::Open) {
        errno = EACCES;
        return nullptr;
    }
    const std::optional<std::string> path = ResolveGamePath(gamePath, (flags & O_CREAT) != 0);
    if (!path) {
        errno = ENOENT;
        return nullptr;
    }
    const int fd = detail::OpenRegularFile(path->c_str(), flags);
    return fd < 0 ? nullptr : StreamOf(fd, streamMode, fault);
}

FILE* CreateGameFile(std::string_view gamePath) {
    const FileFault fault = FaultOf(gamePath);
    if (fault == FileFault::Open) {
        errno = EACCES;
        return nullptr;
    }
    const Resolution r = Resolve(gamePath, false);
    if (r.state != Resolution::State::Missing || r.path.empty()) {
        errno = r.state == Resolution::State::Found ? EEXIST : ENOENT;
        return nullptr;
    }
    const int fd =
        ::open(r.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd < 0 ? nullptr : StreamOf(fd, "w", fault);
}

bool FinishGameFile(FILE* file) {
    if (file == nullptr) return false;
    bool finished = std::fflush(file) == 0;
    const int fd = ::fileno(file);  // -1 for a stream that fails on purpose
    if (finished && fd >= 0) finished = ::fsync(fd) == 0;
    return std::fclose(file) == 0 && finished;
}

bool RenameGameFile(std::string_view from, std::string_view to) {
    const Resolution source = Resolve(from, true);
    const Resolution target = Resolve(to, false);
    if (source.state != Resolution::State::Found || target.path.empty() ||
        target.state == Resolution::State::Refused)
        return false;
    std::error_code ec;
    fs::rename(source.path, target.path, ec);
    return !ec;
}

bool RemoveGameFile(std::string_view gamePath) {
    const Resolution r = Resolve(gamePath, false);
    if (r.state != Resolution::State::Found) return false;
    return ::unlink(r.path.c_str()) == 0;
}

void FailGameFile(std::string_view gamePath, FileFault fault) {
    std::lock_guard<std::mutex> lock(gFaultLock);
    const std::string key = FaultKey(gamePath);
    gFaults.erase(std::remove_if(gFaults.begin(), gFaults.end(),
                                 [&](const auto& entry) { return entry.first == key; }),
                  gFaults.end());
    if (fault != FileFault::None) gFaults.emplace_back(key, fault);
}

void ClearFileFaults() {
    std::lock_guard<std::mutex> lock(gFaultLock);
    gFaults.clear();
}

}  // namespace host
