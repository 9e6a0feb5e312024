// Models for the drawing tests: loaded from a .wmf file built in memory, each texture "PGnn"
// standing for a sprite on texture page nn, so that the pages a drawing reaches tell which parts
// it drew.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine3d/model.h"
#include "tools/wmf_writer.h"

namespace testing_support {

// Sprite PAGE_SPRITES + p is a 64 x 64 sprite on page p.
constexpr int32_t PAGE_SPRITES = 900;

// The page sprites, every page handle its own number and the model loader reading the model
// LoadPagedModel hands it (the pool must be up).
void UsePagedModels();
// The loader's hooks and the page handles back to their start.
void ForgetPagedModels();
// A chain of boxes of half size `half`, part k textured with the texture on pages[k].
tools::WmfModel PagedBoxes(std::initializer_list<uint32_t> pages, int16_t half = 40);
// Loads the model into ModelTable: its first part, or null.
ModelHeader* LoadPagedModel(const tools::WmfModel& model);

}  // namespace testing_support
