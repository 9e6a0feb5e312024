// The menus' lettering in the default fonts: the marks the screens show as themselves are not
// drawn as accented letters, and the lines of the screens on the way to a race keep to their
// room (beside each other, between their arrows, inside their panel) in every language.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frontend/content/content_tables.h"
#include "frontend/content/record_fields.h"
#include "frontend/content/text_table.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/menu_functions.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/title_sprites.h"
#include "frontend/engine/widgets.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/sound_pages.h"
#include "platform/fonts.h"
#include "platform/game_record.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "tests/support/record_pool.h"
#include "tests/support/two_d.h"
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

// What a menu text reads as in the menu fonts: each stand-in as the letter its glyph draws, in
// UTF-8.
std::string Reading(const std::string& text) {
    std::string out;
    for (char c : text) {
        const uint32_t letter = tools::FrontEndLetter(c);
        if (letter < 0x80) {
            out += static_cast<char>(letter);
        } else {
            out += static_cast<char>(0xC0 | letter >> 6);
            out += static_cast<char>(0x80 | (letter & 0x3F));
        }
    }
    return out;
}

// The words with an accented letter that the menus may show, by language, as each language
// spells them: a stand-in that draws another letter than its word needs leaves a word that is in
// no list.
const std::set<std::string> ACCENTED_WORDS[LANGUAGE_COUNT] = {
    {},
    {"ACCÉLÉRATEUR", "ALÉATOIRE",   "ANNULÉ",   "Accél",     "Accélérer", "Arrière",  "Brésilien",
     "Cylindrée",    "DÉJÀ",        "Déjà",     "Départs",   "Entrée",    "Français", "GÉNÉRIQUE",
     "INITIALISÉE",  "MÉMOIRE",     "MÉTÉO",    "Norvégien", "Néo",       "QUALIFIÉ", "RÉGLAGES",
     "Répartition",  "Rétroviseur", "STÉRÉO",   "Suédois",   "Tchèque",   "Terminé",  "Zélandais",
     "ajoutée",      "arrière",     "formatée", "mémoire",   "utilisé",   "ÉCHELLE",  "ÉCRAN",
     "ÉCURIE",       "ÉTABLIE",     "Échap",    "Écurie",    "éloignée",  "sûre"},
    {"Däne",      "GEWÄHLT",   "Grösse",       "HINZUFÜGEN", "LAUTSTÄRKE",  "LÄUFE",     "LÄUFT",
     "Länge",     "Läuft",     "Neuseeländer", "Rumäne",     "Rückspiegel", "Rückwärts", "SCHÄDEN",
     "VERFÜGBAR", "Verfügbar", "WÄHLT",        "ZURÜCK",     "gewählt",     "verfügbar"},
    {"Alemán",  "Averías", "Botón",    "Brasileño",   "Británico",  "Configuración",
     "Danés",   "Detrás",  "Español",  "Finlandés",   "Francés",    "Irlandés",
     "Japonés", "Máx",     "Música",   "Neozelandés", "Portugués",  "Posición",
     "Récord",  "Tamaño",  "Válvulas", "atrás",       "automática", "añadida",
     "máxima",  "mínima",  "sí",       "vacía",       "Está"},
    {"ABILITÀ", "GIÀ", "Già", "MODALITÀ", "Sì"},
    {},
};

// The words of a reading that hold an accented letter.
std::vector<std::string> AccentedWords(const std::string& reading) {
    std::vector<std::string> words;
    std::string word;
    bool accented = false;
    for (size_t i = 0; i <= reading.size(); ++i) {
        const char c = i < reading.size() ? reading[i] : ' ';
        if (std::string(" :,.-+'/()?=%").find(c) != std::string::npos) {
            if (accented) words.push_back(word);
            word.clear();
            accented = false;
        } else {
            word += c;
            accented = accented || static_cast<uint8_t>(c) >= 0x80;
        }
    }
    return words;
}

// The texts the Parts give with stand-ins read as the words they mean.
TEST(MenuLetteringTest, TheGivenTextsReadAsTheirWords) {
    const struct {
        const char* text;
        const char* reading;
    } cases[] = {
        {"INITIALIS<E", "INITIALISÉE"},         {"L>UFT", "LÄUFT"},
        {"Etes vous s^re|", "Etes vous sûre?"}, {"Est& segurol|", "Está segurol?"},
        {"Are you sure|", "Are you sure?"},
    };
    for (const auto& c : cases) EXPECT_EQ(Reading(c.text), c.reading);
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
// A value between arrows keeps a few units clear of each, so that neither touches it; a line
// centred in the panel keeps as clear of the panel's edges, and a column's heading of the next.
constexpr int ARROW_GAP = 6;
constexpr int EDGE_GAP = 6;
constexpr int COLUMN_GAP = 6;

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
        return PANEL_CENTRE - half >= PANEL_LEFT + EDGE_GAP &&
               PANEL_CENTRE + half <= PANEL_RIGHT - EDGE_GAP;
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

// The hiscore screen's three column headings, at the places the screen gives them in each
// language, each end a few units before the next begins.
TEST_F(MenuLinesTest, TheHiscoreHeadingsStandApart) {
    for (uint8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(int{language});
        Build(language);
        const int resultX = language == 1 || language == 4 ? 336 : 350;
        const int teamX = language == 3 || language == 4 ? 470 : 450;
        for (int32_t result : {191, 192}) {  // "Lap Time" on the lap pages, else "Position"
            EXPECT_LE(287 + text.Width(FrontEndText(190)) + COLUMN_GAP, resultX)
                << FrontEndText(190) << " / " << FrontEndText(result);
            EXPECT_LE(resultX + text.Width(FrontEndText(result)) + COLUMN_GAP, teamX)
                << FrontEndText(result) << " / " << FrontEndText(193);
            EXPECT_LE(teamX + text.Width(FrontEndText(193)), PANEL_RIGHT - EDGE_GAP)
                << FrontEndText(193);
        }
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

// Every text the menus show in a language (the text table, the buttons, the drivers' and teams'
// facts and the circuits' countries) has a glyph in both menu fonts for each of its characters,
// and each word with an accented letter reads as the language spells it.
TEST_F(MenuLinesTest, EveryMenuTextIsDrawnWithTheLettersOfItsLanguage) {
    const LaidOutFont title = Render(MenuStyle("NEWCGO8"));
    const auto hasGlyph = [](const LaidOutFont& f, char c) {
        const int g = f.Glyph(c);
        return f.font.codes[g] == static_cast<uint8_t>(c) && f.font.widths[g] != tools::FNT_ABSENT;
    };
    for (uint8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(int{language});
        Build(language);
        std::vector<std::string> texts;
        for (int32_t i = 0; i < TEXT_TABLE_SIZE; ++i) texts.push_back(FrontEndText(i));
        for (const tools::MenuIconSpec& icon : tools::DefaultMenuScript(language).icons)
            texts.push_back(icon.text);
        for (const DriverInfo& d : DriverInfoTable) {
            texts.insert(texts.end(), {d.FirstName, d.Surname, d.Nationality, d.LastPlace});
        }
        for (const TeamInfo& t : TeamInfoTable) {
            texts.insert(texts.end(), {t.Name, t.EngineMaker, t.Chassis, t.EngineModel, t.LastPlace,
                                       t.Layout, t.Valves, t.Capacity});
        }
        for (const CircuitInfo& c : CircuitInfoTable)
            texts.insert(texts.end(), {c.Circuit, c.Country});
        for (const std::string& t : texts) {
            for (char c : t) {
                EXPECT_TRUE(hasGlyph(text, c) && hasGlyph(title, c))
                    << "'" << c << "' of " << t << " has no glyph";
            }
            for (const std::string& word : AccentedWords(Reading(t))) {
                EXPECT_EQ(ACCENTED_WORDS[language].count(word), 1u)
                    << t << " reads " << Reading(t) << ": " << word;
            }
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
        return PANEL_CENTRE - half >= leftX + ARROW_WIDTH + ARROW_GAP &&
               PANEL_CENTRE + half <= rightX - ARROW_GAP;
    };
    for (uint8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(int{language});
        Build(language);
        for (int32_t t = 119; t <= 121; ++t)
            EXPECT_TRUE(between(FrontEndText(t), 276, 536)) << FrontEndText(t);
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
        return PANEL_CENTRE - half >= leftX + ARROW_WIDTH + ARROW_GAP &&
               PANEL_CENTRE + half <= rightX - ARROW_GAP;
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

// Every page of the script in every language, as its screen function lays it out in the
// default fonts with each of its buttons selected in turn.
class MenuPagesTest : public testing_support::TwoDTest {
protected:
    void SetUp() override {
        StartTwoD(4096);
        std::vector<tools::ResourceEntry> fonts;
        for (const char* name : {"NEWCGO", "NEWCGO8"}) {
            const LaidOutFont font = Render(MenuStyle(name));
            const auto file = tools::BuildFnt(font.font);
            ASSERT_TRUE(file.has_value()) << name;
            fonts.push_back({std::string(name) + ".FNT", *file});
        }
        ASSERT_NO_FATAL_FAILURE(WriteSet("FONTS", fonts));
        InitFonts();
        MenuFont = LoadFont("NEWCGO");
        MenuTitleFont = LoadFont("NEWCGO8");
        ASSERT_GE(MenuFont, 0);
        ASSERT_GE(MenuTitleFont, 0);
        InitSprites(UpdateNothing, 256, 768);
        InitStrings(UpdateNothing, 256);
        SetFrontEndShifts();
        Record = &record;
        FrontEndSound = SilentFrontEndSound();
        ClearMenuFunctions();
        RegisterButtonFunctions();
        RegisterOptionFunctions();
        RegisterScreenFunctions();
    }
    void TearDown() override {
        ForgetMenuScript();
        ClearMenuFunctions();
        Record = nullptr;
        SetStartupShifts();
        StopTwoD();
    }

    // One page seen: its screen, the selected button and the texts and pictures it showed.
    struct Seen {
        std::string screen, button;
        std::vector<PageText> texts;
        std::vector<PagePicture> pictures;
    };

    // Every screen with a function, with each of its buttons selected: the entry frame and one
    // more.
    std::vector<Seen> Walk(uint8_t language) {
        record = GameRecord{};
        record.Language = language;
        record.SeasonRounds = 17;
        ForgetWidgets();
        ForgetScreenEngineTexts();
        ForgetTitleSprites();
        SetLayoutOrigins();
        ForgetMenuScript();
        const auto file = tools::BuildMenuScript(tools::DefaultMenuScript(language));
        EXPECT_TRUE(file.has_value());
        if (!file) return {};
        EXPECT_EQ(LinkMenuScript(file->data(), static_cast<uint32_t>(file->size()), nullptr, 0), 1);
        InitTextTables();
        ScreenEngineState = ScreenEngineBlock{};
        ResetFrontEndState();
        ScreenEngineState.EnterDelay = 0;
        SetupRosters();
        InitFrontEndContent();
        SetupPreviewPhrases();
        std::vector<Seen> seen;
        for (MenuScreen* screen = ScreenList; screen != nullptr; screen = screen->NextScreen) {
            const MenuHandler function = FindMenuFunction(screen->Function);
            if (function == nullptr) continue;
            for (MenuButton* b = screen->FirstButton; b != nullptr; b = b->Next) {
                CurrentScreen = screen;
                screen->Selected = b->Id;
                for (int frame = 0; frame < 2; ++frame) {
                    ScreenEngineState.Entering = frame == 0 ? 1 : 0;
                    function(screen->Param1, screen->Param2, static_cast<uint32_t>(b->Id));
                    UpdateStrings();
                }
                Seen s{screen->Function, SymbolNames[b->Id], {}, {}};
                for (const PageText& t : PageTexts)
                    if (t.Node != nullptr) s.texts.push_back(t);
                for (const PagePicture& p : PagePictures)
                    if (p.Name[0] != '\0') s.pictures.push_back(p);
                seen.push_back(s);
            }
        }
        return seen;
    }

    GameRecord record{};
};

// The right panel's title line (centred on 414 at the top of the panel) keeps clear of the
// panel's red corner on every page: a title too long for the title font is shown in the menu
// font.
TEST_F(MenuPagesTest, EveryPageTitleKeepsClearOfTheRedCorner) {
    for (uint8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(int{language});
        int titles = 0;
        const std::vector<Seen> pages = Walk(language);
        // What a title may be, whole: a text of the table, a circuit's or a team's name.
        std::set<std::string> whole;
        for (int32_t i = 0; i < TEXT_TABLE_SIZE; ++i) whole.insert(FrontEndText(i));
        for (const CircuitInfo& circuit : CircuitInfoTable) whole.insert(circuit.Circuit);
        for (const TeamInfo& team : TeamInfoTable) {
            whole.insert(team.Name);
            whole.insert(Join(team.Name, " - ", team.EngineMaker));
        }
        for (const Seen& page : pages) {
            for (const PageText& t : page.texts) {
                if (t.X != PANEL_CENTRE || t.Y < 44 || t.Y > 48) continue;
                ++titles;
                EXPECT_LE(TextWidthIn(t.Font, t.Text), PANEL_TITLE_ROOM)
                    << page.screen << " / " << page.button << ": " << t.Text;
                EXPECT_EQ(whole.count(t.Text), 1u)
                    << page.screen << " / " << page.button << ": cut to " << t.Text;
            }
        }
        EXPECT_GT(titles, 40) << "the pages were walked";
    }
}

// A line centred on the panel between a pair of arrows on its row keeps a few units clear of
// both arrows.
TEST_F(MenuPagesTest, EveryLineBetweenArrowsKeepsClearOfThem) {
    for (uint8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(int{language});
        int rows = 0;
        for (const Seen& page : Walk(language)) {
            for (const PagePicture& left : page.pictures) {
                if (std::string(left.Name).rfind("POINTL", 0) != 0) continue;
                for (const PagePicture& right : page.pictures) {
                    if (std::string(right.Name).rfind("POINTR", 0) != 0 || right.Y != left.Y ||
                        right.X <= left.X)
                        continue;
                    for (const PageText& t : page.texts) {
                        if (t.X != PANEL_CENTRE || t.Y < left.Y - 2 || t.Y > left.Y + 6) continue;
                        if (t.X <= left.X || t.X >= right.X) continue;
                        ++rows;
                        const int half = (TextWidthIn(t.Font, t.Text) + 1) / 2;
                        EXPECT_GE(PANEL_CENTRE - half, left.X + ARROW_WIDTH + ARROW_GAP)
                            << page.screen << " / " << page.button << ": " << t.Text;
                        EXPECT_LE(PANEL_CENTRE + half, right.X - ARROW_GAP)
                            << page.screen << " / " << page.button << ": " << t.Text;
                    }
                }
            }
        }
        EXPECT_GT(rows, 20) << "rows with arrows were seen";
    }
}

// The team page's car view: player 1's first name and surname under the portrait stand below
// the portrait's two boxes (their shadows included) and above the bottom edge of the box round
// them, for every driver. A glyph's row r is drawn on the screen's rows 2 (y + r) and 2 (y + r)
// + 1.
TEST_F(MenuPagesTest, TheCarViewsNameLinesStayInsideTheirBox) {
    const LaidOutFont font = Render(MenuStyle("NEWCGO"));
    // The first and last rows of ink of a line's glyphs.
    const auto ink = [&](const std::string& line) {
        int first = font.font.height, last = -1;
        for (char c : line) {
            const std::vector<uint8_t>& bitmap = font.font.bitmaps[font.Glyph(c)];
            for (int r = 0; r < font.font.height; ++r) {
                for (int x = 0; x < font.font.cellWidth; ++x) {
                    const size_t at = static_cast<size_t>(r * font.font.cellWidth + x);
                    if (at < bitmap.size() && bitmap[at] != 0) {
                        first = std::min(first, r);
                        last = std::max(last, r);
                    }
                }
            }
        }
        return std::pair<int, int>{first, last};
    };
    Walk(0);
    CurrentScreen = FindScreen(FindSymbolNumber("scr_team1"));
    ASSERT_NE(CurrentScreen, nullptr);
    const MenuHandler update = FindMenuFunction(CurrentScreen->Function);
    ASSERT_NE(update, nullptr);
    CurrentScreen->Selected = FindSymbolNumber("team1_team");
    for (int32_t team = 0; team < TEAM_COUNT; ++team) {
        for (int32_t driver = TeamInfoTable[team].FirstDriverId;
             driver < TeamInfoTable[team].FirstDriverId + TeamInfoTable[team].DriverCount;
             ++driver) {
            record.Driver1 = static_cast<int8_t>(driver);
            record.Team1 = static_cast<int8_t>(team);
            for (int frame = 0; frame < 2; ++frame) {
                ScreenEngineState.Entering = frame == 0 ? 1 : 0;
                update(0, 0, static_cast<uint32_t>(CurrentScreen->Selected));
            }
            const PanelBox& left = PanelBoxes[3];
            const PanelBox& right = PanelBoxes[4];
            const PanelBox& round = PanelBoxes[5];
            const int below = std::max(left.Tile[7].Corner[2].Y, right.Tile[7].Corner[2].Y);
            const int above = round.Tile[3].Corner[0].Y;
            const DriverInfo& d = DriverInfoTable[driver];
            for (const char* name : {d.FirstName, d.Surname}) {
                const PageText* shown = nullptr;
                for (const PageText& t : PageTexts)
                    if (t.Node != nullptr && t.X == 181 && std::string(t.Text) == name) shown = &t;
                ASSERT_NE(shown, nullptr) << name;
                const auto [first, last] = ink(name);
                EXPECT_GE(2 * (shown->Y + first), below) << name << " runs into the portrait's box";
                EXPECT_LT(2 * (shown->Y + last) + 1, above) << name << " runs into the box's edge";
            }
        }
    }
}

}  // namespace
