// Loading texture index files of growing length: read, repeats dropped, sorted largest first and
// placed in the pages. The time per record should stay flat as the files grow.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_root.h"
#include "platform/texture_space.h"
#include "tools/resource_set_writer.h"
#include "tools/texture_index_writer.h"

namespace {

using IndexRecord = tools::TextureIndexRecord;

// Records of every kind, keys repeating, so that the pages fill up long before the end.
std::vector<IndexRecord> MixedRecords(int64_t count) {
    return tools::MixedTextureIndex(static_cast<size_t>(count), static_cast<uint64_t>(count), 4242);
}

// One image of 8 x 1 per record, each its own key: every one is placed, cell after cell.
std::vector<IndexRecord> CellRecords(int64_t count) {
    std::vector<IndexRecord> records;
    for (int64_t i = 0; i < count; ++i) records.push_back({static_cast<uint64_t>(i) + 1, 8, 1});
    return records;
}

// Rows of 31 cells first, each leaving one cell free, then images of two cells that fit only
// on the last page: every one of them is looked for past all the rows with a single hole.
std::vector<IndexRecord> HoleRecords(int64_t count) {
    std::vector<IndexRecord> records;
    const int64_t rows = (TEXTURE_SEARCH_PAGES - 1) * 256;
    for (int64_t i = 0; i < count; ++i)
        records.push_back(
            {static_cast<uint64_t>(i) + 1, static_cast<uint16_t>(i < rows ? 248 : 16), 1});
    return records;
}

using bench_support::BenchRoot;

template <std::vector<IndexRecord> (*Make)(int64_t)>
void BM_LoadTextureIndex(benchmark::State& state) {
    BenchRoot root;
    const std::vector<uint8_t> file = tools::BuildTextureIndex(Make(state.range(0)));
    if (root.path.empty() || !tools::WriteBytes(root.path + "/index.tex", file)) {
        state.SkipWithError("cannot write the index file");
        return;
    }
    std::vector<uint32_t> map(TEXTURE_SPACE_BYTES / 4);
    for (auto _ : state) {
        ClearTextureSpace(map.data());
        LoadTextureIndex("index.tex");
        benchmark::DoNotOptimize(TextureIndexCount);
    }
    FreeTextureIndex();
    ClearTextureSpace(nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
    state.SetComplexityN(state.range(0));
}

// 4096 records make 64 KB; 65536 records a file of 1 MB; the last the most an index may hold.
void Lengths(benchmark::internal::Benchmark* b) {
    for (const int64_t n :
         {int64_t{4096}, int64_t{16384}, int64_t{65536}, int64_t{TEXTURE_INDEX_MAX_RECORDS}})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK_TEMPLATE(BM_LoadTextureIndex, MixedRecords)->Apply(Lengths);
BENCHMARK_TEMPLATE(BM_LoadTextureIndex, CellRecords)->Apply(Lengths);
BENCHMARK_TEMPLATE(BM_LoadTextureIndex, HoleRecords)->Apply(Lengths);

}  // namespace
