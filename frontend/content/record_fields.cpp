// The game record's front-end fields: defaults, the preparation at each front-end start, the
// reset of a linked game, the engine's start state and the race start of the "go" buttons.
#include "frontend/content/record_fields.h"

#include <cstring>

#include "frontend/content/content_tables.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/hiscore/hiscore_tables.h"
#include "frontend/screens/hiscore_screen.h"
#include "platform/game_record.h"
#include "platform/pad_packet.h"
#include "platform/picture_offset.h"
#include "platform/screen_picture.h"

namespace {

// Circuits count from 0, so 16 is the last of the 17 that InitFrontEndContent sets up; a quick
// race falls back to it when no set-up was kept.
constexpr uint8_t QUICK_RACE_CIRCUIT = 16;
constexpr uint8_t LAST_SEASON_CIRCUIT = 16;
// Copied with the size of the record's CustomCamera, so the two must stay the same length.
constexpr uint16_t DEFAULT_CUSTOM_CAMERA[4] = {0, 348, 46, 1064};
// The reserved bytes at 0x63: a race-start flag, then the race-start bytes.
constexpr size_t RACE_START_FLAG = 0;
constexpr size_t RACE_START_BYTES = 1;

// The car set-up of both players and the race set-up, as a new game starts them.
void DefaultCarAndRaceSetup(GameRecord& r) {
    for (int p = 0; p < 2; ++p) {
        r.Gears[p] = 1;
        r.Steer[p] = 1;
        r.Brakes[p] = 1;
        r.Downforce[p] = 2;
        r.Fuel[p] = 4;
    }
    r.Weather = 0;
    r.Tyres = 0;
    r.Damage = 0;
    r.Laps = 5;
    r.Order = 0;
    r.Boost = 1;
}

// The marker goes into both fields because SecondCarFixUp tests each one on its own.
void ClearSecondCar(GameRecord& r) {
    r.Team2 = SECOND_CAR_NONE;
    r.Driver2 = SECOND_CAR_NONE;
}

}  // namespace

// Language must already be set in the record: the in-car and ambient volumes and the speed units
// are derived from it, and it is not changed here.
void SetDefaultOptions() {
    GameRecord& r = *Record;
    r.CtrlConfig = 0;
    r.AnalogTwist = 0x66;
    r.AnalogOrig = 0;
    r.AnalogAcc = 0xCC;
    r.AnalogBrk = 0xCC;

    r.CdMode = 2;
    r.MusicVolume = 80;
    r.CommentaryVolume = 100;
    r.InCarVolume = r.Language == 0 ? 60 : 40;
    r.AmbientVolume = r.InCarVolume;
    r.EffectMode = 2;
    r.CdPlayMode = 0;
    for (int32_t i = 0; i < CD_PLAY_LIST_LENGTH; ++i)
        r.CdPlayList[i] = static_cast<int8_t>(i < MUSIC_COUNT ? i : PLAY_LIST_END);

    DefaultCarAndRaceSetup(r);

    r.TwoPlayer = 0;
    r.ArcadeMode = 1;
    r.GameType = 0;
    r.Difficulty = 0;
    r.Rounds = SEASON_ROUNDS;
    r.Duel = 0;
    // Zero means not chosen yet; PrepareRecordAtStart turns it into SEASON_ROUNDS.
    r.SeasonRounds = 0;
    r.Team1 = 0;
    r.Team2 = 1;
    r.Driver1 = 0;
    r.Driver2 = 2;
    r.Track = 0;
    r.Session = 2;
    // Takes over the picture offset now in use, so going back to the defaults does not move the
    // picture.
    r.ScreenX = static_cast<uint8_t>(PictureOffsetX);
    r.ScreenY = static_cast<uint8_t>(PictureOffsetY);
    // Two words beside the display sizes that nothing reads.
    std::memset(&r.Reserved07A[13], 0, 4);

    InitHiscores();
    r.Round = ROUND_NONE;
    std::memset(r.DriverPoints, 0, sizeof r.DriverPoints);
    r.MachineNumber = 0;
    r.ScreenHistoryDepth = 0;
    std::memset(r.ScreenHistory, 0, sizeof r.ScreenHistory);
    std::memset(r.WetRounds, 0, sizeof r.WetRounds);
    std::memset(r.CircuitOrder, 0, sizeof r.CircuitOrder);

    r.CameraPreset = 1;
    r.ScreenTilt = 0;
    r.DrawDistance = 2;
    r.CameraLocked = 1;
    r.HudStyle = 0;
    r.PlayerArrow = 1;
    r.DisplayFlags = 1;
    r.LadderChances = 0;
    std::memcpy(r.CustomCamera, DEFAULT_CUSTOM_CAMERA, sizeof r.CustomCamera);
    r.SpeedUnits = r.Language == 0 ? 0 : 1;
}

// The order matters. SetupKept is decided first because ResetFrontEndState carries it over, and
// the bonus circuit comes after InitFrontEndContent, which sets CircuitCount itself.
void PrepareRecordAtStart() {
    GameRecord& r = *Record;
    ScreenEngineBlock& engine = ScreenEngineState;
    if (r.LoadDefaults != 0) {
        SetDefaultOptions();
        engine.SetupKept = 0;
        r.CheatMode = 0;
    } else {
        // Only the bonus track survives a new front-end start; the other mode bits are dropped, so
        // 0x011 becomes 0x010.
        r.CheatMode &= BONUS_TRACK;
        engine.SetupKept = 1;
        if (r.CheatMode & BONUS_TRACK) HiddenModeFlags[BONUS_TRACK_FLAG] = 1;
    }
    // Must come before ResetFrontEndState, which copies this value into ChampionshipRounds.
    if (r.SeasonRounds == 0) r.SeasonRounds = SEASON_ROUNDS;
    ResetFrontEndState();
    InitFrontEndContent();
    if (r.CheatMode & BONUS_TRACK) {
        engine.CircuitCount = CIRCUIT_COUNT;
        engine.HiddenModeSeen[BONUS_TRACK_FLAG] = 1;
    }
    ResetHiscoreSelectors();
}

// Sound, controller, camera and hiscore fields keep their values, unlike in SetDefaultOptions. The
// record's CheatMode stays too, but with the flags cleared here PackCheatMode gives 0 at the next
// session start.
void ResetRaceOptions() {
    GameRecord& r = *Record;
    r.TwoPlayer = 1;
    r.ArcadeMode = 1;
    r.GameType = 0;
    r.Difficulty = 0;
    r.Rounds = 1;
    r.Duel = 0;
    r.Team1 = 0;
    r.Driver1 = 0;
    r.Team2 = 1;
    r.Driver2 = 2;
    r.Track = 0;
    r.Session = 0;
    DefaultCarAndRaceSetup(r);
    ScreenEngineState.CircuitCount = SEASON_ROUNDS;
    ScreenEngineState.SetupKept = 0;
    std::memset(HiddenModeFlags, 0, sizeof HiddenModeFlags);
    std::memset(ScreenEngineState.HiddenModeSeen, 0, sizeof ScreenEngineState.HiddenModeSeen);
}

void ResetFrontEndState() {
    ScreenEngineBlock& engine = ScreenEngineState;
    // The kept set-up was decided just before, by the record's preparation.
    const uint8_t setupKept = engine.SetupKept;
    // Wipes the whole block, including LeaveFrontEnd and HiddenModeSeen, so anything to be kept
    // has to be saved before and written back after.
    engine = ScreenEngineBlock{};
    engine.SetupKept = setupKept;
    engine.EnterDelay = ENTER_DELAY_FRAMES;
    engine.Target = NO_TARGET;
    engine.PendingForward = 1;
    engine.Highlight[0] = engine.Highlight[1] = 128;
    // Both highlights start at the same level and step in opposite directions.
    engine.HighlightStep[0] = 1;
    engine.HighlightStep[1] = -1;
    engine.IdleLimit = IDLE_LIMIT_FIRST;
    engine.ChampionshipRounds = Record->SeasonRounds;
}

// Makes sure the second car has a team and a driver other than Driver1.
void SecondCarFixUp() {
    GameRecord& r = *Record;
    if (r.Team2 == SECOND_CAR_NONE) r.Team2 = 1;
    if (r.Driver2 == SECOND_CAR_NONE) r.Driver2 = 2;
    if (r.Driver2 != r.Driver1) return;
    const int32_t first = TeamFirstDriver(r.Team2);
    // Either branch gives a number other than the clashing one. With a first driver of 2, a clash
    // on 3 gives 2 and a clash on 2 gives 3.
    r.Driver2 = static_cast<int8_t>(r.Driver2 > first ? first : first + 1);
}

// Flag i becomes bit i: flags 0 and 4 set give 0x011.
uint16_t PackCheatMode() {
    uint16_t word = 0;
    for (int32_t i = 0; i < HIDDEN_MODE_COUNT; ++i) {
        if (HiddenModeFlags[i] != 0) word = static_cast<uint16_t>(word | (1u << i));
    }
    return word;
}

void StartRaceFromButton(RaceStartButton button) {
    GameRecord& r = *Record;
    ScreenEngineBlock& engine = ScreenEngineState;
    // LeaveFrontEnd is set at the end of this function, so a second press before the front end
    // closes makes no new beep.
    if (!engine.LeaveFrontEnd) RestartVoice(VOICE_FE_BEEP, 255);
    // Read before the switch, because the quick race overwrites GameType. Its own branch can
    // therefore test Duel alone.
    const bool duelOutsideLadder = r.Duel == 1 && r.GameType != 2;
    switch (button) {
        case RaceStartButton::Quick:
            r.GameType = 0;
            r.Rounds = 1;
            // A track already chosen is kept only with a kept set-up; otherwise circuit 16
            // replaces it.
            if (r.Track == TRACK_NONE)
                r.Track = static_cast<uint8_t>(RandomRange(0, LAST_SEASON_CIRCUIT));
            else if (!engine.SetupKept)
                r.Track = QUICK_RACE_CIRCUIT;
            r.TwoPlayer = 0;
            r.Round = ROUND_NONE;
            if (r.Duel == 1)
                SecondCarFixUp();
            else
                ClearSecondCar(r);
            break;
        // Round, Track and GameType stay as they are, so the game goes on where the record stands.
        case RaceStartButton::Resume:
            r.TwoPlayer = 0;
            if (duelOutsideLadder)
                SecondCarFixUp();
            else
                ClearSecondCar(r);
            break;
        case RaceStartButton::Practice:
        case RaceStartButton::Qualifying:
        case RaceStartButton::Race:
            r.Session = button == RaceStartButton::Practice     ? 0
                        : button == RaceStartButton::Qualifying ? 1
                                                                : 2;
            r.Round = ROUND_NONE;
            // Replaces the whole word, so a mode set by a typed code lasts only if its flag is set
            // too. Quick and Resume leave the word alone.
            r.CheatMode = PackCheatMode();
            // A two-player game or a duel outside game type 2 keeps the second car as chosen.
            if (r.TwoPlayer == 0 && !duelOutsideLadder) ClearSecondCar(r);
            break;
    }
    r.DemoMode = 0;
    engine.LeaveFrontEnd = 1;
}

// The caller must keep count between 0 and one less than the size of Reserved063, as the flag
// takes the first byte; nothing is checked here.
void WriteRaceStart(const uint8_t* bytes, int32_t count, uint32_t width, uint32_t height) {
    GameRecord& r = *Record;
    r.Reserved063[RACE_START_FLAG] = 0;
    std::memcpy(&r.Reserved063[RACE_START_BYTES], bytes, static_cast<size_t>(count));
    r.ScreenWidth = width;
    r.ScreenHeight = height;
}
