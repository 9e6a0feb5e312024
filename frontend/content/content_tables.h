// The front end's information tables of teams, drivers, circuits and music, filled at every front
// end start in the record's language, and the page state that starts with them.
#pragma once

#include <cstdint>

#include "race/game_vars_block.h"  // BONUS_CIRCUIT
#include "platform/game_record.h"

constexpr int32_t BACKDROP_COUNT = TEAM_COUNT;
constexpr uint8_t NO_RECORD_HOLDER = 255;
constexpr int32_t CD_PROGRAM_MAX = 31;  // programme entries in use at most

struct TeamInfo {
    char Name[16];         // upper case
    char EngineMaker[16];  // upper case
    char Chassis[32];      // the car's name
    char EngineModel[32];
    char LastPlace[8];  // placing in last season's constructors' championship, as an ordinal
    char Layout[12];    // cylinder layout
    char Valves[4];
    char Capacity[12];
    uint8_t SelectedDriver;  // driver last chosen in this team (starts as its first driver)
    uint8_t FirstDriverId;
    uint8_t DriverCount;  // 2 to 4
    uint8_t PairOffset;   // the driver view shows drivers FirstDriverId + offset and the next
};

struct DriverInfo {
    char FirstName[16];
    char Surname[16];
    char Nationality[16];  // in the record's language
    uint16_t Starts;
    uint16_t Wins;
    uint16_t Poles;
    char LastPlace[6];  // best position as an ordinal; "N/A" ("-" in German) for a newcomer
};

struct CircuitInfo {
    char Country[16];  // in the record's language
    char Circuit[20];
    char LapLength[8];  // kilometres
    char LapRecord[10];
    uint8_t RecordHolder;  // driver who won here last season, NO_RECORD_HOLDER for none
};

extern TeamInfo TeamInfoTable[TEAM_COUNT];
extern DriverInfo DriverInfoTable[DRIVER_COUNT];
extern CircuitInfo CircuitInfoTable[CIRCUIT_COUNT];
extern char MusicTitles[MUSIC_COUNT][32];
extern char MusicArtists[MUSIC_COUNT][32];
extern uint8_t TeamInfoCount, DriverInfoCount, CircuitInfoCount, MusicTitleCount;

extern char HiddenModeNames[HIDDEN_MODE_COUNT][32];
// The team backdrops' picture names, "CASBAK": three letters of the team and "BAK". (The race's
// sky has backdrops of its own, hence the longer name.)
extern char TeamBackdropNames[BACKDROP_COUNT][9];
extern uint16_t BackdropIndex;  // the backdrop behind the screens, 0 to 12

// The controller page's choice: 0 keyboard, 1 digital joystick, 2 analogue joystick.
extern uint8_t ControllerType;

// The CD player page.
enum : uint8_t { CD_STOPPED = 0, CD_PLAYING = 1, CD_PAUSED = 2 };
extern uint8_t CdPlayerState;
extern uint8_t CdTrackCursor;                  // the selected music number, 0 to 11
extern uint8_t CdTrackTop;                     // first of the five visible rows of the track list
extern uint8_t CdLoadedTrack;                  // the music number last started on the page
extern uint8_t CdPlayDelay;                    // frames during which a play request is ignored
extern int8_t CdProgram[CD_PLAY_LIST_LENGTH];  // programmed music numbers, -1 where unused
extern uint16_t CdProgramLength;               // at most CD_PROGRAM_MAX
extern uint8_t CdProgramCursor;  // number (from 1) of the selected entry, 0 when empty
extern uint8_t CdProgramTop;     // first of the five visible programme rows

// The set-up of every front-end start: the counters, the pages' start values, the CD programme
// from the record, the four tables, the backdrop and the names. Sets CircuitCount to 17.
void InitFrontEndContent();

void InitMusicTitles();
void InitTeamInfo();
void InitCircuitInfo();

// The row fillers. Every text is copied into its field cut to the field's size; a row past the
// table's end is not written.
void AddTeamInfo(const char* name, const char* engineMaker, const char* chassis,
                 const char* engineModel);
void AddTeamInfoDetails(const char* placeEnglish, const char* placeGerman, const char* layout,
                        const char* valves, const char* capacity);
void AddDriverInfo(const char* firstName, const char* surname, uint16_t starts, uint16_t wins,
                   uint16_t poles, const char* placeEnglish, const char* placeGerman);
void AddDriverNationality(const char* english, const char* french, const char* german,
                          const char* spanish, const char* italian);
void AddCircuitInfo(const char* circuit, const char* lapLength, const char* lapRecord,
                    uint8_t recordHolder);
void AddCircuitCountry(const char* english, const char* french, const char* german,
                       const char* spanish, const char* italian);

// Rows by a number read from the record (which may come from a loaded file): nullptr for a
// number outside the table.
const TeamInfo* TeamInfoRow(int32_t team);
const DriverInfo* DriverInfoRow(int32_t driver);
const CircuitInfo* CircuitInfoRow(int32_t circuit);
// The title and artist of a music number; a single blank outside 0 to 11.
const char* MusicTitle(int32_t music);
const char* MusicArtist(int32_t music);

// The team a driver drives for: the last team whose first driver is not above it (0 for a
// number outside the table).
int32_t TeamOfDriver(int32_t driver);

// The season's driver and team rosters, filled from their constants.
void SetupRosters();

// The driver number of a team's first driver, from the driver roster (0 for a team it lacks).
int32_t TeamFirstDriver(int32_t team);
