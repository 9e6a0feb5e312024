// kestrel-data OUTDIR: writes the default data set and lists what it wrote.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/default_data.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrel-data OUTDIR\n");
        return 2;
    }
    std::vector<tools::WrittenFile> written;
    std::string error;
    if (!tools::WriteDefaultData(argv[1], written, error)) {
        std::fprintf(stderr, "kestrel-data: %s\n", error.c_str());
        return 1;
    }
    for (const auto& file : written)
        std::printf("kestrel-data: wrote %s (%lu bytes)\n", file.path.c_str(), file.bytes);
    std::printf("kestrel-data: %zu files in %s\n", written.size(), argv[1]);
    return 0;
}
