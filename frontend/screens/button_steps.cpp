// The steps of the button functions and the seats of the team screens.
#include "frontend/screens/button_steps.h"

#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/screen_engine.h"

void StepMade(uint32_t event) {
    if (event == MENU_EVENT_LEFT) {
        ScreenEngineState.ArrowFlashLeft = 1;
        FrontEndSound.PlayClickSound(PAN_LEFT);
    } else if (event == MENU_EVENT_RIGHT) {
        ScreenEngineState.ArrowFlashRight = 1;
        FrontEndSound.PlayClickSound(PAN_RIGHT);
    }
}

void StepRefused(uint32_t event) {
    FrontEndSound.PlayRefuseSound(event == MENU_EVENT_LEFT ? PAN_LEFT : PAN_RIGHT);
}

int32_t DriversShareSeat(int32_t a, int32_t b) {
    // Drivers who share one car over the season, lower number first.
    static constexpr int32_t SHARED[][2] = {{6, 8},   {7, 9},   {10, 12}, {15, 17}, {18, 20},
                                            {21, 23}, {24, 26}, {27, 29}, {27, 30}, {29, 30}};
    if (a == b) return 1;
    const int32_t low = a < b ? a : b, high = a < b ? b : a;
    for (const auto& pair : SHARED) {
        if (pair[0] == low && pair[1] == high) return 1;
    }
    return 0;
}
