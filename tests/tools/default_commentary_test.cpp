// The default commentary's scripts and their speaking.
#include "tools/default_commentary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sound/commentary.h"

namespace {

// Every entry of every group of the language's layout has its text once; the per-race phrases
// (driver and team forms, wins, circuits) are the ones in the COMMENT set.
TEST(CommentaryScript, EveryLanguageFillsEachEntryItsGroupsAddress) {
    const std::set<int> perRace = {PG_DRIVER_FORM_A, PG_DRIVER_FORM_B, PG_DRIVER_FORM_C,
                                   PG_DRIVER_FORM_D, PG_DRIVER_WINS,   PG_TEAM_FORM_A,
                                   PG_TEAM_FORM_B,   PG_WINNER_TEAMS,  PG_ROUND_NAMES,
                                   PG_CIRCUIT_INTRO_A, PG_CIRCUIT_INTRO_B, PG_CIRCUIT_INTRO_C};
    // Collects one voice name per language; a name used twice would leave the set short of six at
    // the end.
    std::set<std::string> voices;
    for (int language = 0; language < tools::COMMENTARY_LANGUAGES; ++language) {
        SCOPED_TRACE(language);
        voices.insert(tools::CommentaryVoiceName(language));
        // Maps each entry number to its group, with -1 for entries that no group addresses.
        std::vector<int> groupOf(1024, -1);
        for (int g = 0; g < PHRASE_GROUP_COUNT; ++g) {
            // Groups are entered in rising order, so where two overlap the later one owns the
            // entry, and its per-race flag is the one expected below.
            const PhraseGroupRow& row = PHRASE_GROUP_ROWS[g];
            const uint32_t first = row.First(language);
            const uint32_t n = row.Count(language);
            // A later group may start inside an earlier one (the sixth layout's weather).
            for (uint32_t k = 0; k < n; ++k) groupOf[first + k] = g;
        }
        std::set<uint16_t> seen;
        for (const tools::ScriptLine& line : tools::CommentaryScript(language)) {
            // Fatal, because the entry is used as an index on the next line.
            ASSERT_LT(line.entry, groupOf.size());
            const int g = groupOf[line.entry];
            EXPECT_NE(g, -1) << "entry " << line.entry << " is in no group";
            EXPECT_TRUE(seen.insert(line.entry).second) << "entry " << line.entry << " twice";
            EXPECT_FALSE(line.text.empty()) << "entry " << line.entry;
            EXPECT_EQ(line.perRace, perRace.count(g) == 1) << "entry " << line.entry;
        }
        // The loop above checks that each line belongs to a group; this one checks the reverse,
        // that each grouped entry has a line. Together they leave no stray text and no silent
        // phrase.
        for (uint32_t e = 0; e < groupOf.size(); ++e) {
            if (groupOf[e] != -1) {
                EXPECT_EQ(seen.count(static_cast<uint16_t>(e)), 1u) << e;
            }
        }
    }
    EXPECT_EQ(voices.size(), 6u) << "a voice of its own for each language";
}

TEST(CommentaryScript, NamesAndPlacesComeFromTheRostersAndTheCircuits) {
    const std::vector<tools::ScriptLine> script = tools::CommentaryScript(0);
    // Returns an empty string when the script lacks the entry, so a missing phrase fails its
    // comparison.
    auto text = [&](PhraseGroup g, uint32_t k) {
        for (const tools::ScriptLine& line : script)
            if (line.entry == PHRASE_GROUP_ROWS[g].first + k) return line.text;
        return std::string();
    };
    EXPECT_EQ(text(PG_DRIVER_NAMES, 15), "Jean Marc Delorme");
    EXPECT_EQ(text(PG_DRIVER_FORM_A, 0), "Marwood");
    EXPECT_EQ(text(PG_TEAM_FORM_A, 2), "the Veloce Argento");
    // k counts from 0, so 25 is the 26th position.
    EXPECT_EQ(text(PG_POSITION_NAMES, 25), "Position 26");
    // The two gear groups start at different gears: going up, k = 0 is second; going down, k = 5
    // is sixth, so first gear is k = 0 there.
    EXPECT_EQ(text(PG_GEARS_UP, 0), "up to second");
    EXPECT_EQ(text(PG_GEARS_DOWN, 5), "down to sixth");
    EXPECT_NE(text(PG_CIRCUIT_INTRO_C, 0).find("Porto Istra"), std::string::npos);
}

TEST(SpeakTexts, EachTextBecomesAPhraseAndAnUnknownVoiceIsAnError) {
    std::vector<std::vector<uint8_t>> images;
    std::string error;
    ASSERT_TRUE(tools::SpeakTexts("fr", {"Bonjour", "Et c'est parti pour le dernier tour !", ""}, 2,
                                  images, &error))
        << error;
    // One image per text, in the order given; the empty text gets its image too, so indexes still
    // match.
    ASSERT_EQ(images.size(), 3u);
    // 44 bytes of header and then blocks of 18 bytes: 40 blocks make 764 bytes.
    EXPECT_GT(images[0].size(), 44u + 18u * 40u) << "about a third of a second or more";
    EXPECT_GT(images[1].size(), 2 * images[0].size()) << "a longer text, a longer phrase";
    EXPECT_EQ(images[2].size(), 44u) << "nothing said: a phrase of no blocks";
    // In a RIFF file the form type stands at byte 8 and the first chunk's name at byte 12, hence
    // "WAVE" followed directly by "cmp ".
    EXPECT_EQ(std::string(images[1].begin() + 8, images[1].begin() + 16), "WAVEcmp ");

    EXPECT_FALSE(tools::SpeakTexts("no-such-voice", {"Hello"}, 1, images, &error));
    EXPECT_NE(error.find("no-such-voice"), std::string::npos) << error;
}

}  // namespace
