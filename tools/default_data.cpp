// The default data set, built from the writers of each format. Later formats add their files here.
#include "tools/default_data.h"

#include <filesystem>
#include <system_error>

#include "tools/default_car.h"
#include "tools/default_circuits.h"
#include "tools/default_fonts.h"
#include "tools/default_pictures.h"
#include "tools/lang_file_writer.h"

namespace tools {
namespace {

// Notes a file of the set as written, with its size on disk.
void Note(const std::filesystem::path& path, std::vector<WrittenFile>& written) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    written.push_back({path.string(), ec ? 0ul : static_cast<unsigned long>(bytes)});
}

}  // namespace

bool WriteDefaultData(const std::string& outDir, std::vector<WrittenFile>& written,
                      std::string& error) {
    namespace fs = std::filesystem;
    const fs::path root(outDir);
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec || !fs::is_directory(root, ec)) {
        error = "cannot create " + root.string();
        return false;
    }

    // The language of the texts and the commentary. The save file is not written: the game
    // creates it with ten empty slots on its first start.
    if (!WriteLangFile(outDir, "ENG")) {
        error = "cannot write the language file under " + root.string();
        return false;
    }
    Note(root / "INGAME" / "lang.txt", written);

    // The title picture and the seven loading pictures.
    std::string pictureError;
    if (!WriteDefaultPictures(outDir, &pictureError)) {
        error = "cannot write the pictures: " + pictureError;
        return false;
    }
    Note(root / "INGAME" / "PICTURES.PTH", written);
    Note(root / "INGAME" / "PICTURES.DAT", written);

    // The car body and its livery.
    std::string carError;
    if (!WriteDefaultCarModels(outDir, &carError)) {
        error = "cannot write the car models: " + carError;
        return false;
    }
    for (const char* name : {"CARMODS.PTH", "CARMODS.DAT", "CARS.PTH", "CARS.DAT"}) {
        Note(root / "INGAME" / name, written);
    }

    // The fonts of the race, the front end, the credits and the hiscores.
    std::string fontError;
    std::vector<std::string> fontSets;
    if (!WriteDefaultFonts(outDir, &fontError, &fontSets)) {
        error = "cannot write the fonts: " + fontError;
        return false;
    }
    for (const std::string& pth : fontSets) {
        Note(pth, written);
        Note(pth.substr(0, pth.size() - 4) + ".DAT", written);
    }

    // The 18 circuits: world file, racing lines and data files, world textures.
    std::vector<std::string> circuitFiles;
    if (!WriteDefaultCircuits(outDir, circuitFiles, error)) return false;
    for (const std::string& path : circuitFiles) Note(path, written);
    return true;
}

}  // namespace tools
