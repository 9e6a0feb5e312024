// The display card: adapters, surfaces and their memory, locks and lost surfaces, flips and the
// kept frames, the execute-buffer walk, textures, clears and the PNG writer.
#include "host/display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/headless/display_controls.h"
#include "host/host.h"
#include "tests/support/support.h"

namespace {

using namespace host;

// The adapters, kept frames, counters and armed failures are reached through free functions, so
// they belong to no object that a test could drop. RecentFramesAreBounded compares the absolute
// frame count and another test the absolute execute count, and both need the reset that comes
// before each test.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { ResetDisplay(); }
    void TearDown() override { ResetDisplay(); }
};

// The flags name just the fields filled in here. The memory argument is the capability bit for
// video or system memory, and the surface is a square with size texels on a side.
SurfaceDesc TextureDescFor(const PixelFormat& format, uint32_t memory, uint32_t size = 256) {
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.width = size;
    desc.height = size;
    desc.pixelFormat = format;
    desc.caps = DDSCAPS_TEXTURE | memory;
    return desc;
}

// A card with the screen, a z-buffer, the 3-D device, a viewport and a background material.
struct Rig {
    DisplayCard* card = nullptr;
    Surface* primary = nullptr;
    Surface* back = nullptr;
    Surface* z = nullptr;
    Device* device = nullptr;
    Viewport* viewport = nullptr;
    Material* material = nullptr;
    uint32_t materialHandle = 0;
    Card3D* card3D = nullptr;

    // The order of the steps matters: the mode is set before the screen surfaces are made, and the
    // z-buffer is attached to the back buffer before the device is queried from it. The two
    // arguments size the z-buffer alone; the mode and the viewport stay at 640 by 480. gtest's
    // ASSERT macros cannot be used in a constructor, so a failed step is reported and the next one
    // still runs.
    explicit Rig(uint32_t width = 640, uint32_t height = 480) {
        EXPECT_EQ(CreateDisplayCard(nullptr, &card), DD_OK);
        EXPECT_EQ(card->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
        SurfaceDesc desc;
        desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        // One back buffer makes a chain of two surfaces, so a second flip brings the first buffer
        // round again. The flip test relies on that.
        desc.backBufferCount = 1;
        desc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        EXPECT_EQ(card->CreateSurface(desc, &primary), DD_OK);
        EXPECT_EQ(primary->GetAttachedSurface(DDSCAPS_BACKBUFFER, &back), DD_OK);
        SurfaceDesc zDesc;
        zDesc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
        zDesc.width = width;
        zDesc.height = height;
        zDesc.zBufferBitDepth = 16;
        zDesc.caps = DDSCAPS_ZBUFFER;
        EXPECT_EQ(card->CreateSurface(zDesc, &z), DD_OK);
        EXPECT_EQ(back->AddAttachedSurface(z), DD_OK);
        EXPECT_EQ(card->QueryCard3D(&card3D), DD_OK);
        Guid hardware{};
        // Takes the first device whose hardware description has any flags set. The callback copies
        // the Guid itself through the user pointer, so nothing depends on how long the enumerated
        // pointer lasts, and then stops the enumeration.
        card3D->EnumDevices(
            [](const Guid* guid, const char*, const char*, const DeviceDesc& hw, const DeviceDesc&,
               void* user) {
                // Both returns spell out int32_t because a lambda without a declared return type
                // must deduce the same type from each of them, and that type has to fit the
                // callback's signature.
                if (hw.flags == 0) return int32_t{ENUMRET_OK};
                *static_cast<Guid*>(user) = *guid;
                return int32_t{ENUMRET_CANCEL};
            },
            &hardware);
        EXPECT_EQ(back->QueryDevice(hardware, &device), DD_OK);
        EXPECT_EQ(card3D->CreateViewport(&viewport), DD_OK);
        EXPECT_EQ(device->AddViewport(viewport), DD_OK);
        ViewportDesc view;
        view.width = 640;
        view.height = 480;
        EXPECT_EQ(viewport->SetViewport(view), DD_OK);
        EXPECT_EQ(card3D->CreateMaterial(&material), DD_OK);
        // The handle is what ties the material to the viewport's background. A test can call
        // SetMaterial later and the next clear takes the new colour, with no second SetBackground.
        EXPECT_EQ(material->GetHandle(device, &materialHandle), DD_OK);
        EXPECT_EQ(viewport->SetBackground(materialHandle), DD_OK);
    }
    // Locks the back buffer for one 16-bit pixel, so the caller must not hold a lock on it
    // already: a second lock is answered with DDERR_SURFACEBUSY.
    uint16_t BackPixel(uint32_t x, uint32_t y) {
        SurfaceDesc desc;
        EXPECT_EQ(back->Lock(&desc, DDLOCK_READONLY), DD_OK);
        uint16_t pixel;
        // The pitch is in bytes and can be more than twice the width, so rows are stepped by pitch
        // and columns by 2. With a pitch of 1280, pixel (15, 15) lies at 15 * 1280 + 30 = 19230.
        // memcpy reads it without casting the byte pointer to another type.
        std::memcpy(&pixel, static_cast<uint8_t*>(desc.surface) + y * desc.pitch + 2 * x, 2);
        back->Unlock(desc.surface);
        return pixel;
    }
    // The rectangle covers the whole screen, but the viewport still limits what is cleared.
    // Clearing depth as well lets a quad drawn afterwards pass a CMP_LESS test whatever was drawn
    // before.
    void ClearAll() {
        const ClearRect all{0, 0, 640, 480};
        EXPECT_EQ(viewport->Clear(1, &all, CLEAR_TARGET | CLEAR_ZBUFFER), DD_OK);
    }
};

// An instruction stream written record by record.
struct Stream {
    std::vector<uint8_t> bytes;
    // Appends the record's bytes just as they lie in memory, so T has to be a plain struct whose
    // layout is the one the card reads.
    template <class T>
    void Put(const T& record) {
        const auto* p = reinterpret_cast<const uint8_t*>(&record);
        bytes.insert(bytes.end(), p, p + sizeof record);
    }
    // Writes the header alone; count records of size bytes each should follow through Put. Nothing
    // here compares the two, which is what lets the malformed streams be built.
    void Ins(uint8_t op, uint8_t size, uint16_t count) { Put(Instruction{op, size, count}); }
};

// One execute buffer holding the vertices, then the instructions; returns Execute's result.
DisplayResult RunStream(Rig& rig, const std::vector<TLVertex>& vertices, const Stream& stream,
                        ExecuteData* override = nullptr) {
    // The vertices sit at the start of the buffer, so their size in bytes is also the offset at
    // which the instructions begin.
    const auto vertexBytes = static_cast<uint32_t>(vertices.size() * sizeof(TLVertex));
    ExecuteBufferDesc desc;
    desc.flags = DEB_BUFSIZE;
    // The 16 spare bytes lie outside instructionLength, so the walk has to end by the stated
    // length and not by the size of the buffer.
    desc.bufferSize = vertexBytes + static_cast<uint32_t>(stream.bytes.size()) + 16;
    ExecBuffer* buffer = nullptr;
    EXPECT_EQ(rig.device->CreateExecuteBuffer(desc, &buffer), DD_OK);
    EXPECT_EQ(buffer->Lock(&desc), DD_OK);
    auto* data = static_cast<uint8_t*>(desc.data);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (vertexBytes) std::memcpy(data, vertices.data(), vertexBytes);
    std::memcpy(data + vertexBytes, stream.bytes.data(), stream.bytes.size());
    EXPECT_EQ(buffer->Unlock(), DD_OK);
    ExecuteData exec;
    exec.vertexCount = static_cast<uint32_t>(vertices.size());
    exec.instructionOffset = vertexBytes;
    exec.instructionLength = static_cast<uint32_t>(stream.bytes.size());
    // An override replaces the whole record, offset and length included, not just the vertex
    // count. SetExecuteData is expected to accept it in any case, so a bad value has to be caught
    // by Execute.
    EXPECT_EQ(buffer->SetExecuteData(override ? *override : exec), DD_OK);
    // The result is kept and returned unchecked because several tests expect a failure. The buffer
    // is released only after Execute has finished with it.
    const DisplayResult result = rig.device->Execute(buffer, rig.viewport, EXECUTE_UNCLIPPED);
    buffer->Release();
    return result;
}

// Depth is the same 0.5 for each vertex, so a quad lies flat in the z-buffer and two quads differ
// only in place, colour and texture coordinates.
TLVertex Tl(float x, float y, uint32_t colour, float u = 0, float v = 0) {
    return TLVertex{x, y, 0.5f, 1.0f, colour, 0, u, v};
}

// A quad over x0..x1, y0..y1 as four vertices and the stream that draws it with the states.
Stream QuadStream(const std::vector<StateRecord>& states) {
    Stream s;
    // Copies four vertices from index 0 to index 0, so the buffer must hold at least the four that
    // QuadVertices makes.
    s.Ins(OP_PROCESSVERTICES, 16, 1);
    s.Put(ProcessVertices{PROCESSVERTICES_COPY, 0, 0, 4, 0});
    // The states come before the triangles because they have to be in force when the triangles are
    // drawn. An empty list gives an instruction with a count of 0, which is still valid.
    s.Ins(OP_STATERENDER, 8, static_cast<uint16_t>(states.size()));
    for (const StateRecord& state : states) s.Put(state);
    s.Ins(OP_TRIANGLE, 8, 2);
    // The two triangles share the diagonal from corner 0 to corner 2 and together cover the quad.
    s.Put(TriangleRecord{0, 1, 2, TRIFLAG_EDGEENABLETRIANGLE});
    s.Put(TriangleRecord{0, 2, 3, TRIFLAG_EDGEENABLETRIANGLE});
    s.Ins(OP_EXIT, 0, 0);
    return s;
}
// The corners run clockwise on the screen from the top left, the order QuadStream's indices
// expect. Texture coordinates go from 0 to 1 across the quad. The right and bottom edges are not
// drawn: a quad from 10 to 20 covers pixels 10 to 19.
std::vector<TLVertex> QuadVertices(float x0, float y0, float x1, float y1, uint32_t colour) {
    return {Tl(x0, y0, colour, 0, 0), Tl(x1, y0, colour, 1, 0), Tl(x1, y1, colour, 1, 1),
            Tl(x0, y1, colour, 0, 1)};
}

TEST_F(DisplayTest, AdaptersAreListedAndOpened) {
    AdapterDesc second = DefaultAdapter();
    second.description = "second";
    AdapterDesc closed = DefaultAdapter();
    closed.opens = false;
    // The closed adapter is still listed with the others; only opening it fails.
    SetDisplayAdapters({DefaultAdapter(), second, closed});
    struct Seen {
        std::vector<const Guid*> guids;
        std::vector<Guid> copies;
    } seen;
    EXPECT_EQ(EnumerateDrivers(
                  [](const Guid* guid, const char*, const char*, void* user) {
                      auto* s = static_cast<Seen*>(user);
                      s->guids.push_back(guid);
                      // The primary display is listed with a null Guid pointer, which must not be
                      // dereferenced. The placeholder keeps both vectors in step, so copies[1]
                      // belongs to the second adapter and copies[2] to the closed one.
                      s->copies.push_back(guid ? *guid : Guid{});
                      return int32_t{ENUMRET_OK};
                  },
                  &seen),
              DD_OK);
    ASSERT_EQ(seen.guids.size(), 3u);
    EXPECT_EQ(seen.guids[0], nullptr);  // the primary display
    DisplayCard* card = nullptr;
    EXPECT_EQ(CreateDisplayCard(&seen.copies[1], &card), DD_OK);
    CardCaps hardware;
    EXPECT_EQ(card->GetCaps(&hardware, nullptr), DD_OK);
    EXPECT_TRUE(hardware.caps & DDCAPS_3D);
    // A listed adapter that does not open and a Guid that matches no adapter give different
    // errors, so a caller can tell them apart.
    EXPECT_EQ(CreateDisplayCard(&seen.copies[2], &card), DDERR_NODIRECTDRAWHW);
    const Guid unknown{{1, 2, 3, 4}};
    EXPECT_EQ(CreateDisplayCard(&unknown, &card), DDERR_INVALIDDIRECTDRAWGUID);
}

TEST_F(DisplayTest, TextureSurfacesTakeVideoMemoryUntilItIsFull) {
    AdapterDesc small = DefaultAdapter();
    // Room for three pages of the default 256 by 256 size, so the fourth video-memory texture is
    // the first to be refused.
    small.texturePages = 3;
    SetDisplayAdapters({small});
    DisplayCard* card = nullptr;
    ASSERT_EQ(CreateDisplayCard(nullptr, &card), DD_OK);
    const SurfaceDesc video = TextureDescFor(Format555(), DDSCAPS_VIDEOMEMORY);
    Surface* pages[4] = {};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(card->CreateSurface(video, &pages[i]), DD_OK);
    EXPECT_EQ(card->CreateSurface(video, &pages[3]), DDERR_OUTOFVIDEOMEMORY);
    Surface* system = nullptr;
    // System memory is counted apart from the card's pages, so this succeeds while video memory is
    // full.
    EXPECT_EQ(card->CreateSurface(TextureDescFor(Format555(), DDSCAPS_SYSTEMMEMORY), &system),
              DD_OK);
    // Releasing a page gives its memory back at once, and the creation that has just failed now
    // succeeds.
    pages[0]->Release();
    EXPECT_EQ(card->CreateSurface(video, &pages[3]), DD_OK);

    PixelFormat missing = Format555();
    // Red and blue change places. The bits per channel stay the same, so the refusal has to come
    // from comparing the masks themselves.
    missing.redMask = 0x001F;
    missing.blueMask = 0x7C00;
    EXPECT_EQ(card->CreateSurface(TextureDescFor(missing, DDSCAPS_VIDEOMEMORY), &pages[0]),
              DDERR_INVALIDPIXELFORMAT);
    // A side of 100 is refused even in system memory; unlike 256 it is not a power of two.
    EXPECT_EQ(
        card->CreateSurface(TextureDescFor(Format555(), DDSCAPS_SYSTEMMEMORY, 100), &pages[0]),
        DDERR_INVALIDPARAMS);
    card->Release();
}

TEST_F(DisplayTest, LocksAndLostSurfaces) {
    Rig rig;
    SurfaceDesc desc;
    ASSERT_EQ(rig.back->Lock(&desc, DDLOCK_WAIT), DD_OK);
    // 640 pixels of 2 bytes each, with no padding in the default mode.
    EXPECT_EQ(desc.pitch, 1280);
    EXPECT_EQ(desc.width, 640u);
    SurfaceDesc again;
    // A surface takes one lock at a time. DDLOCK_WAIT does not wait for the holder here: the call
    // returns with the busy error.
    EXPECT_EQ(rig.back->Lock(&again, DDLOCK_WAIT), DDERR_SURFACEBUSY);
    // The flip is asked of the primary but is refused because of the lock on the back buffer,
    // whose memory it would exchange.
    EXPECT_EQ(rig.primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
    static_cast<uint16_t*>(desc.surface)[0] = 0x1234;
    // Unlock wants the pointer that Lock gave out. A wrong one is refused and leaves the lock in
    // place, which is why the next call with the right pointer still succeeds.
    EXPECT_EQ(rig.back->Unlock(&again), DDERR_INVALIDPARAMS);
    EXPECT_EQ(rig.back->Unlock(desc.surface), DD_OK);
    EXPECT_EQ(rig.back->Unlock(desc.surface), DDERR_NOTLOCKED);
    EXPECT_EQ(rig.BackPixel(0, 0), 0x1234);

    LoseAllSurfaces();
    EXPECT_EQ(rig.back->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(rig.back->Lock(&desc, DDLOCK_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(rig.primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    Stream stream = QuadStream({});
    // The buffer itself can still be created, locked and filled; the loss is reported by Execute,
    // when there is something to draw on.
    EXPECT_EQ(RunStream(rig, QuadVertices(0, 0, 8, 8, 0xFFFFFFFF), stream), DDERR_SURFACELOST);
    // Each surface is restored by itself: the primary, the back buffer and the z-buffer attached
    // to it.
    for (Surface* s : {rig.primary, rig.back, rig.z}) EXPECT_EQ(s->Restore(), DD_OK);
    EXPECT_EQ(rig.back->IsLost(), DD_OK);
    EXPECT_EQ(rig.BackPixel(0, 0), 0);  // what the lost memory held is gone
}

TEST_F(DisplayTest, FlipShowsTheBackBufferInTheScreensFormat) {
    AdapterDesc adapter = DefaultAdapter();
    DisplayModeInfo mode;
    mode.format = Format555();
    // 1536 bytes for a row of 1280 leaves 256 bytes of padding, so code that works out the pitch
    // from the width goes wrong in this test.
    mode.pitch = 1536;
    // The list is replaced, not extended, so the rig's request for 640 by 480 at 16 bits can only
    // find this mode.
    adapter.modes = {mode};
    SetDisplayAdapters({adapter});
    Rig rig;
    SurfaceDesc desc;
    ASSERT_EQ(rig.back->Lock(&desc, DDLOCK_WAIT | DDLOCK_WRITEONLY), DD_OK);
    EXPECT_EQ(desc.pitch, 1536);
    EXPECT_EQ(desc.pixelFormat, Format555());
    auto* pixels = static_cast<uint8_t*>(desc.surface);
    const uint16_t red = 0x7C00, blue = 0x001F;
    std::memcpy(pixels + 2 * 10, &red, 2);
    // The last pixel of the last row, at byte 479 * 1536 + 1278 = 737022. Its colour comes out
    // right only if each row is stepped by the pitch.
    std::memcpy(pixels + 479 * 1536 + 2 * 639, &blue, 2);
    // Code that took 1280 for the row length would show this red at (0, 1), which is checked
    // below.
    std::memcpy(pixels + 1280, &red, 2);  // past the row's 640 pixels: not part of the frame
    ASSERT_EQ(rig.back->Unlock(desc.surface), DD_OK);

    const uint64_t before = PresentedFrameCount();
    EXPECT_EQ(rig.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(PresentedFrameCount(), before + 1);
    const DisplayFrame* frame = RecentFrame(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 640u);
    // Five full bits of red become eight full bits, 0xFF, and not the 0xF8 that a plain shift
    // would give.
    EXPECT_EQ(frame->Rgb(10, 0), 0xFF0000u);
    EXPECT_EQ(frame->Rgb(639, 479), 0x0000FFu);
    EXPECT_EQ(frame->Rgb(11, 0), 0u);
    EXPECT_EQ(frame->Rgb(0, 1), 0u);
    // The old front buffer is the back buffer now.
    EXPECT_EQ(rig.BackPixel(10, 0), 0);
    // With two buffers in the chain, the second flip makes the first frame's buffer the back
    // buffer again, its red pixel unchanged.
    EXPECT_EQ(rig.primary->Flip(nullptr, 0), DD_OK);
    EXPECT_EQ(rig.BackPixel(10, 0), red);
    // Index 0 is the latest frame and 1 the one before it. Only the older one shows the coloured
    // pixels, so their hashes differ.
    EXPECT_NE(FrameHash(*RecentFrame(0)), FrameHash(*RecentFrame(1)));
}

TEST_F(DisplayTest, RecentFramesAreBounded) {
    Rig rig;
    // Three flips more than are kept push out frames 1 to 3, so the oldest one left, at index
    // KEPT_FRAMES - 1, is number 4.
    for (uint32_t i = 0; i < KEPT_FRAMES + 3; ++i) rig.primary->Flip(nullptr, DDFLIP_WAIT);
    EXPECT_EQ(PresentedFrameCount(), KEPT_FRAMES + 3);
    EXPECT_EQ(RecentFrame(0)->number, KEPT_FRAMES + 3);
    EXPECT_NE(RecentFrame(KEPT_FRAMES - 1), nullptr);
    EXPECT_EQ(RecentFrame(KEPT_FRAMES), nullptr);
}

TEST_F(DisplayTest, ExecuteDrawsAndClearTakesTheBackground) {
    Rig rig;
    MaterialDesc background;
    background.diffuse = {0.0f, 0.0f, 1.0f, 0.0f};
    ASSERT_EQ(rig.material->SetMaterial(background), DD_OK);
    rig.ClearAll();
    // Full blue in 5:6:5. The rig set the background before this colour was given, so the clear
    // reads the material as it is now.
    EXPECT_EQ(rig.BackPixel(100, 100), 0x001F);
    const Stream stream =
        QuadStream({{RS_ZENABLE, 1}, {RS_ZFUNC, CMP_LESS}, {RS_SHADEMODE, SHADE_FLAT}});
    EXPECT_EQ(RunStream(rig, QuadVertices(10, 10, 20, 20, 0xFFFF0000), stream), DD_OK);
    EXPECT_EQ(rig.BackPixel(15, 15), 0xF800);
    // Pixel 20 lies just outside a quad that ends at 20, so it keeps the background.
    EXPECT_EQ(rig.BackPixel(20, 20), 0x001F);
    const DisplayCounters counters = GetDisplayCounters();
    // Counted from the reset in SetUp: one Execute call and the two triangles of its quad. Clears
    // do not count as executes.
    EXPECT_EQ(counters.executes, 1u);
    EXPECT_EQ(counters.triangles, 2u);

    // The viewport clips.
    ViewportDesc view;
    // Columns 12 to 15 are inside, since 12 + 4 = 16 is the first one outside. The clear over the
    // full screen therefore repaints (15, 15) and leaves the red at (16, 15).
    view.x = 12;
    view.width = 4;
    view.height = 480;
    ASSERT_EQ(rig.viewport->SetViewport(view), DD_OK);
    rig.ClearAll();
    EXPECT_EQ(rig.BackPixel(15, 15), 0x001F);
    EXPECT_EQ(rig.BackPixel(16, 15), 0xF800);
}

TEST_F(DisplayTest, AVertexNoCopyReachesIsZeroNotWhatTheLastExecuteLeft) {
    Rig rig;
    rig.ClearAll();
    // Read from the screen instead of assumed, so the test does not depend on the default
    // material's colour.
    const uint16_t background = rig.BackPixel(18, 15);
    const std::vector<StateRecord> flat = {{RS_SHADEMODE, SHADE_FLAT}};
    const std::vector<TLVertex> quad = QuadVertices(10, 10, 20, 20, 0xFFFF0000);
    ASSERT_EQ(RunStream(rig, quad, QuadStream(flat)), DD_OK);
    ASSERT_NE(rig.BackPixel(18, 15), background);
    rig.ClearAll();

    // Only the first two corners are copied: the third is (0, 0), so the triangle lies above
    // y = 10 and leaves (18, 15) alone.
    Stream s;
    s.Ins(OP_PROCESSVERTICES, 16, 1);
    s.Put(ProcessVertices{PROCESSVERTICES_COPY, 0, 0, 2, 0});
    s.Ins(OP_STATERENDER, 8, 1);
    s.Put(flat[0]);
    s.Ins(OP_TRIANGLE, 8, 1);
    // Index 2 is below the vertex count of four, so the stream is valid although that vertex was
    // not copied. A leftover (20, 20) as third corner would give the triangle (10, 10), (20, 10),
    // (20, 20), which contains (18, 15) because 8 across is more than 5 down.
    s.Put(TriangleRecord{0, 1, 2, TRIFLAG_EDGEENABLETRIANGLE});
    s.Ins(OP_EXIT, 0, 0);
    ASSERT_EQ(RunStream(rig, quad, s), DD_OK);
    EXPECT_EQ(rig.BackPixel(18, 15), background);
}

TEST_F(DisplayTest, MalformedStreamsAreRefused) {
    Rig rig;
    const std::vector<TLVertex> quad = QuadVertices(0, 0, 8, 8, 0xFFFFFFFF);
    struct Case {
        const char* name;
        Stream stream;
        DisplayResult expected;
    };
    std::vector<Case> cases;
    {
        Stream s = QuadStream({});
        // An instruction header is one byte of op, one of size and two of count, so cutting 4
        // bytes removes exactly the closing EXIT.
        s.bytes.resize(s.bytes.size() - 4);  // no EXIT
        cases.push_back({"no exit", s, D3DERR_EXECUTE_FAILED});
    }
    {
        Stream s;
        // The header states 6 bytes for a record that takes 8. The size has to match the op
        // exactly.
        s.Ins(OP_TRIANGLE, 6, 1);
        s.Put(TriangleRecord{0, 1, 2, 0});
        s.Ins(OP_EXIT, 0, 0);
        cases.push_back({"wrong record size", s, D3DERR_EXECUTE_FAILED});
    }
    {
        Stream s;
        s.Ins(OP_TRIANGLE, 8, 1);
        // Four vertices have the indices 0 to 3, so 4 is the first one out of range.
        s.Put(TriangleRecord{0, 1, 4, 0});
        s.Ins(OP_EXIT, 0, 0);
        cases.push_back({"vertex index past the vertices", s, D3DERR_EXECUTE_FAILED});
    }
    {
        Stream s;
        s.Ins(OP_PROCESSVERTICES, 16, 1);
        // Starting at 2 and taking 3 reaches vertices 2, 3 and 4, one more than there are.
        s.Put(ProcessVertices{PROCESSVERTICES_COPY, 2, 0, 3, 0});
        s.Ins(OP_EXIT, 0, 0);
        cases.push_back({"copy past the vertices", s, D3DERR_EXECUTE_FAILED});
    }
    {
        Stream s;
        s.Ins(OP_PROCESSVERTICES, 16, 1);
        // Without the copy flag the card would have to transform the vertices itself. That is a
        // valid request it does not support, so the error differs from the one for a broken
        // stream.
        s.Put(ProcessVertices{0, 0, 0, 4, 0});
        s.Ins(OP_EXIT, 0, 0);
        cases.push_back({"vertices to transform", s, DDERR_UNSUPPORTED});
    }
    {
        Stream s;
        // With a count of 0 there are no records to find fault with, so the refusal can only be
        // for the op code.
        s.Ins(OP_MATRIXLOAD, 8, 0);
        s.Ins(OP_EXIT, 0, 0);
        cases.push_back({"an op code the card does not carry out", s, DDERR_UNSUPPORTED});
    }
    {
        Stream s;
        // 200 records of 8 bytes claim 1600 bytes, while just the 4 bytes of EXIT follow.
        s.Ins(OP_TRIANGLE, 8, 200);  // more records than the stream holds
        s.Ins(OP_EXIT, 0, 0);
        cases.push_back({"records past the end", s, D3DERR_EXECUTE_FAILED});
    }
    {
        Stream s;
        s.Ins(OP_STATERENDER, 8, 1);
        s.Put(StateRecord{5000, 1});  // states beyond the card's are ignored
        s.Ins(OP_EXIT, 0, 0);
        cases.push_back({"unknown render state", s, DD_OK});
    }
    // The cases run on one rig in turn, and the last expects DD_OK, so a refused stream must not
    // spoil the next one.
    for (const Case& test : cases)
        EXPECT_EQ(RunStream(rig, quad, test.stream), test.expected) << test.name;

    ExecuteData beyond;
    beyond.vertexCount = 100000;
    EXPECT_EQ(RunStream(rig, quad, QuadStream({}), &beyond), D3DERR_EXECUTE_FAILED);

    ExecBuffer* buffer = nullptr;
    ExecuteBufferDesc desc;
    desc.flags = DEB_BUFSIZE;
    desc.bufferSize = 64;
    ASSERT_EQ(rig.device->CreateExecuteBuffer(desc, &buffer), DD_OK);
    ASSERT_EQ(buffer->Lock(&desc), DD_OK);
    EXPECT_EQ(buffer->Lock(&desc), D3DERR_EXECUTE_LOCKED);
    // Execute refuses a buffer that is still locked, which is why RunStream unlocks before it
    // submits.
    EXPECT_EQ(rig.device->Execute(buffer, rig.viewport, EXECUTE_UNCLIPPED), D3DERR_EXECUTE_LOCKED);
    EXPECT_EQ(buffer->Unlock(), DD_OK);
    EXPECT_EQ(buffer->Unlock(), D3DERR_EXECUTE_NOT_LOCKED);
    desc.bufferSize = 0;
    EXPECT_EQ(rig.device->CreateExecuteBuffer(desc, &buffer), DDERR_INVALIDPARAMS);
}

TEST_F(DisplayTest, KeyedTexturePageLoadedFromTheSwapTexture) {
    Rig rig;
    Surface* page = nullptr;
    Surface* swap = nullptr;
    ASSERT_EQ(rig.card->CreateSurface(TextureDescFor(Format555(), DDSCAPS_VIDEOMEMORY), &page),
              DD_OK);
    ASSERT_EQ(rig.card->CreateSurface(TextureDescFor(Format555(), DDSCAPS_SYSTEMMEMORY), &swap),
              DD_OK);
    // Low and high ends are equal, so a single colour is keyed: full red and blue with no green.
    ASSERT_EQ(page->SetColourKey(DDCKEY_SRCBLT, ColourKey{0x7C1F, 0x7C1F}), DD_OK);
    Texture* pageTexture = nullptr;
    Texture* swapTexture = nullptr;
    ASSERT_EQ(page->QueryTexture(&pageTexture), DD_OK);
    ASSERT_EQ(swap->QueryTexture(&swapTexture), DD_OK);
    uint32_t handle = 0;
    // The handle is taken before the page has its texels, so Load has to change what an existing
    // handle draws.
    ASSERT_EQ(pageTexture->GetHandle(rig.device, &handle), DD_OK);

    // Left half of the page green, right half the key (bit 15 set: 5-5-5 ignores it).
    SurfaceDesc desc;
    ASSERT_EQ(swap->Lock(&desc, DDLOCK_WAIT), DD_OK);
    auto* texels = static_cast<uint16_t*>(desc.surface);
    // One running index is enough only if the rows follow each other without padding, 256 texels
    // each. Then i & 255 is the column: columns 0 to 127 are green and 128 to 255 hold 0xFC1F,
    // which is the key 0x7C1F with bit 15 added.
    for (int i = 0; i < 256 * 256; ++i) texels[i] = (i & 255) < 128 ? 0x03E0 : 0xFC1F;
    ASSERT_EQ(swap->Unlock(desc.surface), DD_OK);
    ASSERT_EQ(pageTexture->Load(swapTexture), DD_OK);

    rig.ClearAll();
    const Stream stream = QuadStream({{RS_TEXTUREHANDLE, handle}});
    // A 256-pixel quad over a 256-texel page puts one texel on each pixel, so screen column 10
    // reads a green texel and column 200 a keyed one.
    ASSERT_EQ(RunStream(rig, QuadVertices(0, 0, 256, 256, 0xFFFFFFFF), stream), DD_OK);
    EXPECT_EQ(rig.BackPixel(10, 10), 0x07E0);   // green in 5:6:5
    EXPECT_EQ(rig.BackPixel(200, 10), 0x0000);  // keyed
    EXPECT_EQ(
        RunStream(rig, QuadVertices(0, 0, 8, 8, 0xFFFFFFFF), QuadStream({{RS_TEXTUREHANDLE, 999}})),
        DD_OK);  // a handle that names no texture draws untextured
    EXPECT_EQ(rig.BackPixel(4, 4), 0xFFFF);

    Surface* other = nullptr;
    ASSERT_EQ(rig.card->CreateSurface(TextureDescFor(Format1555(), DDSCAPS_SYSTEMMEMORY), &other),
              DD_OK);
    Texture* otherTexture = nullptr;
    ASSERT_EQ(other->QueryTexture(&otherTexture), DD_OK);
    // Size and bits per texel agree; only the format differs, 1:5:5:5 against 5:5:5, and that is
    // enough to refuse the load.
    EXPECT_EQ(pageTexture->Load(otherTexture), D3DERR_TEXTURE_LOAD_FAILED);
}

TEST_F(DisplayTest, ObserverSeesTheInstructionsAndFailuresCanBeArmed) {
    Rig rig;
    std::vector<uint8_t> seen;
    SetExecuteObserver(
        [](const uint8_t* instructions, uint32_t length, void* user) {
            auto* out = static_cast<std::vector<uint8_t>*>(user);
            // The bytes are copied here because RunStream releases the buffer before the test
            // looks at them.
            out->assign(instructions, instructions + length);
        },
        &seen);
    const Stream stream = QuadStream({{RS_SHADEMODE, SHADE_FLAT}});
    ASSERT_EQ(RunStream(rig, QuadVertices(0, 0, 8, 8, 0xFFFFFFFF), stream), DD_OK);
    // Equal in length too: the observer gets neither the vertices before the instructions nor the
    // spare bytes after them.
    EXPECT_EQ(seen, stream.bytes);

    // Without a count the failure is used up by one call, so the second flip succeeds. The count
    // of 2 below fails two calls and lets the third through.
    FailDisplayCall(DisplayCall::Flip, DDERR_GENERIC);
    EXPECT_EQ(rig.primary->Flip(nullptr, DDFLIP_WAIT), DDERR_GENERIC);
    EXPECT_EQ(rig.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    FailDisplayCall(DisplayCall::BeginScene, DDERR_SURFACELOST, 2);
    EXPECT_EQ(rig.device->BeginScene(), DDERR_SURFACELOST);
    EXPECT_EQ(rig.device->BeginScene(), DDERR_SURFACELOST);
    EXPECT_EQ(rig.device->BeginScene(), DD_OK);
}

// Reads back the RGB bytes of a PNG file.
std::vector<uint8_t> ReadPng(const std::string& path, uint32_t& width, uint32_t& height) {
    // A file that does not decode is reported but does not stop the test, so callers check the
    // size before they index the result.
    std::vector<uint8_t> rgb;
    EXPECT_TRUE(
        testing_support::DecodePngRgb(testing_support::ReadFileBytes(path), width, height, rgb))
        << path;
    return rgb;
}

TEST_F(DisplayTest, FramesAreWrittenAsPng) {
    testing_support::TempDir dir;
    DisplayFrame frame;
    frame.width = 2;
    frame.height = 2;
    frame.format = Format565();
    frame.pixels = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    ASSERT_TRUE(WriteFramePng(frame, dir.File("f.png")));
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> rgb = ReadPng(dir.File("f.png"), width, height);
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 2u);
    // Red, green (first row), blue, white (second row).
    EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
    // The writer does not create missing directories; it reports failure.
    EXPECT_FALSE(WriteFramePng(frame, dir.File("missing/f.png")));

    // A 5:5:5 frame, each channel's bits spread over 8 as the frame's own Rgb gives them.
    DisplayFrame frame555 = frame;
    frame555.format = Format555();
    // The last two pixels use 16 of 31, in blue alone and then in all three channels. Full
    // channels would hide a wrong way of spreading the bits; middle values show it.
    frame555.pixels = {0x7C00, 0x03E0, 0x0010, 0x4210};
    ASSERT_TRUE(WriteFramePng(frame555, dir.File("g.png")));
    const std::vector<uint8_t> rgb555 = ReadPng(dir.File("g.png"), width, height);
    ASSERT_EQ(rgb555.size(), 12u);
    for (uint32_t i = 0; i < 4; ++i) {
        // Pixels are stored row by row without padding, so in a frame 2 wide, i = 3 is column 1 of
        // row 1.
        const uint32_t expected = frame555.Rgb(i % 2, i / 2);
        EXPECT_EQ(rgb555[3 * i] << 16 | rgb555[3 * i + 1] << 8 | rgb555[3 * i + 2], expected) << i;
    }

    // A whole frame of one colour is compressed: a few kilobytes, not the 900 KB of its pixels.
    DisplayFrame big;
    big.width = 640;
    big.height = 480;
    big.format = Format565();
    big.pixels.assign(640 * 480, 0x07E0);
    ASSERT_TRUE(WriteFramePng(big, dir.File("big.png")));
    // The raw pixels take 640 * 480 * 3 = 921600 bytes; the limit here is 16384.
    EXPECT_LT(testing_support::ReadFileBytes(dir.File("big.png")).size(), 16u * 1024);
    const std::vector<uint8_t> green = ReadPng(dir.File("big.png"), width, height);
    ASSERT_EQ(green.size(), 640u * 480 * 3);
    for (size_t i = 0; i < green.size(); i += 3) {
        // ASSERT stops at the first wrong pixel, where EXPECT could print 307200 failures.
        ASSERT_EQ(green[i] << 16 | green[i + 1] << 8 | green[i + 2], 0x00FF00) << i / 3;
    }
}

TEST_F(DisplayTest, DumpFramesSettingWritesEveryFrame) {
    testing_support::TempDir dir;
    Settings settings;
    settings.dumpFramesDir = dir.path();
    ASSERT_TRUE(host::Start(settings));
    {
        // The rig lives and flips between Start and Stop, while the setting is in force.
        Rig rig;
        rig.primary->Flip(nullptr, DDFLIP_WAIT);
        rig.primary->Flip(nullptr, DDFLIP_WAIT);
    }
    host::Stop();
    Settings plain;
    // Starting once more with default settings replaces those that name this test's temporary
    // directory.
    host::Start(plain);
    uint32_t width = 0, height = 0;
    // Files are numbered from 1 with six digits, so this one is the second flip. It is read after
    // Stop.
    EXPECT_EQ(ReadPng(dir.File("frame_000002.png"), width, height).size(), 480u * 640 * 3);
    EXPECT_EQ(width, 640u);
    host::Stop();
}

}  // namespace
