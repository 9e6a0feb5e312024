// The hiscore program's picture sets: every name the program asks for is there, as an image the
// texture loader takes.
#include "tools/hiscore_art.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Collects a picture set into a map keyed by entry name, then looks up each name the test lists
// with ".SPR" added. Size reads the width and height out of the found bytes, and the test holds
// both to at most 255. A separate total per set catches entries beyond the listed names, and an
// unknown set must give an empty list.
std::map<std::string, std::vector<uint8_t>> Entries(const char* set) {
    std::map<std::string, std::vector<uint8_t>> out;
    // A repeated name would overwrite the earlier entry here, so the map would come out smaller
    // than the expected count.
    for (const auto& e : tools::HiscoreArtEntries(set)) out[e.name] = e.bytes;
    return out;
}

// The width and height of a direct-colour .SPR image (the u16s after its three header words).
void Size(const std::vector<uint8_t>& bytes, int& w, int& h) {
    // A failed ASSERT returns from Size alone. The caller's w then stays 0 and its own check on
    // the width fails too.
    ASSERT_GE(bytes.size(), 8u);
    uint16_t f[2];
    std::memcpy(f, bytes.data() + 6, sizeof f);
    w = f[0];
    h = f[1];
}

TEST(HiscoreArtTest, EachSetHoldsWhatItsScreenLoads) {
    std::vector<std::string> arcade = {"DIR1A", "DIR1B", "DIR2A", "DIR2B", "!",
                                       "BACK1", "BACK2", "BACK3", "BACK4"};
    std::vector<std::string> gp = {"DIR1A", "DIR1B", "DIR2A",    "DIR2B",   "TAGA",   "TAGB",
                                   "LOGO",  "NOBG",  "P_LADDER", "P_CHAMP", "P_BONUS"};
    for (char c = 'A'; c <= 'Z'; ++c) {
        arcade.emplace_back(1, c);
        for (char style : {'0', '1', '2'}) gp.push_back(std::string(1, c) + style);
    }
    const struct {
        const char* set;
        const std::vector<std::string>* names;
        // ARCSTUFF is 9 names plus 26 letters, 35. The GPSTUFF list holds 11 names plus 78
        // letters, 89, so 17 of its 106 entries are covered by the count alone.
        size_t count;
    } cases[] = {{"ARCSTUFF", &arcade, 35}, {"GPSTUFF", &gp, 8 + 78 + 20}};
    for (const auto& c : cases) {
        const auto entries = Entries(c.set);
        EXPECT_EQ(entries.size(), c.count) << c.set;
        for (const std::string& name : *c.names) {
            const auto found = entries.find(name + ".SPR");
            ASSERT_NE(found, entries.end()) << c.set << " " << name;
            int w = 0, h = 0;
            Size(found->second, w, h);
            EXPECT_GT(w, 0) << name;
            EXPECT_LE(w, 255) << name;
            EXPECT_LE(h, 255) << name;
        }
    }
    EXPECT_TRUE(tools::HiscoreArtEntries("CREDITS").empty());
}

}  // namespace
