// The home screen's function. For now it asks the quit question.
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/widgets.h"
#include "frontend/screens/screen_functions.h"
#include "platform/game_record.h"

namespace {

StringNode* QuitLine1 = nullptr;
StringNode* QuitLine2 = nullptr;

// The quit question in the record's language; the fonts draw the accented letters for the
// substitute characters.
const char* QuitQuestion() {
    static const char* const questions[] = {"Are you sure|", "Etes vous s^re|", "Bist du sicher|",
                                            "Est& segurol|", "Sei sicuro|",     "Are you sure|"};
    const uint8_t language = Record->Language;
    return questions[language < 6 ? language : 0];
}

}  // namespace

void update_home(uint32_t, uint32_t, uint32_t) {
    ScreenEngineBlock& e = ScreenEngineState;
    if (e.Entering) QuitLine1 = QuitLine2 = nullptr;
    e.RefreshTexts = 1;
    const bool asking = QuitPrompt == 1;
    MakeText(&QuitLine1, asking ? QuitQuestion() : " ", MenuFont, 415, asking ? 153 : 137, 14, 0xFF,
             ALIGN_CENTRE);
    MakeText(&QuitLine2, asking ? "(Y/N)" : " ", MenuFont, 415, asking ? 162 : 146, 14, 0xFF,
             ALIGN_CENTRE);
    SetTextMode(&QuitLine1, asking ? WIDGET_PULSE : WIDGET_DIM);
    SetTextMode(&QuitLine2, asking ? WIDGET_PULSE : WIDGET_DIM);
}
