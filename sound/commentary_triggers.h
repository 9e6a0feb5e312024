// What the commentator says about the watched car and the race: the triggers that compare the
// car with the previous frame and raise commentary events, and the spoken call-outs.
#pragma once

#include <cstdint>

// What the triggers and call-outs remember from frame to frame (cleared at each session's sound
// set-up, apart from the last pit state).
struct CommentaryMemoryBlock {
    uint16_t FrameCounter;       // +1 every frame of UpdateCommentary; starts at 20
    uint16_t CalloutCounter;     // +1 a frame; starts at 10; 0 once the watched car's race ends
    uint8_t RunningOrderState;   // 0 idle, 1..6 the place to announce next
    uint16_t RunningOrderDelay;  // frames before the next step
    uint8_t RunningOrderSet;     // 0..3: which set of place phrases the call-out speaks
    uint16_t RunningOrderDrivers[6];
    uint8_t NeighbourState;  // 0 idle, 1 the car ahead, 2 the watched car, 3 the car behind
    uint16_t NeighbourDelay;
    uint16_t NeighbourDrivers[3];  // in places P - 1, P and P + 1
    int16_t NeighbourPlace;        // P, the watched car's place
    uint8_t WinnerSaid, SecondSaid, ThirdSaid;
    uint8_t PlaceTimer;   // frames before a change of place is commented
    int8_t PlaceBalance;  // places gained (+) or lost (-) since the last comment
    uint8_t FirstSixSaid, LeadSaid;
    uint16_t LastLaps;
    uint8_t LastWatchedCar, LastCarAhead, LastPlace;
    uint32_t LastLineTime;
    int32_t LastRacePlace;
    uint32_t LastLapTime;
    int32_t LastGap;
    uint8_t GapKnown;  // 1 when LastGap was measured to the car ahead at a line of the same kind
    uint16_t GridOrder[26];  // driver numbers in qualifying order
    uint16_t GearWindow, GearQuiet, GearGap;
    int8_t LastGearSaid;  // -1 none
};
extern CommentaryMemoryBlock CommentaryMemory;
// The watched car's pit state seen last; kept from session to session.
extern int16_t LastPitState;

// At each session's sound set-up: clears the commentary memory (and the race-over flag), has the
// event handler end with UpdateCommentary, and remembers the watched car (its laps, place, line
// time and the car ahead) and the grid order.
void ResetCommentaryMemory();
void PrimeCommentaryTriggers(int32_t watched_car);

// Every frame once the race clock is 2,000 ms past the start, in this order. When the watched
// car has changed, UpdateCommentaryTriggers drops the pending events and primes the memory for
// the new car, whose triggers run from the next frame.
void UpdateCommentaryTriggers();
void TimingLineTriggers();

// Once a frame, at the end of the event handler: fillers and call-outs.
void UpdateCommentary();

// The parts of the two above, by session.
void PitStopTriggers();
void PositionTriggers();
void LapCountTriggers();
void PracticeTimeTriggers();
void QualifyingTimeTriggers();
void RaceGapTriggers(int32_t gap);
void RunningOrderCallout();
void NeighbourCallout();
void FinishCallout();
void GearCallout();
