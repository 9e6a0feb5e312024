// The home screen: its buttons by the kept set-up and the link start-up, the start-up of the
// two-machine link, and the two status lines under the title (the link, the countdown to the
// demo race, an unavailable resume, the quit question).
#include <cstdio>
#include <cstring>

#include "frontend/content/record_fields.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/screens/home_link.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/screen_functions.h"
#include "host/clock.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/link.h"
#include "platform/pad_packet.h"

uint16_t LinkSeed = 0;

namespace {

enum : int32_t { STATUS_1, STATUS_2, TITLE_LINE, LOADING_LINE };
enum : int32_t { MODE_PICTURE };

constexpr uint8_t LINK_NONE = 0;
constexpr uint8_t LINK_STARTING = 1;
constexpr uint8_t LINK_WAITING = 2;
constexpr uint8_t LINK_CANCELLING = 3;
constexpr uint8_t LINK_CANCEL_FRAMES = 20;
constexpr int64_t DEMO_WARNING_FRAMES = 500;
constexpr int64_t DEMO_LOADING_FRAMES = 25;

// The two status lines, each slot keeping its place: lines at y 153 and 162.
void ShowStatus(const char* line1, const char* line2, uint16_t mode) {
    ShowText(STATUS_1, line1, 415, 153, mode);
    ShowText(STATUS_2, line2, 415, 162, mode);
}

void ShowStatusTexts(int32_t first, int32_t second, uint16_t mode) {
    ShowStatus(Text(first), Text(second), mode);
}

// Idle frames before the demo race starts (never below 0).
int64_t IdleFramesLeft() {
    const ScreenEngineBlock& e = ScreenEngineState;
    const int64_t left = int64_t{e.IdleLimit} - int64_t{e.IdleFrames};
    return left > 0 ? left : 0;
}

void CountDown(uint8_t& timer) {
    if (timer != 0) --timer;
}

// The quit question in the record's language; the fonts draw the accented letters for the
// substitute characters. Language 5 asks in English.
const char* QuitQuestion() {
    static const char* const questions[] = {"Are you sure|", "Etes vous s^re|", "Bist du sicher|",
                                            "Est& segurol|", "Sei sicuro|"};
    const uint8_t language = Record->Language;
    return questions[language < 5 ? language : 0];
}

// The link came up (from the waiting or the cancelling state): the first slot both machines
// filled, this machine's number and the shared seed into the record, a fresh two-player set-up,
// on to the rules.
void LinkEstablished() {
    ScreenEngineBlock& e = ScreenEngineState;
    // The link's start already waited for that slot; wait no longer than its limit again.
    const uint32_t began = host::TimeMs();
    while (!NextSlotComplete() && Link.link.load() == 1 &&
           host::TimeMs() - began < LinkTimeLimits.FirstSlotMs)
        host::SleepMs(1);
    e.LinkState = LINK_NONE;
    e.LinkTimer = 0;
    GameRecord& r = *Record;
    r.MachineNumber = static_cast<uint8_t>(MachineNumber.load());
    // The client's seed is the server's once the handshake is over.
    r.RandomSeed = static_cast<uint16_t>(Link.Seed.load());
    ShowStatusTexts(4, 5, WIDGET_PULSE);
    ResetRaceOptions();
    menu_change(MENU_EVENT_SELECT, static_cast<uint32_t>(FindSymbolNumber("scr_mode")) & 0xFF, 0);
}

// The start-up failed or the other machine went (the link layer closed the link): the cancel
// message, then back to no start-up.
void LinkLost() {
    ScreenEngineBlock& e = ScreenEngineState;
    e.LinkState = LINK_CANCELLING;
    e.LinkTimer = LINK_CANCEL_FRAMES;
    ShowStatusTexts(6, 7, WIDGET_PULSE);
}

void OpenTheLink() {
    ScreenEngineBlock& e = ScreenEngineState;
    e.LinkTimer = 2;
    LinkSeed = Record->RandomSeed;
    Link.Seed = LinkSeed;
    Link.RecordChecksum = LinkedStartChecksum();
    Link.link = -1;
    e.LinkState = LINK_WAITING;
    // A client runs the whole start here and is linked or failed when it returns.
    if (OpenLink(0) == 0 && Link.link.load() != 1) LinkLost();
}

// One frame of the link start-up; true when it filled the status lines.
bool RunLinkStartUp() {
    ScreenEngineBlock& e = ScreenEngineState;
    switch (e.LinkState) {
        case LINK_STARTING:
            ShowStatusTexts(0, 1, WIDGET_BRIGHT);
            if (e.LinkTimer == 0) {
                OpenTheLink();
            } else {
                --e.LinkTimer;
            }
            return true;
        case LINK_WAITING: {
            const int32_t link = Link.link.load();
            if (link == 1) {
                LinkEstablished();
            } else if (link == -1) {
                const int32_t polled = PollForMate();
                CountDown(e.LinkTimer);
                // A mate found: the link is taken as established on the next step, the first
                // that runs on a slot of both machines, as the joining machine takes it. Taken
                // here, one step before its first slot, this machine's menus would run a step
                // ahead of the other's from then on.
                if (polled < 0) {
                    LinkLost();
                } else {
                    ShowStatusTexts(2, 3, WIDGET_PULSE);
                }
            } else {
                // The link layer gave the start up (time limit, refused set-up, peer gone).
                LinkLost();
            }
            return true;
        }
        case LINK_CANCELLING: {
            const int32_t link = Link.link.load();
            if (link == 1) {
                LinkEstablished();
                return true;
            }
            if (link == -1) {
                MachineNumber = 0;
                Link.link = 0;
                Link.HandshakeWord = 0;
                CloseLink();
            }
            ShowStatusTexts(6, 7, WIDGET_PULSE);
            if (e.LinkTimer != 0) {
                --e.LinkTimer;
            } else {
                e.LinkState = LINK_NONE;
                e.LinkTimer = 2;
            }
            return true;
        }
        default:
            return false;
    }
}

// The status lines with no link start-up: the first case that applies.
void ShowHomeStatus(const MenuButton* selected, const MenuButton* resume) {
    ScreenEngineBlock& e = ScreenEngineState;
    CountDown(e.LinkTimer);
    const int64_t left = IdleFramesLeft();
    if (Link.link.load() == 1) {
        ShowStatusTexts(4, 5, WIDGET_PULSE);
    } else if (left <= DEMO_LOADING_FRAMES) {
        ShowStatus("Loading", "Demo...", WIDGET_BRIGHT);
    } else if (left < DEMO_WARNING_FRAMES) {
        const int64_t seconds = (left + 1) / 25;
        char line[PAGE_TEXT_LENGTH];
        if (seconds == 1) {
            std::snprintf(line, sizeof line, "1 second");
        } else {
            std::snprintf(line, sizeof line, "%lld seconds", static_cast<long long>(seconds));
        }
        ShowStatus(line, "to Demo", WIDGET_BRIGHT);
    } else if (selected != nullptr && selected == resume && resume->Enabled == 0) {
        ShowStatusTexts(199, 9, WIDGET_PULSE);
    } else if (QuitPrompt == 1) {
        ShowStatus(QuitQuestion(), "(Y/N)", WIDGET_PULSE);
    } else {
        ShowText(STATUS_1, " ", 415, 137, WIDGET_DIM);
        ShowText(STATUS_2, " ", 415, 146, WIDGET_DIM);
    }
}

}  // namespace

uint32_t LinkedStartChecksum() {
    // The record as the link's reset of the race options will leave it, on a copy: the reset
    // also touches the engine's state and the hidden modes, which are put back.
    GameRecord copy = *Record;
    GameRecord* const kept = Record;
    const ScreenEngineBlock engine = ScreenEngineState;
    uint8_t flags[HIDDEN_MODE_COUNT];
    std::memcpy(flags, HiddenModeFlags, sizeof flags);
    Record = &copy;
    ResetRaceOptions();
    Record = kept;
    ScreenEngineState = engine;
    std::memcpy(HiddenModeFlags, flags, sizeof flags);
    return RaceRecordChecksum(copy);
}

void update_home(uint32_t, uint32_t, uint32_t) {
    ScreenEngineBlock& e = ScreenEngineState;
    StartPage();
    e.RefreshTexts = 1;
    MenuButton* single = PageButton("home_single");
    MenuButton* quick = PageButton("home_quick");
    MenuButton* resume = PageButton("home_resume");
    MenuButton* options = PageButton("home_options");
    if (e.Entering) {
        const bool resumable = Record->Round >= 0 && e.SetupKept == 1;
        EnableButton(resume, resumable);
        if (resumable) SelectButton(options);
    }
    const bool linking = e.LinkState != LINK_NONE;
    EnableButton(single, !linking);
    EnableButton(quick, !linking);
    EnableButton(options, !linking);

    if (!RunLinkStartUp()) ShowHomeStatus(SelectedButton(), resume);

    const MenuButton* selected = SelectedButton();
    const char* picture = "CARA";
    if (selected != nullptr && selected == single) {
        picture = "1PLAYA";
    } else if (selected != nullptr && (selected == quick || selected == resume)) {
        picture = "QUICKA";
    }
    ShowPicture(MODE_PICTURE, picture, 317, 73, 4, WIDGET_BRIGHT);
    ShowTitleText(TITLE_LINE, Text(10), 414, 46, WIDGET_BRIGHT);
    const bool loading = IdleFramesLeft() > DEMO_LOADING_FRAMES && LeaveCount != 0;
    if (loading) {
        ShowText(LOADING_LINE, Text(200), 415, 159, WIDGET_BRIGHT);
    } else {
        ShowText(LOADING_LINE, " ", 415, 153, WIDGET_BRIGHT);
    }
    DrawPanelFrames();
    ShowPanelBox(0, true, 80, 40, 196, 80);
    SetPanelBoxCount(3);
}
