// kestrel-data OUTDIR: brings the default data set in OUTDIR up to date and lists what it wrote.
#include <cstdio>
#include <string>

#include "tools/default_data.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrel-data OUTDIR\n");
        return 2;
    }
    tools::DataSetReport report;
    std::string error;
    const bool ok = tools::WriteDefaultData(argv[1], report, error);
    for (const auto& file : report.written)
        std::printf("kestrel-data: wrote %s (%lu bytes)\n", file.path.c_str(), file.bytes);
    if (!ok) {
        std::fprintf(stderr, "kestrel-data: %s\n", error.c_str());
        return 1;
    }
    std::printf("kestrel-data: %zu files in %s; %zu written, %zu of %zu products up to date\n",
                report.files, argv[1], report.written.size(), report.productsKept,
                report.productsKept + report.productsMade);
    return 0;
}
