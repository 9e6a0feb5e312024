// A default circuit loaded through LoadWorld.
#include "tests/support/default_circuit.h"

#include <vector>

#include "race/game_vars_block.h"
#include "platform/frame_pacing.h"
#include "race/circuit_table.h"
#include "race/racing_lines.h"
#include "race/track_sections.h"
#include "race/world_file.h"
#include "tools/circuit_builder.h"
#include "tools/default_circuits.h"

namespace testing_support {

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
    if (TrackSections.Count == 0 || FileSectionCount == 0) {
        error = "the circuit did not load";
        return false;
    }
    return true;
}

}  // namespace testing_support
