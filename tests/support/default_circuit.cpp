// A default circuit loaded through LoadWorld, and a race on it.
#include "tests/support/default_circuit.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/race/game_vars.h"
#include "game/race/race_sessions.h"
#include "game/race/start_lights.h"
#include "game/race/tasks.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "race/car_physics.h"
#include "race/circuit_table.h"
#include "race/game_vars_block.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "race/track_sections.h"
#include "race/world_file.h"
#include "tools/circuit_builder.h"
#include "tools/default_circuits.h"

namespace testing_support {

// Builds a default circuit, writes it to the test's data root and loads it back through the game's
// own loader. For a race, TakeRecord comes first, then any changes to GameVars, then LoadRace, and
// StartRaceSession for each session. These steps pass their results on through globals such as
// GameVars and the track sections, which the tear-downs clear.
void DefaultCircuitTest::SetUp() {
    StartPool(4096);
    FrameStep = 2;
    GameVars = GameVarsBlock{};
}

void DefaultCircuitTest::TearDown() {
    ClearComputerLines();
    ClearTrackSections();
    StopPool();
}

bool DefaultCircuitTest::LoadDefaultCircuit(int32_t id, std::string& error) {
    // Emptying the lines and sections first lets a test load several circuits in turn, and keeps
    // the count check below from passing on an earlier circuit's data.
    ClearComputerLines();
    ClearTrackSections();
    GameVars.Circuit = static_cast<int16_t>(id);
    GameVars.Difficulty = 2;
    GameVars.Weather = 0;
    const CircuitRow* row = CircuitTableRow(id);
    if (row == nullptr) {
        error = "no such circuit";
        return false;
    }
    tools::BuiltCircuit circuit;
    if (!tools::BuildCircuit(tools::DefaultCircuitDesign(id), row->Directory, circuit, error))
        return false;
    std::vector<std::string> written;
    if (!tools::WriteCircuit(dir.path(), circuit, written, error)) return false;
    LoadWorld();
    // LoadWorld's outcome is read from the section counts: both the track and the racing lines
    // must have arrived.
    if (TrackSections.Count == 0 || FileSectionCount == 0) {
        error = "the circuit did not load";
        return false;
    }
    return true;
}

void DefaultCircuitRace::TearDown() {
    ClearTaskList();
    Record = nullptr;
    DefaultCircuitTest::TearDown();
}

GameRecord DefaultCircuitRace::ComputerRaceRecord(int32_t circuit, uint8_t difficulty) {
    GameRecord record{};
    record.Track = static_cast<uint8_t>(circuit);
    record.Session = SESSION_RACE;
    record.Difficulty = difficulty;
    record.Laps = 100;
    record.Driver1 = 0;
    record.Driver2 = -1;
    record.Team2 = -1;
    record.Fuel[0] = record.Fuel[1] = 100;
    // The seed is fixed for each circuit, so runs repeat: circuit 3 gets 2003.
    record.RandomSeed = static_cast<uint16_t>(2000 + circuit);
    record.DemoMode = 1;  // every car a computer car
    return record;
}

void DefaultCircuitRace::TakeRecord(GameRecord& record) {
    // Only the address is kept, so the caller's record must outlive its use in the race.
    Record = &record;
    InitGameVars(&record);
}

void DefaultCircuitRace::LoadRace(int32_t id, uint16_t difficulty) {
    PhysicsResetRace();
    PhysicsInitRace();
    InitDriverRoster();
    InitTeamRoster();
    std::string error;
    // A failed assertion leaves only this function, so a caller that must stop has to check for a
    // fatal failure itself.
    ASSERT_TRUE(LoadDefaultCircuit(id, error)) << error;
    // LoadDefaultCircuit has set difficulty 2, so the requested level goes in after it and before
    // the load is finished.
    GameVars.Difficulty = difficulty;
    ASSERT_TRUE(FinishTrackLoad());
}

void StartRaceSession(const std::function<void()>& arrange, bool lights) {
    InitSessionTiming();
    // The grid is rearranged after the timing is set up and before the reset, so the reset works
    // from the new order. An empty function is skipped.
    if (arrange) arrange();
    ResetRaceState();
    GameVars.RaceExit = RACE_EXIT_NONE;
    InitTaskPool();
    ClearTaskList();
    if (lights) {
        SetupStartLights();
    } else {
        GameVars.StartTime = START_TIME_MS;
    }
    GameVars.EndDone = 0;
}

}  // namespace testing_support
