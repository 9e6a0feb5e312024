// The 2-D primitives: the node ring's claims and returns, Prim quads and their setters, and the
// scaled 2-D triangle.
#include "platform/prim_buffers.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/triangle_emit.h"
#include "tests/support/two_d.h"

namespace {

// Checks the 2-D primitives at three levels: the ring of nodes that primitives are claimed from,
// the setters that fill a Prim, and the quads and triangles that reach a page's execute buffer.
// Node tests follow the ring by its links, because a returned run is spliced in behind the free
// pointer and array order no longer matches ring order. Drawing tests choose a page, draw, then
// read the vertices back from that page. The screen scale is shared by the tests, so the teardown
// puts it back to 1.
class PrimBuffersTest : public testing_support::TwoDTest {
protected:
    void SetUp() override { StartTwoD(); }
    void TearDown() override {
        ScaleX = ScaleY = 1.0f;
        StopTwoD();
    }
    static int32_t Index(const PrimNode* node) { return static_cast<int32_t>(node - PrimNodes); }
    // The indices of n nodes from first on.
    static std::vector<int32_t> Run(const PrimNode* first, int32_t n) {
        // Follows Next instead of counting up through the array, so a run such as 8, 0, 1, 2 comes
        // out in the order a caller would walk it.
        std::vector<int32_t> out;
        for (int32_t i = 0; i < n; ++i, first = first->Next) out.push_back(Index(first));
        return out;
    }
};

TEST_F(PrimBuffersTest, ClaimsAndReturnsKeepTheFreeNodesOneRun) {
    ASSERT_EQ(PrimNodesAllocated, 1500);
    EXPECT_EQ(PrimInUse, 0);
    EXPECT_EQ(Index(PrimFree), 0);
    EXPECT_EQ(Index(PrimNodes[1499].Next), 0) << "the last node links back to the first";

    PrimNode *last3 = nullptr, *last5 = nullptr, *last4 = nullptr;
    PrimNode* first3 = ClaimPrimNodes(3, &last3);
    PrimNode* first5 = ClaimPrimNodes(5, &last5);
    EXPECT_EQ(Run(first3, 3), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Run(first5, 5), (std::vector<int32_t>{3, 4, 5, 6, 7}));
    EXPECT_EQ(Index(last5), 7);
    EXPECT_EQ(PrimInUse, 8);

    // Nodes 0 to 2 go back directly behind node 8, the current free node. The next claim of four
    // therefore takes 8, 0, 1, 2 and moves PrimFree on to 9.
    ReturnPrimNodes(first3, last3, 3);
    EXPECT_EQ(PrimInUse, 5);
    EXPECT_EQ(Index(PrimFree), 8) << "PrimFree does not move";
    PrimNode* first4 = ClaimPrimNodes(4, &last4);
    EXPECT_EQ(Run(first4, 4), (std::vector<int32_t>{8, 0, 1, 2}));
    EXPECT_EQ(Index(PrimFree), 9);
    EXPECT_EQ(Index(PrimNodes[1499].Next), 3) << "the run of five follows the ring's end";
    // Every node is still in one ring, both ways round.
    const PrimNode* node = PrimFree;
    // After 1500 steps the walk must be back where it began. A node lost or linked twice during
    // the splices would break this or the Prev check.
    for (int32_t i = 0; i < 1500; ++i, node = node->Next) EXPECT_EQ(node->Next->Prev, node);
    EXPECT_EQ(node, PrimFree);
}

TEST_F(PrimBuffersTest, ARequestForEveryFreeNodeIsRefused) {
    // The ring is rebuilt with ten nodes by the reset, so the limit is reached with small claims.
    PrimNodesAllocated = 10;
    ResetPrimBuffers();
    PrimNode* last = nullptr;
    EXPECT_EQ(ClaimPrimNodes(10, &last), nullptr);
    EXPECT_EQ(last, nullptr);
    EXPECT_TRUE(Logged("Not Enough PRIMS!"));
    EXPECT_NE(ClaimPrimNodes(9, &last), nullptr) << "one node always stays free";
    EXPECT_EQ(PrimInUse, 9);
    // Nine nodes are in use and one is free, so even a claim for one is a claim for every free
    // node. The refusal leaves PrimInUse unchanged.
    EXPECT_EQ(ClaimPrimNodes(1, &last), nullptr);
    EXPECT_EQ(PrimInUse, 9);
    EXPECT_EQ(ClaimPrimNodes(0, &last), nullptr) << "no nodes asked, none given";
}

TEST_F(PrimBuffersTest, DrawPrimSendsTheCornersRoundTheQuadWithDepthColourAndTexels) {
    Prim prim{};
    // Centre and half sizes: 100 - 20 = 80 to 100 + 20 = 120 across, 60 - 10 = 50 to 60 + 10 = 70
    // down.
    SetPrimRect(&prim, 100, 60, 27000, 20, 10);
    SetPrimRGB(&prim, 10.7f, 300.0f, -4.0f);
    // Alpha mode 1 gives each corner half alpha, 0x80. Corner 3 is then changed alone, and as
    // corners go out in the order 0, 1, 3, 2 it turns up as v[2].
    SetPrimAlpha(&prim, 1);
    prim.Corner[3].Alpha = 127.9f;
    SetPrimUV(&prim, 16, 32, 8, 4);
    prim.Page = 2;
    DrawPrim(&prim);
    EXPECT_EQ(CurrentTexturePage, 2u);
    const auto quads = Quads(2);
    ASSERT_EQ(quads.size(), 1u);
    const host::TLVertex* v = quads[0].v;
    // Emitted top-left, top-right, bottom-right, bottom-left: Prim corners 0, 1, 3, 2.
    const float xs[4] = {80, 120, 120, 80}, ys[4] = {50, 50, 70, 70};
    const float us[4] = {16, 24, 24, 16}, vs[4] = {32, 32, 36, 36};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].sx, xs[k]) << k;
        EXPECT_EQ(v[k].sy, ys[k]) << k;
        EXPECT_FLOAT_EQ(v[k].sz, 1.0f) << k;
        EXPECT_EQ(v[k].rhw, 1.0f) << k;
        EXPECT_FLOAT_EQ(v[k].tu * 256, us[k]) << k;
        EXPECT_FLOAT_EQ(v[k].tv * 256, vs[k]) << k;
    }
    EXPECT_EQ(v[0].colour, 0x800AFF00u) << "truncated, and kept to 0..255";
    EXPECT_EQ(v[2].colour, 0x7F0AFF00u) << "alpha 127.9 gives 127";
}

TEST_F(PrimBuffersTest, SettersWriteAllFourCorners) {
    Prim prim{};
    // The centre is packed with X in the low half and Y in the high half. Masking -20 keeps its
    // sign bits out of Y. With a half size of 4 the square runs from -24 to -16 and from 196 to
    // 204.
    SetPrimSquare(static_cast<uint32_t>(-20 & 0xFFFF) | 200u << 16, 500, 4, 0x123456, &prim);
    EXPECT_EQ(prim.Corner[0].X, -24);
    EXPECT_EQ(prim.Corner[0].Y, 196);
    EXPECT_EQ(prim.Corner[3].X, -16);
    EXPECT_EQ(prim.Corner[3].Y, 204);
    for (const PrimVertex& c : prim.Corner) {
        EXPECT_EQ(c.Z, 500);
        EXPECT_EQ(c.R, 0x12);
        EXPECT_EQ(c.G, 0x34);
        EXPECT_EQ(c.B, 0x56);
    }
    SetPrimAlpha(&prim, 0);
    EXPECT_EQ(prim.Corner[2].Alpha, 255);
    // Takes two opposite corners, (1, 2) and (30, 40); corners 1 and 2 mix their coordinates.
    SetPrimUV4(&prim, 1, 2, 30, 40);
    EXPECT_EQ((std::vector<int32_t>{prim.U0, prim.V0, prim.U1, prim.V1, prim.U2, prim.V2, prim.U3,
                                    prim.V3}),
              (std::vector<int32_t>{1, 2, 30, 2, 1, 40, 30, 40}));
}

TEST_F(PrimBuffersTest, UVFromAFrameLiesOnTheQuadTransposed) {
    Prim prim{};
    SpriteFrame frame{};
    frame.X = 16;
    frame.Y = 200;
    frame.W = 32;
    frame.H = 40;
    frame.Page = 7;
    // Corner 1 moves down the frame by its height, 200 + 40 = 240, and corner 2 across by its
    // width, 16 + 32 = 48. An untransposed quad would have these the other way round.
    SetPrimUVFromFrame(&frame, &prim);
    EXPECT_EQ(prim.Page, 7);
    EXPECT_EQ((std::vector<int32_t>{prim.U0, prim.V0, prim.U1, prim.V1, prim.U2, prim.V2, prim.U3,
                                    prim.V3}),
              (std::vector<int32_t>{16, 200, 16, 240, 48, 200, 48, 240}));
    // Unsigned fields: a frame at the page's far corner stays positive.
    frame.X = 250;
    frame.W = 200;
    SetPrimUVFromFrame(&frame, &prim);
    // 250 + 200 = 450 is more than a byte holds, so the sum must be kept in the wider field.
    EXPECT_EQ(prim.U3, 450);
}

TEST_F(PrimBuffersTest, TwoDTrianglesFollowTheScreenScale) {
    SelectTexturePage(1);
    const auto vertex = [](float x, float y) {
        ScreenVertex v{};
        v.X = x;
        v.Y = y;
        v.Scale = 1.0f;
        return v;
    };
    const ScreenVertex a = vertex(100.3f, 40), b = vertex(300, 40), c = vertex(100, 400);
    struct Case {
        int32_t width, height;
        float ax, ay, by, cy;
    };
    // X is scaled first and then rounded to sixteenths: 100.3 * 16 = 1604.8 becomes 1605 / 16 =
    // 100.3125, and at half scale 50.15 * 16 = 802.4 becomes 802 / 16 = 50.125.
    for (const Case& k : {Case{640, 480, 100.3125f, 40, 40, 400},  // no scale: 1/16 steps
                          Case{320, 240, 50.125f, 20, 20, 200}}) {
        SCOPED_TRACE(k.width);
        if (k.width != 640) SetScreenScale(k.width, k.height);
        FlushBuffers();
        DrawTriPrim(&a, &b, &c);
        ASSERT_EQ(*ExecuteBuffer.VertexCount[1], 3u);
        const auto* v = reinterpret_cast<const host::TLVertex*>(ExecuteBuffer.VertexBase[1]);
        EXPECT_EQ(v[0].sx, k.ax);
        EXPECT_EQ(v[0].sy, k.ay);
        EXPECT_EQ(v[1].sy, k.by);
        EXPECT_EQ(v[2].sy, k.cy);
        EXPECT_EQ(a.X, 100.3f) << "the caller's vertices stay as they were";
    }
    // A corner off the screen after scaling draws nothing.
    SetScreenScale(1280, 960);
    FlushBuffers();
    DrawTriPrim(&a, &b, &c);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[1], 0u);
}

}  // namespace
