// The race's block of working values: the record, the rule set and the circuit, difficulty and
// weather of the race being run. The race program above fills it when a race starts; the race
// simulation and the sound read it.
#pragma once

#include <cstdint>

struct GameRecord;

enum : uint16_t { RACE_SINGLE = 0, RACE_CHAMPIONSHIP = 1, RACE_LADDER = 2 };
enum : uint16_t { CAMERA_CAR = 0, CAMERA_TRACKSIDE = 1 };
enum : int16_t { SESSION_PRACTICE = 0, SESSION_QUALIFY = 1, SESSION_RACE = 2 };
enum : uint8_t { RACE_AUDIO_OFF = 0, RACE_AUDIO_MUSIC = 1, RACE_AUDIO_COMMENTARY = 2 };
constexpr int16_t BONUS_CIRCUIT = 17;

#pragma pack(push, 1)
struct GameVarsBlock {
    uint16_t ArcadeMode;      // 1 arcade rules, 0 Grand Prix rules
    uint16_t RaceType;        // RACE_SINGLE, RACE_CHAMPIONSHIP, RACE_LADDER
    uint16_t CameraMode;      // CAMERA_CAR or CAMERA_TRACKSIDE
    uint16_t Duel;            // 0 full grid, 1 two cars
    int16_t Circuit;          // 0 to 17 (BONUS_CIRCUIT)
    uint16_t TwoMachines;     // 1: two players on two linked machines
    uint16_t LocalPlayer;     // this machine's player slot
    uint16_t Players;         // human players, 1 or 2
    int16_t PlayerDriver[2];  // driver roster index per player, -1 none (a ladder's rival in 1)
    int16_t Session;          // SESSION_PRACTICE, SESSION_QUALIFY, SESSION_RACE
    uint16_t Gears[2];
    uint16_t Brakes[2];
    uint16_t Steering[2];
    uint16_t AnalogTwist[2];
    uint16_t AnalogOrig[2];
    uint16_t AnalogAcc[2];
    uint16_t AnalogBrk[2];
    uint8_t Downforce[2];  // 0 to 4, 4 the least downforce
    uint8_t Fuel[2];       // fuel setting, 100 when fuel is off
    uint8_t StartFuel[2];  // Fuel as set up, put back before each session
    uint8_t Sound;         // RACE_AUDIO_OFF, RACE_AUDIO_MUSIC, RACE_AUDIO_COMMENTARY
    uint8_t SpeedUnits;
    uint8_t ScreenTilt;
    uint8_t DrawDistance;
    uint8_t CameraLocked;
    uint8_t HudStyle;
    uint8_t PlayerArrow;
    uint8_t RacingLine;     // the racing-line aid
    uint8_t Filtering;      // texture filtering, 0 or 1
    uint8_t LadderChances;  // ladder retries left
    uint16_t RaceLaps;
    GameRecord* Record;  // the record this race works on
    uint16_t Weather;    // 0 dry, 1 wet
    uint16_t Damage;
    uint16_t FuelLoad;    // 1 when fuel weight counts
    uint16_t Difficulty;  // 0 easy, 1 medium, 2 hard
    uint16_t Tyres;
    uint16_t NumCars;      // cars in the session, at most 26
    uint16_t ViewedCar;    // followed by the camera and the head-up display
    uint16_t ListenerCar;  // heard: engine and commentary
    uint16_t RaceExit;     // exit code; 0 while a session runs
    uint16_t LastRaceExit;
    uint32_t StartTime;  // race-clock ms of the start
    uint16_t StartStage;
    uint16_t QualifyCount;  // rows of the qualifying-time list
    uint16_t RaceWon;       // 1 once the winner has taken the flag
    void (*PageDraw)();     // draw callback of the running in-race page
    int16_t Round;          // series round from 1, -1 none pending
    uint16_t Rounds;
    uint32_t TimeLimit;  // session time limit, ms
    uint16_t DemoMode;   // 1 in a demo race
    uint32_t IdleReload;
    uint32_t IdleCounter;
    uint16_t PageMode;     // 1 while a page with the result prompt runs
    int32_t EngineRevs;    // the viewed car's revs for the rev counter
    uint16_t RandomOrder;  // 1: circuits from the record's circuit order
    uint8_t SoundFade;     // 1: fade the race sound out
    uint8_t Language;      // text language 0 to 5
    uint8_t EndDone;       // 1 once the end of the race session was processed
    uint32_t RaceDistance;
    uint16_t OutOfFuelTimer;
    uint32_t FlashCounter;    // game steps run while not paused
    uint16_t ArcadePitValue;  // arcade pit-entry bonus, seconds
};
#pragma pack(pop)
// Two of the fields are pointers. With 4-byte pointers the fields come to 147 bytes (the block is
// also quoted at 179, which its field list does not reach); with our 8-byte pointers, 155.
static_assert(sizeof(GameVarsBlock) == 155);

inline GameVarsBlock GameVars{};
