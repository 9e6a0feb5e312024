// The default car body and its livery: within the data model's limits, its wings as the first two
// parts, textured on the livery, and the two sets written only when their bytes change.
#include "tools/default_car.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/support.h"

namespace {

// The extent along one axis (0 lateral, 1 up, 2 forward) of a part's vertices.
std::pair<int, int> Extent(const tools::WmfPart& part, int axis) {
    // Starting from the 16-bit limits lets the first vertex replace both ends. A part with no
    // vertices comes back with lo above hi, which leaves bounds merged by min and max untouched.
    int lo = 32767, hi = -32768;
    for (const tools::WmfVertex& v : part.vertices) {
        const int c = axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    return {lo, hi};
}

TEST(DefaultCarTest, ABodyWithinTheLimitsWithItsWingsFirst) {
    const tools::WmfModel body = tools::DefaultCarBody();
    // Fatal, because the wing checks below index the parts by constant.
    ASSERT_EQ(body.parts.size(), static_cast<size_t>(tools::CAR_BODY_PARTS));
    size_t polygons = 0;
    // Holds distinct positions over the whole body: a point shared by several parts counts once
    // towards the 612, though each part's own vertex list counts it again.
    std::set<std::tuple<int, int, int>> positions;
    for (const tools::WmfPart& part : body.parts) {
        EXPECT_LE(part.vertices.size(), 255u);
        EXPECT_LE(part.polygons.size(), 255u);
        polygons += part.polygons.size();
        for (const tools::WmfVertex& v : part.vertices) positions.insert({v.x, v.y, v.z});
        for (const tools::WmfPolygon& p : part.polygons) {
            EXPECT_EQ(p.texture, 1);
            EXPECT_NE(p.corners[2], p.corners[3]) << "quads only: no corner lit by a zero normal";
        }
    }
    EXPECT_GE(polygons, 250u);
    EXPECT_LE(polygons, 400u);
    EXPECT_LE(positions.size(), 612u);
    // The largest forward value of the rear wing lies behind -240, so the whole wing does, not
    // just its tail. The front wing is checked by its smallest value for the same reason.
    EXPECT_LT(Extent(body.parts[tools::CAR_REAR_WING], 2).second, -240) << "behind the rear axle";
    EXPECT_GT(Extent(body.parts[tools::CAR_FRONT_WING], 2).first, 240) << "ahead of the front axle";
    // Up is negative y: the smallest value is the highest point, and 0 is the ground.
    EXPECT_LT(Extent(body.parts[tools::CAR_REAR_WING], 1).first, -100) << "the rear wing stands up";
    for (const tools::WmfPart& part : body.parts) {
        EXPECT_LE(Extent(part, 1).second, 0) << "nothing below the ground";
        EXPECT_LE(Extent(part, 0).second, 156);
    }
    std::string error;
    EXPECT_TRUE(tools::BuildWmf(body, &error)) << error;
}

size_t Polygons(const tools::WmfModel& model) {
    size_t n = 0;
    for (const tools::WmfPart& part : model.parts) n += part.polygons.size();
    return n;
}

// The lower levels of detail cost a fraction of the near body's polygons but keep its size, its
// wings where the car drawing hides them (far: parts 0 and 2) and its livery.
TEST(DefaultCarTest, TheFarAndMinimalBodiesAreSimplerButTheSameCar) {
    const tools::WmfModel near = tools::DefaultCarBody();
    const tools::WmfModel far = tools::FarCarBodyModel();
    const tools::WmfModel minimal = tools::MinimalCarBodyModel();
    // Cross-multiplied to avoid integer division: far may have at most two fifths of the near
    // polygons, minimal a sixth. With 400 near polygons that is 160 and 66.
    EXPECT_LE(Polygons(far) * 5, Polygons(near) * 2);
    EXPECT_LE(Polygons(minimal) * 6, Polygons(near));
    // The forward extents must be equal at both ends, so a wing neither moves nor changes length
    // when the level of detail switches.
    EXPECT_EQ(Extent(far.parts[0], 2), Extent(near.parts[tools::CAR_REAR_WING], 2));
    EXPECT_EQ(Extent(far.parts[2], 2), Extent(near.parts[tools::CAR_FRONT_WING], 2));
    for (const tools::WmfModel* model : {&far, &minimal}) {
        // Bounds of the whole car, merged over its parts, since the simpler bodies may divide the
        // shape differently.
        int lo[3] = {32767, 32767, 32767}, hi[3] = {-32768, -32768, -32768};
        for (const tools::WmfPart& part : model->parts) {
            for (int axis = 0; axis < 3; ++axis) {
                lo[axis] = std::min(lo[axis], Extent(part, axis).first);
                hi[axis] = std::max(hi[axis], Extent(part, axis).second);
            }
            for (const tools::WmfPolygon& p : part.polygons) EXPECT_EQ(p.texture, 1);
        }
        // The width must match exactly on both sides; height and length only have to reach their
        // marks.
        EXPECT_EQ(lo[0], -156);
        EXPECT_EQ(hi[0], 156);
        EXPECT_LE(lo[1], -128) << "as tall as the near body";
        EXPECT_GE(hi[2], 322);
        EXPECT_LE(lo[2], -300);
        std::string error;
        EXPECT_TRUE(tools::BuildWmf(*model, &error)) << error;
    }
}

TEST(DefaultCarTest, TheLiveryShowsTheCarsColours) {
    const tools::SprImage livery = tools::DrawCarLivery();
    ASSERT_EQ(livery.width, tools::LIVERY_WIDTH);
    ASSERT_EQ(livery.height, tools::LIVERY_HEIGHT);
    ASSERT_EQ(livery.pixels.size(), 256u * 128u);
    // Rows are 256 texels wide and indexed without a check, so u must stay below 256 and v below
    // 128.
    const auto at = [&livery](int u, int v) {
        return livery.pixels[static_cast<size_t>(v * 256 + u)];
    };
    const tools::LiveryColours colours;
    const auto colour = [](uint32_t rgb) {
        // Keeps the top five bits of each 8-bit channel: 0x0E0E10 becomes 1, 1, 2. Colours that
        // differ only in the low three bits compare equal.
        return tools::SprColour(rgb >> 19 & 31, rgb >> 11 & 31, rgb >> 3 & 31);
    };
    // From above: the cockpit opening (lateral 0, forward 40) is black, the nose (forward 120)
    // the team's base colour.
    EXPECT_EQ(at(63, 58), colour(0x0E0E10));
    // One texel row covers 5 units of length here: going from forward 40 to 120 moves v from 58 up
    // to 42.
    EXPECT_EQ(at(63, 42), colour(colours.base));
    std::set<uint16_t> used(livery.pixels.begin(), livery.pixels.end());
    EXPECT_TRUE(used.count(colour(colours.accent)));
    EXPECT_TRUE(used.count(colour(colours.trim)));
    for (uint16_t texel : used) EXPECT_NE(texel & 0x8000, 0) << "every texel opaque";
}

TEST(DefaultCarTest, TheSetsAreWrittenOnlyWhenTheyChange) {
    testing_support::TempDir dir;
    std::string error;
    ASSERT_TRUE(tools::WriteDefaultCarModels(dir.path(), &error)) << error;
    namespace fs = std::filesystem;
    const fs::path dat = fs::path(dir.path()) / "INGAME" / "CARMODS.DAT";
    ASSERT_TRUE(fs::exists(dat));
    ASSERT_TRUE(fs::exists(fs::path(dir.path()) / "INGAME" / "CARS.DAT"));
    // A day in the past, so that a rewrite shows as a different time however coarse the file
    // system's clock is.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(dat, old);
    ASSERT_TRUE(tools::WriteDefaultCarModels(dir.path(), &error)) << error;
    EXPECT_EQ(fs::last_write_time(dat), old) << "the same bytes: not written again";
    {
        // "r+b" keeps the rest of the file and replaces only its first byte. The length stays the
        // same, so the change can only be found by comparing contents.
        std::FILE* file = std::fopen(dat.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        std::fputc(0x55, file);
        std::fclose(file);
    }
    // Writing the byte renewed the time, so it is set back before the next run.
    fs::last_write_time(dat, old);
    ASSERT_TRUE(tools::WriteDefaultCarModels(dir.path(), &error)) << error;
    EXPECT_NE(fs::last_write_time(dat), old) << "changed bytes are written";
}

}  // namespace
