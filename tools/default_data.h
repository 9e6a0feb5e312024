// The default data set: the one place that says which files it holds and how they are built, and
// the builder that brings a data directory up to date with it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tools {

// One product of a data set: the files one writer makes under a data root.
struct DataProduct {
    const char* name;
    // Part of the key beside the builder's own code; bumping it makes the product again though
    // neither the code nor the inputs changed.
    int revision;
    // Writes the product's files under dataRoot. False, with the reason in `error`, on failure.
    bool (*write)(const std::string& dataRoot, std::string* error);
    // The bytes of whatever outside the program the product is made from (a font file, a
    // phrase list), which join its key; nullptr when it has none.
    std::string (*inputs)();
};

// The products of the default data set.
const std::vector<DataProduct>& DefaultProducts();

// One file of the data set as written: its path under the output directory and its size.
struct WrittenFile {
    std::string path;
    unsigned long bytes;
};

// What a run of the builder did.
struct DataSetReport {
    std::vector<WrittenFile> written;  // the files written (new or changed) by this run
    size_t files = 0;                  // the files the set holds
    size_t productsMade = 0;           // products made afresh
    size_t productsKept = 0;           // products already up to date
};

// The builder's record of what it made, in the output directory.
constexpr const char* DATA_MANIFEST = ".kestrel-data";

// Brings the data set under outDir (created when missing) up to date with the products. A
// product whose key (a hash of the builder's own program file, the product's name, revision and
// inputs) and files are as the manifest recorded them is left alone. Any other is made afresh in a
// staging directory, and only those of its files whose bytes differ from the ones in place are
// moved in; the files a product no longer makes, and those of products no longer listed, are
// removed. Nothing else in outDir (the game's save file) is touched. False with `error` set when a
// product or a file cannot be written, or two products make the same file; what was brought up to
// date before stays.
bool WriteDataSet(const std::string& outDir, const std::vector<DataProduct>& products,
                  DataSetReport& report, std::string& error);

// WriteDataSet with the default products.
bool WriteDefaultData(const std::string& outDir, DataSetReport& report, std::string& error);

}  // namespace tools
