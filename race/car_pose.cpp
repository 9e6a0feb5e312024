// Putting a car body on the track: level at a point with a heading, or at rest in a cell.
#include <algorithm>

#include "race/car.h"

// Gives a car body its place on the track: a rotation level with the ground made from a heading,
// plus a position and the section cell under it. Both pose setters stop the car and build the
// rotation through LevelRotation. One takes a point and searches for its section afterwards; the
// other takes a cell and also resets gear, motion and axle loads.
void LevelRotation(int32_t heading, FixedRotation& m) {
    const int32_t c = FixedCos(heading), s = FixedSin(heading);
    const int32_t rows[3][3] = {{-c, 0, s}, {s, 0, c}, {0, 4096, 0}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m[r][k] = static_cast<int16_t>(rows[r][k]);
}

void SetCarBodyPose(CarBody& body, int32_t x, int32_t z, int32_t heading) {
    body.Speed = 0;
    body.Steering = 0;
    body.Heading = static_cast<uint16_t>(heading);
    LevelRotation(heading, body.Rotation);
    body.Position.x = x;
    body.Position.y = z;
    FindSectionBySearch(body.BodyLocator, body.Position, 0);
}

// The body keeps a pointer to the handling, so that must outlive it. With a null section the
// position stays as it was.
void SetCarBodyPoseFull(CarBody& body, CarHandling& handling, TrackSection* section, int32_t column,
                        int32_t row, int32_t heading) {
    body.Handling = &handling;
    body.Speed = 0;
    body.Steering = 0;
    body.Mass = handling.Mass;
    body.Heading = static_cast<uint16_t>(heading);
    LevelRotation(heading, body.Rotation);
    body.Gear = 1;
    if (section) {
        // The cell's far corner is at column + 1 and row + 1, so the last usable index is the
        // count minus 2; the section needs at least 2 columns and 2 rows.
        column = std::clamp(column, 0, section->Columns - 2);
        row = std::clamp(row, 0, section->Rows - 2);
        const GridVertex* grid = SectionGrid(*section);
        const GridVertex& a = grid[row * section->Columns + column];
        const GridVertex& c = grid[(row + 1) * section->Columns + column + 1];
        body.Position.x = section->X + (a.X + c.X) / 2;
        body.Position.y = section->Z + (a.Z + c.Z) / 2;
        body.Position.z = a.Y;
    }
    const SurfaceLocator locator{section, column, row, 0, 0};
    body.BodyLocator = locator;
    for (SurfaceLocator& wheel : body.WheelLocators) wheel = locator;
    // k is 31/32 of the summed distances: 16 and 16 give 31, and a mass of 620 then puts 320 on
    // each axle.
    const int32_t k = (((handling.FrontDistance + handling.RearDistance) * 31) / 16) / 2;
    if (k > 0) {
        body.RearLoad = handling.Mass * handling.FrontDistance / k;
        body.FrontLoad = handling.Mass * handling.RearDistance / k;
    }
    body.Velocity = {};
    body.Velocity64 = {};
    for (int32_t& a : body.AngularVelocity) a = 0;
    for (int32_t& w : body.WheelSpin) w = 0;
}

int32_t WallCollide(const CarBody& body, int16_t probeX, int16_t probeZ, int32_t halfWidth,
                    int32_t halfLength, const GridVertex* grid, int32_t columns, int32_t rows,
                    uint32_t sideWalls, uint32_t endWalls) {
    return WallCollide(body.Rotation, probeX, probeZ, halfWidth, halfLength, grid, columns, rows,
                       sideWalls, endWalls);
}
