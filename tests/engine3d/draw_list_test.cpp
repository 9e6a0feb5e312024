// The depth-sorted draw list: range, depth and view tests and the order of the list.
#include "engine3d/draw_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A camera at the origin looking along +z with the identity rotation, and objects placed in
// camera space directly.
class DrawListTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProjection(641, 481, 20000, 320, 50);
        camera = {};
        for (int i = 0; i < 3; ++i) camera.M[i][i] = 4096;
        FixedMatrix rotation = camera;
        SetMatrix(rotation);
        InitBillboardList(32000, 0);
    }

    // Offers an object at (x, y, z) from the eye and returns the result.
    int32_t Offer(DrawNode& node, FixedMatrix& object, int32_t x, int32_t y, int32_t z) {
        object = {};
        object.T = {camera.T.x + x, camera.T.y + y, camera.T.z + z};
        node = {};
        node.Object = &object;
        return AddBillboard(&head, node, camera);
    }

    std::vector<const DrawNode*> List() const {
        std::vector<const DrawNode*> out;
        for (const DrawNode* n = head; n != nullptr; n = n->NextNode) out.push_back(n);
        return out;
    }

    FixedMatrix camera{};
    DrawNode* head = nullptr;
};

TEST_F(DrawListTest, RangeAndDepthTests) {
    struct Case {
        int32_t x, y, z;
        int32_t accepted;
        int16_t viewZ;
    };
    const Case cases[] = {
        {0, 0, 32000, 1, 32000},                     // exactly DrawRange away is still tested
        {0, 0, 32001, 0, 0},                         // one unit further is rejected
        {0, 32001, 100, 0, 0},                       // on any axis
        {-32001, 0, 100, 0, 0},    {0, 0, 0, 1, 2},  // depth 0 is taken as 2
        {0, 0, -4, 1, -4},                           // MinDepth passes
        {0, 0, -5, 0, 0},                            // below it is rejected
        {5000, 0, 1000, 0, 0},                       // outside the side planes
        {0, 5000, 1000, 0, 0},  // above the view (the vertical test scaled by 4 : 3)
        {300, 200, 1000, 1, 1000},
    };
    for (const Case& test : cases) {
        head = nullptr;
        DrawNode node;
        FixedMatrix object;
        EXPECT_EQ(Offer(node, object, test.x, test.y, test.z), test.accepted)
            << test.x << ", " << test.y << ", " << test.z;
        EXPECT_EQ(node.Visible, test.accepted);
        EXPECT_EQ(head == &node, test.accepted == 1);
        if (test.accepted) {
            EXPECT_EQ(node.ViewX, test.x);
            EXPECT_EQ(node.ViewY, test.y);
            EXPECT_EQ(node.ViewZ, test.viewZ);
        }
    }
}

// Looking straight along each world axis in turn, an object exactly DrawRange ahead is still
// drawn and one a unit further is not, on the negative side of every axis as on the positive.
TEST_F(DrawListTest, DrawRangeHoldsInclusivelyOnBothSidesOfEveryAxis) {
    struct Case {
        int16_t rows[3][3];  // the camera's rotation, in units of 4096
        int32_t ax, ay, az;  // the world axis it looks along
        const char* name;
    };
    const Case cases[] = {
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0, 0, 1, "+z"},
        {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, 0, 0, -1, "-z"},
        {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, 1, 0, 0, "+x"},
        {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, -1, 0, 0, "-x"},
        {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, 0, 1, 0, "+y"},
        {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, 0, -1, 0, "-y"},
    };
    camera.T = {5000, -3000, 7000};
    for (const Case& test : cases) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                camera.M[r][c] = static_cast<int16_t>(test.rows[r][c] * 4096);
        FixedMatrix rotation = camera;
        rotation.T = {0, 0, 0};
        SetMatrix(rotation);
        for (int32_t distance : {32000, 32001}) {
            head = nullptr;
            DrawNode node;
            FixedMatrix object;
            const int32_t accepted = distance == 32000 ? 1 : 0;
            EXPECT_EQ(Offer(node, object, test.ax * distance, test.ay * distance,
                            test.az * distance),
                      accepted)
                << test.name << " at " << distance;
            if (accepted) {
                EXPECT_EQ(node.ViewZ, 32000) << test.name;
                EXPECT_EQ(node.ViewX, 0) << test.name;
                EXPECT_EQ(node.ViewY, 0) << test.name;
            }
        }
    }
}

// The view wedge at depth 1000 (distance 320 and centre 320: the side planes lie at 45 degrees)
// with the margin 512 and the depth taken 10 further reaches |x| <= 1010 + 512 * sqrt 2, that is
// 1734.08; the vertical test puts 320 y / 240, truncated, against the same limit. At depth 1001
// the limit is 1735.08, just short of 4/3 of 1302.
TEST_F(DrawListTest, TheViewWedgeTakesTheDepthTenFurtherAndScalesTheVerticalByFourToThree) {
    struct Case {
        int32_t x, y;
        int32_t accepted;
        const char* why;
        int32_t z = 1000;
    };
    const Case cases[] = {
        {1734, 0, 1, "inside only with the depth 10 further"},
        {-1734, 0, 1, "both side planes"},
        {1735, 0, 0, "past the right side plane"},
        {-1735, 0, 0, "past the left side plane"},
        {0, 1301, 1, "4/3 of 1301 is 1734.67, truncated to 1734"},
        {0, 1302, 0, "4/3 of 1302 is 1736: rejected, though 1302 itself is inside"},
        {0, -1301, 1, "the division truncates towards zero: -1734, not -1735"},
        {0, -1302, 0, "below the view"},
        {0, 1297, 1, "4/3 of 1297 is 1729: inside only with the depth 10 further"},
        {1735, 0, 1, "at depth 1001", 1001},
        {1736, 0, 0, "at depth 1001", 1001},
        {0, 1302, 0, "4/3 of 1302 is 1736, past 1735.08 at depth 1001", 1001},
        {0, -1302, 0, "and below", 1001},
        {0, 1301, 1, "1734 at depth 1001", 1001},
    };
    for (const Case& test : cases) {
        head = nullptr;
        DrawNode node;
        FixedMatrix object;
        EXPECT_EQ(Offer(node, object, test.x, test.y, test.z), test.accepted)
            << test.x << ", " << test.y << ", " << test.z << ": " << test.why;
    }
}

TEST_F(DrawListTest, ListRunsNearestFirstAndLaterEqualDepthsFirst) {
    DrawNode nodes[5];
    FixedMatrix objects[5];
    ASSERT_EQ(Offer(nodes[0], objects[0], 0, 0, 3000), 1);
    ASSERT_EQ(Offer(nodes[1], objects[1], 0, 0, 1000), 1);
    ASSERT_EQ(Offer(nodes[2], objects[2], 100, 0, 3000), 1);  // equal to node 0
    ASSERT_EQ(Offer(nodes[3], objects[3], 0, 0, 9000), 1);
    ASSERT_EQ(Offer(nodes[4], objects[4], 0, 0, -3), 1);
    const std::vector<const DrawNode*> expected = {&nodes[4], &nodes[1], &nodes[2], &nodes[0],
                                                   &nodes[3]};
    EXPECT_EQ(List(), expected);
    EXPECT_EQ(nodes[3].NextNode, nullptr);
}

TEST_F(DrawListTest, DepthsBeyondTheShortRangeOrderAsTheLargest) {
    // Far off the camera's axes: a turned camera makes the depth exceed 32767.
    camera.M[0][0] = 2896;
    camera.M[0][2] = -2896;
    camera.M[2][0] = 2896;
    camera.M[2][2] = 2896;
    FixedMatrix rotation = camera;
    SetMatrix(rotation);
    DrawNode far, near, farther;
    FixedMatrix a, b, c;
    ASSERT_EQ(Offer(far, a, 24000, 0, 24000), 1);  // depth about 33941
    EXPECT_EQ(far.ViewZ, MAX_VIEW_DEPTH);
    ASSERT_EQ(Offer(near, b, 1000, 0, 1000), 1);
    ASSERT_EQ(Offer(farther, c, 31000, 0, 31000), 1);  // also clamped: goes in front of `far`
    const std::vector<const DrawNode*> expected = {&near, &farther, &far};
    EXPECT_EQ(List(), expected);
}

TEST_F(DrawListTest, AResetNodeIsUnlinkedUnplacedAndNotVisible) {
    FixedMatrix object;
    DrawNode other{};
    ASSERT_EQ(Offer(other, object, 0, 0, 500), 1);
    DrawNode node{};
    FixedMatrix near;
    ASSERT_EQ(Offer(node, near, 30, -20, 1000), 1);
    ASSERT_EQ(other.NextNode, &node);
    ResetDrawNode(node);
    EXPECT_EQ(node.NextNode, nullptr);
    EXPECT_EQ(node.ViewX, 0);
    EXPECT_EQ(node.ViewY, 0);
    EXPECT_EQ(node.ViewZ, 0);
    EXPECT_EQ(node.Visible, 0);
    EXPECT_EQ(node.Object, &near) << "the object it stands for is kept";
}

TEST_F(DrawListTest, SetViewedObjectMatrix) {
    camera.T = {1000, 0, 2000};
    FixedRotation identity{};
    for (int i = 0; i < 3; ++i) identity[i][i] = 4096;
    struct Case {
        LongVector position;
        int32_t result;
    };
    const Case cases[] = {
        {{1000, 0, 2500}, 1},      {{1000, 0, 1999}, 0},  // behind the eye
        {{1300, 40, 2000}, 1},                            // depth 0 is not behind it
        {{29001, 0, 2500}, 0},                            // 28001 across
        {{29000, 0, 2500}, 1},                            // 28000 still passes
        {{1000, 28001, 30000}, 0},
        {{1000, 28000, 30000}, 1},                        // 28000 up and 28000 ahead pass
        {{1000, -28000, 2500}, 1},
        {{1000, 0, 30001}, 0},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(SetViewedObjectMatrix(camera, identity, test.position), test.result)
            << test.position.x << ", " << test.position.y << ", " << test.position.z;
    }
    SetViewedObjectMatrix(camera, identity, {1200, 30, 2500});
    EXPECT_EQ(CurrentMatrix.T.x, 200);
    EXPECT_EQ(CurrentMatrix.T.y, 30);
    EXPECT_EQ(CurrentMatrix.T.z, 500);
    EXPECT_EQ(CurrentMatrix.M[1][1], 4096);
}

}  // namespace
