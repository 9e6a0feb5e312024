// The execute buffers: their byte layout, what an append writes, the flush thresholds, the order
// of the flush of all buffers, the shade mode and the dump.
#include "platform/execute_buffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/headless/display_controls.h"
#include "host/host.h"
#include "platform/graphics_device.h"
#include "platform/polygon_backend.h"
#include "platform/triangle_emit.h"
#include "tests/support/page_buffers.h"
#include "tests/support/support.h"

namespace {

using ::testing::HasSubstr;

// Copies of the instruction streams executed since SetUp, in order of execution. They have to be
// copies: a flush prepares the page's buffer again, so its counts are back at 0 by the time a test
// looks.
std::vector<std::vector<uint8_t>> Streams;
void KeepStream(const uint8_t* instructions, uint32_t length, void*) {
    Streams.emplace_back(instructions, instructions + length);
}

class ExecuteBufferTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        Streams.clear();
        host::SetExecuteObserver(KeepStream, nullptr);
        // The baseline is taken after the base class has set up the display, so Executes() counts
        // only what the test itself causes.
        executesBefore = host::GetDisplayCounters().executes;
    }
    void TearDown() override {
        DeviceTest::TearDown();
        // ShadeMode is a global that outlives the fixture. Without this, the flat mode set by the
        // shade test would reach the pages prepared for the next test, which expect 2.
        ShadeMode = host::SHADE_GOURAUD;
    }
    uint64_t Executes() const { return host::GetDisplayCounters().executes - executesBefore; }
    uint64_t executesBefore = 0;
};

// Appends the low byte first, so 0x700 becomes 00 07 00 00.
void Put32(std::vector<uint8_t>& bytes, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
}

// The instruction area of an empty batch with these five state values.
std::vector<uint8_t> EmptyBatch(uint32_t handle, uint32_t shade, uint32_t alphaTest, uint32_t blend,
                                uint32_t stipple) {
    // Each instruction starts with four bytes: op code, size of one item, and a 16-bit item count,
    // low byte first. Here that is op code 9 with one item of 16 bytes, so the vertex count
    // written below lands at offset 4 + 8 = 12.
    std::vector<uint8_t> b = {9, 16, 1, 0};
    Put32(b, 2);                      // copy: the vertices are transformed and lit
    b.insert(b.end(), {0, 0, 0, 0});  // start, destination
    Put32(b, 0);                      // vertex count
    Put32(b, 0);                      // reserved
    b.insert(b.end(), {8, 8, 5, 0});
    const uint32_t states[5][2] = {{host::RS_TEXTUREHANDLE, handle},
                                   {host::RS_SHADEMODE, shade},
                                   {host::RS_ALPHATESTENABLE, alphaTest},
                                   {host::RS_BLENDENABLE, blend},
                                   {host::RS_STIPPLEDALPHA, stipple}};
    // Each state is a key and a value of four bytes. The pairs start at offset 24, so the handle
    // value is at 28, the shade value at 36, and the five end at 64.
    for (const auto& s : states) {
        Put32(b, s[0]);
        Put32(b, s[1]);
    }
    // The triangle instruction stays open at the end of the area: its count, at offset 66, starts
    // at 0 and the 8-byte triangles follow from offset 68.
    b.insert(b.end(), {3, 8, 0, 0});
    return b;
}

std::vector<uint8_t> InstructionArea(uint32_t n, size_t size) {
    const uint8_t* base = ExecuteBuffer.InstructionBase[n];
    return std::vector<uint8_t>(base, base + size);
}

host::TLVertex Vertex(float x, float y, uint32_t colour = 0xFF808080) {
    return host::TLVertex{x, y, 0.5f, 1.0f, colour, 0, 0.25f, 0.75f};
}

// Appends three vertices and one triangle to the buffer of the given page and leaves that page
// selected. The two indices past the texture pages work too.
void EmitOne(uint32_t page) {
    SelectTexturePage(page);
    const host::TLVertex a = Vertex(1, 1), b = Vertex(9, 1), c = Vertex(1, 9);
    EmitTriangle(&a, &b, &c);
}

TEST_F(ExecuteBufferTest, PreparedBuffersByteForByte) {
    // The two buffers after the texture pages have no texture handle. They differ in that the
    // solid one is flat shaded and blended.
    const uint32_t untextured = TexturePageCount, solid = TexturePageCount + 1;
    EXPECT_EQ(ExecuteBufferSize, 19936u);
    EXPECT_EQ(InstructionArea(0, 68), EmptyBatch(TexturePageHandle[0], 2, 1, 0, 0));
    EXPECT_EQ(InstructionArea(7, 68), EmptyBatch(TexturePageHandle[7], 2, 1, 0, 0));
    EXPECT_EQ(InstructionArea(untextured, 68), EmptyBatch(0, 2, 0, 0, 0));
    EXPECT_EQ(InstructionArea(solid, 68), EmptyBatch(0, 1, 0, 1, 0));
    for (uint32_t n : {0u, untextured, solid}) {
        uint8_t* base = ExecuteBuffer.InstructionBase[n];
        // The vertices come first in a buffer and the instructions follow at 17600. At 32 bytes a
        // vertex that is room for 550, just above the 549 that the flush thresholds allow.
        EXPECT_EQ(base, ExecuteBuffer.VertexBase[n] + 17600);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(ExecuteBuffer.VertexCount[n]), base + 12);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(ExecuteBuffer.TriangleCount[n]), base + 66);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(ExecuteBuffer.TriangleWrite[n]), base + 68);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(ExecuteBuffer.VertexWrite[n]),
                  ExecuteBuffer.VertexBase[n]);
    }
}

// The adapter has to be replaced before InitGraphics, because the solid page is prepared there.
// With no alpha blending on offer its blend state is 0 and its stipple state 1.
TEST(ExecuteBufferSolidPage, StippledWithoutBlending) {
    host::ResetDisplay();
    host::AdapterDesc adapter = host::DefaultAdapter();
    adapter.alphaBlend = false;
    host::SetDisplayAdapters({adapter});
    InitGraphics();
    EXPECT_EQ(InstructionArea(TexturePageCount + 1, 68), EmptyBatch(0, 1, 0, 0, 1));
    CloseGraphics();
    host::ResetDisplay();
}

TEST_F(ExecuteBufferTest, AppendThenExecuteByteForByte) {
    EmitOne(3);
    const uint8_t* data = ExecuteBuffer.VertexBase[3];
    host::TLVertex written[3];
    std::memcpy(written, data, sizeof written);
    EXPECT_EQ(written[1].sx, 9.0f);
    EXPECT_EQ(written[2].tv, 0.75f);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[3], 3u);
    EXPECT_EQ(*ExecuteBuffer.TriangleCount[3], 1u);
    EXPECT_EQ(Executes(), 0u);

    FlushAllExecuteBuffers();
    ASSERT_EQ(Streams.size(), 1u);  // only the page that has a batch
    std::vector<uint8_t> expected = EmptyBatch(TexturePageHandle[3], 2, 1, 0, 0);
    expected[12] = 3;                                                 // vertex count
    expected[66] = 1;                                                 // triangle count
    expected.insert(expected.end(), {0, 0, 1, 0, 2, 0, 0x00, 0x07});  // 0, 1, 2, flags 0x700
    // The exit instruction is not part of a prepared buffer; it is added when the batch is
    // executed. The whole stream is 68 + 8 + 4 = 80 bytes.
    expected.insert(expected.end(), {11, 0, 0, 0});
    EXPECT_EQ(Streams[0], expected);
    // Empty again, ready for the next batch.
    EXPECT_EQ(*ExecuteBuffer.VertexCount[3], 0u);
    EXPECT_EQ(InstructionArea(3, 68), EmptyBatch(TexturePageHandle[3], 2, 1, 0, 0));
    FlushAllExecuteBuffers();
    EXPECT_EQ(Executes(), 1u);  // a page with nothing costs nothing
}

TEST_F(ExecuteBufferTest, FlushThresholds) {
    // Emitters that check after appending: 183 triangles reach 549 > 546 and execute at once.
    for (int i = 0; i < 182; ++i) EmitOne(0);
    // 182 * 3 = 546 is at the limit but not above it, so nothing has been executed yet.
    EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 546u);
    EXPECT_EQ(Executes(), 0u);
    EmitOne(0);
    EXPECT_EQ(Executes(), 1u);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 0u);
    EmitOne(0);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 3u);

    // The back end checks before appending: above 540 the batch goes first.
    FlushAllExecuteBuffers();
    // 180 * 3 = 540 is not above 540, so the first back end triangle still joins the batch and
    // makes 543. The second finds 543, executes the batch and starts the next one with its own 3
    // vertices.
    for (int i = 0; i < 180; ++i) EmitOne(1);
    ScreenVertex s[3] = {};
    for (int k = 0; k < 3; ++k) {
        s[k].X = k == 1 ? 8.0f : 0.0f;
        s[k].Y = k == 2 ? 8.0f : 0.0f;
        s[k].Scale = 1.0f;
    }
    const uint64_t before = Executes();
    SelectTexturePage(1);
    DrawTexturedTriangle(&s[0], &s[1], &s[2]);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[1], 543u);
    EXPECT_EQ(Executes(), before);
    DrawTexturedTriangle(&s[0], &s[1], &s[2]);
    EXPECT_EQ(Executes(), before + 1);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[1], 3u);
}

TEST_F(ExecuteBufferTest, FlushAllGoesInPageOrderUntexturedAndSolidLast) {
    const uint32_t untextured = TexturePageCount, solid = TexturePageCount + 1;
    // The pages are filled out of order, so the order of the streams can only come from the flush.
    for (uint32_t page : {solid, 5u, untextured, 1u, 0u}) EmitOne(page);
    FlushAllExecuteBuffers();
    ASSERT_EQ(Streams.size(), 5u);
    auto handleAndShade = [](const std::vector<uint8_t>& stream) {
        uint32_t handle, shade;
        // Both offsets are those of the state values in EmptyBatch. The shade value is needed
        // because the untextured and the solid page both have handle 0.
        std::memcpy(&handle, stream.data() + 28, 4);
        std::memcpy(&shade, stream.data() + 36, 4);
        return std::pair<uint32_t, uint32_t>(handle, shade);
    };
    EXPECT_EQ(handleAndShade(Streams[0]).first, TexturePageHandle[0]);
    EXPECT_EQ(handleAndShade(Streams[1]).first, TexturePageHandle[1]);
    EXPECT_EQ(handleAndShade(Streams[2]).first, TexturePageHandle[5]);
    EXPECT_EQ(handleAndShade(Streams[3]), (std::pair<uint32_t, uint32_t>(0, 2)));
    EXPECT_EQ(handleAndShade(Streams[4]), (std::pair<uint32_t, uint32_t>(0, 1)));
}

TEST_F(ExecuteBufferTest, ShadeModeReachesAPageAtItsNextPreparation) {
    SetShadeMode(2);  // changes nothing
    EXPECT_EQ(ShadeMode, 2u);
    // The argument is not the stored value: 0 stores 1, flat, and 1 stores 2, Gouraud.
    SetShadeMode(0);
    EXPECT_EQ(ShadeMode, 1u);
    // Page 0 was prepared before the change and keeps shade 2 until a flush executes its batch and
    // prepares it again.
    EXPECT_EQ(InstructionArea(0, 68), EmptyBatch(TexturePageHandle[0], 2, 1, 0, 0));
    EmitOne(0);
    FlushAllExecuteBuffers();
    EXPECT_EQ(InstructionArea(0, 68), EmptyBatch(TexturePageHandle[0], 1, 1, 0, 0));
    // The untextured page had no batch in that flush, so it was not prepared again and still holds
    // 2.
    EXPECT_EQ(InstructionArea(TexturePageCount, 68), EmptyBatch(0, 2, 0, 0, 0));
    SetShadeMode(1);
    EXPECT_EQ(ShadeMode, 2u);
}

TEST_F(ExecuteBufferTest, DumpListsTheInstructions) {
    std::vector<std::string> lines;
    host::SetDebugSink(testing_support::CollectDebugText, &lines);
    // A prepared buffer has no exit instruction yet, so one is put where the next triangle would
    // go. The write pointer itself does not move. The dump then covers 68 + 4 = 72 bytes.
    uint8_t* exit = reinterpret_cast<uint8_t*>(ExecuteBuffer.TriangleWrite[0]);
    const uint8_t exitBytes[4] = {11, 0, 0, 0};
    std::memcpy(exit, exitBytes, 4);
    DumpExecuteBuffer(ExecuteBuffer.InstructionBase[0], 72);
    // The sink holds a pointer to the local `lines`, so it must be detached before the test
    // returns.
    host::SetDebugSink(nullptr, nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"Op Code - PROCESS VERTICES Data Count - 1",
                                               "Op Code - STATE RENDER Data Count - 5",
                                               "Op Code - DRAW TRIANGLE Data Count - 0",
                                               "Op Code - EXIT Data Count - 0"}));
}

TEST_F(ExecuteBufferTest, DumpListsAnOpCodePastTheNamedOnesAsInvalid) {
    // Op code 15 is the first past SET STATUS; 255 is the largest a byte holds. Each steps over
    // its own data, so the named op code after it is still found.
    const uint8_t stream[] = {15,  2, 3, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,  // 3 of 2 bytes
                              255, 4, 1, 0, 0xBB, 0xBB, 0xBB, 0xBB,              // 1 of 4 bytes
                              8,   0, 7, 0,                                      // STATE RENDER
                              11,  0, 0, 0};                                     // EXIT
    std::vector<std::string> lines;
    host::SetDebugSink(testing_support::CollectDebugText, &lines);
    // The dump moves on by 4 + size * count: 10 bytes, then 8. STATE RENDER has size 0 here, so
    // its 7 items take no room and EXIT follows at offset 22.
    DumpExecuteBuffer(stream, sizeof stream);
    host::SetDebugSink(nullptr, nullptr);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "Op Code - INVALID Data Count - 3", "Op Code - INVALID Data Count - 1",
                  "Op Code - STATE RENDER Data Count - 7", "Op Code - EXIT Data Count - 0"}));
}

TEST_F(ExecuteBufferTest, BufferThatCannotBeLockedAgainTakesNothing) {
    EmitOne(2);
    // The flush executes the batch first and locks the buffer again afterwards, so the failure
    // hits a page whose triangle has already been drawn.
    host::FailDisplayCall(host::DisplayCall::LockExecuteBuffer, host::DDERR_SURFACEBUSY);
    EXPECT_THAT(testing_support::BoxesShownBy(FlushAllExecuteBuffers),
                HasSubstr("lock exebuff exe buf"));
    // A null write pointer marks the page as closed. Both ways of appending, EmitTriangle and the
    // back end, must drop their triangles on it.
    EXPECT_EQ(ExecuteBuffer.VertexWrite[2], nullptr);
    EmitOne(2);  // dropped
    ScreenVertex s[3] = {};
    s[1].X = 8;
    s[2].Y = 8;
    DrawTexturedTriangle(&s[0], &s[1], &s[2]);
    FlushAllExecuteBuffers();
    // The one execute is that of the batch from before the failure; the second flush finds nothing
    // to add.
    EXPECT_EQ(Executes(), 1u);
}

}  // namespace
