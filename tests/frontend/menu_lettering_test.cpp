// The menus' lettering in the default fonts: the marks the screens show as themselves are not
// drawn as accented letters, and the lines of the screens on the way to a race keep to their
// room (beside each other, between their arrows, inside their panel) in every language.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frontend/content/content_tables.h"
#include "frontend/content/text_table.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/screens/page_objects.h"
#include "platform/game_record.h"
#include "tests/support/record_pool.h"
#include "tools/default_fonts.h"
#include "tools/default_menus.h"

namespace {

tools::FontStyle MenuStyle(const char* name) {
    for (const tools::FontSetSpec& set : tools::DefaultFontSets()) {
        for (const tools::FontStyle& style : set.fonts) {
            if (style.name == name) return style;
        }
    }
    ADD_FAILURE() << "no font " << name;
    return {};
}

// A font as the game lays text out with it: a character's glyph by the font's codes (glyph 0
// for a character it does not list), a line as wide as its glyphs together.
struct LaidOutFont {
    tools::FntFont font;
    int Glyph(char c) const {
        for (int i = 0; i < tools::FNT_GLYPH_COUNT; ++i) {
            if (font.codes[i] == static_cast<uint8_t>(c) && font.widths[i] != tools::FNT_ABSENT)
                return i;
        }
        return 0;
    }
    int Width(const std::string& text) const {
        int width = 0;
        for (char c : text) width += font.widths[Glyph(c)];
        return width;
    }
};

LaidOutFont Render(const tools::FontStyle& style) {
    std::string error;
    std::optional<tools::FntFont> font = tools::RenderFont(style, &error);
    EXPECT_TRUE(font.has_value()) << error;
    return {font ? *font : tools::FntFont{}};
}

// Two texts joined as a screen joins them.
std::string Join(const char* a, const char* between, const char* b) {
    return std::string(a) + between + b;
}

// The key list's "=", the key names' "/", "." and ",", the quit question's "(Y/N)" and the
// other marks the screens print as they stand must not stand in for accented letters.
TEST(MenuLetteringTest, TheScreensOwnMarksAreNoStandIns) {
    std::string shown = "%s = %s(Y/N)N/A - Press Enter: 5%+'";
    for (const auto& preset : KeyNames) {
        for (const char* name : preset) shown += name;
    }
    for (const char* name : ControllerNames) shown += name;
    for (const tools::AccentStandIn& accent : tools::FRONT_END_ACCENTS) {
        EXPECT_EQ(shown.find(accent.ascii), std::string::npos)
            << "'" << accent.ascii << "' would be drawn as an accented letter";
    }
    // Every one of them has its own glyph in both menu fonts.
    for (const char* name : {"NEWCGO", "NEWCGO8"}) {
        const LaidOutFont menu = Render(MenuStyle(name));
        for (char c : shown) {
            EXPECT_EQ(menu.font.codes[menu.Glyph(c)], static_cast<uint8_t>(c)) << name << " " << c;
        }
    }
}

class MenuLinesTest : public testing_support::RecordPoolTest {
protected:
    void SetUp() override {
        RecordPoolTest::SetUp();
        ScreenEngineState = ScreenEngineBlock{};
        text = Render(MenuStyle("NEWCGO"));
    }
    void Build(uint8_t language) {
        record_.Language = language;
        InitFrontEndContent();
        InitTextTables();
    }
    LaidOutFont text;
};

// Layout places are in the menus' units: a glyph's width is one unit, the screen's left edge
// is at 16. The help line's box ends at 404, the right panel's box spans 271 to 557.
constexpr int HELP_SELECT_X = 104;
constexpr int HELP_BACK_X = 256;
constexpr int HELP_BOX_RIGHT = 404;
constexpr int PANEL_CENTRE = 414;
constexpr int PANEL_LEFT = 271;
constexpr int PANEL_RIGHT = 557;
constexpr int ARROW_WIDTH = 16;

TEST_F(MenuLinesTest, TheTwoHelpTextsStandApartInsideTheirBox) {
    for (uint8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(int{language});
        Build(language);
        const std::string select = FrontEndText(TEXT_SELECT);
        const std::string back = FrontEndText(TEXT_GO_BACK);
        EXPECT_LE(HELP_SELECT_X + text.Width(select + " "), HELP_BACK_X) << select;
        EXPECT_LE(HELP_BACK_X + text.Width(back), HELP_BOX_RIGHT) << back;
    }
}

// Each value of a set-up row is centred between the row's arrows, whose places the screens fix.
TEST_F(MenuLinesTest, EveryOptionValueFitsBetweenItsArrows) {
    const struct {
        const char* row;
        int leftX, rightX;  // the arrows' left edges
        std::vector<int32_t> texts;
    } rows[] = {
        {"gears", 293, 512, {73, 74}},   {"steering", 293, 512, {75, 76}},
        {"braking", 283, 522, {77, 78}}, {"weather", 293, 512, {65, 66, 67}},
        {"damage", 319, 486, {70, 71}},  {"boost", 327, 478, {187, 188}},
        {"order", 309, 496, {195, 196}}, {"controller", 279, 526, {93}},
    };
    // A value keeps a few units clear of each arrow, so that neither touches it.
    constexpr int ARROW_GAP = 6;
    const auto fits = [&](const std::string& value, int leftX, int rightX) {
        const int half = (text.Width(value) + 1) / 2;
        return PANEL_CENTRE - half >= leftX + ARROW_WIDTH + ARROW_GAP &&
               PANEL_CENTRE + half <= rightX - ARROW_GAP;
    };
    for (uint8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(int{language});
        Build(language);
        for (const auto& row : rows) {
            int leftX = row.leftX, rightX = row.rightX;
            if (language == 5 && std::string(row.row) == "gears") leftX = 323, rightX = 482;
            for (int32_t t : row.texts) {
                EXPECT_TRUE(fits(FrontEndText(t), leftX, rightX))
                    << row.row << ": " << FrontEndText(t) << " " << text.Width(FrontEndText(t));
            }
        }
        // The tyre row's arrows stand wider apart in German, Spanish and Italian.
        const bool wide = language == 2 || language == 3 || language == 4;
        for (int32_t t : {68, 69}) {
            EXPECT_TRUE(fits(FrontEndText(t), wide ? 293 : 309, wide ? 512 : 496))
                << "tyres: " << FrontEndText(t);
        }
        for (const char* name : ControllerNames) EXPECT_TRUE(fits(name, 279, 526)) << name;
    }
}

// Lines centred in the right panel: the game type's summary, the team's facts and the circuit's
// length. (Names of teams and circuits come with the race's rosters and circuit table.)
TEST_F(MenuLinesTest, ThePanelLinesStayInsideThePanel) {
    const auto inside = [this](const std::string& line) {
        const int half = (text.Width(line) + 1) / 2;
        return PANEL_CENTRE - half >= PANEL_LEFT + 2 && PANEL_CENTRE + half <= PANEL_RIGHT - 2;
    };
    for (uint8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(int{language});
        Build(language);
        std::vector<std::string> lines;
        for (int32_t weather = 169; weather <= 171; ++weather) {
            lines.push_back(Join(FrontEndText(weather), " : ", FrontEndText(51)) + " 100%");
        }
        for (int32_t tyres = 172; tyres <= 173; ++tyres) {
            for (int32_t damage = 174; damage <= 175; ++damage) {
                lines.push_back(Join(FrontEndText(tyres), " : ", FrontEndText(damage)));
            }
        }
        for (const TeamInfo& team : TeamInfoTable) {
            lines.push_back(Join(FrontEndText(34), " ", team.Chassis));
            lines.push_back(Join(FrontEndText(35), " ", team.EngineModel));
            lines.push_back(Join(FrontEndText(36), "", team.LastPlace));
        }
        for (const CircuitInfo& circuit : CircuitInfoTable) {
            lines.push_back(Join(FrontEndText(51), " ", circuit.LapLength) + " km");
        }
        for (const std::string& line : lines)
            EXPECT_TRUE(inside(line)) << line << ": " << text.Width(line);
    }
}

// The titles of the circuit and team pages keep clear of the panel's red corner: shown whole in
// the second menu font when they fit, else in the first.
TEST_F(MenuLinesTest, TheCircuitAndTeamTitlesKeepClearOfTheRedCorner) {
    const LaidOutFont title = Render(MenuStyle("NEWCGO8"));
    Build(0);
    std::vector<std::string> titles;
    for (const CircuitInfo& circuit : CircuitInfoTable) titles.push_back(circuit.Circuit);
    const auto whole = [&](const std::string& t) {
        return title.Width(t) <= PANEL_TITLE_ROOM || text.Width(t) <= PANEL_TITLE_ROOM;
    };
    // A team's title drops its engine maker when the two do not fit together.
    for (const TeamInfo& team : TeamInfoTable) {
        const std::string both = Join(team.Name, " - ", team.EngineMaker);
        titles.push_back(whole(both) ? both : team.Name);
    }
    for (const std::string& t : titles)
        EXPECT_TRUE(whole(t)) << t << ": " << title.Width(t) << " / " << text.Width(t);
}

// The driver view's two columns of facts, centred on 342 and 490: each line keeps clear of the
// other column and of the panel's edge.
TEST_F(MenuLinesTest, TheDriverFactsKeepToTheirColumn) {
    constexpr int COLUMN_ROOM = 130;
    for (uint8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(int{language});
        Build(language);
        for (const DriverInfo& d : DriverInfoTable) {
            const std::string lines[] = {
                d.Nationality,
                Join(FrontEndText(40), " ", std::to_string(d.Starts).c_str()),
                Join(FrontEndText(41), " ", std::to_string(d.Wins).c_str()),
                Join(FrontEndText(42), " ", std::to_string(d.Poles).c_str()),
                Join(FrontEndText(43), " ", d.LastPlace),
            };
            for (const std::string& line : lines)
                EXPECT_LE(text.Width(line), COLUMN_ROOM) << d.Surname << ": " << line;
        }
    }
}

// A button's text is centred on its plate; the selected button's arrows leave it 154 units.
TEST_F(MenuLinesTest, EveryButtonTextFitsBetweenTheSelectedButtonsArrows) {
    constexpr int BUTTON_TEXT_ROOM = 154;
    for (int language = 0; language < tools::DEFAULT_MENU_LANGUAGES; ++language) {
        SCOPED_TRACE(language);
        for (const tools::MenuIconSpec& icon : tools::DefaultMenuScript(language).icons) {
            EXPECT_LE(text.Width(icon.text), BUTTON_TEXT_ROOM) << icon.name << ": " << icon.text;
        }
    }
}

// The sound screen's lines: the source and the effect mode centred between their arrows, the
// volume lines from their left ends inside the panel.
TEST_F(MenuLinesTest, TheSoundScreensLinesKeepToTheirRoom) {
    const auto between = [this](const std::string& value, int leftX, int rightX) {
        const int half = (text.Width(value) + 1) / 2;
        return PANEL_CENTRE - half >= leftX + ARROW_WIDTH && PANEL_CENTRE + half <= rightX;
    };
    for (uint8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(int{language});
        Build(language);
        for (int32_t t = 119; t <= 121; ++t)
            EXPECT_TRUE(between(FrontEndText(t), 276, 526)) << FrontEndText(t);
        for (int32_t t = 128; t <= 131; ++t)
            EXPECT_TRUE(between(FrontEndText(t), 288, 514)) << FrontEndText(t);
        const struct {
            int32_t name;
            int x;
        } volumes[] = {{123, 360}, {124, 340}, {125, 360}, {126, 355}};
        for (const auto& v : volumes) {
            const std::string line = Join(FrontEndText(v.name), " = ", "100%");
            EXPECT_LE(v.x + text.Width(line), PANEL_RIGHT - 2) << line;
        }
    }
}

// The CD player's two windows: a title from 286 keeps clear of the artist column at 450, an
// artist ends inside the window's box; the lines centred on the panel keep between the arrows.
TEST_F(MenuLinesTest, TheCdPlayersLinesKeepToTheirRoom) {
    constexpr int TITLE_X = 286, ARTIST_X = 450, GAP = 6;
    constexpr int WINDOW_RIGHT = 546;  // the window boxes' right edge
    const auto between = [this](const std::string& value, int leftX, int rightX) {
        const int half = (text.Width(value) + 1) / 2;
        return PANEL_CENTRE - half >= leftX + ARROW_WIDTH && PANEL_CENTRE + half <= rightX;
    };
    for (uint8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(int{language});
        Build(language);
        for (int32_t music = 0; music < MUSIC_COUNT; ++music) {
            EXPECT_LE(TITLE_X + text.Width(MusicTitles[music]), ARTIST_X - GAP)
                << MusicTitles[music];
            EXPECT_LE(ARTIST_X + text.Width(MusicArtists[music]), WINDOW_RIGHT - 2)
                << MusicArtists[music] << ": " << text.Width(MusicArtists[music]);
            EXPECT_TRUE(between(MusicTitles[music], 293, 510)) << "status: " << MusicTitles[music];
        }
        for (int32_t t : {133, 134, 183, 184, 185})
            EXPECT_TRUE(between(FrontEndText(t), 293, 510)) << FrontEndText(t);
        for (int32_t t : {135, 136}) {
            const int half = (text.Width(FrontEndText(t)) + 1) / 2;
            EXPECT_GE(PANEL_CENTRE - half, TITLE_X - 8) << FrontEndText(t);
            EXPECT_LE(PANEL_CENTRE + half, WINDOW_RIGHT - 2) << FrontEndText(t);
        }
    }
}

}  // namespace
