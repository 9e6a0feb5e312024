// The default data set and its builder. A new kind of content adds its writer as a product to
// the table in DefaultProducts.
#include "tools/default_data.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "tools/car_extras.h"
#include "tools/credits_pictures.h"
#include "tools/default_car.h"
#include "tools/default_circuits.h"
#include "tools/default_commentary.h"
#include "tools/default_fonts.h"
#include "tools/default_menus.h"
#include "tools/default_music.h"
#include "tools/default_pictures.h"
#include "tools/default_sounds.h"
#include "tools/frontend_art.h"
#include "tools/hiscore_art.h"
#include "tools/lang_file_writer.h"
#include "tools/whole_file.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

// The language of the texts and the commentary: the code named by KESTREL_LANGUAGE when it is
// one the game knows, else English. The save file is not part of the set: the game creates it
// with ten empty slots on its first start.
std::string ChosenLanguage() {
    static const char* const CODES[] = {"ENG", "FRC", "GER", "SPN", "ITL", "JPN"};
    const char* chosen = std::getenv("KESTREL_LANGUAGE");
    if (chosen == nullptr || *chosen == '\0') return "ENG";
    for (const char* code : CODES)
        if (std::strcmp(chosen, code) == 0) return code;
    static bool told = false;
    if (!told) {
        std::fprintf(stderr,
                     "kestrel-data: KESTREL_LANGUAGE=%.8s is not one of ENG FRC GER SPN ITL JPN; "
                     "the texts are in English\n",
                     chosen);
        told = true;
    }
    return "ENG";
}

// The index of the chosen language: 0 English, 1 French, 2 German, 3 Spanish, 4 Italian, 5 the
// second English set.
int ChosenLanguageIndex() {
    static const char* const CODES[] = {"ENG", "FRC", "GER", "SPN", "ITL", "JPN"};
    const std::string code = ChosenLanguage();
    for (int i = 0; i < 6; ++i)
        if (code == CODES[i]) return i;
    return 0;
}

bool WriteLanguage(const std::string& dataRoot, std::string* error) {
    if (WriteLangFile(dataRoot, ChosenLanguage())) return true;
    if (error) *error = "cannot write the language file under " + dataRoot;
    return false;
}

// The fonts of the race, the front end, the credits and the hiscores, drawn from the faces.
bool WriteFonts(const std::string& dataRoot, std::string* error) {
    return WriteDefaultFonts(dataRoot, error);
}

// The 18 circuits: world files, racing lines, circuit data files and world textures.
bool WriteCircuits(const std::string& dataRoot, std::string* error) {
    std::vector<std::string> written;
    std::string why;
    if (WriteDefaultCircuits(dataRoot, written, why)) return true;
    if (error) *error = why;
    return false;
}

std::string FontFaces() {
    std::string bytes;
    for (const char* face : {DEJAVU_SANS, DEJAVU_SANS_BOLD}) {
        bytes += ReadWholeFile(face).value_or(std::string());
        bytes += '\0';
    }
    return bytes;
}

// The front end's art: its titles are lettered in the chosen language.
bool WriteFrontEndArtInLanguage(const std::string& dataRoot, std::string* error) {
    return WriteFrontEndArt(dataRoot, ChosenLanguageIndex(), error);
}
std::string FontFacesAndLanguage() {
    return FontFaces() + ChosenLanguage();
}

// --- The manifest: what each product made, under which key --------------------------------

struct MadeFile {
    std::string path;  // relative to the data root, with forward slashes
    uintmax_t bytes;
};

struct Made {
    std::string key;
    std::vector<MadeFile> files;
};

using Manifest = std::map<std::string, Made>;  // by product name

constexpr const char* MANIFEST_HEADER = "kestrel-data manifest 1";

// The manifest as recorded. A line it cannot read ends the reading: the products after it are
// then simply made again.
Manifest ReadManifest(const fs::path& file) {
    Manifest manifest;
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line) || line != MANIFEST_HEADER) return manifest;
    Made* current = nullptr;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "product") {
            std::string name, key;
            if (!(words >> name >> key)) break;
            current = &manifest[name];
            *current = Made{key, {}};
        } else if (kind == "file" && current) {
            MadeFile f{};
            if (!(words >> f.bytes) || words.get() != ' ' || !std::getline(words, f.path) ||
                f.path.empty())
                break;
            current->files.push_back(std::move(f));
        } else {
            break;
        }
    }
    return manifest;
}

bool SaveManifest(const fs::path& root, const Manifest& manifest, std::string& error) {
    const fs::path file = root / DATA_MANIFEST;
    const fs::path temporary = root / (std::string(DATA_MANIFEST) + ".new");
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << MANIFEST_HEADER << '\n';
        for (const auto& [name, made] : manifest) {
            out << "product " << name << ' ' << made.key << '\n';
            for (const MadeFile& f : made.files) out << "file " << f.bytes << ' ' << f.path << '\n';
        }
        if (!out.flush()) {
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, file, ec);
    if (ec) {
        error = "cannot write " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// --- Keys and files ---------------------------------------------------------------------------

// FNV-1a over the bytes, closed by a separator byte.
uint64_t AddToHash(uint64_t hash, std::string_view bytes) {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    hash ^= 0xFFu;
    return hash * 1099511628211ull;
}

constexpr uint64_t HASH_START = 14695981039346656037ull;

// The builder's own code: the running program's file. Every writer is in it, so a change to any
// of them (or to what they call) makes every product again; the ones whose bytes came out the
// same are still not written.
// Read once per run of the program.
const std::string& BuilderIdentity() {
    static const std::string identity = std::to_string(
        AddToHash(HASH_START, ReadWholeFile("/proc/self/exe").value_or(std::string())));
    return identity;
}

// The hash of the builder, the name, the revision and the inputs.
std::string ProductKey(const DataProduct& product, const std::string& builder) {
    uint64_t hash = AddToHash(HASH_START, builder);
    auto add = [&hash](std::string_view bytes) { hash = AddToHash(hash, bytes); };
    add(product.name);
    add(std::to_string(product.revision));
    if (product.inputs) add(product.inputs());
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// True when every file the product made last time is still there at its size.
bool FilesInPlace(const fs::path& root, const Made& made) {
    for (const MadeFile& f : made.files) {
        std::error_code ec;
        if (fs::file_size(root / f.path, ec) != f.bytes || ec) return false;
    }
    return true;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec1, ec2;
    if (fs::file_size(a, ec1) != fs::file_size(b, ec2) || ec1 || ec2) return false;
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    char bx[65536], by[65536];
    while (x && y) {
        x.read(bx, sizeof bx);
        y.read(by, sizeof by);
        if (x.gcount() != y.gcount()) return false;
        if (!std::equal(bx, bx + x.gcount(), by)) return false;
    }
    return x.eof() && y.eof();
}

// The regular files under dir, relative to it, in name order.
std::vector<std::string> FilesUnder(const fs::path& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), dir).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool Listed(const Made& made, const std::string& path) {
    return std::any_of(made.files.begin(), made.files.end(),
                       [&](const MadeFile& f) { return f.path == path; });
}

// The set being brought up to date: who makes which file, and the report.
class Builder {
public:
    Builder(fs::path root, DataSetReport& report) : root_(std::move(root)), report_(report) {}

    // Notes the product's files as its own; false when another product made one already.
    bool Claim(const char* product, const Made& made, std::string& error) {
        for (const MadeFile& f : made.files) {
            const auto [it, fresh] = owner_.emplace(f.path, product);
            if (!fresh) {
                error = it->second + " and " + product + " both make " + f.path;
                return false;
            }
        }
        return true;
    }

    bool Owned(const std::string& path) const { return owner_.count(path) != 0; }

    // Makes the product in a staging directory and moves in the files that changed.
    bool Make(const DataProduct& product, const std::string& key, const Made* before, Made& made,
              std::string& error) {
        const fs::path staging = root_ / (std::string(".staging-") + product.name);
        std::error_code ec;
        fs::remove_all(staging, ec);
        fs::create_directories(staging, ec);
        std::string why;
        bool ok = !ec && product.write(staging.string(), &why);
        if (!ok) error = std::string(product.name) + ": " + (why.empty() ? "cannot write" : why);

        made = Made{key, {}};
        if (ok) {
            for (const std::string& path : FilesUnder(staging))
                made.files.push_back({path, fs::file_size(staging / path, ec)});
            ok = Claim(product.name, made, error);
        }
        for (size_t i = 0; ok && i < made.files.size(); ++i) {
            const MadeFile& f = made.files[i];
            const fs::path from = staging / f.path, to = root_ / f.path;
            if (SameBytes(from, to)) continue;
            fs::create_directories(to.parent_path(), ec);
            fs::rename(from, to, ec);
            if (ec) {
                error = "cannot write " + to.string() + ": " + ec.message();
                ok = false;
                break;
            }
            report_.written.push_back({to.string(), static_cast<unsigned long>(f.bytes)});
        }
        fs::remove_all(staging, ec);
        if (!ok) return false;
        if (before) {
            for (const MadeFile& f : before->files)
                if (!Listed(made, f.path)) fs::remove(root_ / f.path, ec);
        }
        return true;
    }

private:
    fs::path root_;
    DataSetReport& report_;
    std::map<std::string, std::string> owner_;  // file -> the product that makes it
};

}  // namespace

const std::vector<DataProduct>& DefaultProducts() {
    static const std::vector<DataProduct> products = {
        {"language", 1, WriteLanguage, ChosenLanguage},
        // The title picture and the seven loading pictures, lettered in the bold face.
        {"pictures", 1, WriteDefaultPictures, FontFaces},
        {"fonts", 1, WriteFonts, FontFaces},
        // The car body and its livery.
        {"cars", 2, WriteDefaultCarModels, nullptr},
        // The start lights, the helmet, the car shadows, the effect sprites and the race's
        // sprite frames.
        {"car_extras", 2, WriteCarExtras, FontFaces},
        // The menu scripts of the six language codes.
        {"menus", 1, WriteDefaultMenus, DefaultMenuBytes},
        // The panels, titles, pictures and labels of the menus; the titles in the language.
        {"frontend_art", 1, WriteFrontEndArtInLanguage, FontFacesAndLanguage},
        // The credits' photos of the cars and circuits and the halves of their three logos.
        {"credits_pictures", 1, WriteCreditsPictures, FontFaces},
        // The hiscore entry's prompts, letters, backdrop, logo and title sprites.
        {"hiscore_art", 1, WriteHiscoreArt, FontFaces},
        {"circuits", 1, WriteCircuits, nullptr},
        // The front end's and the race's sound banks.
        {"sounds", 1, WriteDefaultSounds, nullptr},
        // The music tracks of the music directory.
        {"music", 1, WriteDefaultMusic, nullptr},
        // The spoken commentary of the six language codes.
        {"commentary", 1, WriteDefaultCommentary, CommentaryScriptBytes},
    };
    return products;
}

bool WriteDataSet(const std::string& outDir, const std::vector<DataProduct>& products,
                  DataSetReport& report, std::string& error) {
    report = DataSetReport{};
    const fs::path root(outDir);
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec || !fs::is_directory(root, ec)) {
        error = "cannot create " + root.string();
        return false;
    }

    const Manifest before = ReadManifest(root / DATA_MANIFEST);
    Manifest now;
    Builder builder(root, report);
    const std::string& identity = BuilderIdentity();
    bool ok = true;
    for (const DataProduct& product : products) {
        const auto it = before.find(product.name);
        const Made* last = it == before.end() ? nullptr : &it->second;
        if (!ok) {
            // Not reached after a failure: what was recorded still stands.
            if (last) now[product.name] = *last;
            continue;
        }
        const std::string key = ProductKey(product, identity);
        if (last && last->key == key && FilesInPlace(root, *last)) {
            ok = builder.Claim(product.name, *last, error);
            if (ok) {
                ++report.productsKept;
                now[product.name] = *last;
            }
            continue;
        }
        // A product that fails is not recorded, so that the next run makes it again.
        Made made;
        ok = builder.Make(product, key, last, made, error);
        if (ok) {
            ++report.productsMade;
            now[product.name] = std::move(made);
        }
    }

    // The files of products no longer listed (after a full run every listed one is in `now`).
    if (ok) {
        for (const auto& [name, made] : before) {
            if (now.count(name)) continue;
            for (const MadeFile& f : made.files)
                if (!builder.Owned(f.path)) fs::remove(root / f.path, ec);
        }
    }
    for (const auto& [name, made] : now) report.files += made.files.size();
    std::string saveError;
    if (!SaveManifest(root, now, saveError) && ok) {
        error = saveError;
        ok = false;
    }
    return ok;
}

bool WriteDefaultData(const std::string& outDir, DataSetReport& report, std::string& error) {
    return WriteDataSet(outDir, DefaultProducts(), report, error);
}

}  // namespace tools
