// The default data set: the one place that says which files it holds and how they are built.
#pragma once

#include <string>
#include <vector>

namespace tools {

// One file of the data set as written: its path under the output directory and its size.
struct WrittenFile {
    std::string path;
    unsigned long bytes;
};

// Writes the default data set under outDir (created when missing). Each file written is added
// to `written`. False with `error` set when a directory or a file cannot be written.
bool WriteDefaultData(const std::string& outDir, std::vector<WrittenFile>& written,
                      std::string& error);

}  // namespace tools
