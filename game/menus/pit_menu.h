// The pit-stop menu of a human car standing in its box: nine icons to repair the wings, change
// the tyres, fill or drain the fuel, change the downforce and leave; its logic every game step
// for each human car in its box, its drawing every frame for the viewed car.
#pragma once

#include <cstdint>

constexpr int32_t PIT_ITEMS = 9;

// The items, Column + 3 x Row.
enum : int32_t {
    PIT_FRONT_WING = 0,
    PIT_GO = 1,
    PIT_REAR_WING = 2,
    PIT_SLICKS = 3,
    PIT_FUEL = 4,
    PIT_WETS = 5,
    PIT_MORE_DOWNFORCE = 6,
    PIT_DOWNFORCE = 7,
    PIT_LESS_DOWNFORCE = 8,
};

// PitMenu.ItemState
enum : uint16_t {
    PIT_ITEM_IDLE = 0,
    PIT_ITEM_WORKING = 1,   // the fuel: filling
    PIT_ITEM_DONE = 2,      // the fuel: stopped
    PIT_ITEM_DRAINING = 3,  // the fuel only
};

// Fuel in 16.16: a full tank, the least the drain leaves, a step of the fuel job.
constexpr int32_t PIT_FUEL_FULL = 50 << 16;
constexpr int32_t PIT_FUEL_LEAST = 2 << 16;
constexpr int32_t PIT_FUEL_STEP = 8192;
constexpr int32_t PIT_NEW_TYRES = 819200;  // 12.5

// One player's menu, indexed by the car's controller row.
struct PitMenu {
    int16_t Column;  // highlighted column 0 to 2
    int16_t Row;     // highlighted row 0 to 2
    uint8_t HighlightRed, HighlightGreen, HighlightBlue;
    uint16_t ItemState[PIT_ITEMS];
    uint16_t ItemTimer[PIT_ITEMS];  // game steps left of the item's job, 0 none
    uint8_t Pulse;                  // 0 to 63, the "WORKING" colour
    uint8_t PulseFalling;
};
extern PitMenu PitMenus[2];

// The job time of an item in sixtieths of a second (0 for the items without a job).
int32_t PitJobTime(int32_t item);

// A car of pad row `row` enters the pit lane: every item idle and no job, FUEL stopped when the
// tank holds more than 47.5, the cursor on FUEL. Installed as the pit entry's hook.
void ResetPitMenu(int32_t row, bool fuelDone);
// Every game step for a human car in its box with a stop request, with the car's pressed buttons
// in MenuPads[0]: cursor, choices and the running jobs.
void UpdatePitMenu(int32_t car);
// The fuel job of the car's menu, every step, with the FUEL item.
void TickPitFuel(int32_t car, int32_t item);
// A job of the menu being updated has ended: a cursor resting on that item moves to GO.
void FinishPitStop(int32_t item);
// Every frame while the viewed human car stands in its box: icons, labels, gauges, the fuel bar
// and the pulsing "WORKING" of the running jobs.
void BuildPitMenu(int32_t car);
// The race simulation's calls into the menu (the pit entry's reset and the box's step).
void InstallPitMenu();
