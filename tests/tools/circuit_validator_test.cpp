// The circuit validator: built circuits pass, and each kind of damage a loader or the race would
// trip over is refused with its reason.
#include "tools/circuit_validator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "race/circuit_table.h"
#include "tools/default_circuits.h"

namespace {

using tools::BuiltCircuit;
using Bytes = std::vector<uint8_t>;

// Hands built circuits, whole or with one thing damaged, to ValidateCircuit and checks both the
// verdict and the words of the reason. Built keeps one intact circuit per id; a case copies it,
// and its damage function edits the copy through File and the 32-bit helpers, or directly in the
// bytes. The edits use fixed byte offsets, so they must change along with the layout of the built
// files. UNITS is the world units in a metre, so 15 * UNITS shifts a point by 15 metres.
constexpr int32_t UNITS = 128;

// Each default circuit built once for the whole file.
const BuiltCircuit& Built(int32_t id) {
    // References into a std::map stay valid when other ids are added, so callers may hold the
    // result while building more circuits.
    static std::map<int32_t, BuiltCircuit> built;
    auto it = built.find(id);
    if (it == built.end()) {
        BuiltCircuit c;
        std::string error;
        EXPECT_TRUE(tools::BuildCircuit(tools::DefaultCircuitDesign(id),
                                        CircuitTableRow(id)->Directory, c, error))
            << error;
        it = built.emplace(id, c).first;
    }
    return it->second;
}

// Returns a reference into the circuit, so edits through it damage that circuit itself. A missing
// name fails the test and yields a shared empty vector.
Bytes& File(BuiltCircuit& c, const std::string& name) {
    for (auto& e : c.resource)
        if (e.name == name) return e.bytes;
    ADD_FAILURE() << "no " << name;
    static Bytes none;
    return none;
}

// memcpy because the offsets need not be aligned for an int32_t. The caller must keep at + 4
// within the vector; nothing checks it.
int32_t Get32(const Bytes& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void Put32(Bytes& b, size_t at, int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}
// Shifts a value relative to what the builder wrote, so a case needn't know the built coordinate.
void Add32(Bytes& b, size_t at, int32_t d) {
    Put32(b, at, Get32(b, at) + d);
}

// Byte offset of a field of lane `lane` of line section `s` in the .AI file.
size_t NodeAt(int32_t s, int32_t lane, size_t field) {
    // A 4-byte section count comes first, then 168 bytes a section: three lanes of 56. NodeAt(10,
    // 1, 8) is 4 + 1680 + 56 + 8 = 1748.
    return 4 + 168 * static_cast<size_t>(s) + 56 * static_cast<size_t>(lane) + field;
}

TEST(CircuitValidator, TheDefaultCircuitsPass) {
    // Besides circuit 0, these take in the one with the tunnel (4) and the one with the bridge
    // (15).
    for (int32_t id : {0, 4, 15}) {
        std::string error;
        EXPECT_TRUE(tools::ValidateCircuit(Built(id), id, error)) << id << ": " << error;
    }
}

TEST(CircuitValidator, DamagedCircuitsAreRefusedWithTheirReason) {
    // Circuit 0's pit straight runs north (+z) with the pits on its right (+x).
    const std::string ai = std::string(CircuitTableRow(0)->Directory) + ".AI";
    const struct {
        const char* what;
        int32_t id;  // the circuit built
        int32_t as;  // the row it is checked against
        // May be null: then the mismatch between id and as is the whole fault.
        std::function<void(BuiltCircuit&)> damage;
        const char* reason;
    } cases[] = {
        {"a lane off the tarmac", 0, 0,
         [&](BuiltCircuit& c) { Add32(File(c, ai), NodeAt(40, 0, 0), 15 * UNITS); },
         "is not on the tarmac"},
        {"a lane off the ground", 0, 0,
         [&](BuiltCircuit& c) {
             // This field is 16 bits wide; Add32 here could carry into the bytes after it. 200
             // units are about 1.6 metres.
             Bytes& b = File(c, ai);
             int16_t y;
             std::memcpy(&y, b.data() + NodeAt(10, 1, 8), 2);
             y = static_cast<int16_t>(y - 200);
             std::memcpy(b.data() + NodeAt(10, 1, 8), &y, 2);
         },
         "off the ground"},
        {"lanes on top of each other across the track", 0, 0,
         [&](BuiltCircuit& c) {
             Bytes& b = File(c, ai);
             // Lane 0 lands 10 units from lane 1, less than a tenth of a metre.
             Put32(b, NodeAt(10, 0, 16), Get32(b, NodeAt(10, 1, 16)) + 10);
         },
         "not apart"},
        {"texture names that spell the track tag between two bytes", 0, 0,
         [](BuiltCircuit& c) {
             const char slot[8] = {'t', 'a', 'r', 'm', 'a', 'c', 0, 0};
             auto at = std::search(c.world.begin(), c.world.end(), slot, slot + 8);
             // The write starts 5 bytes before the name, so "abc" fills three of them and the tag
             // begins 2 bytes before the slot and ends 6 bytes into it. The next case puts the tag
             // exactly on the slot.
             std::memcpy(&*at - 5, "abcTRACKDATxxxxx", 16);
         },
         "two places"},
        {"a texture named like the track tag", 0, 0,
         [](BuiltCircuit& c) {
             const char slot[8] = {'t', 'a', 'r', 'm', 'a', 'c', 0, 0};
             auto at = std::search(c.world.begin(), c.world.end(), slot, slot + 8);
             std::memcpy(&*at, "TRACKDAT", 8);
         },
         "world.wpc"},
        {"a section array that is no whole number of records", 0, 0,
         [](BuiltCircuit& c) {
             const char* tag = "TRACKDAT";
             // The + 8 steps past the tag, so offset 44 counts from the first byte after it.
             auto at = std::search(c.world.begin(), c.world.end(), tag, tag + 8) + 8;
             Add32(c.world, static_cast<size_t>(at - c.world.begin()) + 44, 4);
         },
         "world.wpc"},
        {"racing lines of two sections", 0, 0, [&](BuiltCircuit& c) { Put32(File(c, ai), 0, 2); },
         "fewer than 3 sections"},
        {"target speeds no corner holds", 0, 0,
         [&](BuiltCircuit& c) {
             Bytes& b = File(c, ai);
             const int32_t n = Get32(b, 0);
             // Only lane 2 is sped up, in every section, so the reason has to name that lane.
             for (int32_t s = 0; s < n; ++s) {
                 const int16_t fast = 400;
                 std::memcpy(b.data() + NodeAt(s, 2, 20), &fast, 2);
             }
         },
         "lane 2"},
        {"split 1 gone", 0, 0,
         [](BuiltCircuit& c) { std::memset(File(c, "SPLITS.DAT").data() + 16, 0, 16); }, "split 1"},
        {"a grid slot on the grass", 0, 0,
         [](BuiltCircuit& c) {
             Bytes& b = File(c, "GRIDPOS.DAT");
             // After a 4-byte header the slots take 16 bytes each, so slot 3, counted from 0,
             // starts at byte 52. Both coordinates move 20 metres.
             Add32(b, 4 + 3 * 16, -20 * UNITS);
             Add32(b, 4 + 3 * 16 + 8, -20 * UNITS);
         },
         "grid slot 3"},
        {"a start line that stops at the pit wall", 0, 0,
         [](BuiltCircuit& c) {
             Bytes& b = File(c, "SPLITS.DAT");
             Put32(b, 0, Get32(b, 8) + 2 * 8 * UNITS);
         },
         "does not cross the start line"},
        {"a pit entry line across the track", 0, 0,
         [](BuiltCircuit& c) {
             Bytes& b = File(c, "PITS.DAT");
             // Both values move by the same 12 metres towards -x, away from the pits, so the line
             // is shifted and not turned.
             Add32(b, 4, -12 * UNITS);
             Add32(b, 16, -12 * UNITS);
         },
         "runs through a pit line"},
        {"no crowd file", 0, 0,
         [](BuiltCircuit& c) {
             std::erase_if(c.resource, [](const auto& e) { return e.name == "CROWD.DAT"; });
         },
         "lacks CROWD.DAT"},
        {"the street circuit without its tunnel", 4, 4,
         [](BuiltCircuit& c) { Put32(File(c, "TUNNELS.DAT"), 0, 0); }, "no tunnel"},
        {"a bridge on a circuit that does not cross itself", 15, 14, nullptr,
         "pass over one another"},
        {"a lap far too short for its reference", 14, 10, nullptr, "averages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, so the damage never reaches the circuit that Built keeps for later cases.
        BuiltCircuit circuit = Built(c.id);
        if (c.damage) c.damage(circuit);
        std::string error;
        EXPECT_FALSE(tools::ValidateCircuit(circuit, c.as, error));
        // Matching the reason proves the validator found this damage; a refusal for something else
        // fails the case.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(CircuitValidator, ACircuitThatCrossesItselfOnOneLevelIsRefused) {
    // The figure of eight without its bridge.
    tools::CircuitDesign design = tools::DefaultCircuitDesign(15);
    // Clearing height and edge on all corners flattens the circuit and drops the bridge flag,
    // while the plan still crosses itself. The build must still succeed: refusing the crossing is
    // the validator's part.
    for (tools::CornerSpec& corner : design.corners) {
        corner.height = 0;
        corner.edge = 0;
    }
    BuiltCircuit circuit;
    std::string error;
    ASSERT_TRUE(tools::BuildCircuit(design, CircuitTableRow(15)->Directory, circuit, error))
        << error;
    EXPECT_FALSE(tools::ValidateCircuit(circuit, 15, error));
    EXPECT_NE(error.find("overlap on one level"), std::string::npos) << error;
}

}  // namespace
