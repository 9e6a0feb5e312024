// The default data set, built from the writers of each format. Later formats add their files here.
#include "tools/default_data.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tools {
namespace {

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot create " + path.string();
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !ok) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

bool WriteDefaultData(const std::string& outDir, std::vector<WrittenFile>& written,
                      std::string& error) {
    namespace fs = std::filesystem;
    const fs::path root(outDir);
    std::error_code ec;
    fs::create_directories(root / "INGAME", ec);
    if (ec) {
        error = "cannot create " + (root / "INGAME").string() + ": " + ec.message();
        return false;
    }

    // The language of the texts and the commentary. The save file is not written: the game
    // creates it with ten empty slots on its first start.
    const fs::path lang = root / "INGAME" / "lang.txt";
    if (!WriteBytes(lang, "ENG", error)) return false;
    written.push_back({lang.string(), 3});
    return true;
}

}  // namespace tools
