// Writer of resource sets, for the data builder and the tests' fixtures.
#include "tools/resource_set_writer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/bytes.h"

namespace tools {
namespace {

// Packs named byte blocks into a directory (.PTH) and a data buffer (.DAT), then writes both to
// disk. BuildResourceSet fills the two buffers in step, so each directory record carries the size
// and offset of its own block. WriteResourceSet builds the whole set before it touches the disk
// and writes the files through WriteBytes. Upper changes ASCII a to z alone.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

std::optional<ResourceSetFiles> BuildResourceSet(const std::vector<ResourceEntry>& entries) {
    ResourceSetFiles files;
    for (const ResourceEntry& entry : entries) {
        // The zero byte ends a name in the directory, so one inside the name would shift the size
        // and offset read after it.
        if (entry.name.find('\0') != std::string::npos) return std::nullopt;
        // Taken before the bytes are appended: a first entry of 3 bytes gets offset 0, the next
        // one offset 3.
        const uint64_t offset = files.dat.size();
        if (offset + entry.bytes.size() > UINT32_MAX) return std::nullopt;
        const std::string name = Upper(entry.name);
        files.pth.insert(files.pth.end(), name.begin(), name.end());
        files.pth.push_back(0);
        AppendLE32(files.pth, static_cast<uint32_t>(entry.bytes.size()));
        AppendLE32(files.pth, static_cast<uint32_t>(offset));
        files.dat.insert(files.dat.end(), entry.bytes.begin(), entry.bytes.end());
    }
    return files;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, file) == 1;
    // fclose stands first so that the file is closed even after a failed write; its result counts
    // because buffered bytes may fail only then.
    return std::fclose(file) == 0 && written;
}

bool WriteResourceSet(const std::string& directory, const std::string& setName,
                      const std::vector<ResourceEntry>& entries, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    const std::optional<ResourceSetFiles> files = BuildResourceSet(entries);
    if (!files) return fail("resource set " + setName + ": a name holds a NUL or data passes 4 GB");
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    // create_directories also returns false for a directory that already exists, so the error code
    // decides.
    if (ec) return fail("cannot create " + directory + ": " + ec.message());
    const std::string base = directory + "/" + Upper(setName);
    if (!WriteBytes(base + ".PTH", files->pth)) return fail("cannot write " + base + ".PTH");
    if (!WriteBytes(base + ".DAT", files->dat)) return fail("cannot write " + base + ".DAT");
    return true;
}

}  // namespace tools
