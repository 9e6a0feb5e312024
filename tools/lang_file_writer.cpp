// Writes the language file under a data root, reusing the ingame directory in whatever case.
#include "tools/lang_file_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tools {
namespace {

namespace fs = std::filesystem;

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The entry of `directory` named `name` in any case, or `directory / fallback` when none is.
fs::path FindEntry(const fs::path& directory, const std::string& name,
                   const std::string& fallback) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error))
        if (SameNameIgnoringCase(entry.path().filename().string(), name)) return entry.path();
    return directory / fallback;
}

}  // namespace

bool WriteLangFile(const std::string& dataRoot, const std::string& text) {
    std::error_code error;
    const fs::path directory = FindEntry(dataRoot, "ingame", "INGAME");
    fs::create_directories(directory, error);
    if (!fs::is_directory(directory, error)) return false;
    const fs::path path = FindEntry(directory, "lang.txt", "lang.txt");
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) return false;
    bool written = text.empty() || std::fwrite(text.data(), text.size(), 1, file) == 1;
    written = std::fclose(file) == 0 && written;
    return written;
}

}  // namespace tools
