// The car tests' standard car on a flat road.
#include "tests/support/car.h"

#include "race/game_vars_block.h"
#include "platform/frame_pacing.h"
#include "race/car_physics.h"
#include "race/rosters.h"

namespace testing_support {

// Builds a flat test road and puts one car at rest on it. The track must be installed before
// PlaceTestCar runs, because the car is posed against section 0 of the loaded track.
tools::TrackDataBuilder FlatRoad(bool wallAtTheEnd) {
    tools::TrackDataBuilder builder;
    tools::PieceOptions options;
    options.width = 2048;
    builder.AddRectangle(0, 0, -1024, 0, 1024, 4096, 0, options);
    if (wallAtTheEnd) builder.SetWall(0, tools::Border::LastRow);
    return builder;
}

CarBody& PlaceTestCar(int32_t index, int32_t column, int32_t row, int32_t heading) {
    PhysicsInitRace();
    BuildSectionBounds();
    InitDriverRoster();
    InitTeamRoster();
    FrameStep = 2;
    GameVars = GameVarsBlock{};
    GameVars.Downforce[0] = 2;
    Car& car = Cars[index];
    // Clearing the car before its handling is set up keeps values from an earlier placement out of
    // it.
    car = Car{};
    car.Controller = 0;
    car.PlayerSlot = 0;
    car.Driver = 0;
    // The team is found through driver 0's roster entry, so both rosters must be filled by now.
    TeamRoster[DriverRoster[0].Team].Rating = 100;
    InitCarHandling(index);
    SetCarBodyPoseFull(car.Body, car.Handling, &TrackSections.Sections[0], column, row, heading);
    car.Body.Grip = 4096;
    car.Body.FrontGripLevel = car.Body.RearGripLevel = 4096;
    return car.Body;
}

}  // namespace testing_support
