// A fixture for tests of the 2-D layer: data root, pool, the headless device, texture pages open
// for loading, the primitive ring, and a look at what reached each page's execute buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/display.h"
#include "tests/support/data_root_pool.h"
#include "tools/fnt_writer.h"
#include "tools/resource_set_writer.h"

namespace testing_support {

// One emitted quad: the four vertices DrawQuadScaled hands on (top-left, top-right,
// bottom-right, bottom-left).
struct EmittedQuad {
    host::TLVertex v[4];
    float Left() const { return v[0].sx; }
    float Top() const { return v[0].sy; }
    float Right() const { return v[2].sx; }
    float Bottom() const { return v[2].sy; }
};

// A font for tests: every glyph present with the given cell, glyph i for character code 33 + i,
// width 4 + i % 8 (kept inside the cell), and a pattern of palette indices 1 to 3 on index 0
// (transparent) that differs from glyph to glyph.
tools::FntFont PatternFont(uint16_t cellWidth, uint16_t height);

class TwoDTest : public DataRootPoolTest {
protected:
    // From SetUp: pool of poolKb, texture memory, the device, InitTPages with loading open,
    // PrimNodeCount nodes and InitPrimBuffers (which makes the texture table).
    void StartTwoD(uint32_t poolKb = 1024, int16_t primNodes = 1500);
    // From TearDown.
    void StopTwoD();
    // Writes a resource set into the data root (dir/SUBDIR/SET when subdir is given).
    void WriteSet(const std::string& set, const std::vector<tools::ResourceEntry>& entries,
                  const std::string& subdir = "");
    // Writes the FONTS set holding NAME.FNT, a PatternFont(8, 10), and opens the fonts (InitFonts);
    // LoadFont(name) then finds it.
    void WritePatternFont(const std::string& name);
    // The quads in a page's execute buffer since it was last executed.
    static std::vector<EmittedQuad> Quads(uint32_t page);
    // Executes every buffer so the next look starts empty.
    static void FlushBuffers();

    std::vector<uint8_t> work;
};

}  // namespace testing_support
