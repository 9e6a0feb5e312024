// The default menu scripts: one table of screens and buttons, the same in every language but for
// the button texts and the label pictures that carry them.
#include "tools/default_menus.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include "frontend/content/text_table.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "tools/resource_set_writer.h"

namespace tools {
namespace {

// Turns three constant tables (screens, buttons, extra icons) into one menu script per language
// and packs the scripts into a resource set. DefaultMenuScript lays down the screens first, then
// walks the buttons in table order, placing each on its screen, chaining it to the button above
// and giving it an icon with two label pictures. The order of the rows therefore decides the
// layout, the up and down links, the default button and the label numbers. WriteDefaultMenus
// builds and checks every language in memory before it writes, while DefaultMenuBytes joins the
// same scripts into one string.
constexpr int16_t BUTTON_X = 89;
// The y of a screen's first button when its row gives none; with ROW_STEP the rows after it fall
// on 78, 94, 110 and so on.
constexpr int16_t FIRST_ROW_Y = 62;
constexpr int16_t ROW_STEP = 16;

// Short names for the button kinds, so that the table rows stay readable. The underlying type is
// that of ButtonRow::kind, which takes the values without a cast.
enum : int16_t {
    PLAIN = BUTTON_PLAIN,
    STEP = BUTTON_STEPPER,
    FAST = BUTTON_FAST_STEPPER,
    CHOOSE = BUTTON_CHOOSER,
};

// A button text in the six languages; the second English set takes the first where it has none.
// Accented capitals are written with the menu fonts' stand-ins: < E acute, > A diaeresis,
// $ U diaeresis, * A grave (the fonts have no capital O diaeresis or N tilde).
struct Texts {
    const char* english;
    const char* french;
    const char* german;
    const char* spanish;
    const char* italian;
    // Null by default, so a row with five texts is complete and In() falls back on the shared
    // English.
    const char* secondEnglish = nullptr;

    // The game's choice of the five texts (English for a language it does not know), the second
    // English one's own text where it has one.
    const char* In(int language) const {
        // Only language 5 looks at the sixth text. "home_single" gives "1 PLAYER" there, while
        // "home_quick" has no sixth text and goes on to the choice below.
        if (language == 5 && secondEnglish != nullptr) return secondEnglish;
        const char* text = TextInLanguage(language, english, french, german, spanish, italian);
        // Keeps the result from being null as long as the row has its English text, which every
        // row must therefore give.
        return text != nullptr ? text : english;
    }
};

// Shared by every back button but "home_quit". It is declared ahead of BUTTONS because the rows
// copy it; a change here changes the wording on all those screens at once.
const Texts EXIT = {"EXIT", "RETOUR", "ZUR$CK", "VOLVER", "INDIETRO"};
const Texts CONTINUE = {"CONTINUE", "CONTINUER", "WEITER", "SEGUIR", "CONTINUA"};

// One screen of the script. `name` is what ButtonRow::screen and ButtonRow::target refer to, and
// `back` has to name a button of the same screen; in the table it is that screen's last one.
struct ScreenRow {
    const char* name;
    const char* function;
    const char* back;
};

// A button in its screen's column; y 0 takes the next row below the one before.
struct ButtonRow {
    // Must equal the name of a SCREENS row exactly, since the button's place and links are worked
    // out from the buttons already on that screen.
    const char* screen;
    // Must be unique in the table: the icon's name is made from it, and the neighbouring buttons
    // link to it by this name.
    const char* name;
    int16_t kind;
    // The function is referred to by name, so the spelling matters. It often equals the button's
    // name but need not: "mode_arcade" runs "mode_arc", and many of the exits share "menu_return".
    const char* function;
    const char* target;  // the screen of a menu_change
    Texts text;
    // A real position of 0 cannot be given, as 0 stands for "place it automatically".
    int16_t y = 0;
};

// A second look a button function gives a button.
struct ExtraIcon {
    // Written out in full with its "icn_" prefix, unlike a button's name, which gets the prefix
    // from IconOf.
    const char* name;
    Texts text;
};

// The screens in the order they take in the script. Each needs at least one row in BUTTONS,
// because its first button becomes the default one.
const ScreenRow SCREENS[] = {
    {"scr_home", "update_home", "home_quit"},
    {"scr_mode", "update_mode", "mode_exit"},
    {"scr_gtype", "update_gtype", "gtype_exit"},
    {"scr_goptions", "update_goptions", "gopt_exit"},
    {"scr_team1", "update_team1", "team1_exit"},
    {"scr_team2", "update_team2", "team2_exit"},
    {"scr_circuit", "update_circuit", "circuit_exit"},
    {"scr_qualify", "update_qualify", "qualify_exit"},
    {"scr_carsetup", "update_carsetup", "car_exit"},
    {"scr_racesetup", "update_racesetup", "rsetup_exit"},
    {"scr_options", "update_options", "options_exit"},
    {"scr_ctrl", "update_ctrl", "ctrl_exit"},
    {"scr_sound", "update_sound", "sound_exit"},
    {"scr_cdplay", "update_cdplay", "cdplay_exit"},
    {"scr_file", "update_file", "file_exit"},
    {"scr_hiscore", "update_hiscore", "hiscore_exit"},
    {"scr_screen", "update_screen", "screen_exit"},
};

// Within a screen the rows run from top to bottom. A row's index in the whole table is also its
// icon number: "home_single" is 0 and uses the labels L000A and L000D, "home_quick" is 1 and uses
// L001A and L001D. A row put in between renumbers the labels of all rows after it.
const ButtonRow BUTTONS[] = {
    {"scr_home",
     "home_single",
     PLAIN,
     "home_single",
     nullptr,
     {"ONE PLAYER", "UN JOUEUR", "EIN SPIELER", "UN JUGADOR", "UN GIOCATORE", "1 PLAYER"}},
    {"scr_home",
     "home_quick",
     PLAIN,
     "home_quick",
     nullptr,
     {"QUICK RACE", "COURSE RAPIDE", "SCHNELLSTART", "CARRERA RAPIDA", "GARA RAPIDA"}},
    {"scr_home",
     "home_resume",
     PLAIN,
     "home_resume",
     nullptr,
     {"RESUME", "REPRENDRE", "FORTSETZEN", "REANUDAR", "RIPRENDI", "CONTINUE"}},
    {"scr_home",
     "home_options",
     PLAIN,
     "menu_change",
     "scr_options",
     {"OPTIONS", "OPTIONS", "OPTIONEN", "OPCIONES", "OPZIONI"}},
    {"scr_home",
     "home_link",
     PLAIN,
     "home_link",
     nullptr,
     {"LINK PLAY", "JEU EN LIAISON", "VERBINDUNG", "CONEXION", "COLLEGAMENTO"}},
    {"scr_home",
     "home_quit",
     PLAIN,
     "home_quit",
     nullptr,
     {"QUIT", "QUITTER", "BEENDEN", "SALIR", "ESCI"}},

    {"scr_mode",
     "mode_arcade",
     PLAIN,
     "mode_arc",
     nullptr,
     {"ARCADE", "ARCADE", "ARCADE", "ARCADE", "ARCADE"}},
    {"scr_mode",
     "mode_grandprix",
     PLAIN,
     "mode_gp",
     nullptr,
     {"GRAND PRIX", "GRAND PRIX", "GRAND PRIX", "GRAN PREMIO", "GRAN PREMIO"}},
    {"scr_mode", "mode_exit", PLAIN, "mode_exit", nullptr, EXIT},

    {"scr_gtype",
     "gtype_singlerace",
     PLAIN,
     "gtype_single",
     nullptr,
     {"SINGLE RACE", "COURSE SIMPLE", "EINZELRENNEN", "CARRERA UNICA", "GARA SINGOLA"}},
    {"scr_gtype",
     "gtype_champ",
     PLAIN,
     "gtype_champ",
     nullptr,
     {"CHAMPIONSHIP", "CHAMPIONNAT", "MEISTERSCHAFT", "CAMPEONATO", "CAMPIONATO"}},
    {"scr_gtype",
     "gtype_ladder",
     PLAIN,
     "gtype_ladder",
     nullptr,
     {"LADDER", "<CHELLE", "LEITER", "ESCALERA", "SCALATA", "CHALLENGE"}},
    {"scr_gtype",
     "gtype_car",
     PLAIN,
     "menu_change",
     "scr_carsetup",
     {"CAR SETUP", "R<GLAGES AUTO", "WAGEN-SETUP", "AJUSTE COCHE", "ASSETTO AUTO"}},
    {"scr_gtype",
     "gtype_rsetup",
     PLAIN,
     "menu_change",
     "scr_racesetup",
     {"RACE SETUP", "CONDITIONS", "RENN-SETUP", "AJUSTE CARRERA", "IMPOSTA GARA"}},
    {"scr_gtype", "gtype_exit", PLAIN, "menu_return", nullptr, EXIT},

    {"scr_goptions",
     "gopt_skill",
     STEP,
     "gopt_skill",
     nullptr,
     {"SKILL", "NIVEAU", "SCHWIERIGKEIT", "DIFICULTAD", "ABILIT*"}},
    {"scr_goptions",
     "gopt_rounds",
     STEP,
     "gopt_rounds",
     nullptr,
     {"ROUNDS", "MANCHES", "L>UFE", "RONDAS", "GARE"}},
    {"scr_goptions",
     "gopt_grid",
     STEP,
     "gopt_grid",
     nullptr,
     {"GRID", "GRILLE", "STARTFELD", "PARRILLA", "GRIGLIA"}},
    {"scr_goptions", "gopt_cont", PLAIN, "gopt_cont", nullptr, CONTINUE},
    {"scr_goptions", "gopt_exit", PLAIN, "menu_return", nullptr, EXIT},

    {"scr_team1",
     "team1_team",
     STEP,
     "team1_team",
     nullptr,
     {"TEAM", "<CURIE", "TEAM", "EQUIPO", "SCUDERIA"}},
    {"scr_team1",
     "team1_driver",
     STEP,
     "team1_driver",
     nullptr,
     {"DRIVER", "PILOTE", "FAHRER", "PILOTO", "PILOTA"}},
    {"scr_team1", "team1_cont", PLAIN, "team1_cont", nullptr, CONTINUE},
    {"scr_team1", "team1_exit", PLAIN, "menu_return", nullptr, EXIT},

    {"scr_team2",
     "team2_driver1",
     STEP,
     "team2_driver1",
     nullptr,
     {"PLAYER ONE", "JOUEUR UN", "SPIELER EINS", "JUGADOR UNO", "GIOCATORE UNO", "PLAYER 1"}},
    {"scr_team2",
     "team2_driver2",
     STEP,
     "team2_driver2",
     nullptr,
     {"PLAYER TWO", "JOUEUR DEUX", "SPIELER ZWEI", "JUGADOR DOS", "GIOCATORE DUE", "PLAYER 2"}},
    {"scr_team2", "team2_cont", PLAIN, "team2_cont", nullptr, CONTINUE},
    {"scr_team2", "team2_exit", PLAIN, "menu_return", nullptr, EXIT},

    {"scr_circuit",
     "circuit_track",
     STEP,
     "circuit_track",
     nullptr,
     {"CIRCUIT", "CIRCUIT", "STRECKE", "CIRCUITO", "CIRCUITO"}},
    {"scr_circuit", "circuit_cont", PLAIN, "menu_change", "scr_qualify", CONTINUE},
    {"scr_circuit", "circuit_exit", PLAIN, "menu_return", nullptr, EXIT},

    {"scr_qualify",
     "qualify_prac",
     PLAIN,
     "qualify_prac",
     nullptr,
     {"PRACTICE", "ESSAIS", "TRAINING", "ENTRENAMIENTO", "PROVE LIBERE"}},
    {"scr_qualify",
     "qualify_qual",
     PLAIN,
     "qualify_qual",
     nullptr,
     {"QUALIFYING", "QUALIFICATIONS", "QUALIFIKATION", "CLASIFICACION", "QUALIFICHE"}},
    {"scr_qualify",
     "qualify_race",
     PLAIN,
     "qualify_race",
     nullptr,
     {"RACE", "COURSE", "RENNEN", "CARRERA", "GARA"}},
    {"scr_qualify", "qualify_exit", PLAIN, "menu_return", nullptr, EXIT},

    // The set-up rows stand level with the values the screens show beside them.
    {"scr_carsetup",
     "car_gears",
     STEP,
     "car_gears",
     nullptr,
     {"GEARBOX", "BOITE", "GETRIEBE", "CAMBIO", "CAMBIO"},
     62},
    {"scr_carsetup",
     "car_steer",
     STEP,
     "car_steer",
     nullptr,
     {"STEERING", "DIRECTION", "LENKHILFE", "DIRECCION", "STERZO"},
     78},
    {"scr_carsetup",
     "car_brakes",
     STEP,
     "car_brakes",
     nullptr,
     {"BRAKING", "FREINAGE", "BREMSHILFE", "FRENADA", "FRENATA"},
     94},
    {"scr_carsetup",
     "car_dforce",
     STEP,
     "car_dforce",
     nullptr,
     {"DOWNFORCE", "APPUI", "ABTRIEB", "CARGA", "DEPORTANZA"},
     116},
    {"scr_carsetup",
     "car_fuel",
     FAST,
     "car_fuel",
     nullptr,
     {"FUEL", "CARBURANT", "TANK", "COMBUSTIBLE", "BENZINA"},
     149},
    {"scr_carsetup", "car_exit", PLAIN, "menu_return", nullptr, EXIT, 168},

    {"scr_racesetup",
     "rsetup_wthr",
     STEP,
     "rsetup_wthr",
     nullptr,
     {"WEATHER", "M<T<O", "WETTER", "TIEMPO", "METEO"},
     65},
    {"scr_racesetup",
     "rsetup_tyres",
     STEP,
     "rsetup_tyres",
     nullptr,
     {"TYRE WEAR", "USURE PNEUS", "VERSCHLEISS", "DESGASTE", "USURA GOMME", "TIRE WEAR"},
     81},
    {"scr_racesetup",
     "rsetup_dmge",
     STEP,
     "rsetup_dmge",
     nullptr,
     {"DAMAGE", "DOMMAGES", "SCH>DEN", "AVERIAS", "DANNI"},
     97},
    {"scr_racesetup",
     "rsetup_boost",
     STEP,
     "rsetup_boost",
     nullptr,
     {"BOOST", "BOOST", "BOOST", "IMPULSO", "SPINTA"},
     113},
    {"scr_racesetup",
     "rsetup_order",
     STEP,
     "rsetup_order",
     nullptr,
     {"ORDER", "ORDRE", "REIHENFOLGE", "ORDEN", "ORDINE"},
     129},
    {"scr_racesetup",
     "rsetup_laps",
     FAST,
     "rsetup_laps",
     nullptr,
     {"RACE LENGTH", "DISTANCE", "RENNDISTANZ", "DISTANCIA", "DURATA"},
     149},
    {"scr_racesetup", "rsetup_exit", PLAIN, "menu_return", nullptr, EXIT, 168},

    {"scr_options",
     "options_ctrl",
     PLAIN,
     "menu_change",
     "scr_ctrl",
     {"CONTROLLER", "MANETTE", "STEUERUNG", "MANDO", "COMANDI"}},
    {"scr_options",
     "options_sound",
     PLAIN,
     "menu_change",
     "scr_sound",
     {"SOUND", "SON", "TON", "SONIDO", "AUDIO"}},
    {"scr_options",
     "options_hiscr",
     PLAIN,
     "menu_change",
     "scr_hiscore",
     {"HIGH SCORES", "RECORDS", "BESTENLISTE", "RECORDS", "RECORD"}},
    {"scr_options",
     "options_file",
     PLAIN,
     "opts_file",
     nullptr,
     {"FILES", "FICHIERS", "DATEIEN", "ARCHIVOS", "ARCHIVIO"}},
    {"scr_options",
     "options_screen",
     PLAIN,
     "menu_change",
     "scr_screen",
     {"SCREEN", "<CRAN", "BILDSCHIRM", "PANTALLA", "SCHERMO"}},
    {"scr_options",
     "options_cred",
     PLAIN,
     "opts_cred",
     nullptr,
     {"CREDITS", "G<N<RIQUE", "ABSPANN", "CREDITOS", "RICONOSCIMENTI"}},
    {"scr_options", "options_exit", PLAIN, "menu_return", nullptr, EXIT},

    {"scr_ctrl",
     "ctrl_type",
     STEP,
     "ctrl_type",
     nullptr,
     {"CONTROLLER", "MANETTE", "STEUERUNG", "MANDO", "COMANDI"}},
    {"scr_ctrl",
     "ctrl_config",
     STEP,
     "ctrl_config",
     nullptr,
     {"KEYS", "TOUCHES", "TASTEN", "TECLAS", "TASTI"}},
    {"scr_ctrl",
     "ctrl_max_twist",
     STEP,
     "ctrl_max_twist",
     nullptr,
     {"TWIST", "TORSION", "DREHUNG", "GIRO", "TORSIONE", "SENSITIVITY"}},
    {"scr_ctrl",
     "ctrl_origin",
     STEP,
     "ctrl_origin",
     nullptr,
     {"CENTRE", "CENTRE", "MITTE", "CENTRO", "CENTRO", "CENTER"}},
    {"scr_ctrl",
     "ctrl_accel",
     STEP,
     "ctrl_accel",
     nullptr,
     {"ACCELERATOR", "ACC<L<RATEUR", "GAS", "ACELERADOR", "ACCELERATORE"}},
    {"scr_ctrl",
     "ctrl_brake",
     STEP,
     "ctrl_brake",
     nullptr,
     {"BRAKE", "FREIN", "BREMSE", "FRENO", "FRENO"}},
    {"scr_ctrl", "ctrl_exit", PLAIN, "menu_return", nullptr, EXIT},

    {"scr_sound",
     "sound_cdmode",
     STEP,
     "sound_cdmode",
     nullptr,
     {"SOURCE", "SOURCE", "QUELLE", "FUENTE", "SORGENTE"}},
    {"scr_sound",
     "sound_vol1",
     FAST,
     "sound_vol1",
     nullptr,
     {"VOLUME", "VOLUME", "LAUTST>RKE", "VOLUMEN", "VOLUME"}},
    {"scr_sound",
     "sound_vol2",
     FAST,
     "sound_vol2",
     nullptr,
     {"IN-CAR", "VOITURE", "IM WAGEN", "COCHE", "ABITACOLO"}},
    {"scr_sound",
     "sound_vol3",
     FAST,
     "sound_vol3",
     nullptr,
     {"AMBIENT", "AMBIANCE", "UMGEBUNG", "AMBIENTE", "AMBIENTE"}},
    {"scr_sound",
     "sound_mode",
     STEP,
     "sound_mode",
     nullptr,
     {"EFFECT MODE", "MODE SON", "EFFEKTMODUS", "MODO EFECTOS", "MODO EFFETTI"}},
    {"scr_sound",
     "sound_cd",
     PLAIN,
     "sound_cd",
     nullptr,
     {"CD PLAYER", "LECTEUR CD", "CD-SPIELER", "LECTOR CD", "LETTORE CD"}},
    {"scr_sound", "sound_exit", PLAIN, "sound_exit", nullptr, EXIT},

    {"scr_cdplay",
     "cdplay_slct",
     STEP,
     "cdplay_slct",
     nullptr,
     {"TRACK", "PLAGE", "TITEL", "PISTA", "BRANO"}},
    {"scr_cdplay",
     "cdplay_play",
     CHOOSE,
     "cdplay_play",
     nullptr,
     {"PLAY", "LECTURE", "ABSPIELEN", "REPRODUCIR", "RIPRODUCI"}},
    {"scr_cdplay",
     "cdplay_stop",
     PLAIN,
     "cdplay_stop",
     nullptr,
     {"STOP", "STOP", "STOPP", "PARAR", "STOP"}},
    {"scr_cdplay",
     "cdplay_mode",
     STEP,
     "cdplay_mode",
     nullptr,
     {"PLAY ORDER", "ORDRE", "REIHENFOLGE", "ORDEN", "ORDINE"}},
    {"scr_cdplay",
     "cdplay_add",
     CHOOSE,
     "cdplay_add",
     nullptr,
     {"ADD", "AJOUTER", "HINZUF$GEN", "AGREGAR", "AGGIUNGI"}},
    {"scr_cdplay",
     "cdplay_del",
     CHOOSE,
     "cdplay_del",
     nullptr,
     {"DELETE", "SUPPRIMER", "ENTFERNEN", "BORRAR", "ELIMINA"}},
    {"scr_cdplay", "cdplay_exit", PLAIN, "cdplay_exit", nullptr, EXIT},

    {"scr_file",
     "file_load",
     CHOOSE,
     "file_load",
     nullptr,
     {"LOAD", "CHARGER", "LADEN", "CARGAR", "CARICA"}},
    {"scr_file",
     "file_save",
     CHOOSE,
     "file_save",
     nullptr,
     {"SAVE", "SAUVER", "SPEICHERN", "GUARDAR", "SALVA"}},
    {"scr_file",
     "file_delete",
     CHOOSE,
     "file_del",
     nullptr,
     {"DELETE", "EFFACER", "ENTFERNEN", "BORRAR", "CANCELLA"}},
    {"scr_file", "file_exit", PLAIN, "menu_return", nullptr, EXIT},

    {"scr_hiscore",
     "hiscore_arcade",
     STEP,
     "hiscr_arc",
     nullptr,
     {"ARCADE LAPS", "TOURS ARCADE", "ARCADE-RUNDEN", "VUELTAS ARCADE", "GIRI ARCADE"}},
    {"scr_hiscore",
     "hiscore_gp",
     STEP,
     "hiscr_gp",
     nullptr,
     {"GRAND PRIX LAPS", "TOURS GP", "GP-RUNDEN", "VUELTAS GP", "GIRI GRAN PREMIO"}},
    {"scr_hiscore",
     "hiscore_champ",
     STEP,
     "hiscr_champ",
     nullptr,
     {"CHAMPIONSHIP", "CHAMPIONNAT", "MEISTERSCHAFT", "CAMPEONATO", "CAMPIONATO"}},
    {"scr_hiscore",
     "hiscore_ladder",
     STEP,
     "hiscr_ladder",
     nullptr,
     {"LADDER", "<CHELLE", "LEITER", "ESCALERA", "SCALATA", "CHALLENGE"}},
    {"scr_hiscore", "hiscore_exit", PLAIN, "menu_return", nullptr, EXIT},

    {"scr_screen",
     "screen_horiz",
     FAST,
     "screen_horiz",
     nullptr,
     {"HORIZONTAL", "HORIZONTAL", "HORIZONTAL", "HORIZONTAL", "ORIZZONTALE"}},
    {"scr_screen",
     "screen_vert",
     FAST,
     "screen_vert",
     nullptr,
     {"VERTICAL", "VERTICAL", "VERTIKAL", "VERTICAL", "VERTICALE"}},
    {"scr_screen", "screen_exit", PLAIN, "menu_return", nullptr, EXIT},
};

// Icons without a button row of their own. They are numbered on from the 88 buttons, so they take
// 88 to 90 and the labels L088A to L090D; adding a button moves them up.
const ExtraIcon EXTRA_ICONS[] = {
    {"icn_cdplay_pause", {"PAUSE", "PAUSE", "PAUSE", "PAUSA", "PAUSA"}},
    {"icn_team2_opnt", {"OPPONENT", "ADVERSAIRE", "GEGNER", "RIVAL", "AVVERSARIO"}},
    {"icn_team2_driver", {"DRIVER", "PILOTE", "FAHRER", "PILOTO", "PILOTA"}},
};

// The icon of a button: its own name after "icn_".
std::string IconOf(const char* button) {
    // For example "home_quick" becomes "icn_home_quick".
    return std::string("icn_") + button;
}

// The two label pictures of the icon numbered `index`: the plain look from tile A on, the
// selected look from tile D on, three tiles each. The pictures carry no words (the button's text
// is drawn over them), so every language's script names the same ones.
void AddLook(MenuScriptSpec& script, MenuIconSpec& icon, int, size_t index) {
    // Sized by the script format's own name length; snprintf cuts a name that is too long instead
    // of writing past the end.
    char normal[MENU_LABEL_NAME_LENGTH];
    char selected[MENU_LABEL_NAME_LENGTH];
    // Zero padding keeps the names at five characters up to index 999, so index 7 gives "L007A"
    // and "L007D". The letters lie three apart because each look takes three tiles, which keeps
    // the two runs from overlapping.
    std::snprintf(normal, sizeof normal, "L%03zuA", index);
    std::snprintf(selected, sizeof selected, "L%03zuD", index);
    script.labels.push_back({normal, 3, 3, 1});
    script.labels.push_back({selected, 3, 3, 1});
    // The icon finds its labels by name, so these must be the very strings pushed into
    // script.labels above.
    icon.normalLabel = normal;
    icon.selectedLabel = selected;
}

}  // namespace

// Only the icon texts depend on the language. Names, positions, links and labels come out the same
// for each one, so a screen keeps its shape when the language changes.
MenuScriptSpec DefaultMenuScript(int language) {
    MenuScriptSpec script;
    // All screens go in before the first button, as the next loop looks them up in script.screens.
    for (const ScreenRow& row : SCREENS) {
        MenuScreenSpec screen;
        screen.name = row.name;
        screen.function = row.function;
        screen.backButton = row.back;
        script.screens.push_back(screen);
    }
    // Counts on through both the button loop and the extra icons, so that no two icons of a script
    // get the same label names.
    size_t iconIndex = 0;
    for (const ButtonRow& row : BUTTONS) {
        // Points into script.screens, which stays valid because this loop adds buttons and icons
        // but no screens; adding a screen here could move the vector's elements.
        MenuScreenSpec* screen = nullptr;
        for (MenuScreenSpec& s : script.screens)
            if (s.name == row.screen) screen = &s;
        MenuButtonSpec button;
        button.name = row.name;
        button.kind = row.kind;
        button.x = BUTTON_X;
        // A row's own y wins; otherwise the first button goes to 62 and each later one 16 below
        // its predecessor, so the five of "scr_goptions" stand at 62, 78, 94, 110 and 126. A row
        // without y after one with a fixed y would count on from that fixed place. The cast is
        // needed because the sum of two int16_t values is an int.
        button.y = row.y != 0 ? row.y
                   : screen->buttons.empty()
                       ? FIRST_ROW_Y
                       : static_cast<int16_t>(screen->buttons.back().y + ROW_STEP);
        button.function = row.function;
        // Rows that do not change to a fixed screen have no target and leave the field as
        // MenuButtonSpec sets it.
        if (row.target != nullptr) button.target = row.target;
        button.icon = IconOf(row.name);
        // Links both ways with the button before. This has to come before the push_back below,
        // since back() would then be the new button itself. The chain is left open: the top button
        // gets no `up` here and the last one no `down`.
        if (!screen->buttons.empty()) {
            button.up = screen->buttons.back().name;
            screen->buttons.back().down = button.name;
        }
        // Stores a copy, so the `down` link of this button is set later through buttons.back() and
        // not through the local variable.
        screen->buttons.push_back(button);

        MenuIconSpec icon;
        icon.name = button.icon;
        // The wording sits in the icon and not in the button, which makes this the one place where
        // the button loop depends on the language.
        icon.text = row.text.In(language);
        AddLook(script, icon, language, iconIndex++);
        script.icons.push_back(icon);
    }
    // Runs after all buttons are placed, so front() is the first row of the screen in BUTTONS:
    // "home_single" for "scr_home", "car_gears" for "scr_carsetup".
    for (MenuScreenSpec& screen : script.screens)
        screen.defaultButton = screen.buttons.front().name;
    // The same steps as for a button's icon, but with the name taken as written and nothing added
    // to a screen.
    for (const ExtraIcon& extra : EXTRA_ICONS) {
        MenuIconSpec icon;
        icon.name = extra.name;
        icon.text = extra.text.In(language);
        AddLook(script, icon, language, iconIndex++);
        script.icons.push_back(icon);
    }
    return script;
}

// Uses the same description and builder as WriteDefaultMenus, so an edit to a text or position
// shows up here, but without ValidateMenuScript and without touching the disk.
std::string DefaultMenuBytes() {
    std::string bytes;
    for (int language = 0; language < DEFAULT_MENU_LANGUAGES; ++language) {
        const std::optional<std::vector<uint8_t>> file =
            BuildMenuScript(DefaultMenuScript(language));
        if (file) bytes.append(file->begin(), file->end());
        // Ends each language's part, also when its script could not be built and added no bytes,
        // so the string holds at least one byte per language.
        bytes += '\0';
    }
    return bytes;
}

// Every script is built and validated before WriteResourceSet is called, so a bad script in the
// last language still leaves the files on disk as they were. The loop stops at the first failure
// and reports that one.
bool WriteDefaultMenus(const std::string& dataRoot, std::string* error) {
    std::vector<ResourceEntry> entries;
    for (int language = 0; language < DEFAULT_MENU_LANGUAGES; ++language) {
        // Serves both as the entry's name in the set and as the start of the error message, so a
        // failure tells which language it belongs to.
        const char* name = MenuScriptName(static_cast<uint32_t>(language));
        std::string reason;
        std::optional<std::vector<uint8_t>> file =
            BuildMenuScript(DefaultMenuScript(language), &reason);
        // The order of the two tests matters: *file is read only once it is known to hold a
        // script. Either step can fill `reason`.
        if (!file || !ValidateMenuScript(*file, &reason)) {
            if (error != nullptr) *error = std::string(name) + ": " + reason;
            return false;
        }
        // The bytes are moved out, so `file` must not be read after this line.
        entries.push_back({name, std::move(*file)});
    }
    // Failures while writing are reported through the caller's own `error`, without a script name
    // in front.
    return WriteResourceSet(dataRoot + "/FRONTEND", "FRONTEND", entries, error);
}

}  // namespace tools
