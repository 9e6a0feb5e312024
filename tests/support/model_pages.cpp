// Paged models for the drawing tests.
#include "tests/support/model_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/memory_pool.h"
#include "platform/textures.h"
#include "tools/test_shapes.h"

namespace testing_support {

namespace {

// The model file LoadPagedModel built last, kept here because the loader's hook has no parameter
// to pass it through.
std::vector<uint8_t> fileBytes;

// Ignores the name and gives the loader its own copy in pool memory, so fileBytes can be replaced
// by the next model.
uint8_t* FromMemory(const char*, uint32_t* size) {
    uint8_t* block = AllocMemory(static_cast<uint32_t>(fileBytes.size()));
    std::memcpy(block, fileBytes.data(), fileBytes.size());
    *size = static_cast<uint32_t>(fileBytes.size());
    return block;
}

// "PGnn" is the texture on page nn.
int32_t PageTexture(const char* name) {
    // Skips the two letters and reads the number: "PG07" gives 7, so sprite 907.
    return PAGE_SPRITES + std::atoi(name + 2);
}

}  // namespace

void UsePagedModels() {
    ModelLoaderHooks = {FromMemory, AllocMemory, PageTexture};
    for (int32_t page = 0; page < TEXTURE_PAGE_COUNT; ++page) {
        PageHandle[page] = static_cast<uint32_t>(page);
        SpriteFrame& frame = SpriteTable[PAGE_SPRITES + page];
        // Cleared first, so that nothing of an earlier sprite in this slot remains beside the size
        // and page set here.
        frame = {};
        frame.W = frame.H = 64;
        frame.Page = static_cast<uint16_t>(page);
    }
}

void ForgetPagedModels() {
    ModelLoaderHooks = {};
    for (uint32_t& handle : PageHandle) handle = 0;
    fileBytes.clear();
}

tools::WmfModel PagedBoxes(std::initializer_list<uint32_t> pages, int16_t half) {
    tools::WmfModel model;
    const tools::WmfPart box = tools::TexturedBoxModel(half).parts[0];
    // Polygons number the textures from 1 while the list starts at 0. For pages {3, 7}, part 0 has
    // texture 1, "PG03", and part 1 has texture 2, "PG07". The 8-bit number allows at most 255
    // pages.
    uint8_t texture = 1;
    for (const uint32_t page : pages) {
        char name[8];
        std::snprintf(name, sizeof name, "PG%02u", page);
        model.textures.push_back(name);
        tools::WmfPart part = box;
        for (tools::WmfPolygon& polygon : part.polygons) polygon.texture = texture;
        model.parts.push_back(part);
        ++texture;
    }
    return model;
}

ModelHeader* LoadPagedModel(const tools::WmfModel& model) {
    fileBytes = *tools::BuildWmf(model);
    // The name is only a label, since FromMemory does not look at it. UsePagedModels must have set
    // the hooks before this call.
    return LoadModel("memory");
}

}  // namespace testing_support
