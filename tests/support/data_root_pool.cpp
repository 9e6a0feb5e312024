// The loaders' fixture: data root, debug text and memory pool set up and put back.
#include "tests/support/data_root_pool.h"

#include "host/files.h"
#include "host/host.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "platform/textures.h"

namespace testing_support {

// Sets up and takes down the global state that loaders work on: data root, debug sink, memory pool
// and, for textures, the work memory and tables. The globals point into the fixture's own vectors,
// so each start needs its matching stop before the fixture is destroyed.
void DataRootPoolTest::StartPool(uint32_t poolKb) {
    host::SetDataRoot(dir.path());
    host::SetDebugSink(CollectDebugText, &messages);
    PathBufferSize = DEFAULT_PATH_BUFFER_SIZE;
    pool.assign(size_t{poolKb} * 1024, 0);
    InitMemoryPool(pool.data(), poolKb);
}

void DataRootPoolTest::StopPool() {
    host::SetDebugSink(nullptr, nullptr);
    host::SetDataRoot(".");
    InitMemoryPool(nullptr, 0);
    ForgetMemoryPool();
}

void TexturePoolTest::StartTexturePool(uint32_t poolKb) {
    StartPool(poolKb);
    textureMemory.assign(TEXTURE_MEMORY_SIZE, 0);
    SetTextureMemory(textureMemory.data());
    InitTPages();
    InitTextureTable();
    TextureLoadOpen = 1;
}

void TexturePoolTest::StopTexturePool() {
    // The table is freed first, while the texture memory and the pool are both still in place.
    FreeTextureTable();
    SetTextureMemory(nullptr);
    InitTPages();
    StopPool();
}

}  // namespace testing_support
