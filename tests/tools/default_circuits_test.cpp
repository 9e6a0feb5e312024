// The 18 default circuits: each builds, passes the validator, loads through LoadWorld as the
// race loads it, and a point driven round its racing line moves forward through the gates.
#include "tools/default_circuits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "race/game_vars_block.h"
#include "platform/frame_pacing.h"
#include "platform/textures.h"
#include "race/circuit_data.h"
#include "race/circuit_table.h"
#include "race/racing_lines.h"
#include "race/track_sections.h"
#include "race/world_file.h"
#include "tests/support/data_root_pool.h"
#include "tools/circuit_validator.h"

namespace {

using tools::BuiltCircuit;
using tools::CircuitDesign;
using tools::CircuitStyle;
using tools::CornerSpec;

class DefaultCircuitTest : public testing_support::DataRootPoolTest,
                           public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override {
        StartPool(4096);
        saved = GameVars;
        GameVars.Circuit = static_cast<int16_t>(GetParam());
        GameVars.Difficulty = 2;
        GameVars.Weather = 0;
        FrameStep = 2;
    }
    void TearDown() override {
        ClearComputerLines();
        ClearTrackSections();
        GameVars = saved;
        StopPool();
    }
    GameVarsBlock saved;
};

TEST_P(DefaultCircuitTest, BuildsValidatesLoadsAndIsDrivenForwardRoundALap) {
    const int32_t id = GetParam();
    const CircuitRow* row = CircuitTableRow(id);
    BuiltCircuit circuit;
    std::string error;
    ASSERT_TRUE(
        tools::BuildCircuit(tools::DefaultCircuitDesign(id), row->Directory, circuit, error))
        << error;
    ASSERT_TRUE(tools::ValidateCircuit(circuit, id, error)) << error;
    // A lap that suits the reference lap of a car averaging about 190 km/h, and a racing line
    // whose target speeds lap a little inside it.
    EXPECT_NEAR(circuit.lapMetres / (row->ReferenceLap / 1000.0) * 3.6, 190, id == 4 ? 20 : 2);
    EXPECT_LT(circuit.estimatedLapMs, row->ReferenceLap);
    EXPECT_GT(circuit.estimatedLapMs, 0.88 * row->ReferenceLap);

    std::vector<std::string> written;
    ASSERT_TRUE(tools::WriteCircuit(dir.path(), circuit, written, error)) << error;
    LoadWorld();
    EXPECT_EQ(TrackSections.Count, circuit.trackSections);
    EXPECT_EQ(FileSectionCount, circuit.lineSections);
    EXPECT_EQ(SectionCount, FileSectionCount);
    EXPECT_NE(PitEntryNode, nullptr);
    EXPECT_GT(CrowdCount, 0);
    EXPECT_EQ(TunnelCount > 0, id == 4 || id == 15);
    EXPECT_NEAR(LapLength / 128.0, circuit.lapMetres, circuit.lapMetres * 0.02);

    // Round the racing line from the start line back to it: the position only ever rises, and
    // falls back to section 0 once, at the line.
    uint32_t previous = 0;
    int32_t wraps = 0, steps = 0;
    for (int32_t s = 0; s < FileSectionCount; ++s) {
        const LineNode* a = nullptr;
        for (const LineNode& node : LineSections[s].Lanes)
            if (node.Cost == 0) a = &node;
        ASSERT_NE(a, nullptr);
        const LineNode* b = NextNode(a);
        for (int32_t k = 0; k < 4; ++k, ++steps) {
            const int32_t x = a->X + (b->X - a->X) * k / 4, z = a->Z + (b->Z - a->Z) * k / 4;
            const uint32_t p = FindTrackPosition(x, z, s, previous);
            if (p < previous) ++wraps;
            EXPECT_LE(p >> 12, static_cast<uint32_t>(s + 1)) << "section " << s;
            previous = p;
        }
    }
    EXPECT_EQ(wraps, 0);
    EXPECT_GE(previous >> 12, static_cast<uint32_t>(FileSectionCount - 1));
}

INSTANTIATE_TEST_SUITE_P(EveryRow, DefaultCircuitTest, ::testing::Range(0, CIRCUIT_COUNT));

TEST(DefaultCircuits, RowsThatOtherPartsCountOnHaveTheirFeatures) {
    // The street circuit: walled at the kerbs, with its tunnel.
    const CircuitDesign street = tools::DefaultCircuitDesign(4);
    EXPECT_EQ(street.style, CircuitStyle::Street);
    bool tunnel = false;
    for (const CornerSpec& c : street.corners) tunnel = tunnel || (c.edge & tools::EDGE_TUNNEL);
    EXPECT_TRUE(tunnel);
    // The circuit with the flattened start lanes has a cambered start straight.
    EXPECT_NE(tools::DefaultCircuitDesign(8).camber, 0);
    // The crossing: one edge bridges another.
    bool bridge = false;
    for (const CornerSpec& c : tools::DefaultCircuitDesign(15).corners)
        bridge = bridge || (c.edge & tools::EDGE_BRIDGE);
    EXPECT_TRUE(bridge);
}

}  // namespace
