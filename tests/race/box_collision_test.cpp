// The box collision of two car bodies: the gates, the corner test and the velocity exchange.
#include "race/box_collision.h"

#include <gtest/gtest.h>

#include "race/car.h"

namespace {

constexpr int32_t FORWARD_PLUS_Z = 0;

class BoxCollision : public ::testing::Test {
protected:
    void SetUp() override {
        handling = CarHandling{};
        handling.HalfWidth = 100;
        handling.HalfLength = 200;
        handling.LengthOffset = 0;
        handling.FrontDistance = 150;
        handling.RearDistance = 150;
        handling.WheelRadius = 40;
        for (CarBody* body : {&a, &b}) {
            *body = CarBody{};
            LevelRotation(FORWARD_PLUS_Z, body->Rotation);
            body->Handling = &handling;
        }
    }
    CarHandling handling{};
    CarBody a{}, b{};
};

TEST_F(BoxCollision, CarsSideBySideAtDifferentHeightsDoNotTouch) {
    b.Position = {150, 0, 200};  // 150 across, 200 in height
    b.Velocity = {-9, 3, 0};
    EXPECT_EQ(CollideCarPair(a, b), 0);
    EXPECT_EQ(b.Velocity.x, -9);
    b.Position = {300, 0, 200};
    EXPECT_EQ(CollideCarPair(a, b), 0);
}

// Wide enough rectangles overlap at any offset the gate lets through.
TEST_F(BoxCollision, PositionsUpTo384ApartInXOrZAreTestedAnd385AreNot) {
    const struct {
        LongVector offset;  // x, z, y
        int32_t touch;
    } cases[] = {
        {{384, 0, 0}, 1}, {{385, 0, 0}, 0}, {{0, -384, 0}, 1}, {{0, -385, 0}, 0},
        {{-384, 384, 128}, 1}, {{0, 0, 129}, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        handling.HalfWidth = 300;
        handling.HalfLength = 300;
        b.Position = c.offset;
        EXPECT_EQ(CollideCarPair(a, b), c.touch)
            << c.offset.x << ", " << c.offset.y << ", " << c.offset.z;
    }
}

TEST_F(BoxCollision, OverlappingCarsExchangeTheirVelocitiesTowardsTheMean) {
    b.Position = {150, 0, 0};  // overlapping by 50 across, neither moving
    a.Velocity = {40, 20, 0};
    b.Velocity = {-20, 8, 0};
    const LongVector startA = a.Position, startB = b.Position;
    ASSERT_EQ(CollideCarPair(a, b), 1);
    // (b + (a + b) / 2) / 2 and (a + (a + b) / 2) / 2, before the change of position.
    const int32_t mx = (40 - 20) >> 1, mz = (20 + 8) >> 1;
    const LongVector moveA = {a.Position.x - startA.x, a.Position.y - startA.y, 0};
    const LongVector moveB = {b.Position.x - startB.x, b.Position.y - startB.y, 0};
    EXPECT_EQ(a.Velocity.x, ((-20 + mx) >> 1) + moveA.x);
    EXPECT_EQ(a.Velocity.y, ((8 + mz) >> 1) + moveA.y);
    EXPECT_EQ(b.Velocity.x, ((40 + mx) >> 1) + moveB.x);
    EXPECT_EQ(b.Velocity.y, ((20 + mz) >> 1) + moveB.y);
    EXPECT_EQ(a.Velocity64.x, a.Velocity.x * 64);
    EXPECT_EQ(a.Speed, a.Velocity.y) << "forward is +z";
    EXPECT_EQ(a.WheelSpin[0], -(a.Speed * 4096) / 40);
}

TEST_F(BoxCollision, ACornerInsideIsReportedAndOneOutsideOnOneSideIsNot) {
    const CarRectangle r = CarRectangleOf(handling);
    LongVector corner{}, moved{};
    b.Position = {150, 100, 0};
    EXPECT_EQ(BoxCornersInBox(a, b, r, r, {0, 0, 0}, corner, moved), 0u);
    b.Position = {250, 0, 0};  // all four corners beyond one side
    EXPECT_NE(BoxCornersInBox(a, b, r, r, {0, 0, 0}, corner, moved), 0u);
}

// B stands 160 across and 96 along A, both facing +z (their lateral axes along -x). Of B's
// corners only the one nearest A lies inside A's rectangle (100 either side, 200 ahead and
// behind): it is the corner given back, in A's frame. While it stays inside when moved by the
// velocity difference, the cars are pushed apart by 1/32 of their offset, B away from A and A
// the other way.
TEST_F(BoxCollision, TheCornerInsideIsGivenBackAndPushesTheCarsApartUnlessItsMoveLeaves) {
    const CarRectangle r = CarRectangleOf(handling);
    const struct {
        const char* what;
        int32_t sx, sz;       // B's side of A in x and z
        LongVector velocity;  // in A's frame: lateral, up, forward
        LongVector moved;
        int32_t push;  // 1: pushed apart
    } cases[] = {
        {"right behind, standing", 1, 1, {0, 0, 0}, {-60, 0, -104}, 1},
        {"left behind, standing", -1, 1, {0, 0, 0}, {60, 0, -104}, 1},
        {"right ahead, standing", 1, -1, {0, 0, 0}, {-60, 0, 104}, 1},
        {"left ahead, standing", -1, -1, {0, 0, 0}, {60, 0, 104}, 1},
        {"moving within the box", 1, 1, {40, 0, 90}, {-20, 0, -14}, 1},
        {"moving out behind", 1, 1, {0, 0, -97}, {-60, 0, -201}, 0},
        {"moving out to the side", 1, 1, {-41, 0, 0}, {-101, 0, -104}, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        b.Position = {160 * c.sx, 96 * c.sz, 0};
        LongVector corner{9999, 9999, 9999}, moved{9999, 9999, 9999};
        EXPECT_EQ(BoxCornersInBox(a, b, r, r, c.velocity, corner, moved), 0u) << c.what;
        EXPECT_EQ(corner.x, -60 * c.sx) << c.what;
        EXPECT_EQ(corner.z, -104 * c.sz) << c.what;
        EXPECT_EQ(moved.x, c.moved.x) << c.what;
        EXPECT_EQ(moved.z, c.moved.z) << c.what;
        EXPECT_EQ(b.Position.x, (160 + 5 * c.push) * c.sx) << c.what;
        EXPECT_EQ(b.Position.y, (96 + 3 * c.push) * c.sz) << c.what;
        EXPECT_EQ(a.Position.x, -5 * c.push * c.sx) << c.what;
        EXPECT_EQ(a.Position.y, -3 * c.push * c.sz) << c.what;
    }
    // No corner inside: nothing is given back and nobody moves.
    SetUp();
    b.Position = {150, 450, 0};
    LongVector corner{9999, 9999, 9999}, moved{9999, 9999, 9999};
    EXPECT_NE(BoxCornersInBox(a, b, r, r, {0, 0, 0}, corner, moved), 0u);
    EXPECT_EQ(corner.x, 9999);
    EXPECT_EQ(b.Position.x, 150);
    EXPECT_EQ(a.Position.x, 0);
}

// A corner lying exactly on one of A's edges is inside.
TEST_F(BoxCollision, ACornerOnAnEdgeIsInside) {
    const CarRectangle r = CarRectangleOf(handling);
    const struct {
        const char* what;
        LongVector b;       // B's position: x, z, y
        LongVector corner;  // its corner on the edge, in A's frame
    } cases[] = {
        {"on the rear edge", {160, -400, 0}, {-60, 0, -200}},
        {"on the front edge", {160, 400, 0}, {-60, 0, 200}},
        {"on the side along -x", {200, 96, 0}, {-100, 0, -104}},
        {"on the side along +x", {-200, 96, 0}, {100, 0, -104}},
    };
    for (const auto& c : cases) {
        SetUp();
        b.Position = c.b;
        LongVector corner{9999, 9999, 9999}, moved{9999, 9999, 9999};
        EXPECT_EQ(BoxCornersInBox(a, b, r, r, {0, 0, 0}, corner, moved), 0u) << c.what;
        EXPECT_EQ(corner.x, c.corner.x) << c.what;
        EXPECT_EQ(corner.z, c.corner.z) << c.what;
    }
}

TEST_F(BoxCollision, AnImpulseAtTheNoseTurnsTheCar) {
    YawImpulse(a, {300, 0, 0}, {0, 0, 150});
    EXPECT_EQ(a.YawRate(), ((150 * 300 / 150) * 4096) / 150);
    EXPECT_EQ(YawResponse(a), 800) << "at rest";
}

TEST_F(BoxCollision, TheYawResponseGrowsWithTheFrontGripOverTheInertia) {
    handling.Inertia = 13;
    a.FrontGripLimit = 50;
    a.Speed = 10;  // 12 / (10 x 150) is 0: no extra shift
    EXPECT_EQ(YawResponse(a), (50 * 300 << 12) / 13);
    handling.RearDistance = 6;
    a.Speed = 1;  // 12 / 6 = 2
    EXPECT_EQ(YawResponse(a), ((50 * 156 << 2) << 12) / 13);
}

// B seen from A: B's rotation times A's, and the offset between them turned by A's rotation.
TEST_F(BoxCollision, TheRelativeFrameOfTheOtherCar) {
    a.Position = {100, 200, 0};
    b.Position = {400, 700, 30};
    LevelRotation(1024, b.Rotation);
    FixedRotation rotation;
    LongVector offset;
    RelativeFrame(a, b, rotation, offset);
    const int16_t expected[3][3] = {{0, 4096, 0}, {-4096, 0, 0}, {0, 0, 4096}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(rotation[r][c], expected[r][c]) << r << c;
    EXPECT_EQ(offset.x, -300);
    EXPECT_EQ(offset.y, 30);
    EXPECT_EQ(offset.z, 500);
}

}  // namespace

TEST(DebugView, ThreeVectorsMakeTheColumnsOfARotationAndTheIdentityIsClean) {
    FixedRotation r{};
    RotationFromVectors({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, r);
    const int16_t columns[3][3] = {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(r[i][k], columns[i][k]) << i << k;

    FixedMatrix m{};
    for (auto& row : m.M)
        for (auto& v : row) v = 77;
    m.T = {5, 6, 7};
    IdentityMatrix(m);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(m.M[i][k], i == k ? 4096 : 0) << i << k;
    EXPECT_EQ(m.T.x, 0);
    EXPECT_EQ(m.T.y, 0);
    EXPECT_EQ(m.T.z, 0);

    LongVector out{};
    RemoveNormalComponent({300, 400, 500}, {0, 0, 4096}, out);
    EXPECT_EQ(out.x, 300);
    EXPECT_EQ(out.y, 400);
    EXPECT_EQ(out.z, 0);
    RemoveNormalComponent({300, 400, 500}, {4096, 0, 0}, out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 400);
    EXPECT_EQ(out.z, 500);
}

TEST(DebugView, ALookAtCameraProjectsAt160OverTheDepthAndNothingNearerThan120) {
    const LongVector eye = {1000, 2000, -50};
    FixedRotation camera;
    DebugLookAtRotation(eye, {1000, 3000, -50}, camera);  // looking along +z
    const struct {
        LongVector Offset;  // from the eye: x, z, y (a smaller y is higher)
        bool Seen;
        int32_t X, Y;
    } cases[] = {
        {{0, 500, 0}, true, 160, 120},    // straight ahead: the centre
        {{100, 500, 0}, true, 192, 120},  // to the right
        {{0, 500, -100}, true, 160, 88},  // above
        {{500, 500, -250}, true, 320, 40},  // 45 degrees right and half as far up
        {{0, 120, 0}, true, 160, 120},    // the nearest depth still seen
        {{0, 119, 0}, false, 0, 0},      {{0, -500, 0}, false, 0, 0},  // behind the eye
    };
    for (const auto& c : cases) {
        const LongVector point = {eye.x + c.Offset.x, eye.y + c.Offset.y, eye.z + c.Offset.z};
        int32_t x = 0, y = 0;
        EXPECT_EQ(DebugViewPointLookAt(camera, eye, point, x, y), c.Seen) << c.Offset.y;
        EXPECT_EQ(x, c.X) << c.Offset.x;
        EXPECT_EQ(y, c.Y) << c.Offset.z;
    }
}

TEST(DebugView, LinesOfTheViewAndOfTheWallsSeenFromAbove) {
    SetDebugView(0, 0, 0);
    ScreenLineRecord line{};
    ScreenLineRecord circle[DEBUG_CIRCLE_SEGMENTS];
    EXPECT_FALSE(DebugVectorLine({100, 200, 0}, {640, 0, 0}, line)) << "no scale, no view";
    EXPECT_FALSE(DebugCircleLines({0, 0, 0}, 100, circle));

    SetDebugView(0, 0, 2);
    ASSERT_TRUE(DebugVectorLine({100, 200, 0}, {640, 0, 0}, line));
    EXPECT_EQ(line.X0, 210);
    EXPECT_EQ(line.Y0, 220);
    EXPECT_EQ(line.X1, 215);  // the vector / 64 = 10, / 2 per pixel
    EXPECT_EQ(line.Y1, 220);
    EXPECT_EQ(line.Colour, DEBUG_LINE_RED);

    const ScreenLineRecord wall = DebugWallEdgeLine({640, -640, 0}, {0, 0, 0}, 0x00FF00u);
    EXPECT_EQ(wall.X0, 170);
    EXPECT_EQ(wall.Y0, 110);  // z is turned up the screen about 100
    EXPECT_EQ(wall.X1, 160);
    EXPECT_EQ(wall.Y1, 100);
    EXPECT_EQ(wall.Colour, 0x00FF00u);

    ASSERT_TRUE(DebugCircleLines({0, 0, 0}, 100, circle));
    EXPECT_EQ(circle[0].X0, 160);  // angle 0 lies along +z
    EXPECT_EQ(circle[0].Y0, 170);
    EXPECT_EQ(circle[4].X0, 210);  // a quarter turn on: along +x
    EXPECT_EQ(circle[4].Y0, 120);
    EXPECT_EQ(circle[12].X0, 110);
    for (int32_t k = 0; k < DEBUG_CIRCLE_SEGMENTS; ++k) {
        const int32_t dx = circle[k].X0 - 160, dy = circle[k].Y0 - 120;
        EXPECT_NEAR(dx * dx + dy * dy, 50 * 50, 2 * 50 + 1) << "corner " << k << " lies 50 out";
    }
    for (int32_t k = 0; k < DEBUG_CIRCLE_SEGMENTS; ++k) {
        const ScreenLineRecord& next = circle[(k + 1) % DEBUG_CIRCLE_SEGMENTS];
        EXPECT_EQ(circle[k].X1, next.X0);
        EXPECT_EQ(circle[k].Y1, next.Y0);
    }
    DebugDrawCircle({0, 0, 0}, 100);  // handed on; nothing is drawn
    SetDebugView(0, 0, 0);
}
