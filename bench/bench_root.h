// A data root of a benchmark's own, in a new temporary directory that is removed at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "host/files.h"

namespace bench_support {

struct BenchRoot {
    std::string path;  // empty when it could not be made
    BenchRoot() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "kestrel-bench-XXXXXX").string();
        if (mkdtemp(templ.data()) != nullptr) path = templ;
        host::SetDataRoot(path);
    }
    ~BenchRoot() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
        host::SetDataRoot(".");
    }
    BenchRoot(const BenchRoot&) = delete;
    BenchRoot& operator=(const BenchRoot&) = delete;
};

}  // namespace bench_support
