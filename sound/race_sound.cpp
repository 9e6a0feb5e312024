// The race's sound: set-up of the race bank and of each session, the per-step update, the music.
#include "sound/race_sound.h"

#include <algorithm>

#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "race/car.h"
#include "race/game_vars_block.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "sound/cd_audio.h"
#include "sound/commentary.h"
#include "sound/commentary_events.h"
#include "sound/commentary_triggers.h"
#include "sound/crash_sound.h"
#include "sound/engine_sound.h"
#include "sound/menu_sounds.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"

// Loads the race's voice bank, starts its looped voices at zero volume and then sets their levels
// every game step from the view and the heard car. InitRaceSound deals out groups and flags from
// the table below; SetupCarSound resets and restarts the loops for a session; UpdateRaceSound
// picks the trackside or the car-relative path. The two flags in RaceSound record which loops run,
// so the start helpers can be called on every step. With sound off, the step still works out the
// revs. The CD music is set up on its own and shares just the game record.
const RaceVoiceRole RaceVoiceRoles[RACE_VOICE_ROLE_COUNT] = {
    {CRASH_VOICE, CRASH_VOICE, SOUND_GROUP_CAR, 0},
    {GRID_BLIP_VOICE, GRID_BLIP_VOICE + GRID_BLIP_RING - 1, SOUND_GROUP_AMBIENT, 0},
    {CROWD_VOICE, CROWD_VOICE, SOUND_GROUP_AMBIENT, PLAY_LOOP},
    {ENGINE_HIGH_VOICE, ENGINE_HIGH_VOICE, SOUND_GROUP_CAR, PLAY_LOOP},
    {ENGINE_MIDDLE_VOICE, ENGINE_MIDDLE_VOICE, SOUND_GROUP_CAR, PLAY_LOOP},
    {ENGINE_LOW_VOICE, ENGINE_LOW_VOICE, SOUND_GROUP_CAR, PLAY_LOOP},
    {OPPONENT_VOICE, OPPONENT_VOICE + RACE_RING_VOICES - 1, SOUND_GROUP_AMBIENT, PLAY_LOOP},
    {OFF_TRACK_VOICE, OFF_TRACK_VOICE, SOUND_GROUP_CAR, PLAY_LOOP},
    {BUMP_VOICE, BUMP_VOICE, SOUND_GROUP_CAR, 0},
    {GRAVEL_VOICE, GRAVEL_VOICE, SOUND_GROUP_CAR, 0},
    {SQUEAL_VOICE, SQUEAL_VOICE, SOUND_GROUP_CAR, PLAY_LOOP},
    {RACE_CURSOR_VOICES[0], RACE_CURSOR_VOICES[1], SOUND_GROUP_MENU, 0},
    {RACE_SELECT_VOICES[0], RACE_SELECT_VOICES[1], SOUND_GROUP_MENU, 0},
    {RACE_VOLUME_TEST_VOICES[0], RACE_VOLUME_TEST_VOICES[1], SOUND_GROUP_MENU, 0},
    // The refusal ring the race's menus share with the front end's calls.
    {RACE_REFUSE_VOICES[0], RACE_REFUSE_VOICES[1], SOUND_GROUP_MENU, 0},
};

Voice* GridBlipRing[RACE_RING_VOICES];
Voice* CrowdRing[RACE_RING_VOICES];
Voice* OpponentRing[RACE_RING_VOICES];
RaceSoundBlock RaceSound{};

namespace {

constexpr int32_t ENGINE_LAYERS[3] = {ENGINE_HIGH_VOICE, ENGINE_MIDDLE_VOICE, ENGINE_LOW_VOICE};
constexpr uint32_t CONTACT_BIT = 4;  // Car.ContactFlags: touching another car
// Rounds 1 to 17 and circuits 0 to 16 give the same span of music numbers, 0 to 16.
constexpr int32_t LAST_MUSIC_ROUND = 17;
constexpr int32_t LAST_MUSIC_CIRCUIT = 16;

bool SoundRunning() {
    return SoundOn.load() != 0;
}

// The record set for the race wins over the global one. Both can be null, so callers test the
// result or supply a default.
GameRecord* RaceRecord() {
    return GameVars.Record != nullptr ? GameVars.Record : Record;
}

void FillRing(Voice* ring[RACE_RING_VOICES], int32_t first) {
    for (int32_t i = 0; i < RACE_RING_VOICES; ++i) ring[i] = BankVoice(first + i);
}

// The volume is zeroed before the start, so a loop does not sound at a level left from earlier. A
// voice already playing is not restarted, just turned down.
void StartVoiceSilent(int32_t number) {
    Voice* v = BankVoice(number);
    if (v == nullptr) return;
    v->Volume = 0;
    if (v->Playing == 0) PlayVoice(*v);
    SetVoiceVolume(*v, 0);
}

void StopNumbered(int32_t number) {
    if (Voice* v = BankVoice(number)) StopVoice(*v);
}

// The flag makes repeated calls cheap and keeps later ones from setting the layers back to zero
// volume in the middle of a race.
void StartEngineLayers() {
    if (RaceSound.EngineStarted) return;
    for (int32_t v : ENGINE_LAYERS) StartVoiceSilent(v);
    RaceSound.EngineStarted = 1;
}

void StopEngineLayers() {
    if (!RaceSound.EngineStarted) return;
    for (int32_t v : ENGINE_LAYERS) StopNumbered(v);
    RaceSound.EngineStarted = 0;
}

// One flag covers the crowd and the opponents' engines. No helper here clears it on its own: a
// changed OpponentVoiceCount takes effect at the next reset of RaceSound.
void StartCrowd() {
    if (RaceSound.CrowdStarted) return;
    for (int32_t i = 0; i < std::min<int32_t>(OpponentVoiceCount, OPPONENT_VOICE_LIMIT); ++i)
        StartVoiceSilent(OPPONENT_VOICE + i);
    StartVoiceSilent(CROWD_VOICE);
    RaceSound.CrowdStarted = 1;
}

bool Human(const Car& car) {
    return car.Controller >= 0;
}

bool Touching(const Car& car) {
    return (car.Body.ContactFlags & CONTACT_BIT) != 0;
}

// The start-release flag of the player who drives the car.
bool ReleasedAtStart(const Car& car) {
    // Any slot other than 1 reads entry 0, so the index stays at 0 or 1 whatever PlayerSlot holds.
    return PlayerRaceRecords[car.PlayerSlot == 1 ? 1 : 0].Racing != 0;
}

bool PastCommentaryHold() {
    return RaceClock > GameVars.StartTime + COMMENTARY_HOLD_MS;
}

// The heard car's gear, its gear-change value and its revs, the revs shown by the rev counter.
int32_t HeardRevs(int32_t car) {
    // The gear comes first because the revs are worked out for it.
    const int32_t gear = ComputeSoundGear(car);
    const int32_t revs = ComputeEngineRevs(car, gear);
    GameVars.EngineRevs = revs;
    return revs;
}

void TracksideUpdate(int32_t c, bool on) {
    Car& car = Cars[c];
    const bool heardHere = c == GameVars.ViewedCar && Human(car);
    if (!on) {
        // With sound off the rev counter still needs its value, and the gear change is cleared so
        // that it does not linger into a later step.
        if (heardHere) {
            HeardRevs(c);
            car.GearChange = 0;
        }
        return;
    }
    if (PastCommentaryHold()) UpdateEventHandler();
    // The cars are heard through the opponents' voices only.
    StopEngineLayers();
    StartCrowd();
    // No car is the listener here, hence the null body and the index -1; the car-relative view
    // passes the heard car for both.
    UpdateOpponentSounds(nullptr, RaceSoundView.TrackEye, -1, 512, 0);
    SoundState.FalloffDistance = 512;
    SoundState.PanWidth = 4096;
    const SoundListener listener{RaceSoundView.Eye, {}, RaceSoundView.Yaw - 1024};
    if (RaceClock < 1000) {
        if (Voice* v = BankVoice(CROWD_VOICE)) SetVoiceVolume(*v, 0);
    } else {
        PlaceCrowdSound(CROWD_VOICE, listener, CrowdSources);
    }
    if (heardHere) {
        UpdateTyreSounds(c, CarSoundDistance(RaceSoundView.Eye, car), Touching(car));
        HeardRevs(c);
        car.GearChange = 0;
    } else {
        // The squeal is a loop. With no tyre update in this branch to turn it down, it would go on
        // at its last level.
        StopNumbered(SQUEAL_VOICE);
    }
}

// The car-relative view of car `heard`, c being the local player's car.
void CarViewUpdate(int32_t c, int32_t heard, int32_t pedal, bool on) {
    Car& car = Cars[heard];
    if (on) {
        StartEngineLayers();
        StartCrowd();
        // The squeal follows the player's own car alone, and TyreSqueal below is skipped for
        // another car, so a loop still running from before has to be stopped here.
        if (heard != c) StopNumbered(SQUEAL_VOICE);
    }
    const int32_t d = CarSoundDistance(RaceSoundView.Eye, car);
    const int32_t revs = HeardRevs(heard);
    if (!on) {
        car.GearChange = 0;
        return;
    }
    if (PastCommentaryHold()) UpdateEventHandler();
    // The pedal state belongs to the local player, so another car's engine gets 0. The gear change
    // is handed over before the next line clears it; the other order would lose it.
    UpdateEngineSound(heard, revs, car.GearChange, heard == c ? pedal : 0, d / 2);
    car.GearChange = 0;
    // Bumps and squeal wait for the start release, and are left out when the heard car is not the
    // player's.
    if (heard == c && ReleasedAtStart(car)) {
        BumpSound(c, d, Touching(car));
        TyreSqueal(car, d, Touching(car));
    }
    UpdateOpponentSounds(&car.Body, RaceSoundView.Eye, heard, 256, 2048);
}

}  // namespace

void InstallRaceSound() {
    RaceSoundHook = UpdateRaceSound;
}

void InitRaceSound() {
    GameRecord* record = RaceRecord();
    // Without a record the bank starts in stereo.
    const int32_t effectMode = record != nullptr ? record->EffectMode : SPEAKER_STEREO;
    SoundOn = static_cast<uint8_t>(StartSound(MainWindow, RACE_BANK_SET, RACE_BANK_NAME,
                                              RACE_SOUND_RATE, effectMode, &Pool.PoolTop));
    ClearMenuSoundRings();
    RaceSound = RaceSoundBlock{};
    // The rings are emptied before the test for sound, so a race without sound does not keep
    // pointers to an earlier bank's voices.
    for (Voice** ring : {GridBlipRing, CrowdRing, OpponentRing})
        std::fill(ring, ring + RACE_RING_VOICES, nullptr);
    if (!SoundRunning()) return;
    FillRing(GridBlipRing, GRID_BLIP_VOICE);
    FillRing(CrowdRing, CROWD_VOICE);
    FillRing(OpponentRing, OPPONENT_VOICE);
    // This is the default for voices the table does not name, such as 11 to 17 of the crowd ring.
    // It has to precede the loop, which would otherwise have its groups overwritten.
    SetAllVoicesGroup(SOUND_GROUP_AMBIENT);
    for (const RaceVoiceRole& role : RaceVoiceRoles) {
        // Last is included: the grid blips run from 2 to 9, eight voices.
        for (int32_t n = role.First; n <= role.Last; ++n) {
            Voice* v = BankVoice(n);
            if (v == nullptr) continue;
            SetVoiceGroup(*v, role.Group);
            v->ExtraFlags = role.ExtraFlags;
        }
    }
    SetRaceMenuSoundRings();
    if (GameVars.Sound == RACE_AUDIO_COMMENTARY) {
        ResetCommentary();
        if (OpenCommentary("CACHE", "COMMENT") == nullptr) ShowErrorBox("Cannot load commentary");
        SetupPhraseGroups(CommentaryIndex, GameVars.Language);
        UpdateCommentaryHook = UpdateCommentary;
    }
}

void SetupCarSound() {
    DebugPrint("\nSetting up car sound\n\n");
    GameVarsBlock& g = GameVars;
    const bool on = SoundRunning();
    // 1.
    if (on) {
        StopAllVoices();
        // Flags are cleared on the whole bank first, then the rear copy is given back to the crowd
        // and the first two opponents' voices.
        SetAllVoicesFlags(0);
        for (int32_t n : {CROWD_VOICE, OPPONENT_VOICE, OPPONENT_VOICE + 1})
            if (Voice* v = BankVoice(n)) SetVoiceFlags(*v, PLAY_REAR_COPY);
    }
    // The voices were stopped above, so the flags must say so too; left at 1, they would make the
    // start helpers below return at once and the loops would stay stopped.
    RaceSound = RaceSoundBlock{};
    // 2.
    if (const GameRecord* r = RaceRecord(); on && r != nullptr) {
        // The record holds percentages and the groups take 0 to 255. The menu group has no setting
        // of its own here and gets the full 255.
        SetGroupVolume(SOUND_GROUP_CAR, PercentTo255(r->InCarVolume));
        SetGroupVolume(SOUND_GROUP_AMBIENT, PercentTo255(r->AmbientVolume));
        SetGroupVolume(SOUND_GROUP_SPEECH, PercentTo255(r->CommentaryVolume));
        SetGroupVolume(SOUND_GROUP_MENU, 255);
    }
    // 3. The tuning, the blip ring, the opponents' voices in use, the frame counter.
    ResetEngineSound();
    // 4.
    if (on) {
        StartEngineLayers();
        StartCrowd();
        // 5.
        RestoreRaceVolumes();
        ResumeCDAudio();
    }
    // 6.
    SetupCrowdSources(g.Session);
    // 7.
    ResetEventState();
    ResetCommentaryMemory();
    PrimeCommentaryTriggers(g.ViewedCar);
}

void UpdateRaceSound(int32_t c, int32_t pedal) {
    GameVarsBlock& g = GameVars;
    if (c < 0 || c >= MAX_CARS || g.ViewedCar >= MAX_CARS) return;
    const bool on = SoundRunning();
    // 1.
    if (on && g.Sound == RACE_AUDIO_COMMENTARY && PastCommentaryHold()) {
        UpdateCommentaryTriggers();
        TimingLineTriggers();
    }
    const int32_t watched = g.ViewedCar;
    if (g.CameraMode == CAMERA_TRACKSIDE) {
        TracksideUpdate(c, on);
    } else if (c == watched || Human(Cars[watched])) {
        // The player's own car is heard even while another human's car is watched. With c 0 and
        // car 5 watched, car 5 is heard if its Controller is negative, otherwise car 0.
        CarViewUpdate(c, c, pedal, on);
    } else {
        CarViewUpdate(c, watched, pedal, on);
    }
}

int32_t RaceMusicNumber() {
    const GameVarsBlock& g = GameVars;
    // In random order round 3 gives 2, whatever the circuit. A round outside 1 to 17 falls through
    // to the circuit's number.
    if (g.RandomOrder && g.Round >= 1 && g.Round <= LAST_MUSIC_ROUND) return g.Round - 1;
    if (g.Circuit >= 0 && g.Circuit <= LAST_MUSIC_CIRCUIT) return g.Circuit;
    return -1;
}

void SetupRaceMusic(int32_t musicIndex) {
    if (GameVars.Sound != RACE_AUDIO_MUSIC) return;
    DebugPrint("\nSetting up music system");
    const GameRecord* r = RaceRecord();
    if (r == nullptr) return;
    SetMusicPlaylist(r->CdPlayList, RaceMusicNumber());
    SetCDVolume(PercentTo255(r->MusicVolume));
    // The clamp keeps the index inside the play list: -1 becomes 0, and a number past the end
    // becomes the last entry.
    const int32_t index = std::clamp(musicIndex, 0, CD_PLAY_LIST_LENGTH - 1);
    MusicPlaylist.Index = index;
    PlayMusicTrack(r->CdPlayList[index]);
}
