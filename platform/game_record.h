// The game record: every option, choice, series progress and hiscore table, stored byte for byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// What the sequence runner runs after a race or for the credits (GameRecord.SequenceKind).
enum : uint8_t {
    SEQUENCE_ARCADE_HISCORE = 0,
    SEQUENCE_GP_HISCORE = 1,
    SEQUENCE_CREDITS = 2,
    SEQUENCE_GP_HISCORE_CREDITS = 3,
    SEQUENCE_ARCADE_HISCORE_CREDITS = 4,
};

// PendingResult.Kind: which table of the result's rule set the result goes to.
enum : uint8_t {
    RESULT_SINGLE_RACE = 0,
    RESULT_LADDER = 1,
    RESULT_CHAMPIONSHIP = 2,
};

constexpr uint32_t GAME_RECORD_SIZE = 3112;
constexpr uint16_t START_UP_RANDOM_SEED = 12345;

constexpr int32_t LANGUAGE_COUNT = 6;  // English, French, German, Spanish, Italian, second English
constexpr int32_t TEAM_COUNT = 13;     // team roster
constexpr int32_t DRIVER_COUNT = 35;   // driver roster
constexpr int32_t CIRCUIT_COUNT = 18;  // 17 season circuits and the bonus circuit
constexpr int32_t KEY_PRESET_COUNT = 8;      // key-binding presets
constexpr int32_t MUSIC_COUNT = 12;          // music numbers of the play list
constexpr int32_t CAMERA_PRESET_COUNT = 15;  // viewing camera presets
constexpr int32_t HIDDEN_MODE_COUNT = 11;    // hidden modes, one CheatMode bit each
constexpr int32_t SEASON_ROUNDS = 17;        // rounds of a full championship
constexpr int32_t LADDER_ROUNDS = 12;        // rounds of the ladder

constexpr int32_t CD_PLAY_LIST_LENGTH = 32;
constexpr int32_t SCREEN_HISTORY_LENGTH = 16;
constexpr int32_t HISCORE_ROWS = 8;
constexpr int32_t HISCORE_CIRCUITS = CIRCUIT_COUNT;

constexpr int8_t ROUND_NONE = -1;       // GameRecord.Round: no series under way
constexpr uint8_t TRACK_NONE = 255;     // GameRecord.Track: the series' order decides
constexpr int8_t SECOND_CAR_NONE = -1;  // GameRecord.Team2 / Driver2: no second car
constexpr int8_t PLAY_LIST_END = -1;    // ends GameRecord.CdPlayList

constexpr uint32_t HISCORE_NO_TIME = 599999;  // 9:59.999, the lap time of an empty row
constexpr char HISCORE_EMPTY_MARK = '-';      // first initial of an empty row

#pragma pack(push, 1)

// One row of a hiscore table: a best lap, or the two scores of a championship or ladder.
struct HiscoreRow {
    char Initials[3];  // upper-case letters; "-" in the first byte marks an empty row
    uint8_t Driver;    // driver roster index, 0 to 34
    // The two kinds of row share the last four bytes (the scores are a compiler extension, kept
    // quiet here, so that both read as fields of the row).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wnested-anon-types"
#endif
    union {
        uint32_t LapTime;  // best-lap tables: milliseconds, HISCORE_NO_TIME for none
        __extension__ struct {
            uint16_t ScoreA;  // championship: final position; ladder: rung reached (1 = best)
            uint16_t ScoreB;  // points of the player's driver
        };
    };
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
};
static_assert(sizeof(HiscoreRow) == 8);
static_assert(offsetof(HiscoreRow, Initials) == 0);
static_assert(offsetof(HiscoreRow, Driver) == 3);
static_assert(offsetof(HiscoreRow, LapTime) == 4);
static_assert(offsetof(HiscoreRow, ScoreA) == 4);
static_assert(offsetof(HiscoreRow, ScoreB) == 6);

// The six hiscore tables; row 0 of each table is the best.
struct HiscoreTables {
    HiscoreRow ArcadeLaps[HISCORE_CIRCUITS][HISCORE_ROWS];     // by circuit id
    HiscoreRow GrandPrixLaps[HISCORE_CIRCUITS][HISCORE_ROWS];  // by circuit id
    HiscoreRow ArcadeChampionship[HISCORE_ROWS];
    HiscoreRow GrandPrixChampionship[HISCORE_ROWS];
    HiscoreRow ArcadeLadder[HISCORE_ROWS];
    HiscoreRow GrandPrixLadder[HISCORE_ROWS];
};
static_assert(sizeof(HiscoreTables) == 2560);
static_assert(offsetof(HiscoreTables, ArcadeLaps) == 0);
static_assert(offsetof(HiscoreTables, GrandPrixLaps) == 1152);
static_assert(offsetof(HiscoreTables, ArcadeChampionship) == 2304);
static_assert(offsetof(HiscoreTables, GrandPrixChampionship) == 2368);
static_assert(offsetof(HiscoreTables, ArcadeLadder) == 2432);
static_assert(offsetof(HiscoreTables, GrandPrixLadder) == 2496);

// The result of the last qualifying race, waiting for the hiscore entry.
struct PendingResult {
    uint32_t Time;    // single race: the player's best lap in milliseconds
    uint16_t Driver;  // the player's driver roster index, 0 to 34
    uint16_t ScoreA;  // finishing position, ladder rung or championship position
    uint16_t ScoreB;  // the player's championship points
    uint8_t Circuit;  // circuit id of the race, 0 to 17
    uint8_t Kind;     // RESULT_SINGLE_RACE, RESULT_LADDER or RESULT_CHAMPIONSHIP
};
static_assert(sizeof(PendingResult) == 12);
static_assert(offsetof(PendingResult, Time) == 0);
static_assert(offsetof(PendingResult, Driver) == 4);
static_assert(offsetof(PendingResult, ScoreA) == 6);
static_assert(offsetof(PendingResult, ScoreB) == 8);
static_assert(offsetof(PendingResult, Circuit) == 10);
static_assert(offsetof(PendingResult, Kind) == 11);

// The record itself. The ranges after the fields are the values a loaded slot may hold; a value
// outside them is put back to the default (SanitizeGameRecord). "any" means no check.
struct GameRecord {
    uint8_t LoadDefaults;     // 1: the next front-end start writes the defaults (any)
    uint8_t SequenceKind;     // SEQUENCE_*, 0..4
    uint8_t IdleRuns;         // front-end idle time-outs so far (any)
    uint8_t Language;         // 0..5
    uint8_t DemoMode;         // 1: the next race is a demo race (any)
    uint16_t RandomSeed;      // seed of GameRandom (any)
    uint8_t Reserved007[92];  // never read or written
    uint8_t Reserved063[15];  // written on leaving for a race and on an aborted race; never read
    uint32_t ScreenWidth;     // never read (any)
    uint32_t ScreenHeight;    // never read (any)
    uint8_t Reserved07A[17];  // never read; the defaults write a u32 0 at byte 13 (record 087)
    uint8_t CtrlConfig;       // key-binding preset, 0..7
    uint8_t AnalogTwist;      // analogue pad settings (any)
    uint8_t AnalogOrig;
    uint8_t AnalogAcc;
    uint8_t AnalogBrk;
    uint8_t CdMode;            // 0 effects only, 1 CD music, 2 commentary: 0..2
    uint8_t MusicVolume;       // percent, 0..100
    uint8_t CommentaryVolume;  // percent, 0..100
    uint8_t InCarVolume;       // percent, 0..100
    uint8_t AmbientVolume;     // percent, 0..100
    uint8_t EffectMode;        // speaker mode 1, 2, 4 or 5
    uint8_t CdPlayMode;        // 0 in order, 1 shuffled, 2 programmed: 0..2
    // Music numbers 0..11 in play order, ended by -1 within the list: 12 in order, 24 shuffled, a
    // programme of up to 31.
    int8_t CdPlayList[CD_PLAY_LIST_LENGTH];
    uint8_t Gears[2];                               // per player: 0 manual, 1 automatic
    uint8_t Steer[2];                               // per player: 0..1
    uint8_t Brakes[2];                              // per player: 0..1
    uint8_t Downforce[2];                           // per player: 0..4
    uint8_t Fuel[2];                                // per player: 4..100 (4 = fuel off)
    uint8_t Weather;                                // 0 dry, 1 wet, 2 per round: 0..2
    uint8_t Tyres;                                  // 0..1
    uint8_t Damage;                                 // 0..1
    uint8_t Laps;                                   // percent of the circuit's laps, 5..100
    uint8_t Order;                                  // 0..1
    uint8_t Boost;                                  // 0..1
    uint8_t ScreenX;                                // picture offset (any)
    uint8_t ScreenY;                                // picture offset (any)
    uint8_t TwoPlayer;                              // 0..1
    uint8_t ArcadeMode;                             // 1 Arcade, 0 Grand Prix: 0..1
    uint8_t GameType;                               // 0 single race, 1 championship, 2 ladder: 0..2
    uint8_t Difficulty;                             // 0..2
    uint8_t Rounds;                                 // rounds of a championship, 1..17
    uint8_t Duel;                                   // 0..1
    uint8_t SeasonRounds;                           // 0..17 (0 becomes 17 at front-end start)
    int8_t Team1;                                   // 0..12
    int8_t Team2;                                   // 0..12, or -1
    int8_t Driver1;                                 // 0..34
    int8_t Driver2;                                 // 0..34, or -1
    uint8_t Track;                                  // 0..17, or TRACK_NONE
    uint8_t Session;                                // 0 practice, 1 qualifying, 2 race: 0..2
    uint8_t StartSession;                           // never read (any)
    HiscoreTables Hiscores;                         // driver bytes 0..34
    int8_t Round;                                   // -1, or 1..18 (1..12 in a ladder)
    uint8_t DriverPoints[DRIVER_COUNT];             // any
    uint8_t Reserved0AFB[4];                        // never read
    uint8_t MachineNumber;                          // 0 server, 1 client: 0..1
    uint8_t ScreenHistoryDepth;                     // entries in the menu back stack, 0..16
    uint16_t ScreenHistory[SCREEN_HISTORY_LENGTH];  // screen numbers, 0..255
    uint8_t WetRounds[18];                          // wet flag per round, 0..1
    uint8_t CircuitOrder[18];                       // circuit per round of a random order, 0..17
    uint8_t CameraPreset;                           // 0..14
    uint8_t SpeedUnits;                             // non-zero kilometres per hour (any)
    uint8_t ScreenTilt;                             // 0..1
    uint8_t DrawDistance;                           // 0..3
    uint8_t CameraLocked;                           // 0..1
    uint8_t HudStyle;                               // 0..3
    uint8_t PlayerArrow;                            // 0..1
    uint8_t DisplayFlags;                // bit 0 racing line, bit 1 texture filtering (any)
    uint8_t LadderChances;               // any
    uint16_t CustomCamera[4];            // any
    uint16_t CheatMode;                  // bit i = hidden mode i, bits 0..10
    uint8_t Reserved0B58[128];           // never accessed
    struct PendingResult PendingResult;  // driver 0..34, circuit 0..17, kind 0..2
    uint32_t ButtonMap[16];              // any
    uint8_t AxisMap[4];                  // any
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");
static_assert(std::is_trivially_copyable_v<GameRecord>);
static_assert(sizeof(GameRecord) == GAME_RECORD_SIZE);
static_assert(offsetof(GameRecord, LoadDefaults) == 0x000);
static_assert(offsetof(GameRecord, SequenceKind) == 0x001);
static_assert(offsetof(GameRecord, IdleRuns) == 0x002);
static_assert(offsetof(GameRecord, Language) == 0x003);
static_assert(offsetof(GameRecord, DemoMode) == 0x004);
static_assert(offsetof(GameRecord, RandomSeed) == 0x005);
static_assert(offsetof(GameRecord, Reserved007) == 0x007);
static_assert(offsetof(GameRecord, Reserved063) == 0x063);
static_assert(offsetof(GameRecord, ScreenWidth) == 0x072);
static_assert(offsetof(GameRecord, ScreenHeight) == 0x076);
static_assert(offsetof(GameRecord, Reserved07A) == 0x07a);
static_assert(offsetof(GameRecord, CtrlConfig) == 0x08b);
static_assert(offsetof(GameRecord, AnalogTwist) == 0x08c);
static_assert(offsetof(GameRecord, AnalogOrig) == 0x08d);
static_assert(offsetof(GameRecord, AnalogAcc) == 0x08e);
static_assert(offsetof(GameRecord, AnalogBrk) == 0x08f);
static_assert(offsetof(GameRecord, CdMode) == 0x090);
static_assert(offsetof(GameRecord, MusicVolume) == 0x091);
static_assert(offsetof(GameRecord, CommentaryVolume) == 0x092);
static_assert(offsetof(GameRecord, InCarVolume) == 0x093);
static_assert(offsetof(GameRecord, AmbientVolume) == 0x094);
static_assert(offsetof(GameRecord, EffectMode) == 0x095);
static_assert(offsetof(GameRecord, CdPlayMode) == 0x096);
static_assert(offsetof(GameRecord, CdPlayList) == 0x097);
static_assert(offsetof(GameRecord, Gears) == 0x0b7);
static_assert(offsetof(GameRecord, Steer) == 0x0b9);
static_assert(offsetof(GameRecord, Brakes) == 0x0bb);
static_assert(offsetof(GameRecord, Downforce) == 0x0bd);
static_assert(offsetof(GameRecord, Fuel) == 0x0bf);
static_assert(offsetof(GameRecord, Weather) == 0x0c1);
static_assert(offsetof(GameRecord, Tyres) == 0x0c2);
static_assert(offsetof(GameRecord, Damage) == 0x0c3);
static_assert(offsetof(GameRecord, Laps) == 0x0c4);
static_assert(offsetof(GameRecord, Order) == 0x0c5);
static_assert(offsetof(GameRecord, Boost) == 0x0c6);
static_assert(offsetof(GameRecord, ScreenX) == 0x0c7);
static_assert(offsetof(GameRecord, ScreenY) == 0x0c8);
static_assert(offsetof(GameRecord, TwoPlayer) == 0x0c9);
static_assert(offsetof(GameRecord, ArcadeMode) == 0x0ca);
static_assert(offsetof(GameRecord, GameType) == 0x0cb);
static_assert(offsetof(GameRecord, Difficulty) == 0x0cc);
static_assert(offsetof(GameRecord, Rounds) == 0x0cd);
static_assert(offsetof(GameRecord, Duel) == 0x0ce);
static_assert(offsetof(GameRecord, SeasonRounds) == 0x0cf);
static_assert(offsetof(GameRecord, Team1) == 0x0d0);
static_assert(offsetof(GameRecord, Team2) == 0x0d1);
static_assert(offsetof(GameRecord, Driver1) == 0x0d2);
static_assert(offsetof(GameRecord, Driver2) == 0x0d3);
static_assert(offsetof(GameRecord, Track) == 0x0d4);
static_assert(offsetof(GameRecord, Session) == 0x0d5);
static_assert(offsetof(GameRecord, StartSession) == 0x0d6);
static_assert(offsetof(GameRecord, Hiscores) == 0x0d7);
static_assert(offsetof(GameRecord, Hiscores.GrandPrixLaps) == 0x557);
static_assert(offsetof(GameRecord, Hiscores.ArcadeChampionship) == 0x9d7);
static_assert(offsetof(GameRecord, Hiscores.GrandPrixChampionship) == 0xa17);
static_assert(offsetof(GameRecord, Hiscores.ArcadeLadder) == 0xa57);
static_assert(offsetof(GameRecord, Hiscores.GrandPrixLadder) == 0xa97);
static_assert(offsetof(GameRecord, Round) == 0xad7);
static_assert(offsetof(GameRecord, DriverPoints) == 0xad8);
static_assert(offsetof(GameRecord, Reserved0AFB) == 0xafb);
static_assert(offsetof(GameRecord, MachineNumber) == 0xaff);
static_assert(offsetof(GameRecord, ScreenHistoryDepth) == 0xb00);
static_assert(offsetof(GameRecord, ScreenHistory) == 0xb01);
static_assert(offsetof(GameRecord, WetRounds) == 0xb21);
static_assert(offsetof(GameRecord, CircuitOrder) == 0xb33);
static_assert(offsetof(GameRecord, CameraPreset) == 0xb45);
static_assert(offsetof(GameRecord, SpeedUnits) == 0xb46);
static_assert(offsetof(GameRecord, ScreenTilt) == 0xb47);
static_assert(offsetof(GameRecord, DrawDistance) == 0xb48);
static_assert(offsetof(GameRecord, CameraLocked) == 0xb49);
static_assert(offsetof(GameRecord, HudStyle) == 0xb4a);
static_assert(offsetof(GameRecord, PlayerArrow) == 0xb4b);
static_assert(offsetof(GameRecord, DisplayFlags) == 0xb4c);
static_assert(offsetof(GameRecord, LadderChances) == 0xb4d);
static_assert(offsetof(GameRecord, CustomCamera) == 0xb4e);
static_assert(offsetof(GameRecord, CheatMode) == 0xb56);
static_assert(offsetof(GameRecord, Reserved0B58) == 0xb58);
static_assert(offsetof(GameRecord, PendingResult) == 0xbd8);
static_assert(offsetof(GameRecord, ButtonMap) == 0xbe4);
static_assert(offsetof(GameRecord, AxisMap) == 0xc24);

// The one working record, placed in the main buffer at start-up.
extern GameRecord* Record;

// The next game random number, 0 to 65535: Record->RandomSeed = seed x 37 + 9 (16 bits). The
// only generator for anything two linked machines must agree on.
uint16_t GameRandom();

// low + rand() mod (high - low + 1), all taken as 16-bit signed values; low when the range is
// empty. This is the machine's own generator (the C library's, seeded from the clock at
// start-up), not the record's: it never feeds the simulation, only choices that need not agree
// between linked machines or between a race and its replay, such as the loading picture.
int16_t RandomRange(int16_t low, int16_t high);

// Puts every field of a record that selects a table entry, a text or a list element back into
// the range noted beside it: a field outside its range gets its default. `language` is the
// fallback for Language (the one read from the language file). Returns how many fields it reset.
int32_t SanitizeGameRecord(GameRecord* record, uint8_t language);

// Prints the record's options through DebugPrint; the front end calls it when it leaves.
void DumpGameRecord();

// Fills the working record with a fixed hiscore result, for trying the hiscore entry by hand.
void SetupHiscoreTest();

// The save file's slots hold copies of the record; their functions come with it.
#include "platform/save_file.h"
