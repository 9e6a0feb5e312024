// The computer drivers' scenario harness.
#include "tests/support/driver_scenario.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "platform/memory_pool.h"
#include "race/circuit_table.h"
#include "tools/circuit_builder.h"
#include "tools/default_circuits.h"

namespace testing_support {

// Runs computer cars on a circuit's racing lines with no physics behind them. LoadCircuit or
// LoadLines must come first, as it clears the field and sets the driver constants; AddCar or
// AddCarAt then fills the next slot, and Step moves the whole field. The cars live in the global
// CarAIs, while the fixture keeps each one's skill and distance driven at the same index. The
// static checks measure where a car lies against the outer lanes.
const std::vector<uint8_t>& DefaultCircuitLines(int32_t id) {
    static std::map<int32_t, std::vector<uint8_t>> built;
    auto it = built.find(id);
    if (it != built.end()) return it->second;
    tools::BuiltCircuit circuit;
    std::string error;
    const CircuitRow* row = CircuitTableRow(id);
    std::vector<uint8_t> lines;
    if (row != nullptr &&
        tools::BuildCircuit(tools::DefaultCircuitDesign(id), row->Directory, circuit, error)) {
        const std::string name = std::string(row->Directory) + ".AI";
        for (const auto& entry : circuit.resource)
            if (entry.name == name) lines = entry.bytes;
    }
    // A failed build is stored as an empty file, so later calls don't try again. Map entries stay
    // put, so returned references remain valid as more circuits are added.
    return built.emplace(id, lines).first->second;
}

void DriverScenario::SetUp() {
    StartPool(4096);
}

void DriverScenario::TearDown() {
    std::memset(CarAIs, 0, sizeof CarAIs);
    RunningOrderCount = 0;
    ClearComputerLines();
    StopPool();
}

bool DriverScenario::LoadCircuit(int32_t id) {
    return LoadLines(DefaultCircuitLines(id));
}

bool DriverScenario::LoadLines(const std::vector<uint8_t>& file) {
    // Reopening the pool over the same bytes lets one test load several line files in turn.
    InitMemoryPool(pool.data(), static_cast<uint32_t>(pool.size() / 1024));
    if (!LoadComputerLines(file.data(), static_cast<uint32_t>(file.size()), 100, 30)) return false;
    PrepPitLane();
    AiBehindRange = 2048;
    // Integer division: 163840 / 900 gives 182.
    AiAccel = 163840 / (30 * 30);
    std::memset(CarAIs, 0, sizeof CarAIs);
    RunningOrderCount = 0;
    ResetLineNodes();
    InitComputerCars();
    count = 0;
    skill.clear();
    driven.clear();
    // LapLength belongs to the lines just loaded, so this can't be set earlier.
    startRunDistance = LapLength / 4;
    return true;
}

CarAI& DriverScenario::Enter(CarAI& ai, int32_t carSkill) {
    // What the car placement gives a computer car.
    ai.Computer = 1;
    ai.Mode = AI_RACING;
    ai.Skill = static_cast<int16_t>(carSkill);
    ai.YieldSteps = 0;
    ai.LaneWidth = 256;
    ai.SideWidth = 384;
    ai.FollowGap = 640;
    // Cars share boxes in pairs: the first and second get box 0, the third and fourth box 1.
    ai.PitBox = static_cast<uint32_t>(count / 2);
    ai.Position = static_cast<uint8_t>(count + 1);
    ++count;
    RunningOrderCount = count;
    // The count has already gone up, so the orders fill from index 1.
    TrackOrder[count] = RaceOrder[count] = &ai;
    skill.push_back(carSkill);
    driven.push_back(0);
    // Where the car stands along the lap, as the race reset leaves it.
    const uint32_t laps = ai.Laps;
    UpdateDistanceAndLaps();
    // The distance update can change the lap count; restoring it keeps the placement from counting
    // as a lap.
    ai.Laps = laps;
    SortRunningOrder();
    UpdateTargetSpeeds();
    return ai;
}

CarAI& DriverScenario::AddCar(int32_t section, int32_t lane, int32_t carSkill, int32_t fraction) {
    const LineNode& a = LineSections[section].Lanes[lane];
    // After the last section the line wraps round to section 0.
    const LineNode& b = LineSections[section + 1 < SectionCount ? section + 1 : 0].Lanes[lane];
    // The product is taken in 64 bits before the shift. With X from 1000 to 3000 and fraction
    // 2048, 2000 * 2048 >> 12 adds 1000, giving 2000.
    const int32_t x = a.X + static_cast<int32_t>((int64_t{b.X} - a.X) * fraction >> 12);
    const int32_t z = a.Z + static_cast<int32_t>((int64_t{b.Z} - a.Z) * fraction >> 12);
    return AddCarAt(x, z, a.Heading, carSkill);
}

CarAI& DriverScenario::AddCarAt(int32_t x, int32_t z, int32_t heading, int32_t carSkill) {
    CarAI& ai = CarAIs[count];
    PlaceCarOnTrack(ai, x, z, heading);
    return Enter(ai, carSkill);
}

void DriverScenario::Step(int32_t steps) {
    for (int32_t k = 0; k < steps; ++k) StepOnce();
}

void DriverScenario::StepOnce() {
    for (int32_t k = 0; k < count; ++k) CarAIs[k].Skill = static_cast<int16_t>(skill[k]);
    UpdateComputerDrivers();
    for (int32_t k = 0; k < count; ++k) {
        driven[k] += CarAIs[k].Speed;
        // This follows the drivers' update, so a cleared StartRun first counts in the next step.
        if (driven[k] >= startRunDistance) CarAIs[k].StartRun = 0;
    }
}

int32_t DriverScenario::SectionOf(const LineNode* node) {
    const LineNode* first = &LineSections[0].Lanes[0];
    // The nodes of all sections lie in one block, LINE_LANES to a section, so the offset divided
    // by LINE_LANES is the section.
    if (node < first || node >= first + LINE_LANES * FileSectionCount) return -1;
    return static_cast<int32_t>((node - first) / LINE_LANES);
}

int32_t DriverScenario::BeyondLanes(const CarAI& ai) {
    const int32_t s = SectionOf(ai.Node);
    if (ai.PitState >= PIT_LANE_IN || s < 0) return INT32_MIN;
    const int32_t before = s > 0 ? s - 1 : SectionCount - 1;
    // The signed distance across from a lane's segment into the section, lane 0's side positive.
    auto across = [&](int32_t lane) {
        const LineNode& a = LineSections[before].Lanes[lane];
        const LineNode& b = LineSections[s].Lanes[lane];
        const double dx = b.X - a.X, dz = b.Z - a.Z;
        const double px = ai.X - a.X, pz = ai.Z - a.Z;
        const double length = std::sqrt(dx * dx + dz * dz);
        return length > 0 ? (px * dz - pz * dx) / length : 0.0;
    };
    // With the lanes 512 apart, a car 100 outside lane 0 gives 100 and -612, so 100; one midway
    // gives -256 twice.
    return static_cast<int32_t>(std::lround(std::max(across(0), -across(2))));
}

bool DriverScenario::OnTarmac(const CarAI& ai, int32_t margin) {
    return ai.PitState >= PIT_LANE_IN || BeyondLanes(ai) <= margin;
}

}  // namespace testing_support
