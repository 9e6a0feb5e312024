// The race's working values from the game record, and the rounds of a series.
#include "game/race/game_vars.h"

#include <cstring>

#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/link.h"
#include "platform/picture_offset.h"
#include "race/rosters.h"

const uint8_t LadderTeams[LADDER_TABLE_LENGTH] = {12, 11, 10, 9, 8, 7, 4, 6, 5, 3, 2, 0, 1};
const uint8_t LadderRivals[LADDER_TABLE_LENGTH] = {34, 32, 27, 25, 21, 18, 11, 16, 13, 7, 4, 0, 2};

uint16_t RaceMusicIndex = 0;

namespace {

constexpr int32_t SEASON_TABLE = 18;

// 0 or 1 at even odds. The generator's low bits repeat after a few draws, so the flag is taken
// from a high one.
uint8_t DrawWetFlag() {
    return static_cast<uint8_t>(GameRandom() >> 15);
}

// 0 to n - 1.
int32_t DrawBelow(int32_t n) {
    return static_cast<int32_t>((GameRandom() >> 4) % static_cast<uint32_t>(n));
}

void DrawWetRounds(GameRecord& r) {
    for (uint8_t& flag : r.WetRounds) flag = DrawWetFlag();
}

// Rounds 1 to n get the circuits 0 to n - 1 in a random order. The generator runs through every
// value before it repeats, so each draw loop ends.
void DrawCircuitOrder(GameRecord& r, int32_t n) {
    bool used[SEASON_TABLE] = {};
    for (int32_t round = 0; round < n; ++round) {
        int32_t circuit = DrawBelow(n);
        while (used[circuit]) circuit = DrawBelow(n);
        used[circuit] = true;
        r.CircuitOrder[round] = static_cast<uint8_t>(circuit);
    }
}

uint16_t AtLeast2(uint8_t value) {
    return value < 2 ? uint16_t{2} : value;
}

}  // namespace

uint8_t RoundEntry(const uint8_t (&table)[18], int32_t round) {
    return round >= 1 && round <= SEASON_TABLE ? table[round - 1] : uint8_t{0};
}

void InitGameVars(GameRecord* record) {
    // 1. Cleared, with the record; the link's exchange waits for the first session.
    GameVars = GameVarsBlock{};
    GameVarsBlock& g = GameVars;
    g.Record = record;
    LinkRunning = 0;
    if (record == nullptr) return;
    GameRecord& r = *record;

    // 2. The fields as the record holds them; session, circuit, drivers and round are signed.
    g.ArcadeMode = r.ArcadeMode;
    g.RaceType = r.GameType;
    g.Duel = r.Duel;
    g.Circuit = static_cast<int8_t>(r.Track);
    g.TwoMachines = r.TwoPlayer;
    g.LocalPlayer = r.TwoPlayer == 1 ? r.MachineNumber : uint16_t{0};
    g.Players = static_cast<uint16_t>(r.TwoPlayer + 1);
    g.PlayerDriver[0] = r.Driver1;
    g.PlayerDriver[1] = r.Driver2;
    g.Session = static_cast<int8_t>(r.Session);
    for (int32_t p = 0; p < 2; ++p) {
        g.Gears[p] = r.Gears[0];
        g.Brakes[p] = r.Brakes[0];
        g.Steering[p] = r.Steer[0];
        g.AnalogTwist[p] = r.AnalogTwist;
        g.AnalogOrig[p] = AtLeast2(r.AnalogOrig);
        g.AnalogAcc[p] = r.AnalogAcc;
        g.AnalogBrk[p] = r.AnalogBrk;
        const uint8_t downforce = r.Downforce[p] <= 4 ? r.Downforce[p] : uint8_t{4};
        g.Downforce[p] = static_cast<uint8_t>(4 - downforce);
        g.Fuel[p] = r.Fuel[p];
    }
    g.Sound = r.CdMode;
    g.SpeedUnits = r.SpeedUnits;
    g.ScreenTilt = r.ScreenTilt;
    g.DrawDistance = r.DrawDistance;
    g.CameraLocked = r.CameraLocked;
    g.HudStyle = r.HudStyle;
    g.PlayerArrow = r.PlayerArrow;
    g.RacingLine = r.DisplayFlags & 1u;
    g.Filtering = (r.DisplayFlags >> 1) & 1u;
    g.Weather = r.Weather;
    g.Damage = r.Damage;
    g.Difficulty = r.Difficulty;
    g.Tyres = r.Tyres;
    g.Round = r.Round;
    g.Rounds = r.Rounds;
    g.DemoMode = r.DemoMode;
    g.Language = r.Language;
    SetPictureOffset(r.ScreenX, r.ScreenY);

    // 3. A series goes on with the record's points; a single race is round circuit + 1 with wet
    // flags of its own.
    if (g.RaceType == RACE_CHAMPIONSHIP || g.RaceType == RACE_LADDER) {
        std::memcpy(DriverPoints, r.DriverPoints, sizeof DriverPoints);
    } else {
        g.Round = static_cast<int16_t>(g.Circuit + 1);
        DrawWetRounds(r);
    }

    // 4. A fuel setting of 4 is fuel off: a full tank that weighs nothing.
    if (g.Fuel[0] == 4) {
        g.Fuel[0] = g.Fuel[1] = 100;
        g.FuelLoad = 0;
    } else {
        g.FuelLoad = 1;
    }
    g.StartFuel[0] = g.Fuel[0];
    g.StartFuel[1] = g.Fuel[1];

    // 5, 6.
    if (g.RaceType == RACE_LADDER) g.Rounds = LADDER_ROUNDS;
    g.RandomOrder = g.RaceType == RACE_LADDER || (g.RaceType == RACE_CHAMPIONSHIP && r.Order == 1);

    // 7. A new series: the first round, three chances, a season drawn afresh, no points.
    if (static_cast<int8_t>(r.Round) == ROUND_NONE) {
        g.LadderChances = 3;
        g.Round = 1;
        const int32_t n = (r.CheatMode & CHEAT_BONUS_TRACK) != 0 ? SEASON_TABLE : SEASON_ROUNDS;
        DrawCircuitOrder(r, n);
        DrawWetRounds(r);
        std::memset(DriverPoints, 0, sizeof DriverPoints);
    } else {
        g.LadderChances = r.LadderChances;
    }

    // 8. The demo race: one computer-driven race on a circuit, weather and sound of its own.
    if (g.DemoMode == 1) {
        g.ArcadeMode = 0;
        g.RaceType = RACE_SINGLE;
        g.Session = SESSION_RACE;
        g.Duel = 0;
        g.PlayerDriver[0] = DEMO_DRIVER;
        g.PlayerDriver[1] = -1;
        g.LocalPlayer = 0;
        g.TwoMachines = 0;
        g.Players = 1;
        LinkRunning = 0;
        g.TimeLimit = DEMO_TIME_LIMIT_MS;
        const uint16_t weather = GameRandom();
        g.Weather = weather % 10 >= 8 ? 1 : 0;
        const uint16_t sound = GameRandom();
        g.Sound = static_cast<uint8_t>((sound & 1) + 1);
        const uint16_t circuit = GameRandom();
        g.Circuit = static_cast<int16_t>(circuit % SEASON_ROUNDS);
        PauseDisabled = 1;
    } else {
        PauseDisabled = 0;
    }

    // 9.
    PointsRound = -1;
    RaceMusicIndex = 0;
}

void SetupRound() {
    GameVarsBlock& g = GameVars;
    if (g.Record == nullptr) return;
    GameRecord& r = *g.Record;
    g.Weather = r.Weather;
    if (r.Weather == 2) g.Weather = RoundEntry(r.WetRounds, g.Round);
    if (g.RandomOrder == 1) {
        g.Circuit = RoundEntry(r.CircuitOrder, g.Round);
    } else if (g.RaceType == RACE_CHAMPIONSHIP) {
        g.Circuit = static_cast<int16_t>(g.Round - 1);
    }
    if (g.RaceType != RACE_LADDER) return;
    r.Session = SESSION_RACE;
    g.Session = SESSION_RACE;
    // The player's own team is skipped: every rung of it met so far moves the rival one on.
    const int32_t round = g.Round >= 1 && g.Round <= LADDER_ROUNDS ? g.Round : 1;
    const int32_t driver =
        g.PlayerDriver[0] >= 0 && g.PlayerDriver[0] < DRIVER_COUNT ? g.PlayerDriver[0] : 0;
    int32_t k = 0;
    for (int32_t i = 0; i < round; ++i) k += LadderTeams[i] == DriverRoster[driver].Team ? 1 : 0;
    g.PlayerDriver[1] = LadderRivals[round - 1 + k];
}
