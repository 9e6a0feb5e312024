// The car record: a car's race state, its physics body and its handling block, and the set-up
// of the handling (size, grip, gear tables) when a car is placed or its downforce changes.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"
#include "race/track_sections.h"

constexpr int32_t MAX_CARS = 26;
constexpr int32_t GEAR_TABLE_SIZE = 8;

// The constants and per-gear tables the physics step reads; distances in world units.
struct CarHandling {
    int32_t SteerRate;     // the human steering's rate, 131240
    int32_t SteerStep;     // and its step, 3281
    int32_t HalfWidth;     // half the track of the wheels and of the car's rectangle
    int32_t HalfLength;    // half the wheel base and of the rectangle
    int32_t LengthOffset;  // forward offset of the rectangle's centre
    int32_t Mass;
    int32_t Inertia;        // yaw inertia
    int32_t FrontDistance;  // centre of mass to the front axle
    int32_t RearDistance;   // and to the rear axle
    int32_t RearShare;      // FrontDistance x 4096 / wheel base
    int32_t FrontShare;     // RearDistance x 4096 / wheel base
    int32_t WheelRadius;
    int32_t FrontGripLow, FrontGripHigh, RearGripLow, RearGripHigh;  // at rest and at top speed
    int32_t TopSpeed;
    int32_t SlopeGravity;
    uint8_t HandlingFlags;  // bit 5: work out the skid
    int32_t Retention;      // velocity kept per step, 4.12
    int16_t GearTopSpeed[GEAR_TABLE_SIZE];
    int16_t PeakSpeed[GEAR_TABLE_SIZE];
    int16_t PeakTorque[GEAR_TABLE_SIZE];
    int16_t TorqueAtRest[GEAR_TABLE_SIZE];
    int16_t RevLimitSpeed[GEAR_TABLE_SIZE];
    int16_t TorqueFloor[GEAR_TABLE_SIZE];
};

constexpr uint32_t CONTACT_FRONT_SLIDING = 1u;
constexpr uint32_t CONTACT_REAR_SLIDING = 2u;
constexpr uint32_t CONTACT_TAKE_VELOCITY = 4u;  // take Velocity64 from Velocity next step

// A car's physics body. The rotation's columns are the lateral, up and forward axes in world
// terms (x, z, y); the translation is the position.
struct CarBody {
    FixedRotation Rotation;
    LongVector Position;
    LongVector Velocity;         // world units per step
    int32_t AngularVelocity[3];  // [1] is the yaw rate: radians x 4096 x 64 per step
    int32_t WheelSpin[3];
    int32_t FrontLongSlip, RearLongSlip;  // 64 x world units per step
    int32_t Revs;                         // 4.12 of the gear's rev-limit speed
    LongVector Velocity64;                // 64 x Velocity, the integrated value
    int32_t Speed;                        // signed, along the forward axis
    int32_t Mass;
    int32_t SteerAux, SteerCommand;
    int32_t Steering;  // front wheel angle, radians x 4096, -4000..4000
    int32_t Gear;      // 0 neutral, 1 to 6
    int32_t Throttle;  // -1 for a kinematic step
    uint32_t ContactFlags;
    int32_t SteerCos, SteerSin;
    int32_t RearGripLimit, FrontGripLimit;
    uint16_t FrontGripLevel, RearGripLevel;  // 2000..4096
    int16_t Skid;
    uint16_t WheelSurfaces;  // surface codes of wheels 0 to 3 in the nibbles from the top
    int16_t Grip;            // 4.12 surface grip factor
    CarHandling* Handling;
    SurfaceLocator BodyLocator;
    SurfaceLocator WheelLocators[4];
    int32_t WheelClearance[4];
    uint16_t Heading;  // direction of travel, 4096 per turn, 0 towards +z
    uint16_t FrontWheelAngle, RearWheelAngle;
    int32_t Roll, Pitch;
    int32_t FrontSlipBias, RearSlipBias;
    int32_t SkidThreshold;  // 500 dry, 100 wet
    int32_t GripLossRate;   // 100 dry, 200 wet
    uint16_t DriverCopy;
    int16_t GripModel;  // 2 rectangle, 1 lateral then circle, 0 circle
    int32_t RearLoad, FrontLoad;
    int32_t Bump, BumpRate;
    uint16_t DrawValues[6];

    int32_t& YawRate() { return AngularVelocity[1]; }
    int32_t YawRate() const { return AngularVelocity[1]; }
};

// One car of the race, human or computer.
struct Car {
    int16_t Controller;  // -1 computer, else the pad row that drives it
    int16_t PlayerSlot;  // 0 or 1 for a player's car, -1 otherwise
    uint16_t LapLineState;
    uint16_t BrakeHold;
    int32_t Fuel;           // 16.16, 50.0 full
    int32_t TyreCondition;  // 16.16, 12.5 new
    uint16_t TrackFit;
    uint8_t TyreType;  // 1 slicks, 2 wets
    uint16_t AccelHold;
    int16_t Driver;
    uint16_t CarNumber;
    uint16_t Laps;
    int32_t ControlAccumulator;
    uint8_t AheadCar, AheadCount, BehindCar, BehindCount;
    uint8_t FinishPosition;  // 0 running, 255 retired or out of fuel
    int16_t FrontWingDamage, RearWingDamage;
    uint8_t PitLap1, PitLap2;
    uint32_t LapStartTime, StartLineTime, LastLapTime, Split1Time, Split2Time;
    uint32_t PrevLapTime, PrevSplit1Time, PrevSplit2Time;
    int32_t SplitDelta;
    uint32_t LineTime;
    int8_t LineSide, PitLineSide;
    uint8_t TunnelArmed, InPitLane, Tunnel;
    uint16_t QualifyingPlace;
    int32_t Distance;
    uint32_t QualifyingTime;
    uint32_t PitStopStart;
    int32_t BaseSkill;  // 4.12
    uint16_t EngineRevs;
    CarBody Body;
    CarHandling Handling;
    uint16_t PreviousGear;
    int16_t GearChange;
    // The car's node of the depth-sorted draw list.
    CarBody* BodyRef;
    void* NextNode;
    void (*Callback)(int32_t car);
    uint8_t Models[3];  // near, far and a copy of the far model id
    uint8_t EventFlags;  // bit 0 rear wing lost, bit 1 front wing lost
    int16_t ViewX, ViewY, ViewZ, Visible;
    uint8_t MinimalModel;
    int16_t EffectiveSpeed;
    int32_t GapAhead, PrevGapAhead;
    uint8_t PedalState;  // 0 neither, 1 throttle, 2 brake
    uint32_t TrackPosition;
    uint16_t Countdown;
    int8_t PitEntrySide;
    uint16_t GearButtons;  // the gear buttons held at the car's last control step
};

extern Car Cars[MAX_CARS];

constexpr uint8_t CAR_REAR_WING_LOST = 1u;
constexpr uint8_t CAR_FRONT_WING_LOST = 2u;

// Fills the car's handling block and its body's grip and weather values (before it is posed).
void InitCarHandling(int32_t car);
// Grip values and gear tables for the car's downforce level, its team's rating and the weather;
// again whenever the downforce level changes.
void CarSetupApply(int32_t car);
// Writes the gear tables and converts their speeds from km/h to world units per step.
void SetGearTables(int32_t car);
// Entries 1 to 6 of PeakSpeed and PeakTorque times (team rating + 900) / 1000.
void ScaleGearTablesForTeam(int32_t car);

// The team rating CarSetupApply reads for a car: its driver's team's, 0 for a driver outside the
// roster.
int32_t CarTeamRating(const Car& car);

// Places a body level at (x, z) with the heading, speed and steering 0, and finds its section.
void SetCarBodyPose(CarBody& body, int32_t x, int32_t z, int32_t heading);
// Puts a body at rest in a cell of a section (column and row clamped into it).
void SetCarBodyPoseFull(CarBody& body, CarHandling& handling, TrackSection* section,
                        int32_t column, int32_t row, int32_t heading);
// The level rotation for a heading: rows (-c, 0, s), (s, 0, c), (0, 4096, 0).
void LevelRotation(int32_t heading, FixedRotation& m);

// WallCollide with the body's attitude.
int32_t WallCollide(const CarBody& body, int16_t probeX, int16_t probeZ, int32_t halfWidth,
                    int32_t halfLength, const GridVertex* grid, int32_t columns, int32_t rows,
                    uint32_t sideWalls, uint32_t endWalls);
