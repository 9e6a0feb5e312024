// The season's people: the 35 drivers and the 13 teams, filled from constants, and the name texts
// the pages and the commentary take from them.
#pragma once

#include <cstdint>

#include "platform/game_record.h"  // DRIVER_COUNT, TEAM_COUNT

#pragma pack(push, 1)
// One driver. Names are upper case; Middle is the empty text for all but three drivers.
struct DriverRosterEntry {
    uint8_t Team;       // team number 0 to 12
    uint8_t CarNumber;  // the race number painted on the car
    uint8_t CarIndex;   // the car the driver drives in the current race (set by the placement)
    const char* First;
    const char* Middle;
    const char* Surname;
    uint8_t Rating;  // 70 to 100
};

// One team: its name and engine maker (upper case), its two race numbers, the car models the
// model loader gives it, its rating and the engine figure the engine sound reads.
struct TeamRosterEntry {
    const char* Name;
    const char* Engine;
    uint8_t Car1, Car2;
    uint16_t Models[3];
    uint16_t Rating;       // 1 to 100
    uint16_t EngineValue;  // 9150 to 12000
};
#pragma pack(pop)

extern DriverRosterEntry DriverRoster[DRIVER_COUNT];
extern TeamRosterEntry TeamRoster[TEAM_COUNT];

// Fill every entry of their table from the season's constants; CarIndex and Models are left as
// they are. The front end, the hiscores and the race's track loader call them before use.
void InitDriverRoster();
void InitTeamRoster();

// Set one entry (a number outside the table changes nothing).
void SetDriver(int32_t driver, const char* first, const char* middle, const char* surname,
               uint8_t team, uint8_t carNumber, uint8_t rating);
void SetTeam(int32_t team, const char* name, const char* engine, uint8_t car1, uint8_t car2,
             uint16_t rating, uint16_t engineValue);

// The driver's surname ("" for a number outside the table).
const char* GetDriverSurname(int32_t driver);

// "E. MARWOOD": the first letter of the first name, a full stop, a blank and the surname. The text
// lies at the top of the memory pool without being reserved, so it lasts only until the next
// allocation and the next call overwrites it; a caller that keeps it copies it.
const char* GetDriverShortName(int32_t driver);
