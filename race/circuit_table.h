// The 18 circuits of the season (17 championship rounds and the bonus circuit): their fixed
// description, and the one record the race works on, selected by circuit, difficulty and weather.
#pragma once

#include <cstdint>

#include "platform/game_record.h"  // CIRCUIT_COUNT

constexpr uint8_t REAL_TIMES_END = 35;  // the driver byte ('#') of the row that ends a table
constexpr uint32_t NO_POLE_TIME = 32999999;

#pragma pack(push, 1)
// One real qualifying time of a circuit: the race number (not read by the race), the driver and
// the lap time in ms.
struct RealTimeRow {
    uint8_t CarNumber;
    uint8_t Driver;
    uint32_t Time;
};
#pragma pack(pop)
static_assert(sizeof(RealTimeRow) == 6);

struct CircuitRecord {
    const char* Directory;    // data directory under INGAME, upper case, at most 12 characters
    const char* CircuitName;  // shown by the race's intro and result pages
    const char* EventName;
    int32_t ReferenceLap;     // ms, scaled by difficulty and weather
    int32_t ReferenceSplit1;  // ms from the start line to split 1, scaled
    int32_t ReferenceSplit2;  // ms from the start line to split 2, scaled
    uint8_t Laps;             // laps of a full-length race
    char BackdropLetter;      // first letter of the 16 backdrop sprite names
    int16_t DomeLow;          // lower ring of the sky dome (table value x 16)
    int16_t DomeHigh;         // upper ring ((table value + 12) x 16)
    uint32_t SkyColour;       // dry sky, 0xRRGGBB
    uint32_t HorizonColour;   // dry horizon and background, 0xRRGGBB
    const RealTimeRow* RealTimes;
    int16_t GridSide;     // sideways offset of the grid slots
    int16_t GridForward;  // forward offset of the grid slots
    int32_t PoleGap;      // fastest real time minus the unscaled reference lap, ms
    int32_t SkyNumber;    // selects the dry sky texture "sky%d"
};

extern CircuitRecord CurrentCircuit;

// The values of one row of the circuit table, before any scaling (times in ms, colours 0xRRGGBB,
// dome heights as the table gives them).
struct CircuitRow {
    const char* Directory;
    const char* CircuitName;
    const char* EventName;
    uint8_t Laps;
    int32_t ReferenceLap, Split1, Split2;
    char BackdropLetter;
    int16_t DomeLow, DomeHigh;
    uint32_t SkyColour, HorizonColour;
    int16_t GridSide, GridForward;
    int32_t SkyNumber;
    const RealTimeRow* RealTimes;
};

// The fixed row of a circuit id 0 to 17, or nullptr.
const CircuitRow* CircuitTableRow(int32_t id);

// Stores a row's values in CurrentCircuit, scaling the three reference times by the difficulty and
// weather of GameVars (110, 105 or 100 % from easy to hard, and 110 % of that in the wet) and
// computing PoleGap from the unscaled reference lap.
void SetCircuitRecord(const char* directory, int32_t referenceLap, int32_t split1, int32_t split2,
                      uint8_t laps, char backdropLetter, int16_t domeLow, int16_t domeHigh,
                      uint32_t skyColour, uint32_t horizonColour, const RealTimeRow* realTimes,
                      int16_t gridSide, int16_t gridForward, int32_t skyNumber);

// Sets the two names of CurrentCircuit; each row calls it right after SetCircuitRecord.
void SetCircuitNames(const char* eventName, const char* circuitName);

// Fills CurrentCircuit from the row of GameVars.Circuit; an id outside 0..17 leaves it as it was.
void SelectCircuit();

// The percentage the reference times are scaled by for a difficulty (0 easy to 2 hard) and weather.
int32_t ReferenceTimeScale(int32_t difficulty, bool wet);
