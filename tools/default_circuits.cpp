// The default circuits: one polygon of rounded corners per row of the circuit table, with lap
// lengths that suit the reference laps of a car averaging about 190 km/h.
#include "tools/default_circuits.h"

#include <vector>

#include "race/circuit_table.h"
#include "tools/circuit_validator.h"

namespace tools {
namespace {

// Holds one hand-set design per circuit id and turns them all into files. DesignOf picks a design
// by id, and DefaultCircuitDesign copies it field by field into the CircuitDesign that the builder
// takes, adding the id. WriteDefaultCircuits goes through the ids in order and takes each design
// through building, validating and writing, stopping at the first step that fails. The designs are
// filled by position, so the order of the fields here must match every list in DesignOf; camber
// and rotation are both doubles, and swapping them would still compile.
struct Design {
    // Given on its own, so moving a corner leaves it unchanged: the polygon of case 14 measures
    // about 3178 units round, while its lap is 3958 metres. At 190 km/h, or 52.8 metres a second,
    // that lap takes about 75 seconds.
    double lap;  // metres
    CircuitStyle style;
    double halfWidth;
    int32_t pitSide;
    uint32_t palette;
    // Zero in every design but case 8. The banking of a single corner goes in the corner list
    // instead.
    double camber;
    // Passed on as written, with no folding into one range: the designs use values from -30 to
    // 320.
    double rotation;                  // degrees, clockwise
    // A corner may leave off its last values, which then take the defaults of CornerSpec. The
    // flags come after the bank, so a flagged corner must spell out a bank of 0 first, as in case
    // 4. The list is a closed loop: the last corner joins corner 0, which is not repeated at the
    // end.
    std::vector<CornerSpec> corners;  // x, z, radius, height, bank, edge flags
};

// The corner lists run in driving order from the corner before the pit straight; the pit
// straight is the edge from corner 0 to corner 1.
Design DesignOf(int32_t id) {
    // Every id without a case of its own, negative ones included, takes the default branch.
    // Editing a number here needs no new revision in the product table, because the product key
    // hashes the running program itself and a rebuilt program makes the circuits again.
    switch (id) {
        // Corners 0 and 1, at (0, 0) and (0, 850), give a pit straight of 850 units along z. The
        // last corner, (300, -90), closes the loop with an edge of about 313 units. The height
        // rises to 12 at corner 4 and is back at 0 by the last corner, so that closing edge is
        // level.
        case 0:  // a harbour town's circuit, up the hill behind the quay and back
            return {4259,
                    CircuitStyle::Classic,
                    6.5,
                    1,
                    0,
                    0,
                    0,
                    {{0, 0, 70, 0},
                     {0, 850, 35, 0},
                     {260, 980, 110, 4},
                     {520, 820, 60, 8},
                     {760, 1010, 80, 12, 4},
                     {1060, 900, 50, 10},
                     {1000, 430, 140, 6, 3},
                     {720, 330, 45, 4},
                     {620, 80, 90, 2},
                     {300, -90, 60, 0}}};
        // The one design that dips below its starting height: it rises to 6 at corner 3, falls to
        // -4 at corner 7 and is level again from corner 9.
        case 1:  // parkland, rolling
            return {4524,
                    CircuitStyle::Classic,
                    6.5,
                    -1,
                    2,
                    0,
                    35,
                    {{0, 0, 60, 0},
                     {0, 900, 70, 0},
                     {200, 1150, 50, 3},
                     {600, 1180, 150, 6},
                     {950, 1000, 60, 5},
                     {900, 650, 90, 2},
                     {1150, 450, 40, -2},
                     {1000, 150, 80, -4},
                     {650, 250, 100, -1},
                     {450, -50, 60, 0},
                     {150, -150, 70, 0}}};
        // The radius sets how tight a corner is, whatever its angle: corner 2 turns about 31
        // degrees at radius 200, corner 4 about 79 degrees at radius 35.
        case 2:  // flat and open, long straights into slow corners
            return {4831,
                    CircuitStyle::Modern,
                    7.0,
                    1,
                    1,
                    0,
                    90,
                    {{0, 0, 50, 0},
                     {0, 950, 40, 0},
                     {420, 960, 200, 0},
                     {800, 1200, 60, 1},
                     {1100, 1050, 35, 1},
                     {1000, 700, 120, 0},
                     {1250, 400, 70, 0},
                     {1050, 100, 45, 0},
                     {600, 180, 90, 0},
                     {350, -100, 60, 0}}};
        // The climb takes three edges, from 2 at corner 1 to 26 at corner 4, and the way down
        // takes four, through 18, 10 and 4 to 0.
        case 3:  // a forest ring with a long climb and a plunge back to the valley
            return {4576,
                    CircuitStyle::Classic,
                    6.5,
                    1,
                    2,
                    0,
                    -30,
                    {{0, 0, 80, 0},
                     {0, 850, 45, 2},
                     {350, 1000, 60, 10},
                     {700, 1250, 70, 22},
                     {1000, 1000, 55, 26, 5},
                     {900, 600, 45, 18},
                     {600, 450, 40, 10},
                     {700, 150, 90, 4},
                     {300, -150, 70, 0}}};
        // An edge flag belongs to the edge that leaves its corner, so the tunnel is the 500-unit
        // straight from corner 5 at (1000, 650) to corner 6 at (1000, 150). A corner inserted
        // between the two would shorten it.
        case 4:  // the harbour streets, walls all round and a tunnel under the old town
            return {3900,
                    CircuitStyle::Street,
                    6.0,
                    1,
                    0,
                    0,
                    180,
                    {{0, 0, 30, 0},
                     {0, 750, 28, 0},
                     {280, 750, 35, 2},
                     {450, 950, 70, 6},
                     {800, 950, 30, 8},
                     {1000, 650, 90, 6, 0, EDGE_TUNNEL},
                     {1000, 150, 30, 1},
                     {700, 150, 28, 0},
                     {650, -100, 40, 0},
                     {250, -120, 30, 0}}};
        case 5:  // by the sea, flat, modern run-offs
            return {4802,
                    CircuitStyle::Modern,
                    7.0,
                    -1,
                    1,
                    0,
                    150,
                    {{0, 0, 45, 0},
                     {0, 1000, 60, 0},
                     {250, 1200, 35, 1},
                     {650, 1150, 100, 1},
                     {900, 850, 40, 0},
                     {1250, 900, 70, 0},
                     {1300, 450, 55, 0},
                     {950, 300, 80, 0},
                     {700, 0, 40, 0},
                     {300, -80, 90, 0}}};
        case 6:  // fast sweepers
            return {4274,
                    CircuitStyle::Classic,
                    6.5,
                    1,
                    0,
                    0,
                    200,
                    {{0, 0, 50, 0},
                     {0, 900, 60, 3, 3},
                     {450, 1150, 90, 6},
                     {900, 950, 35, 5, 4},
                     {800, 500, 110, 2},
                     {1050, 150, 30, 1},
                     {600, -100, 40, 0},
                     {250, -150, 50, 0}}};
        case 7:  // a long lap through farmland
            return {4958,
                    CircuitStyle::Classic,
                    6.5,
                    1,
                    3,
                    0,
                    60,
                    {{0, 0, 60, 0},
                     {0, 950, 40, 0},
                     {300, 1100, 90, 3},
                     {300, 1450, 60, 6},
                     {700, 1500, 120, 8},
                     {900, 1150, 50, 5},
                     {1250, 1000, 80, 4},
                     {1150, 550, 45, 3},
                     {800, 500, 100, 2},
                     {700, 150, 60, 1},
                     {350, -100, 80, 0}}};
        // The banked corners have radii from 120 to 160. The first chicane is corners 2 and 3,
        // which turn about 86 degrees one way and 59 back at radii 30 and 25, with 250 units
        // between them.
        case 8:  // the high-speed ring: banked curves, a cambered start straight, chicanes between
            return {5976,
                    CircuitStyle::Classic,
                    7.0,
                    1,
                    3,
                    3,
                    110,
                    {{0, 0, 150, 0, 8},
                     {0, 1300, 120, 0, 10},
                     {300, 1650, 30, 2},
                     {500, 1500, 25, 2},
                     {1000, 1700, 200, 3},
                     {1400, 1400, 35, 3},
                     {1500, 900, 120, 2, 6},
                     {1150, 650, 25, 1},
                     {1450, 250, 90, 1},
                     {1300, -100, 30, 0},
                     {800, -350, 160, 0, 8},
                     {300, -250, 45, 0}}};
        case 9:  // tight and hilly, in a glen
            return {4100,
                    CircuitStyle::Classic,
                    6.0,
                    -1,
                    2,
                    0,
                    270,
                    {{0, 0, 50, 0},
                     {0, 800, 35, 2},
                     {250, 900, 70, 8},
                     {450, 700, 45, 14},
                     {700, 850, 60, 18},
                     {900, 600, 40, 14},
                     {750, 300, 90, 8},
                     {500, 250, 50, 5},
                     {450, 0, 70, 2},
                     {200, -100, 45, 0}}};
        // Corner 5, at 28, is the highest point in any of the designs. At 190 km/h the lap takes
        // about 120 seconds.
        case 10:  // the longest lap, through the forest and over the ridge
            return {6320,
                    CircuitStyle::Classic,
                    6.5,
                    1,
                    2,
                    0,
                    20,
                    {{0, 0, 90, 0},
                     {0, 1100, 60, 3},
                     {300, 1400, 70, 10},
                     {800, 1500, 50, 16},
                     {1100, 1800, 70, 24},
                     {1500, 1600, 60, 28, 4},
                     {1600, 1100, 60, 22},
                     {1900, 800, 100, 16},
                     {1700, 300, 80, 10},
                     {1200, 200, 60, 6},
                     {800, -100, 60, 3},
                     {350, -150, 110, 0}}};
        case 11:  // modern, on a plateau
            return {4924,
                    CircuitStyle::Modern,
                    7.0,
                    1,
                    1,
                    0,
                    300,
                    {{0, 0, 40, 0},
                     {0, 1000, 55, 0},
                     {350, 1050, 35, 1},
                     {500, 1350, 80, 3},
                     {900, 1300, 120, 4},
                     {1100, 950, 45, 3},
                     {950, 600, 70, 2},
                     {1200, 350, 50, 1},
                     {900, 50, 90, 0},
                     {450, 100, 40, 0},
                     {300, -150, 60, 0}}};
        case 12:  // flat, by an airfield
            return {4387,
                    CircuitStyle::Modern,
                    7.0,
                    -1,
                    0,
                    0,
                    130,
                    {{0, 0, 60, 0},
                     {0, 900, 45, 0},
                     {500, 950, 90, 0},
                     {700, 700, 50, 0},
                     {1050, 750, 35, 0},
                     {1100, 300, 120, 0},
                     {700, 150, 60, 0},
                     {500, -150, 45, 0},
                     {200, -100, 70, 0}}};
        case 13:  // the autodrome
            return {4581,
                    CircuitStyle::Modern,
                    7.0,
                    1,
                    3,
                    0,
                    240,
                    {{0, 0, 70, 0},
                     {0, 950, 40, 1},
                     {400, 1000, 120, 3},
                     {700, 1250, 55, 5},
                     {1050, 1050, 80, 4, 3},
                     {950, 650, 45, 3},
                     {1200, 400, 100, 2},
                     {900, 50, 60, 1},
                     {500, 100, 35, 0},
                     {250, -150, 90, 0}}};
        // Corner 5 has the smallest radius in any of the designs, 22.
        case 14:  // short and fast, round the bay
            return {3958,
                    CircuitStyle::Classic,
                    6.5,
                    1,
                    0,
                    0,
                    75,
                    {{0, 0, 40, 0},
                     {0, 850, 30, 1},
                     {350, 1000, 60, 3},
                     {750, 850, 25, 2},
                     {850, 450, 50, 1, 4},
                     {600, 200, 22, 0},
                     {350, -100, 40, 0}}};
        // The first diagonal runs from corner 2 to corner 3 with both ends at height 0, the second
        // from corner 6 to corner 7 with both ends at 9. They cross near (524, 158), so lowering
        // corner 6 or 7 narrows the gap under the bridge. The pit straight runs along x here, from
        // (0, -700) to (900, -700), where the other designs have it along z.
        case 15:  // the figure of eight: the second diagonal bridges the first
            return {5766,
                    CircuitStyle::Classic,
                    6.5,
                    1,
                    1,
                    0,
                    90,
                    {{0, -700, 35, 0},
                     {900, -700, 40, 0},
                     {1150, -250, 45, 0},
                     {0, 500, 40, 0},
                     {150, 1100, 50, 3},
                     {900, 1150, 45, 6},
                     {1200, 600, 50, 9, 0, EDGE_BRIDGE},
                     {-100, -250, 40, 9}}};
        case 16:  // twisty, modern
            return {4068,
                    CircuitStyle::Modern,
                    6.5,
                    -1,
                    0,
                    0,
                    180,
                    {{0, 0, 60, 0},
                     {0, 850, 40, 1},
                     {300, 950, 70, 3},
                     {400, 650, 35, 4},
                     {750, 700, 90, 3},
                     {900, 350, 50, 2},
                     {650, 100, 70, 1},
                     {350, -150, 45, 0}}};
        // Id 17 arrives here. As the default branch it also makes sure that no path leaves the
        // function without a design, but a circuit added after 17 would get this layout until it
        // has a case of its own.
        default:  // the bonus circuit, round the island
            return {4095,
                    CircuitStyle::Modern,
                    7.0,
                    1,
                    2,
                    0,
                    320,
                    {{0, 0, 45, 0},
                     {0, 900, 30, 1},
                     {450, 1100, 70, 4},
                     {900, 900, 25, 6},
                     {1000, 500, 55, 4, 5},
                     {700, 250, 30, 2},
                     {450, -100, 40, 0}}};
    }
}

}  // namespace

// The id comes from the argument and not from the design, so an id of 30 would give the bonus
// layout numbered 30. Members of CircuitDesign that are not set here keep their initial values.
CircuitDesign DefaultCircuitDesign(int32_t id) {
    const Design d = DesignOf(id);
    CircuitDesign out;
    out.id = id;
    out.lapMetres = d.lap;
    out.style = d.style;
    out.halfWidth = d.halfWidth;
    out.pitSide = d.pitSide;
    out.palette = d.palette;
    out.camber = d.camber;
    out.rotation = d.rotation;
    out.corners = d.corners;
    return out;
}

// Circuits finished before a failure stay in outDir and in `written`. The data set's builder calls
// this with a fresh staging directory and discards it on failure, so the circuits of the last good
// run stay in place.
bool WriteDefaultCircuits(const std::string& outDir, std::vector<std::string>& written,
                          std::string& error) {
    for (int32_t id = 0; id < CIRCUIT_COUNT; ++id) {
        const CircuitRow* row = CircuitTableRow(id);
        // Declared inside the loop so that no geometry or message carries over from the circuit
        // before.
        BuiltCircuit circuit;
        std::string reason;
        // The order matters: each step runs only if the one before succeeded, so a circuit that
        // fails validation never reaches WriteCircuit. Whichever step fails leaves its explanation
        // in `reason`.
        if (!BuildCircuit(DefaultCircuitDesign(id), row->Directory, circuit, reason) ||
            !ValidateCircuit(circuit, id, reason) ||
            !WriteCircuit(outDir, circuit, written, reason)) {
            error = "circuit " + std::to_string(id) + " (" + row->Directory + "): " + reason;
            return false;
        }
    }
    return true;
}

}  // namespace tools
