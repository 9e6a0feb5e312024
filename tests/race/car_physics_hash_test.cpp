// The same bits in every build: four cars driven by scripted inputs for 3,000 steps over a walled
// road of straights and bends, through the stepped car and the surface grip, hashed as they go.
#include <gtest/gtest.h>

#include <cstdint>

#include "race/game_vars_block.h"
#include "platform/game_record.h"
#include "race/car.h"
#include "race/car_fuel.h"
#include "race/car_physics.h"
#include "race/surface_grip.h"
#include "tests/support/car.h"
#include "tests/support/state_hash.h"
#include "tools/track_writer.h"

namespace {

using testing_support::Hash;
using testing_support::Inputs;

// Straight, left bend, straight, right bend, straight, walled all round; the first bend is kerb
// (code 4), the second gravel (code 3).
tools::TrackDataBuilder WindingRoad() {
    // The same options object serves all five pieces, so a setting lasts until it is changed. That
    // is why the first-row wall is dropped after the opening straight and the last-row wall is set
    // only for the final one: they close the two ends and leave the joints open.
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{0, 0, 0, 0};
    tools::PieceOptions options;
    options.width = 1536;
    options.wallFirstColumn = options.wallLastColumn = options.wallFirstRow = true;
    builder.AddStraight(cursor, 6144, -300, options);
    options.wallFirstRow = false;
    // The surface code sits in the top four bits: 0x4000 >> 12 is 4. It is cleared after each bend
    // so the next straight does not inherit it.
    options.info = 0x4000;
    builder.AddCurve(cursor, 4000, -1024, 200, options);
    options.info = 0;
    builder.AddStraight(cursor, 4096, 0, options);
    options.info = 0x3000;
    builder.AddCurve(cursor, 3000, 1024, 0, options);
    options.info = 0;
    options.wallLastRow = true;
    builder.AddStraight(cursor, 8192, 100, options);
    return builder;
}

// Adding or dropping a field here changes the number the test expects.
void AddBody(Hash& h, const CarBody& b) {
    h.Add(b.Rotation);
    h.Add(b.Position);
    h.Add(b.Velocity);
    h.Add(b.Velocity64);
    h.Add(b.YawRate());
    h.Add(b.Speed);
    h.Add(b.Revs);
    h.Add(static_cast<int32_t>(b.ContactFlags));
    h.Add(b.Skid);
    h.Add(b.WheelSurfaces);
    h.Add(b.Grip);
    h.Add(b.Heading);
    h.Add(b.Roll);
    h.Add(b.Pitch);
    h.Add(b.FrontGripLevel);
    h.Add(b.RearGripLevel);
    h.Add(b.BodyLocator.Column);
    h.Add(b.BodyLocator.Row);
}

uint64_t FieldHash() {
    testing_support::InstalledTrack track(WindingRoad());
    GameRecord record{};
    record.RandomSeed = 777;
    GameRecord* const saved = Record;
    // Record points at a local from here on, so it must be put back before the function returns.
    Record = &record;
    constexpr int CARS = 4;
    // Gives (1, 0), (3, 0), (1, 1) and (3, 1): two abreast, two rows deep.
    for (int i = 0; i < CARS; ++i) testing_support::PlaceTestCar(i, 1 + (i & 1) * 2, i / 2, 0);
    GameVars.FuelLoad = 1;
    GameVars.Session = SESSION_RACE;
    GameVars.RaceDistance = 30000;
    GameVars.Players = 1;
    MaxSectionHeightGap = 10000;
    for (int i = 0; i < CARS; ++i) Cars[i].Fuel = 50 * 65536;
    Hash h;
    Inputs in;
    int32_t steering[CARS] = {}, throttle[CARS] = {}, brake[CARS] = {};
    for (int step = 0; step < 3000; ++step) {
        PhysicsFrameReset();
        for (int i = 0; i < CARS; ++i) {
            CarBody& body = Cars[i].Body;
            // Inputs are held for 15 steps, then drawn again. All cars share one sequence and some
            // draws depend on earlier ones, so an added or reordered draw shifts every later
            // input.
            if (step % 15 == 0) {
                steering[i] = in.Next(-5000, 5000);
                throttle[i] = in.Next(0, 7) == 0 ? in.Next(-1024, 0) : in.Next(0, 4096);
                brake[i] = in.Next(0, 4) == 0 ? in.Next(0, 4096) : 0;
                body.Gear = in.Next(0, 9) == 0 ? 0 : in.Next(1, 6);
            }
            SoftGripMode = 0;
            StepCarWithFuel(i, body, steering[i], throttle[i], brake[i]);
            // Cars 1 and 3 take the arcade grip, 0 and 2 the simulation grip, so the hash covers
            // both.
            if (i & 1)
                ArcadeSurfaceGrip(i);
            else
                SimSurfaceGrip(i);
            if (step % 10 == 0) AddBody(h, body);
        }
    }
    for (int i = 0; i < CARS; ++i) h.Add(Cars[i].Fuel);
    h.Add(record.RandomSeed);
    Record = saved;
    return h.Value();
}

TEST(CarPhysicsHash, TheFieldStepsToTheSameBitsInEveryBuild) {
    // The message is evaluated only on failure, when it runs the whole simulation again.
    EXPECT_EQ(FieldHash(), 0xad03288768d606faull) << std::hex << FieldHash();
}

}  // namespace
