// The options hub and the controller screen: the page behind each option, the music volume, the
// controller type and the keys of the chosen preset, kept in step with the platform's control
// mode.
#include "frontend/content/content_tables.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/screen_functions.h"
#include "platform/game_record.h"
#include "platform/input.h"
#include "platform/key_presets.h"

uint32_t ControllerSyncPending = 1;

const char* const ControllerNames[3] = {"KEYBOARD", "DIGITAL JOYSTICK", "ANALOGUE JOYSTICK"};

// The keys of the race's controls in each preset, in the order of texts 100 to 107: steering
// (the LEFT and RIGHT bindings), accelerate, brake and reverse (FACE DOWN, LEFT and RIGHT), the
// look back of the view (FACE UP) and the gears (L2 changes down, R2 up).
const char* const KeyNames[8][8] = {
    {"Left Arrow", "Right Arrow", "A", "Z", "Space", "Left Shift", "X", "S"},
    {",", ".", "A", "Z", "Space", "Left Shift", "X", "S"},
    {"Left Arrow", "Right Arrow", "Ctrl", "Alt", "Space", "Left Shift", "Z", "A"},
    {"Left Arrow", "Right Arrow", "Up Arrow", "Down Arrow", "Space", "Left Shift", "X", "S"},
    {"Left Arrow", "Right Arrow", "S", "X", "Space", "Left Shift", "Down Arrow", "Up Arrow"},
    {"M", ".", "Q", "Z", "Space", "Left Shift", ",", "K"},
    {"Z", "X", "L", ",", "Space", "Left Shift", "M", "K"},
    {"Z", "C", "S", "X", "Space", "Left Shift", "M", "K"},
};

namespace {

constexpr uint8_t CONTROLLER_KEYBOARD = 0;
constexpr uint8_t CONTROLLER_DIGITAL = 1;
constexpr uint8_t CONTROLLER_ANALOGUE = 2;

// The controller type follows the platform at the first visit, falls back to the keyboard
// without a joystick, and sets the platform's control mode. A joystick plugged in since the
// start is looked for first.
void SyncControllerType() {
    LookForJoystick();
    if (ControllerSyncPending) {
        if (ControlMode.load() == CONTROL_KEYBOARD) {
            ControllerType = CONTROLLER_KEYBOARD;
        } else if (ControlMode.load() == CONTROL_JOYSTICK) {
            ControllerType =
                JoyType.load() == JOY_ANALOGUE ? CONTROLLER_ANALOGUE : CONTROLLER_DIGITAL;
        }
        ControllerSyncPending = 0;
    }
    if (JoystickPresent.load() == 0 || ControllerType > CONTROLLER_ANALOGUE)
        ControllerType = CONTROLLER_KEYBOARD;
    if (ControllerType == CONTROLLER_KEYBOARD) {
        ControlMode = CONTROL_KEYBOARD;
    } else {
        ControlMode = CONTROL_JOYSTICK;
        JoyType = ControllerType == CONTROLLER_DIGITAL ? JOY_DIGITAL : JOY_ANALOGUE;
    }
}

}  // namespace

void update_options(uint32_t, uint32_t, uint32_t) {
    enum : int32_t { TITLE };
    enum : int32_t { PAGE_PICTURE, CAR_PICTURE };
    StartPage();
    FrontEndSound.SetCDVolume(Record->MusicVolume * 255 / 100);
    const MenuButton* selected = SelectedButton();
    const auto is = [selected](const char* name) {
        return selected != nullptr && selected == PageButton(name);
    };
    int32_t title = 189;
    const char* picture = "HISOPTA";
    int32_t x = 700;
    uint16_t mode = WIDGET_BRIGHT;
    if (is("options_ctrl")) {
        title = 88;
        picture = "SONOPTA";
    } else if (is("options_sound")) {
        title = 89;
        picture = "SONOPTA";
        x = 349;
    } else if (is("options_hiscr")) {
        title = 90;
        x = 379;
    } else if (is("options_file")) {
        title = 92;
        picture = "SONOPTA";
    } else {
        mode = WIDGET_DIM;
    }
    ShowTitleText(TITLE, Text(title), 414, 46, WIDGET_BRIGHT);
    ShowPicture(PAGE_PICTURE, picture, x, 82, 8, mode);
    ShowPicture(CAR_PICTURE, "CARA", 317, 73, 4, WIDGET_MID);
    ShowPanelBox(0, true, 80, 40, 196, 80);
    PanelBoxes[3] = PanelBox{};
    DrawPanelFrames();
    SetPanelBoxCount(4);
}

void update_ctrl(uint32_t, uint32_t, uint32_t) {
    enum : int32_t { TITLE, TYPE_LINE, PRESET_LINE, KEY_LINES };
    enum : int32_t { TYPE_ARROWS = 0, PRESET_ARROWS = 2 };
    StartPage();
    GameRecord& r = *Record;
    MenuButton* type = PageButton("ctrl_type");
    MenuButton* config = PageButton("ctrl_config");
    SyncControllerType();
    EnableButton(config, ControllerType == CONTROLLER_KEYBOARD);

    const MenuButton* selected = SelectedButton();
    const bool onType = selected != nullptr && selected == type;
    const uint8_t preset = r.CtrlConfig % KEY_PRESET_COUNT;
    ShowTitleText(TITLE, Text(88), 414, 46, WIDGET_BRIGHT);
    ShowText(TYPE_LINE, ControllerNames[ControllerType], 414, 64,
             onType ? WIDGET_BRIGHT : WIDGET_DIM);
    ShowTextF(PRESET_LINE, 414, 78, onType ? WIDGET_DIM : WIDGET_BRIGHT, "%s %d", Text(93),
              preset + 1);
    ShowArrows(TYPE_ARROWS, 279, 526, 62, 10, onType, WIDGET_MID);
    ShowArrows(PRESET_ARROWS, 279, 526, 76, 10, !onType, WIDGET_MID);
    const uint16_t keys = onType ? WIDGET_DIM : WIDGET_BRIGHT;
    for (int32_t i = 0; i < 8; ++i) {
        if (ControllerType == CONTROLLER_KEYBOARD) {
            ShowTextF(KEY_LINES + i, 414, 100 + 9 * i, keys, "%s = %s", Text(100 + i),
                      KeyNames[preset][i]);
        } else {
            ShowText(KEY_LINES + i, " ", 0, 0, keys);
        }
    }
    ShowPanelBox(0, false, 25, 68, 166, 58);
    ShowPanelBox(3, true, 44, 67, 270, 77);
    PanelBoxes[4] = PanelBox{};
    DrawPanelFrames();
    SetPanelBoxCount(5);
}
