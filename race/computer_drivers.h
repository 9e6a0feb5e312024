// The computer drivers: every car's driving record, the running order, the per-step decisions
// (node, lane changes, overtaking, braking, pit stops) and the movement along the racing lines.
#pragma once

#include <cstdint>

#include "race/car.h"
#include "race/racing_lines.h"

// CarAI.Mode
constexpr uint8_t AI_FREE = 0;      // moved by its physics only
constexpr uint8_t AI_RACING = 1;    // driving along the racing lines
constexpr uint8_t AI_REJOIN = 2;    // off the line, to choose a node to rejoin
constexpr uint8_t AI_PIT_LANE = 3;  // in the pit lane
constexpr uint8_t AI_TURNING = 4;   // turning on the spot back towards the line

// CarAI.PitState
constexpr uint8_t PIT_NONE = 0;
constexpr uint8_t PIT_WANTED = 1;
constexpr uint8_t PIT_LANE_IN = 2;     // in the pit lane before the box
constexpr uint8_t PIT_TURNING_IN = 3;  // turning into the box
constexpr uint8_t PIT_STANDING = 4;    // standing in the box
constexpr uint8_t PIT_LEAVING = 5;     // leaving the box
constexpr uint8_t PIT_LANE_OUT = 6;    // in the pit lane after the box

constexpr int32_t BOX_ARRIVED = 4096;             // CarAI.Progress at the box
constexpr int32_t BOX_LEFT = 8192;                // and back in the pit lane
constexpr uint32_t HEADING_FINE_TURN = 1u << 18;  // HeadingFine units per turn

constexpr int32_t CURVE_POINTS = 8;

// A car's race and driving state, human or computer, indexed like Cars. Node references point
// into the line graph (sections, pit lane, boxes) of the loaded circuit.
struct CarAI {
    uint8_t Computer;    // 1 computer car, 0 human car
    uint8_t Mode;        // AI_FREE .. AI_TURNING
    uint8_t LaneChange;  // from a change of node to another lane until that node is passed
    uint8_t Yield;       // never set: a car holding its lane behind a slower car
    uint8_t Following;   // a car ahead is in the way (Near)
    uint8_t Pressed;     // a car close behind in the same lane (Near)
    uint8_t Hold;        // never set
    uint8_t SameNode;    // the car ahead drives towards the same node
    int8_t Pedal;        // 1 accelerating, -1 braking, 0 neither
    uint8_t StartRun;    // from the start until the first split line
    uint8_t OnLine;      // the body is fitted to the line exactly
    uint8_t OnTrack;     // at least one wheel on the track
    int8_t Sidestep;
    LineNode* Node;      // the node the car drives towards
    LineNode* PrevNode;  // the node before it
    int32_t LaneLeft, LaneRight;
    int16_t Section;  // section of Node
    uint8_t Spare1, Spare2;
    uint32_t PitBox;             // 0..13
    const int16_t* CurveValues;  // acceleration at the curve's speeds
    const int16_t* CurveSpeeds;  // rising speeds, the last 32767
    int32_t ToNodeX, ToNodeZ;    // Node - position
    int32_t ToNodeDist;
    int16_t HeadingToNode;
    uint16_t SpeedFine;  // Speed << 6
    int16_t Speed;       // world units per step
    uint8_t PitState;    // PIT_NONE .. PIT_LANE_OUT
    int16_t PitTimer;    // steps of the stop still to wait
    int32_t Accel;       // this step's acceleration, in SpeedFine units
    int32_t X, Z;
    int32_t Distance;  // along the lap, 0..LapLength - 1
    int32_t Lateral;   // across from the racing line of the previous section
    uint8_t Position;  // race position 1..n
    uint32_t Laps;     // starts at 1
    uint8_t CarIndex;
    int16_t Heading;    // 4096 per turn, moving along (sin h, -cos h)
    CarAI* Near;        // the car ahead or behind the decisions refer to
    CarAI* LastBehind;  // the car directly behind at the last step
    uint8_t Spare3;
    uint8_t Retired;  // 2 out of the race after hitting a wall
    int16_t Skill;    // 4.12
    int16_t TurnRate;
    uint32_t BehindSteps;    // steps the same car has stayed close behind
    uint32_t YieldSteps;     // steps after which a pressed car on the line gives way
    uint16_t LaneWidth;      // 256
    uint16_t SideWidth;      // 384
    uint16_t FollowGap;      // 640
    uint16_t StepValue;      // 38,400,000 / (216,000 / FrameStep), not read
    uint32_t HeadingFine;    // Heading << 6, 0..2^18 - 1
    int32_t StartX, StartZ;  // where the box manoeuvre began
    int16_t StartHeading;
    int16_t TurnAngle;  // bearing of the box from there, relative to StartHeading
    int32_t Progress;   // box manoeuvre: 0 .. BOX_ARRIVED .. BOX_LEFT
};

extern CarAI CarAIs[MAX_CARS];

// The running order, entries 1..RunningOrderCount: by distance along the lap (TrackOrder) and by
// laps then distance (RaceOrder, giving CarAI.Position). Entry 0 is unused.
extern CarAI* TrackOrder[MAX_CARS + 1];
extern CarAI* RaceOrder[MAX_CARS + 1];
extern int32_t RunningOrderCount;  // set by the grid placement

// Set by the car placement on the bonus circuit, whose boxes are spaced apart differently.
extern uint32_t AiBonusCircuit;

// The acceleration curve every record starts with (the placement points cars at their own).
extern const int16_t DefaultCurveSpeeds[CURVE_POINTS];
extern const int16_t DefaultCurveValues[CURVE_POINTS];

// Sets up all 26 records for a session (called by ResetComputerLines before the grid placement).
void InitComputerCars();

// One step of every computer driver after the start: decisions, node advance, the cars ahead and
// behind, target speeds, distances and laps, the running order and the movement, in that order.
void UpdateComputerDrivers();

// The steps of UpdateComputerDrivers, each over the running order.
void DecideComputerCars();
void AdvanceLineNode();
void FindCarAhead();
void UpdateTargetSpeeds();  // also once by the race reset after the grid placement
void UpdateDistanceAndLaps();
void SortRunningOrder();
void IntegrateComputerCars();

// Tests the decisions use; i is an entry of TrackOrder.
bool StraightAhead(const CarAI& ai, int32_t n);
bool EdgeClear(const CarAI& ai, const LineNode* node);
bool IsLaneClear(int32_t i, const LineNode* node);
bool WantsToOvertake(const CarAI& ai, int32_t dv, int32_t gap);
bool CanLeaveBox(int32_t i);
bool KeepToLine(int32_t i);

// Actions of the decisions.
void SwitchToNode(CarAI& ai, LineNode* node);
void FollowBrake(CarAI& ai, int32_t dv, int32_t gap);
void ApproachPitEntry(int32_t i);
void DriveInPitLane(CarAI& ai);
void StartBoxManeuver(CarAI& ai);

// The acceleration the car's curve gives at its speed, scaled by its skill.
int32_t CurveAtSpeed(const CarAI& ai);

// Puts a car into the pit lane at the first pit-lane node not behind it (human cars asking for a
// stop, and the fuel routine).
void EnterPitLane(CarAI& ai);

// Aims the car at its node: vector, distance, heading and turn rate; marks the node occupied.
void AimAtNode(CarAI& ai);
// The pit-lane step of AdvanceLineNode.
void AdvancePitLane(CarAI& ai);

// Chooses a node to rejoin the line (rejoining computer cars, a human car with every wheel off
// the track, and the lap lines).
void SteerComputerCar(CarAI& ai);

// Puts a car at a position and heading and picks its first node (the grid placement).
void PlaceCarOnTrack(CarAI& ai, int32_t x, int32_t z, int32_t heading);
