// The race's sound set-up and its per-step update: the race bank's voice roles, each session's
// silent start at the record's volumes, the first silent second and the commentary's wait, the
// trackside cameras against the car-relative view, a watched computer car, the revs with the
// sound off, and the circuit's music.
#include "sound/race_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/memory_pool.h"
#include "race/car.h"
#include "race/circuit_data.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/race_clock.h"
#include "race/rosters.h"
#include "sound/cd_audio.h"
#include "sound/commentary_events.h"
#include "sound/engine_sound.h"
#include "sound/menu_sounds.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"
#include "tests/support/sound_bank_fixture.h"

namespace {

using testing_support::BankSample;

constexpr int32_t RACE_BANK_VOICES = 51;
constexpr int32_t ENGINE_VOICES[3] = {ENGINE_HIGH_VOICE, ENGINE_MIDDLE_VOICE, ENGINE_LOW_VOICE};

int32_t HandlerRuns = 0;
void CountHandlerRun() {
    ++HandlerRuns;
}

std::vector<std::string> MusicCommands;
uint32_t RecordMusic(const char* command, char* answer, uint32_t bytes) {
    MusicCommands.emplace_back(command);
    if (answer != nullptr && bytes != 0) answer[0] = 0;
    return 0;
}

class RaceSoundTest : public testing_support::SoundBankTest {
protected:
    void SetUp() override {
        SoundBankTest::SetUp();
        savedFrameStep = FrameStep;
        FrameStep = 2;
        InitDriverRoster();
        InitTeamRoster();
        for (int32_t i = 0; i < MAX_CARS; ++i) {
            Cars[i] = Car{};
            Cars[i].Controller = -1;
            Cars[i].PlayerSlot = -1;
            Cars[i].Driver = static_cast<int16_t>(i);
            Cars[i].Body.Gear = 1;
            Cars[i].Body.Position = {i * 4096, 0, 0};
            CarAIs[i] = CarAI{};
            SetGearTables(i);
        }
        // The player's car 0.
        Cars[0].Controller = 0;
        Cars[0].PlayerSlot = 0;
        record = GameRecord{};
        record.InCarVolume = 80;
        record.AmbientVolume = 40;
        record.CommentaryVolume = 60;
        record.EffectMode = 2;
        const int8_t list[] = {7, 3, 11, PLAY_LIST_END};
        std::copy(std::begin(list), std::end(list), record.CdPlayList);
        GameVars = GameVarsBlock{};
        GameVars.Record = &record;
        Record = &record;
        GameVars.NumCars = 26;
        GameVars.Session = SESSION_RACE;
        GameVars.StartTime = 0;
        PlayerRaceRecords[0] = PlayerRaceRecord{};
        PlayerRaceRecords[1] = PlayerRaceRecord{};
        CrowdCount = 1;
        CrowdNulls[0] = CrowdNull{0, 0, 64 * 128};
        RaceClock = 5000;
        MenuPads[0] = 0;
        // The camera a little behind and above the car, not at it.
        RaceSoundView = SoundView{};
        RaceSoundView.Eye = {0, -40 * 32, 0};
        RaceSoundView.TrackEye = RaceSoundView.Eye;
        savedHook = UpdateCommentaryHook;
    }
    void TearDown() override {
        UpdateCommentaryHook = savedHook;
        SetMusicCommandSender(nullptr);
        MusicCommands.clear();
        FrameStep = savedFrameStep;
        RaceClock = 0;
        CrowdCount = 0;
        GameVars = GameVarsBlock{};
        Record = nullptr;
        SoundBankTest::TearDown();
    }
    void WriteRaceBank() {
        std::vector<tools::SoundBankSample> samples;
        for (int32_t i = 0; i < RACE_BANK_VOICES; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "S%02d", i);
            samples.push_back(BankSample(name, 1000 + static_cast<uint32_t>(i)));
        }
        ASSERT_TRUE(tools::WriteResourceSet(dir.path(), RACE_BANK_SET,
                                            tools::SoundBankEntries(RACE_BANK_NAME, samples)));
    }
    // The race display's set-up of the sound, with the boxes it shows.
    void Init() {
        InitMemoryPool(nullptr, 0);
        boxes = testing_support::BoxesShownBy(InitRaceSound);
    }
    // A race bank up and a session set up.
    void Session() {
        WriteRaceBank();
        Init();
        ASSERT_EQ(SoundOn.load(), 1) << boxes;
        SetupCarSound();
    }
    static Voice& V(int32_t n) { return Voices[n]; }
    // The revs the rev counter shows (the working block is packed).
    static int32_t ShownRevs() { return GameVars.EngineRevs; }
    static int32_t EngineVolume() {
        int32_t sum = 0;
        for (const int32_t v : ENGINE_VOICES) sum += V(v).Playing ? V(v).Volume : 0;
        return sum;
    }

    GameRecord record{};
    int16_t savedFrameStep = 1;
    void (*savedHook)() = nullptr;
};

TEST_F(RaceSoundTest, TheRaceBanksVoicesTakeTheirRolesGroupsAndLoops) {
    WriteRaceBank();
    Init();
    ASSERT_EQ(SoundOn.load(), 1) << boxes;
    ASSERT_EQ(BankVoiceCount, RACE_BANK_VOICES);
    const std::vector<int32_t> inCar = {0, 19, 28, 30, 33, 40, 45, 48};
    const std::vector<int32_t> menu = {34, 35, 36, 37, 43, 44, 49, 50};
    const std::vector<int32_t> looped = {10, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 33, 45, 48};
    auto has = [](const std::vector<int32_t>& set, int32_t v) {
        return std::find(set.begin(), set.end(), v) != set.end();
    };
    for (int32_t v = 0; v < RACE_BANK_VOICES; ++v) {
        SCOPED_TRACE(v);
        const int32_t group = has(inCar, v)  ? SOUND_GROUP_CAR
                              : has(menu, v) ? SOUND_GROUP_MENU
                                             : SOUND_GROUP_AMBIENT;
        EXPECT_EQ(V(v).Group(), group);
        EXPECT_EQ(V(v).ExtraFlags, has(looped, v) ? PLAY_LOOP : 0);
    }
    EXPECT_EQ(GridBlipRing[0], &V(2));
    EXPECT_EQ(GridBlipRing[7], &V(9));
    EXPECT_EQ(CrowdRing[0], &V(10));
    EXPECT_EQ(OpponentRing[1], &V(21));
    EXPECT_EQ(SelectRing.Voices[0], &V(43));
    EXPECT_EQ(VolumeTestRing.Voices[1], &V(50));
    EXPECT_EQ(CursorRing.Voices[0], &V(34));
}

TEST_F(RaceSoundTest, WithoutTheRaceBankTheRaceRunsSilentAndTheRevCounterStillWorks) {
    Init();  // no bank written
    EXPECT_EQ(SoundOn.load(), 0);
    EXPECT_NE(boxes.find("Cannot load"), std::string::npos) << boxes;
    SetupCarSound();
    // On the grid with the throttle held, the revs climb by 500 a step up to 1000 x the hold.
    Cars[0].AccelHold = 3;
    RaceClock = 500;
    for (const int32_t expected : {500, 1000, 1500}) {
        UpdateRaceSound(0, 1);
        EXPECT_EQ(ShownRevs(), expected);
    }
    // The trackside view works the revs out too.
    GameVars.CameraMode = CAMERA_TRACKSIDE;
    UpdateRaceSound(0, 1);
    EXPECT_EQ(ShownRevs(), 2000);
}

TEST_F(RaceSoundTest, CommentaryWithoutItsIndexShowsTheBoxAndKeepsTheEffects) {
    WriteRaceBank();
    GameVars.Sound = RACE_AUDIO_COMMENTARY;
    Init();
    EXPECT_EQ(SoundOn.load(), 1);
    EXPECT_NE(boxes.find("Cannot load commentary"), std::string::npos) << boxes;
}

TEST_F(RaceSoundTest, EachSessionStartsItsLoopsSilentAtTheRecordsVolumes) {
    Session();
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_CAR], 80 * 255 / 100);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_AMBIENT], 40 * 255 / 100);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_MENU], 255);
    for (const int32_t v : {ENGINE_HIGH_VOICE, ENGINE_MIDDLE_VOICE, ENGINE_LOW_VOICE, CROWD_VOICE,
                            OPPONENT_VOICE, OPPONENT_VOICE + 1}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(V(v).Playing, 1);
        EXPECT_EQ(V(v).Volume, 0);
    }
    EXPECT_EQ(V(OPPONENT_VOICE + 2).Playing, 0);
    for (int32_t v = 0; v < RACE_BANK_VOICES; ++v) {
        const bool rear = v == CROWD_VOICE || v == OPPONENT_VOICE || v == OPPONENT_VOICE + 1;
        EXPECT_EQ(V(v).Flags(), rear ? PLAY_REAR_COPY : 0) << v;
    }
    // The next session stops everything and starts it all again.
    SetVoiceVolume(V(CROWD_VOICE), 90);
    SetupCarSound();
    EXPECT_EQ(V(CROWD_VOICE).Playing, 1);
    EXPECT_EQ(V(CROWD_VOICE).Volume, 0);
}

TEST_F(RaceSoundTest, TheFieldAndSessionSetTheOpponentVoicesAndTheCrowdsLevel) {
    struct Case {
        uint16_t cars;
        int16_t session;
        bool secondOpponent;
        int32_t crowdLevel;
    };
    const Case cases[] = {{2, SESSION_RACE, false, 160},
                          {2, SESSION_QUALIFY, false, 80},
                          {3, SESSION_RACE, true, 160},
                          {2, SESSION_PRACTICE, true, 0},
                          {26, SESSION_PRACTICE, true, 0}};
    WriteRaceBank();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cars << " cars, session " << c.session);
        GameVars.NumCars = c.cars;
        GameVars.Session = c.session;
        Init();
        SetupCarSound();
        EXPECT_EQ(V(OPPONENT_VOICE).Playing, 1);
        EXPECT_EQ(V(OPPONENT_VOICE + 1).Playing != 0, c.secondOpponent);
        for (const SoundSource& s : CrowdSources) {
            EXPECT_EQ(s.Level, c.crowdLevel);
            EXPECT_EQ(s.Pitch, 255);
            EXPECT_EQ(s.Position.y, 64 * 128);
        }
    }
}

TEST_F(RaceSoundTest, TheFirstSecondIsSilentThenTheEngineAndCrowdAreHeard) {
    Session();
    PlayerRaceRecords[0].Racing = 1;
    Cars[0].Body.Speed = 60;
    Cars[0].EngineRevs = 4000;
    RaceClock = 400;
    for (int32_t i = 0; i < 10; ++i) UpdateRaceSound(0, 1);
    for (const int32_t v : {ENGINE_HIGH_VOICE, ENGINE_MIDDLE_VOICE, CROWD_VOICE}) {
        EXPECT_EQ(V(v).Playing, 1) << v;
        EXPECT_EQ(V(v).Volume, 0) << v;
    }
    RaceClock = 1000;
    for (int32_t i = 0; i < 10; ++i) UpdateRaceSound(0, 1);
    EXPECT_GT(EngineVolume(), 0);
    EXPECT_GT(V(CROWD_VOICE).Volume, 0);
    EXPECT_EQ(ShownRevs(), Cars[0].EngineRevs);
}

TEST_F(RaceSoundTest, TracksideCamerasStopTheEngineLayersAndTheCarViewRestartsThem) {
    Session();
    PlayerRaceRecords[0].Racing = 1;
    Cars[0].Body.Speed = 60;
    Cars[0].EngineRevs = 4000;
    UpdateRaceSound(0, 1);
    GameVars.CameraMode = CAMERA_TRACKSIDE;
    UpdateRaceSound(0, 1);
    EXPECT_EQ(RaceSound.EngineStarted, 0);
    for (const int32_t v : ENGINE_VOICES) EXPECT_EQ(V(v).Playing, 0) << v;
    // From the trackside camera the watched car is among the cars heard, centred.
    EXPECT_EQ(V(OPPONENT_VOICE).Left, 15);
    EXPECT_EQ(V(OPPONENT_VOICE).Right, 15);
    EXPECT_GT(V(OPPONENT_VOICE).Volume, 0);
    UpdateRaceSound(0, 1);
    EXPECT_EQ(V(ENGINE_MIDDLE_VOICE).Playing, 0);

    GameVars.CameraMode = CAMERA_CAR;
    UpdateRaceSound(0, 1);
    EXPECT_EQ(RaceSound.EngineStarted, 1);
    EXPECT_EQ(V(ENGINE_HIGH_VOICE).Playing, 1);
    EXPECT_EQ(V(ENGINE_MIDDLE_VOICE).Playing, 1);
    EXPECT_GT(EngineVolume(), 0);
}

TEST_F(RaceSoundTest, FromTheCarTheOtherCarsAreHeardToAFallOffOf256AndPannedWithin2048) {
    Session();
    PlayerRaceRecords[0].Racing = 1;
    for (int32_t i = 0; i < MAX_CARS; ++i) Cars[i].Body.Speed = 60;
    // The camera at (0, -1280): cars 1 and 2 at 33 and 64 units of 128 (car 0, the player's, at
    // 10, is not among them), the others beyond the fall-off.
    for (int32_t i = 0; i < 40; ++i) UpdateRaceSound(0, 1);
    EXPECT_EQ(V(OPPONENT_VOICE).Volume, 127 * (256 - 33) / 255);
    EXPECT_EQ(V(OPPONENT_VOICE + 1).Volume, 127 * (256 - 64) / 255);

    // A car 200 units away square to the side: past the pan width of 2,048 on one side.
    for (int32_t i = 1; i < MAX_CARS; ++i) Cars[i].Body.Position = {0, 10 * 4096 + 2 * i * 4096, 0};
    Cars[1].Body.Position = {200 * 128, -40 * 32, 0};
    for (int32_t i = 0; i < 40; ++i) UpdateRaceSound(0, 1);
    EXPECT_EQ(V(OPPONENT_VOICE).Volume, 127 * (256 - 200) / 255);
    const int32_t left = V(OPPONENT_VOICE).Left, right = V(OPPONENT_VOICE).Right;
    EXPECT_TRUE((left == 15 && (right == 0 || right == 30)) ||
                (right == 15 && (left == 0 || left == 30)))
        << left << " " << right;
}

TEST_F(RaceSoundTest, TheBumpIsHeardOnlyOnceThePlayersCarIsReleased) {
    Session();
    Cars[0].Body.ContactFlags = 4;  // touching another car on the grid
    UpdateRaceSound(0, 1);
    EXPECT_EQ(SoundState.BumpSoundDelay, 0);
    PlayerRaceRecords[0].Racing = 1;
    UpdateRaceSound(0, 1);
    EXPECT_EQ(SoundState.BumpSoundDelay, 8);
}

// Only bit 2 of the contact flags is touching another car; the axle-sliding bits 0 and 1 leave a
// car alone, so it squeals with its grip down and bumps nobody.
TEST_F(RaceSoundTest, OnlyTouchingAnotherCarBumpsAndSilencesTheSqueal) {
    const struct {
        uint32_t flags;
        bool touching;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {4, true}, {7, true}};
    WriteRaceBank();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.flags);
        Init();
        SetupCarSound();
        SoundState.BumpSoundDelay = 0;
        PlayerRaceRecords[0].Racing = 1;
        Cars[0].Body.Speed = 60;
        Cars[0].Body.FrontGripLevel = Cars[0].Body.RearGripLevel = 3000;
        Cars[0].Body.ContactFlags = k.flags;
        UpdateRaceSound(0, 1);
        EXPECT_EQ(SoundState.BumpSoundDelay, k.touching ? 8 : 0);
        EXPECT_EQ(V(SQUEAL_VOICE).Playing != 0, !k.touching);
    }
}

TEST_F(RaceSoundTest, FromATracksideCameraTheCarsAreHeardToAFallOffOf512) {
    Session();
    PlayerRaceRecords[0].Racing = 1;
    for (int32_t i = 0; i < MAX_CARS; ++i) Cars[i].Body.Speed = 60;
    GameVars.CameraMode = CAMERA_TRACKSIDE;
    RaceSoundView.TrackEye = {-300 * 128, 0, 0};  // 300 units from car 0, the nearest
    for (int32_t i = 0; i < 40; ++i) UpdateRaceSound(0, 1);
    EXPECT_EQ(V(OPPONENT_VOICE).Volume, 127 * (512 - 300) / 255);
    EXPECT_EQ(V(OPPONENT_VOICE).Left, 15);
    EXPECT_EQ(V(OPPONENT_VOICE).Right, 15);
}

TEST_F(RaceSoundTest, FromATracksideCameraTheCrowdIsSilentInTheFirstSecond) {
    Session();
    GameVars.CameraMode = CAMERA_TRACKSIDE;
    SetVoiceVolume(V(CROWD_VOICE), 90);
    RaceClock = 999;
    UpdateRaceSound(0, 1);
    EXPECT_EQ(V(CROWD_VOICE).Volume, 0);
    // From then on it rises toward its level by 2 a frame.
    RaceClock = 1000;
    UpdateRaceSound(0, 1);
    EXPECT_EQ(V(CROWD_VOICE).Volume, 2);
}

TEST_F(RaceSoundTest, FromATracksideCameraTheCrowdIsPannedOverAWidthOf4096) {
    // The view camera at the origin heading along x, the crowd point 256 units of 128 ahead or
    // behind: the pan's side distance is 16 x 256 = 4,096, exactly the width, so the level is at
    // its end (30 or 0). It moves by 1 a frame, so it starts one short.
    struct Case {
        const char* what;
        int32_t x;  // the crowd point, in units of 128
        int32_t before, left;
    };
    const Case cases[] = {{"ahead", 256, 29, 30}, {"behind", -256, 1, 0}};
    Session();
    GameVars.CameraMode = CAMERA_TRACKSIDE;
    RaceSoundView.Eye = {0, 0, 0};
    RaceSoundView.Yaw = 1024;  // a heading of 0
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CrowdNulls[0] = CrowdNull{c.x * 128, 0, 0};
        SetupCrowdSources(SESSION_RACE);
        SetVoicePan(V(CROWD_VOICE), c.before, 15);
        UpdateRaceSound(0, 1);
        EXPECT_EQ(V(CROWD_VOICE).Left, c.left);
        EXPECT_EQ(V(CROWD_VOICE).Right, 15);
    }
}

TEST_F(RaceSoundTest, TheEngineIsHeardAtHalfTheCamerasDistance) {
    Session();
    PlayerRaceRecords[0].Racing = 1;
    Cars[0].Body.Speed = 60;
    // The camera 40 units of 32 from the car: the engine gets 20, and a master level of
    // (127 + revs / 7, at most 255) x (191 - 7 x (20 - 4)) / 255.
    for (int32_t i = 0; i < 5; ++i) UpdateRaceSound(0, 1);
    const int32_t revs = ShownRevs();
    EXPECT_EQ(::EngineSound.Master, std::min(127 + revs / 7, 255) * 79 / 255);
}

TEST_F(RaceSoundTest, TheEventHandlerWaitsTwoSecondsPastTheStart) {
    WriteRaceBank();
    GameVars.Sound = RACE_AUDIO_COMMENTARY;
    Init();
    SetupCarSound();
    UpdateCommentaryHook = CountHandlerRun;
    GameVars.StartTime = 10000;
    for (const uint16_t camera : {CAMERA_CAR, CAMERA_TRACKSIDE}) {
        SCOPED_TRACE(camera);
        GameVars.CameraMode = camera;
        HandlerRuns = 0;
        RaceClock = 12000;
        UpdateRaceSound(0, 1);
        EXPECT_EQ(HandlerRuns, 0);
        RaceClock = 12001;
        UpdateRaceSound(0, 1);
        EXPECT_EQ(HandlerRuns, 1);
    }
    // Without the commentary mode nothing of it runs.
    GameVars.Sound = RACE_AUDIO_OFF;
    GameVars.CameraMode = CAMERA_CAR;
    HandlerRuns = 0;
    UpdateRaceSound(0, 1);
    EXPECT_EQ(HandlerRuns, 0);
}

TEST_F(RaceSoundTest, AWatchedComputerCarIsHeardInsteadOfThePlayersCar) {
    Session();
    PlayerRaceRecords[0].Racing = 1;
    GameVars.ViewedCar = 5;
    Cars[5].Body.Speed = 200;
    Cars[5].Body.Gear = 1;
    CarAIs[5].Pedal = 1;
    RaceSoundView.Eye = {Cars[5].Body.Position.x, -40 * 32, 0};
    ASSERT_EQ(PlayVoice(V(SQUEAL_VOICE)), 1);
    UpdateRaceSound(0, 1);
    EXPECT_GT(Cars[5].EngineRevs, 0);
    EXPECT_EQ(ShownRevs(), Cars[5].EngineRevs);
    EXPECT_EQ(Cars[0].EngineRevs, 0);
    EXPECT_EQ(V(SQUEAL_VOICE).Playing, 0);
    // The gear heard is the speed's; the car's own gear, which the race reads, is left alone.
    EXPECT_GT(SoundGear, 1);
    EXPECT_EQ(Cars[5].Body.Gear, 1);
    EXPECT_EQ(Cars[5].GearChange, 0);
}

TEST_F(RaceSoundTest, TheMusicNumberComesFromTheRoundOrTheCircuit) {
    struct Case {
        uint16_t randomOrder;
        int16_t round;
        int16_t circuit;
        int32_t music;
    };
    const Case cases[] = {{1, 5, 9, 4},    {1, 17, 2, 16}, {1, 18, 3, 3},
                          {0, 5, 9, 9},    {0, 1, 16, 16}, {0, 1, BONUS_CIRCUIT, -1},
                          {1, -1, 17, -1}, {0, 1, 0, 0},   {0, 1, -1, -1},
                          {1, 1, 8, 0},    {1, 0, 8, 8},   {0, 1, 17, -1}};
    for (const Case& c : cases) {
        GameVars.RandomOrder = c.randomOrder;
        GameVars.Round = c.round;
        GameVars.Circuit = c.circuit;
        EXPECT_EQ(RaceMusicNumber(), c.music)
            << "order " << c.randomOrder << " round " << c.round << " circuit " << c.circuit;
    }
}

TEST_F(RaceSoundTest, TheMusicPlaysTheRecordsListFromTheRaceProgramsPosition) {
    SetMusicCommandSender(RecordMusic);
    GameVars.Circuit = 4;
    GameVars.Sound = RACE_AUDIO_OFF;
    MusicPlaylist = MusicPlaylistBlock{};
    SetupRaceMusic(1);
    EXPECT_TRUE(MusicCommands.empty());
    EXPECT_EQ(MusicPlaylist.List, nullptr);

    GameVars.Sound = RACE_AUDIO_MUSIC;
    SetupRaceMusic(1);
    EXPECT_EQ(MusicPlaylist.List, record.CdPlayList);
    EXPECT_EQ(MusicPlaylist.Index, 1);
    EXPECT_EQ(MusicPlaylist.Current, 3);
    ASSERT_FALSE(MusicCommands.empty());

    // Without a music number the list's first entry starts at once, then the position's.
    GameVars.Circuit = BONUS_CIRCUIT;
    MusicCommands.clear();
    SetupRaceMusic(2);
    EXPECT_EQ(MusicPlaylist.Current, 11);
    EXPECT_EQ(MusicPlaylist.Index, 2);
}

}  // namespace
