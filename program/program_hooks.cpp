// The default table of program hooks and the engine's services below it.
#include "program/program_hooks.h"

#include "engine3d/engine_services.h"
#include "engine3d/geometry.h"
#include "frontend/engine/front_end.h"
#include "game/race/game_vars.h"
#include "game/race/race_program.h"
#include "platform/memory_pool.h"
#include "program/front_end_sound_wiring.h"
#include "race/world_loaders.h"
#include "sound/cd_audio.h"
#include "sound/crash_sound.h"
#include "sound/race_sound.h"
#include "sound/sound_timer.h"
#include "sound/voices.h"

namespace {

// Connects the front end, the race, the sound and the 3-D engine to the tables through which lower
// layers call them. DefaultProgramHooks builds the hook table and InstallProgram stores it with
// the other connections, before WinMain runs. The race gets the game record as a bare pointer, so
// the record must outlive its use there.
void RaceRecord(GameRecord* record) {
    GameVars.Record = record;
}

}  // namespace

ProgramHookTable DefaultProgramHooks() {
    // Entries not replaced below keep the platform's own.
    ProgramHookTable hooks = PlatformProgramHooks();
    hooks.RunFrontEnd = RunFrontEnd;
    hooks.RunRace = RunRace;
    hooks.RunSequence = RunSequence;
    hooks.StartSoundTimer = StartSoundTimer;
    hooks.StopSoundTimer = StopSoundTimer;
    hooks.OpenCDAudio = OpenCDAudio;
    hooks.StopCDAudio = StopCDAudio;
    hooks.CloseCDAudio = CloseCDAudio;
    hooks.MusicNotify = MusicNotifyCallback;
    hooks.SetProjection = SetProjection;
    hooks.RecordPlaced = RaceRecord;
    return hooks;
}

void InstallProgram() {
    ProgramHooks = DefaultProgramHooks();
    FrontEndSound = SoundLayerFrontEndSound();
    InstallEngineProjection();
    InstallWorldLoaders();
    InstallCrashSound();
    InstallRaceSound();
    PoolHandOverHook = ReleaseSoundPool;
}
