// The circuit plan: what a loaded circuit looks like from above.
#include "tools/circuit_plot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race/game_vars_block.h"
#include "platform/frame_pacing.h"
#include "race/circuit_table.h"
#include "race/racing_lines.h"
#include "race/track_sections.h"
#include "race/world_file.h"
#include "tests/support/data_root_pool.h"
#include "tools/default_circuits.h"

namespace {

// Builds default circuit 0 into the fixture's directory, loads it through LoadWorld and checks the
// top-down plot by its size and by how many pixels carry each colour. The loaded circuit lives in
// globals, so TearDown clears the lines and sections before it stops the pool; the first
// expectation, an empty plot, relies on nothing being loaded.
class CircuitPlotTest : public testing_support::DataRootPoolTest {
protected:
    void SetUp() override { StartPool(4096); }
    void TearDown() override {
        ClearComputerLines();
        ClearTrackSections();
        StopPool();
    }
    static int64_t Count(const tools::Plot& plot, uint8_t r, uint8_t g, uint8_t b) {
        int64_t n = 0;
        // The bound i + 2 keeps all three reads inside the buffer, and an empty plot counts 0.
        for (size_t i = 0; i + 2 < plot.rgb.size(); i += 3)
            n += plot.rgb[i] == r && plot.rgb[i + 1] == g && plot.rgb[i + 2] == b;
        return n;
    }
};

TEST_F(CircuitPlotTest, DrawsTheLoadedCircuitsSurfacesAndLines) {
    EXPECT_TRUE(tools::PlotLoadedCircuit(400).rgb.empty()) << "nothing loaded, nothing drawn";
    tools::BuiltCircuit circuit;
    std::string error;
    ASSERT_TRUE(tools::BuildCircuit(tools::DefaultCircuitDesign(0), CircuitTableRow(0)->Directory,
                                    circuit, error));
    std::vector<std::string> written;
    ASSERT_TRUE(tools::WriteCircuit(dir.path(), circuit, written, error)) << error;
    // GameVars is global and LoadWorld needs Circuit set, so the block is put back as soon as the
    // load is done.
    const GameVarsBlock saved = GameVars;
    GameVars.Circuit = 0;
    FrameStep = 2;
    LoadWorld();
    GameVars = saved;
    const tools::Plot plot = tools::PlotLoadedCircuit(400);
    ASSERT_FALSE(plot.rgb.empty());
    // The longer side takes the 400 asked for; the other follows the circuit's shape.
    EXPECT_EQ(std::max(plot.width, plot.height), 400u);
    EXPECT_EQ(plot.rgb.size(), size_t{plot.width} * plot.height * 3);
    EXPECT_GT(Count(plot, 255, 220, 0), 100) << "the racing line";
    EXPECT_GT(Count(plot, 52, 120, 48), 100) << "grass";
    EXPECT_GT(Count(plot, 255, 60, 220), 10) << "the boxes";
    EXPECT_GT(Count(plot, 24, 28, 32), plot.width * plot.height / 4) << "the ground beyond";
}

}  // namespace
