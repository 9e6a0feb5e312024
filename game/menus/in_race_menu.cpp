// The in-race menu engine and the label rows of the in-race menus.
#include "game/menus/in_race_menu.h"

#include <bit>
#include <cstdio>

#include "game/display/race_display.h"
#include "game/race/game_vars.h"
#include "platform/button_repeat.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/pad_packet.h"
#include "platform/replay.h"
#include "platform/shade_rect.h"
#include "platform/text_objects.h"
#include "sound/menu_sounds.h"

// Drives the in-race menus from one shared block, InRaceMenu, which a page's set-up function fills
// with its item range, layout and handlers. UpdatePauseMenu turns the pads into one filtered
// button word in MenuPads[0], moves the cursor and calls the page's Select; DrawPauseMenu advances
// the highlight's pulse and calls the page's Draw. A Select handler changes page by running
// another set-up, which replaces the handlers in the block, so the next draw or input step is
// already the new page's. The drawers share the global text colour, set before a string is added
// and put back to TEXT_START_COLOUR after it.
void NoMenuHandler() {}

// Draw and Select start as the empty handler, so both steps can run before a page has been set up.
InRaceMenuBlock InRaceMenu{
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NoMenuHandler, NoMenuHandler, nullptr, nullptr, nullptr};

// clang-format off
const InRaceLabel LABEL_OPTIONS{{"OPTIONS", "OPTIONS", "OPTIONEN", "OPCIONES", "OPZIONI", "OPTIONS"}};
// The texts stand in the language order of InRaceLabel, since LabelText indexes them by
// GameVars.Language.
const InRaceLabel LABEL_END_PRACTICE{{"END PRACTICE SESSION", "FIN DES ESSAIS LIBRES", "TRAINING BEENDEN", "ACABAR SESION PRACTICA", "FINE PROVE LIBERE", "END PRACTICE SESSION"}};
const InRaceLabel LABEL_END_QUALIFY{{"END QUALIFY SESSION", "FIN DES QUALIFICATIONS", "QUALIFIKATION ABBRECHEN", "ACABAR SESION CLASIFICATORIA", "FINE SESSIONE DI QUALIFICAZIONE", "END QUALIFY SESSION"}};
const InRaceLabel LABEL_RETIRE{{"RETIRE FROM RACE", "RETRAIT", "RENNEN AUFGEBEN", "RETIRARSE DE LA CARRERA", "ABBANDONA LA GARA", "RETIRE FROM RACE"}};
const InRaceLabel LABEL_ABORT_REPLAY{{"ABORT REPLAY", "RETRAIT", "RENNEN AUFGEBEN", "RETIRARSE DE LA CARRERA", "ABBANDONA LA GARA", "ABORT REPLAY"}};

const InRaceLabel LABEL_RETURN{{"RETURN", "RETOUR", "ZURUCK", "VOLVER", "RITORNA", "RETURN"}};
const InRaceLabel LABEL_SCREEN_OPTIONS{{"SCREEN OPTIONS", "CONFIGURATION ECRAN", "BILD SETUP", "AJUSTES DE PANTALLA", "IMPOSTAZIONE VIDEATA", "SCREEN OPTIONS"}};
const InRaceLabel LABEL_DISPLAY_OPTIONS{{"DISPLAY OPTIONS", "CONFIGURATION DISPLAY", "ANZEIGE SETUP", "AJUSTES DEL MARCADORES", "DISPLAY", "DISPLAY OPTIONS"}};
const InRaceLabel LABEL_SOUND_OPTIONS{{"SOUND OPTIONS", "CONFIGURATION SONORE", "SOUND SETUP", "AJUSTES DEL SONIDO", "SUONO", "SOUND OPTIONS"}};
const InRaceLabel LABEL_CONTROL_OPTIONS{{"CONTROL OPTIONS", "CONTROL OPTIONS", "CONTROL OPTIONS", "CONTROL OPTIONS", "CONTROL OPTIONS", "CONTROL OPTIONS"}};
const InRaceLabel LABEL_ABANDON_RACE{{"ABANDON RACE", "ABANDON", "RENNEN BEENDEN", "ABANDONAR LA CARRERA", "ABBANDONA LA GARA", "ABANDON RACE"}};
const InRaceLabel LABEL_ABANDON_CHAMPIONSHIP{{"ABANDON CHAMPIONSHIP", "ABANDON CHAMPIONNAT", "MEISTERSCHAFT BEENDEN", "ABANDONAR EL CAMPEONATO", "ABBANDONA LA CAMPIONATO", "ABANDON CHAMPIONSHIP"}};

const InRaceLabel LABEL_CAMERA{{"CAMERA", "CAMERA", "KAMERA", "CAMARA", "CAMERA", "CAMERA"}};
const InRaceLabel LABEL_SCREEN_TILT{{"SCREEN TILT", "SCREEN TILT", "KOPFBEWEGUNG", "INCLINACION DE LA PANTALLA", "SCREEN TILT", "SCREEN TILT"}};
const InRaceLabel LABEL_DRAW_DISTANCE{{"DRAW DISTANCE", "DRAW DISTANCE", "DRAW DISTANCE", "DRAW DISTANCE", "DRAW DISTANCE", "DRAW DISTANCE"}};
const InRaceLabel LABEL_FILTERING{{"FILTERING", "FILTERING", "FILTERING", "FILTERING", "FILTERING", "FILTERING"}};
const InRaceLabel LABEL_GOURAUD{{"GOURAUD SHADING", "GOURAUD SHADING", "GOURAUD SHADING", "GOURAUD SHADING", "GOURAUD SHADING", "GOURAUD SHADING"}};
const InRaceLabel LABEL_LOCKED{{"LOCKED", "LOCKED", "FEST", "FIJA", "LOCKED", "LOCKED"}};
const InRaceLabel LABEL_UNLOCKED{{"UNLOCKED", "UNLOCKED", "FREI", "MOVIL", "UNLOCKED", "UNLOCKED"}};
const InRaceLabel LABEL_OFF{{"OFF", "NON", "AUS", "OFF", "OFF", "OFF"}};
const InRaceLabel LABEL_ON{{"ON", "OUI", "AN", "ON", "ON", "ON"}};

const InRaceLabel LABEL_SPEED{{"SPEED", "SPEED", "TACHO", "VELOCIDAD", "SPEED", "SPEED"}};
const InRaceLabel LABEL_PLAYER_ARROW{{"PLAYER ARROW", "PLAYER ARROW", "FAHRER ANZEIGE", "SENAL DEL JUGADOR", "PLAYER ARROW", "PLAYER ARROW"}};
const InRaceLabel LABEL_RACING_LINE{{"RACING LINE", "RACING LINE", "IDEALLINIE", "RACING LINE", "RACING LINE", "RACING LINE"}};
const InRaceLabel LABEL_SKY{{"SKY", "SKY", "SKY", "SKY", "SKY", "SKY"}};

const InRaceLabel LABEL_CD_VOLUME{{"CD VOLUME", "VOLUME CD", "CD LAUTSTARKE", "VOLUMEN CD", "VOLUME CD", "CD VOLUME"}};
const InRaceLabel LABEL_IN_CAR_VOLUME{{"IN-CAR VOLUME", "VOLUME INTERIEUR VOITURE", "WAGEN LAUTSTARKE", "VOLUMEN EN COCHE", "VOLUME IN AUTO", "IN-CAR VOLUME"}};
const InRaceLabel LABEL_AMBIENT_VOLUME{{"AMBIENT VOLUME", "VOLUME BRUITS AMBIANTS", "UMGEBUNG LAUTSTARKE", "VOLUMEN AMBIENTAL", "VOLUME AMBIENTE", "AMBIENT VOLUME"}};
const InRaceLabel LABEL_CONTROLS{{"CONTROLS", "CONTROLS", "CONTROLS", "CONTROLS", "CONTROLS", "CONTROLS"}};

const InRaceLabel LABEL_ARE_YOU_SURE{{"ARE YOU SURE", "CONTINUER", "WEITER", "CONTINUAR", "CONTINUA", "ARE YOU SURE"}};
const InRaceLabel LABEL_YES{{"YES", "OUI", "JA", "SI", "SI", "YES"}};
const InRaceLabel LABEL_NO{{"NO", "NON", "NEIN", "NO", "NON", "NO"}};

// The sixth text differs from the English one here, so that column cannot be taken as a copy of
// the first.
const InRaceLabel LABEL_CONTINUE{{"CONTINUE", "CONTINUE", "CONTINUE", "CONTINUAR", "CONTINUE", "NEXT ROUND"}};
const InRaceLabel LABEL_REPLAY_RACE{{"REPLAY RACE", "REPLAY RACE", "REPLAY RACE", "REPETICION DE LA CARRERA", "REPLAY RACE", "REPLAY RACE"}};
const InRaceLabel LABEL_RETURN_TO_FRONTEND{{"RETURN TO FRONTEND", "RETURN TO FRONTEND", "RETURN TO FRONTEND", "REGRESAR EL MENU PRINCIPAL", "RETURN TO FRONTEND", "MAIN MENU"}};
const InRaceLabel LABEL_MAIN_MENU{{"MAIN MENU", "MAIN MENU", "MAIN MENU", "MAIN MENU", "MAIN MENU", "MAIN MENU"}};
const InRaceLabel LABEL_RESTART_RACE{{"RESTART RACE", "RESTART RACE", "RESTART RACE", "VOLVER A EMPEZAR CARRERA", "RESTART RACE", "RESTART RACE"}};
// clang-format on

namespace {

// With a step of 4 the pulse takes 16 draws to rise (4, 8, ... 60, then 64 held to 63) and 16 to
// fall (59, ... 3, then -1 held to 0). The highlight colours count on this top: p + 160 reaches
// 223 and 128 - p goes down to 65, both within a byte.
constexpr uint8_t PULSE_TOP = 63;
constexpr uint8_t PULSE_STEP = 4;
constexpr int32_t CENTRE_X = 160;
constexpr int32_t TEXT_WIDTH = 320;
constexpr int32_t PANEL_UNIT = 24;
constexpr int16_t PANEL_LEVEL = 96;
constexpr int16_t PANEL_DEPTH = 2;
constexpr int32_t VALUE_TEXT = 64;  // the joined label and value, with its end

// The confirmation's layout.
constexpr int16_t CONFIRM_ROW_HEIGHT = 12;
constexpr int16_t CONFIRM_X = 80;
// YES stands at item 0, so the lines above it have negative indices: the question at 96 - 3 * 12 =
// 60, ARE YOU SURE at 72, YES at 96 and NO at 108.
constexpr int16_t CONFIRM_TOP = 96;

// Decides the left-aligned layout. A language past the table gets English texts from LabelText but
// is not 0 here, so its items are centred.
bool EnglishGrandPrix() {
    return GameVars.ArcadeMode != 1 && GameVars.Language == 0;
}

int32_t LineOf(int32_t index) {
    return InRaceMenu.Top + index * InRaceMenu.RowHeight;
}

// Sets the colour for the next string only, as Place resets it. The highlight runs from (160, 128,
// 0) at pulse 0 to (223, 65, 0) at 63.
void NormalColour(bool highlighted) {
    const uint8_t p = InRaceMenu.Pulse;
    if (highlighted) {
        TextR = static_cast<uint8_t>(p + 160);
        TextG = static_cast<uint8_t>(128 - p);
        TextB = 0;
    } else {
        TextR = TextG = TextB = 240;
    }
}

// Half the pulse's swing at a lower level: the highlight runs from (80, 64, 0) to (111, 33, 0).
void DimColour(bool highlighted) {
    const uint8_t p = InRaceMenu.Pulse;
    if (highlighted) {
        TextR = static_cast<uint8_t>(p / 2 + 80);
        TextG = static_cast<uint8_t>(64 - p / 2);
        TextB = 0;
    } else {
        TextR = TextG = TextB = 64;
    }
}

// Uses the text colour the caller has just set, then resets it, so a second string in the same
// colour needs it set again. AddString may give no node; the centring is then skipped.
void Place(const char* text, int32_t index, bool centred) {
    SelectFont(InRaceMenu.Font);
    StringNode* node = AddString(InRaceMenu.X, LineOf(index), text);
    if (node != nullptr && centred) CentreString(node, CENTRE_X);
    TextR = TextG = TextB = TEXT_START_COLOUR;
}

// The step's pad word of the menu: whose pad counts depends on who may choose.
uint16_t MenuPadWord() {
    // A pressed button is a 0 bit in Buttons, so the AND has a 0 wherever either pad has one, and
    // the inversion makes it a 1: 0xFFFE & 0xFFFD = 0xFFFC gives 0x0003. The cast drops the high
    // bits that ~ sets on the promoted int.
    if (PauseState == 0) {
        // After a race either player may choose: a button pressed on either pad.
        return static_cast<uint16_t>(~(CurrentPads[0].Buttons & CurrentPads[1].Buttons));
    }
    if (ReplayMode.load() == REPLAY_PLAYBACK) {
        return static_cast<uint16_t>(~LocalPads[0].Load().Buttons);
    }
    // PauseState counts players from 1: 1 reads slot 0 and 2 reads slot 1. The mask keeps the
    // index within the two slots.
    return static_cast<uint16_t>(~CurrentPads[(PauseState - 1) & 1].Buttons);
}

// A two-machine pause whose owner's machine has gone (the link closed or the other player left
// the session) passes to this machine's player: the other half of every slot is now an idle pad
// that would never move the menu nor resume the race.
void KeepPauseReachable() {
    const GameVarsBlock& g = GameVars;
    if (g.TwoMachines != 1 || PauseState == 0 || LinkExchangeRunning()) return;
    // LocalPlayer counts from 0 and PauseState from 1, so local player 0 owns the pause as 1 and
    // player 1 as 2.
    const uint16_t own = static_cast<uint16_t>((g.LocalPlayer & 1) + 1);
    if (PauseState != own) PauseState = own;
}

// The question and ARE YOU SURE have negative indices, which the cursor (0 or 1) never equals, so
// they are never highlighted.
void ConfirmDraw() {
    DrawMenuPanel(7, 3, 320, 176);
    TextLayer = 1;
    if (InRaceMenu.Question != nullptr) DrawMenuText(InRaceMenu.Question, -3);
    DrawMenuText(LabelText(LABEL_ARE_YOU_SURE), -2);
    DrawMenuText(LabelText(LABEL_YES), 0);
    DrawMenuText(LabelText(LABEL_NO), 1);
}

// YES tests the press itself, while NO leaves the test and the sound to MenuGoTo. Without a Back
// page NO does nothing.
void ConfirmSelect() {
    if (InRaceMenu.Cursor == 0) {
        if (!MenuPressed(PAD_FACE_DOWN)) return;
        PlaySelectSound();
        if (InRaceMenu.OnYes != nullptr) InRaceMenu.OnYes();
    } else if (InRaceMenu.Cursor == 1 && InRaceMenu.Back != nullptr) {
        MenuGoTo(InRaceMenu.Back);
    }
}

}  // namespace

// The range check keeps a bad language value from reading past the six texts.
const char* LabelText(const InRaceLabel& label) {
    const uint8_t language = GameVars.Language;
    return label.Text[language < MENU_LANGUAGES ? language : 0];
}

// Counts the zeros below the lowest set bit, so 0x4000 gives 14. Pass exactly one bit: 0 would
// give 16, which is no button's index.
int32_t PadButtonIndex(uint16_t bit) {
    return std::countr_zero(bit);
}

// Holds for the current input step only, after UpdatePauseMenu has filled MenuPads[0]. A mask of
// several buttons is true when at least one of them is down.
bool MenuPressed(uint16_t button) {
    return (MenuPads[0] & button) != 0;
}

void UpdatePauseMenu() {
    if (GameVars.RaceExit != RACE_EXIT_NONE) return;
    // Must come before the pad word is built, because MenuPadWord picks the pad by PauseState.
    KeepPauseReachable();
    MenuPads[0] = MenuPadWord();
    for (const uint16_t button : {PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT, PAD_FACE_DOWN})
        FilterMenuButton(PadButtonIndex(button), COMBINED_PAD);
    InRaceMenuBlock& m = InRaceMenu;
    if (MenuPressed(PAD_UP)) {
        // The cursor is signed, so going up from 0 gives -1, which is below First and wraps to
        // Last.
        if (--m.Cursor < m.First) m.Cursor = m.Last;
        PlayCursorSound();
    }
    if (MenuPressed(PAD_DOWN)) {
        if (++m.Cursor > m.Last) m.Cursor = m.First;
        PlayCursorSound();
    }
    // Runs after the cursor has moved, so down and cross in the same step choose the newly
    // highlighted item. The handler may refill the block, so nothing here should rely on the old
    // page's values after it.
    if (m.Select != nullptr) m.Select();
}

void DrawPauseMenu() {
    InRaceMenuBlock& m = InRaceMenu;
    if (m.Drawn == 1) return;
    SelectFont(m.Font);
    if (FadeSpeed == 0) {
        if (m.PulseFalling == 0) {
            const int32_t p = m.Pulse + PULSE_STEP;
            m.Pulse = static_cast<uint8_t>(p >= PULSE_TOP ? PULSE_TOP : p);
            if (p >= PULSE_TOP) m.PulseFalling = 1;
        } else {
            // Worked out in 32 bits because the uint8_t Pulse would wrap: 3 - 4 must be seen as -1
            // to stop at 0 and turn the pulse round.
            const int32_t p = m.Pulse - PULSE_STEP;
            m.Pulse = static_cast<uint8_t>(p <= 0 ? 0 : p);
            if (p <= 0) m.PulseFalling = 0;
        }
    }
    if (m.Draw != nullptr) m.Draw();
    m.Drawn = 1;
}

void DrawMenuItem(const char* text, int32_t index) {
    NormalColour(index == InRaceMenu.Cursor);
    Place(text, index, !EnglishGrandPrix());
}

void DrawMenuItemDim(const char* text, int32_t index) {
    DimColour(index == InRaceMenu.Cursor);
    Place(text, index, !EnglishGrandPrix());
}

void DrawMenuText(const char* text, int32_t index) {
    NormalColour(index == InRaceMenu.Cursor);
    Place(text, index, true);
}

void DrawMenuTextDim(const char* text, int32_t index) {
    DimColour(index == InRaceMenu.Cursor);
    Place(text, index, true);
}

// In the split layout label and value are two strings on one line; otherwise they are joined, and
// a text longer than 63 characters is cut to fit the buffer.
void DrawMenuItemValue(const char* label, const char* value, int32_t index) {
    if (!EnglishGrandPrix()) {
        char joined[VALUE_TEXT];
        std::snprintf(joined, sizeof joined, "%s %s", label, value);
        NormalColour(index == InRaceMenu.Cursor);
        Place(joined, index, true);
        return;
    }
    NormalColour(index == InRaceMenu.Cursor);
    // Placing the label resets the text colour, so it is kept here and set again for the value to
    // match the label's highlight.
    const uint8_t r = TextR, g = TextG, b = TextB;
    Place(label, index, false);
    TextR = r;
    TextG = g;
    TextB = b;
    SelectFont(InRaceMenu.Font);
    // Added directly, since Place can only left-align or centre. With X at 80 the value ends at
    // 320 - 80 = 240, mirroring the label's margin.
    if (StringNode* node = AddString(InRaceMenu.X, LineOf(index), value))
        RightAlignString(node, TEXT_WIDTH - InRaceMenu.X);
    TextR = TextG = TextB = TEXT_START_COLOUR;
}

void DrawMenuPanel(int32_t width, int32_t height, int32_t centreX, int32_t centreY) {
    if (GameVars.ArcadeMode == 1) return;
    // Other languages get one fixed size whatever the caller asked for; only the centre is still
    // the caller's.
    if (GameVars.Language != 0) {
        width = 10;
        height = 4;
    }
    // Width and height count units of 24 to each side of the centre: 7 by 3 about (320, 176)
    // covers 152 to 488 across and 104 to 248 down.
    DrawShadeRect(PANEL_LEVEL, static_cast<int16_t>(centreX - PANEL_UNIT * width),
                  static_cast<int16_t>(centreY - PANEL_UNIT * height),
                  static_cast<int16_t>(centreX + PANEL_UNIT * width),
                  static_cast<int16_t>(centreY + PANEL_UNIT * height), PANEL_DEPTH);
}

// Meant to be called from a Select handler at each step, as it tests the press itself. The sound
// plays even when there is no set-up to run.
void MenuGoTo(MenuHandler setup) {
    if (!MenuPressed(PAD_FACE_DOWN)) return;
    PlaySelectSound();
    if (setup != nullptr) setup();
}

// Leaves Question and OnYes as the caller stored them, and Pulse too, so the highlight carries on
// from the last page without a jump.
void ConfirmMenuSetup(MenuHandler back) {
    InRaceMenuBlock& m = InRaceMenu;
    // Starting on NO means a repeated cross press goes back instead of confirming.
    m.Cursor = 1;
    m.First = 0;
    m.Last = 1;
    // Lets the new page be drawn even if the old one was already drawn in this display frame.
    m.Drawn = 0;
    m.RowHeight = CONFIRM_ROW_HEIGHT;
    m.X = CONFIRM_X;
    m.Top = CONFIRM_TOP;
    m.Font = static_cast<int16_t>(GameVars.ArcadeMode == 1 ? ArcadeFont : MainFont);
    m.Back = back;
    m.Draw = ConfirmDraw;
    m.Select = ConfirmSelect;
}
