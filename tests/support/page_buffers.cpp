// The device fixture and readers of the page buffers.
#include "tests/support/page_buffers.h"
#include "host/headless/display_controls.h"

#include <cstring>

#include "engine3d/engine_services.h"
#include "engine3d/geometry.h"
#include "engine3d/light_table.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/polygon_backend.h"
#include "platform/projection_hooks.h"
#include "platform/triangle_emit.h"

namespace testing_support {

namespace {
// Behind the process-vertices, state-render (five states) and triangle headers.
constexpr uint32_t FIRST_TRIANGLE = 4 + 16 + 4 + 5 * 8 + 4;
}  // namespace

std::vector<host::TLVertex> PageVertices(uint32_t page) {
    // A copy, so drawing more afterwards does not change what the test holds. An empty batch skips
    // the memcpy, as the vector's data may then be null.
    std::vector<host::TLVertex> v(*ExecuteBuffer.VertexCount[page]);
    if (!v.empty()) std::memcpy(v.data(), ExecuteBuffer.VertexBase[page], v.size() * sizeof v[0]);
    return v;
}

std::vector<host::TriangleRecord> PageTriangles(uint32_t page) {
    std::vector<host::TriangleRecord> t(*ExecuteBuffer.TriangleCount[page]);
    if (!t.empty()) {
        // The records start 4 + 16 + 4 + 5 * 8 + 4 = 68 bytes into the page's instructions. This
        // holds only while exactly five render states are written ahead of them; a change there
        // must be matched in FIRST_TRIANGLE.
        std::memcpy(t.data(), ExecuteBuffer.InstructionBase[page] + FIRST_TRIANGLE,
                    t.size() * sizeof t[0]);
    }
    return t;
}

std::vector<std::array<host::TLVertex, 3>> PageTriangleCorners(uint32_t page) {
    const std::vector<host::TLVertex> v = PageVertices(page);
    std::vector<std::array<host::TLVertex, 3>> corners;
    for (const host::TriangleRecord& t : PageTriangles(page)) {
        // at() throws when a record names a vertex beyond the batch, so a bad index fails the test
        // instead of reading past the end.
        corners.push_back({v.at(t.v1), v.at(t.v2), v.at(t.v3)});
    }
    return corners;
}

void DeviceTest::SetUp() {
    host::ResetDisplay();
    InstallEngineProjection();
    // Set after the engine's hooks are installed and before InitGraphics, so that the device comes
    // up with a projection to fit to its display.
    SetProjection(641.0f, 481.0f, 20000.0f, 320.0f, 50.0f);
    InitGraphics();
    SetTexturePage(0);
}

void DeviceTest::TearDown() {
    CloseGraphics();
    host::ResetDisplay();
    // These are globals that outlive the fixture: a value left by one test would change what the
    // next one in the process draws. Shading starts at 1, the other switches at 0.
    UntexturedTriangles = 0;
    GouraudShading = 1;
    UseLightTable = 0;
    TriangleColour = 0;
    DepthBias = 0.0f;
    CurrentTexturePage = 0;
    // Clearing UseLightTable only turns the table off; its contents are set up again here, in case
    // a test changed them.
    InitLightTable();
    ProjectionHooks = NoProjectionHooks();
}

}  // namespace testing_support
