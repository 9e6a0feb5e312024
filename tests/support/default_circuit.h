// A default circuit loaded as the race loads it: built by the circuit builder, written into a
// data root and read back through LoadWorld; and a race on it prepared as the race program
// prepares one, without its display.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/game_record.h"
#include "tests/support/data_root_pool.h"


namespace testing_support {

// A data root with a pool in which one default circuit at a time is loaded.
class DefaultCircuitTest : public DataRootPoolTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds and loads circuit `id` on hard, dry (GameVars.Circuit set); false with the reason.
    bool LoadDefaultCircuit(int32_t id, std::string& error);
};

// A race on a default circuit: the record taken, the race's tables and the circuit loaded, then
// each session started as the race program does it, and its steps run by the test.
class DefaultCircuitRace : public DefaultCircuitTest {
protected:
    // The task list emptied and no record, then the circuit's tear-down.
    void TearDown() override;
    // The record made the working one and its values taken into GameVars (InitGameVars); a test
    // changes GameVars after it, before LoadRace.
    static void TakeRecord(GameRecord& record);
    // The record of a 100-lap race on `circuit` at `difficulty` in which every car is a computer
    // car (a demo race), its seed drawn from the circuit.
    static GameRecord ComputerRaceRecord(int32_t circuit, uint8_t difficulty);
    // The race's tables and circuit `id` loaded as the race program loads them: the physics, the
    // rosters, the circuit at `difficulty` (the hard level unless said), the end of the load (a
    // fatal failure when it does not load).
    void LoadRace(int32_t id, uint16_t difficulty = 2);
};

// A session started as the race program starts it, without its pages: the session's timing,
// the grid that `arrange` may reorder (QualifyingOrder), the race state reset, no exit code, an
// empty task list, and the start lights (or, without `lights`, only their start time).
void StartRaceSession(const std::function<void()>& arrange = {}, bool lights = true);

}  // namespace testing_support
