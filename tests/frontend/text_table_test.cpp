// The front end's text table: the four blocks in every language, the second English set, the
// refused texts, and that every text fits and can be drawn by the menu fonts.
#include "frontend/content/text_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "tests/support/record_pool.h"
#include "tools/default_fonts.h"

namespace {

// Builds the front end's text table from the language in the fixture's record and checks it,
// either in TextTable itself or through FrontEndText, which puts a blank in place of a missing
// entry. The table and TextCount are globals refilled by each build, so a test builds before it
// reads and copies what it wants to keep. The tests on the limits call AddText directly, on a
// table that is emptied by hand or already full.
class TextTableTest : public testing_support::RecordPoolTest {
protected:
    // The language has to be in the record before InitTextTables runs, since the build picks its
    // texts by it.
    void Build(uint8_t language) {
        record_.Language = language;
        InitTextTables();
    }
    // Returns copies, because the next build replaces the pool texts that the table points at and
    // callers hold two languages side by side. A null entry becomes "(none)", as a std::string
    // must not be made from a null pointer.
    std::vector<std::string> Texts(uint8_t language) {
        Build(language);
        std::vector<std::string> texts;
        for (const char* text : TextTable) texts.emplace_back(text != nullptr ? text : "(none)");
        return texts;
    }
};

TEST_F(TextTableTest, EntriesInTheirLanguage) {
    const struct {
        uint8_t language;
        int32_t index;
        const char* text;
    } cases[] = {
        {0, 29, "MEDIUM"},    {5, 29, "NORMAL"},           {0, 199, "RESUME"},
        {5, 199, "CONTINUE"}, {0, 205, "Enter to SELECT"},
    };
    for (const auto& c : cases) {
        // The cast makes the trace show a number; a uint8_t would print as a character.
        SCOPED_TRACE(testing::Message() << int{c.language} << " " << c.index);
        Build(c.language);
        EXPECT_STREQ(FrontEndText(c.index), c.text);
    }
}

// The rows given in every language, each as it is written.
TEST_F(TextTableTest, TheRowsGivenInEveryLanguageStandAsWritten) {
    const struct {
        int32_t index;
        const char* texts[5];  // English, French, German, Spanish, Italian
    } rows[] = {
        {1, {"LINK MODE", "INITIALIS<E", "L>UFT", "CONEXION", "COLLEGAMENTO IN CORSO"}},
        {10, {"KESTREL", "KESTREL", "KESTREL", "KESTREL", "KESTREL"}},
        {36,
         {"Constructors Placing 2025: ", "Championnat Constructeurs 2025:",
          "2025 Konstrukteurs Meisterschaft:", "Campeonato Escuderias 2025:",
          "Campionato Costruttori 2025:"}},
        {54, {"TRACK", "CIRCUIT", "TRACK", "PISTA", " "}},
        {136, {"All CD tracks", "Toutes Titres CD", " ", " ", " "}},
        {166, {" ", "Normale", "Feld", "Completa", "Completa"}},
        {167, {" ", " ", " ", " ", "Diretto"}},
        {195, {"2026 Season Order", "2026", "2026", "2026", "2026"}},
        {196, {"Random Order", "Variable", "Zufall", "Variable", "Variabile"}},
    };
    // Only languages 0 to 4 have a column in the rows; 5, the second English set, is compared with
    // the first in a test of its own.
    for (uint8_t language = 0; language < 5; ++language) {
        Build(language);
        for (const auto& row : rows) {
            EXPECT_STREQ(FrontEndText(row.index), row.texts[language])
                << int{language} << " " << row.index;
        }
    }
}

TEST_F(TextTableTest, EveryLanguageFillsAllEntriesWithTheSameBlanks) {
    for (uint8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(int{language});
        Build(language);
        EXPECT_EQ(TextCount, TEXT_TABLE_SIZE);
        // A blank entry is one space, not an empty string, so it also meets the minimum length
        // checked further down.
        for (int32_t index : {110, 111, 112, 113, 114, 115, 168}) {
            EXPECT_STREQ(TextTable[index], " ") << index;
        }
        // The product's name is the same everywhere.
        EXPECT_STREQ(TextTable[10], "KESTREL");
    }
}

TEST_F(TextTableTest, TheSecondEnglishSetDiffersOnlyInItsOwnWordings) {
    const std::vector<std::string> first = Texts(0);
    const std::vector<std::string> second = Texts(5);
    const std::set<int32_t> differing = {11, 12, 29, 33,  44,  45,  49,  63,  68,  69,  73, 74,
                                         94, 95, 96, 117, 118, 161, 172, 173, 179, 182, 199};
    for (int32_t i = 0; i < TEXT_TABLE_SIZE; ++i) {
        // Checks both ways: an unlisted entry that differs fails, and so does a listed one that
        // has become equal. A new wording in the second set therefore needs its index in the list.
        EXPECT_EQ(first[i] != second[i], differing.count(i) == 1) << i << " " << second[i];
    }
    EXPECT_EQ(second[68], "TIRE WEAR OFF");
    EXPECT_EQ(second[96], "Idle Zone");
}

TEST_F(TextTableTest, TheTranslationsAreTheirOwn) {
    // A translation left in English would show as the English text in a whole column; a few may
    // stand (names, "MONO"), most may not.
    const std::vector<std::string> english = Texts(0);
    for (uint8_t language = 1; language <= 4; ++language) {
        SCOPED_TRACE(int{language});
        const std::vector<std::string> texts = Texts(language);
        int32_t same = 0;
        for (int32_t i = 0; i < TEXT_TABLE_SIZE; ++i) {
            // Entries that are blank in English are left out, as a shared blank says nothing about
            // a missing translation.
            if (english[i] != " " && texts[i] == english[i]) ++same;
        }
        EXPECT_LT(same, 40);
    }
}

TEST_F(TextTableTest, EveryTextFitsAndEveryCharacterHasAGlyphInTheMenuFonts) {
    std::vector<tools::FntFont> fonts;
    for (const tools::FontSetSpec& set : tools::DefaultFontSets()) {
        for (const tools::FontStyle& style : set.fonts) {
            // Only the styles with front-end accents draw these texts, so the other fonts need not
            // hold their characters.
            if (!style.frontEndAccents) continue;
            std::optional<tools::FntFont> font = tools::RenderFont(style);
            ASSERT_TRUE(font) << style.name;
            fonts.push_back(std::move(*font));
        }
    }
    // Without this count an empty font list would let the glyph checks below pass without testing
    // anything.
    ASSERT_EQ(fonts.size(), 2u);  // the two menu fonts
    const std::string order = tools::FRONT_END_CHARACTER_ORDER;
    for (uint8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(int{language});
        Build(language);
        ASSERT_EQ(TextCount, TEXT_TABLE_SIZE);
        for (int32_t i = 0; i < TEXT_TABLE_SIZE; ++i) {
            const std::string text = TextTable[i];
            EXPECT_GE(text.size(), 1u) << i;
            EXPECT_LE(text.size(), static_cast<size_t>(TEXT_MAX_LENGTH)) << i;
            for (char c : text) {
                // A character's place in the order string is also its index in each font's width
                // table.
                const size_t glyph = order.find(c);
                // Stops the test here, since npos as an index would read far outside the widths.
                ASSERT_NE(glyph, std::string::npos) << i << " '" << c << "' in " << text;
                for (const tools::FntFont& font : fonts) {
                    EXPECT_NE(font.widths[glyph], tools::FNT_ABSENT) << i << " " << c;
                }
            }
        }
    }
}

TEST_F(TextTableTest, ATextOverTheLimitIsDroppedAndTheNextTakesItsPlace) {
    const std::string longest(TEXT_MAX_LENGTH, 'A');
    const std::string over(TEXT_MAX_LENGTH + 1, 'B');
    record_.Language = 3;
    InitTextTables();
    // Rewinds the table so that the next AddText writes entry 0. Language 3 is still set, so the
    // fourth argument is the one stored.
    TextCount = 0;
    AddText("x", "x", "x", longest.c_str(), "x");
    // One character too long: the count stays at 1, so "NEXT" lands in entry 1 and the count ends
    // at 2.
    AddText("x", "x", "x", over.c_str(), "x");
    AddText("x", "x", "x", "NEXT", "x");
    EXPECT_EQ(TextCount, 2);
    EXPECT_EQ(std::string(TextTable[0]), longest);
    EXPECT_STREQ(TextTable[1], "NEXT");
    // Stored as a copy, not the caller's text.
    EXPECT_NE(TextTable[0], longest.c_str());
}

TEST_F(TextTableTest, AnUnknownLanguageStoresNothingAndTheTableNeverOverflows) {
    Build(0);
    // For a language without texts the count still runs to the full size, but each entry is null.
    // A full TextCount alone does not prove that there are texts to read.
    Build(9);  // nothing of the last build's pool copies is left behind
    EXPECT_EQ(TextCount, TEXT_TABLE_SIZE);
    for (int32_t i = 0; i < TEXT_TABLE_SIZE; ++i) EXPECT_EQ(TextTable[i], nullptr) << i;
    // The null entry comes back as a blank, so callers of FrontEndText get a string they can draw.
    EXPECT_STREQ(FrontEndText(29), " ");

    Build(0);
    // The table is already full, so this text is refused: the count stands and the last entry
    // keeps its wording.
    AddText("EXTRA", "EXTRA", "EXTRA", "EXTRA", "EXTRA");
    EXPECT_EQ(TextCount, TEXT_TABLE_SIZE);
    EXPECT_STREQ(FrontEndText(TEXT_TABLE_SIZE - 1), "Enter to SELECT");
    // The first index past the end and the one before the start both give the blank instead of
    // reading outside the table.
    EXPECT_STREQ(FrontEndText(TEXT_TABLE_SIZE), " ");
    EXPECT_STREQ(FrontEndText(-1), " ");
}

}  // namespace
