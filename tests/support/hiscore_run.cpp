// The hiscore runs' walk through the menus, the race and the hiscore program.
#include "tests/support/hiscore_run.h"

#include <cstdlib>
#include <cstring>

#include "frontend/content/record_fields.h"
#include "frontend/engine/front_end.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/hiscore/hiscore_program.h"
#include "frontend/hiscore/hiscore_tables.h"
#include "frontend/screens/file_screen.h"
#include "frontend/screens/page_objects.h"
#include "game/race/game_vars.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/race_clock.h"
#include "tests/support/game_run.h"
#include "tests/support/support.h"
#include "tools/save_file_writer.h"

namespace testing_support::hiscore_run {

// Plays a whole run from inside three frame observers, which share the record that Current points
// at. The menu observer loads slot 0 and steers to the quick race, the race observer leaves it
// with a set best lap, the hiscore observer confirms the initials, and the menu observer then
// saves the slot and closes the window. With toHiscoreScreen set, it goes to the hiscore screen
// instead and collects its texts. Current must point at a Walk before frames arrive, because the
// observers use it unchecked.
Walk* Current = nullptr;

namespace {

// Does nothing without a directory or a presented frame, so a run without pictures takes the same
// path. The name "gp_entry" gives hiscore_gp_entry.png.
void Keep(const std::string& name) {
    const host::DisplayFrame* frame = host::RecentFrame();
    if (Current->pngDir.empty() || frame == nullptr) return;
    host::WriteFramePng(*frame, Current->pngDir + "/hiscore_" + name + ".png");
}

// Presses the keys of the list one after another, each for four frames with four between.
bool PressKeys() {
    // keyFrames is the front key's own count: down on 0 to 3, released from 4, erased on 8. True
    // also on the call that empties the list, so the caller decides nothing until the release has
    // had its frames.
    Walk& r = *Current;
    if (r.keys.empty()) return false;
    const int at = r.keyFrames++;
    if (at < 4) {
        host::headless::SimulateKey(r.keys.front(), true);
    } else {
        host::headless::SimulateKey(r.keys.front(), false);
        if (at >= 8) {
            r.keys.erase(r.keys.begin());
            r.keyFrames = 0;
        }
    }
    return true;
}

bool EngineIdle() {
    const ScreenEngineBlock& e = ScreenEngineState;
    return !e.SlideIn && !e.SlideOut && !e.Entering && !e.EnterDelay && !e.LeaveFrontEnd;
}

// A negative id gives an empty string instead of an index before the table, and so matches no
// screen or button name.
std::string Name(int16_t id) {
    return id >= 0 ? SymbolNames[id] : "";
}

// On the home screen or the options: Down until the button, then Return.
void Towards(const char* button) {
    // Queues a single key. The selection is looked at afresh once that key is done, so the walk
    // needs no knowledge of the button order; with no button selected it presses Down.
    const MenuButton* selected = FindButton(CurrentScreen->Selected);
    Current->keys = {selected != nullptr && Name(selected->Id) == button ? "Return" : "Down"};
}

void MenuFrame() {
    Walk& r = *Current;
    ++r.menuFrames;
    // Queued keys come before the idle test, since a key that starts a slide must still be
    // released while the engine is busy.
    if (PressKeys()) return;
    if (r.menuFrames < 20 || !EngineIdle() || CurrentScreen == nullptr) return;
    // Acts on every sixth idle frame; busy frames in between neither count nor reset the count.
    if (++r.idle < 6) return;
    r.idle = 0;
    // The slot goes in before any steering, so that the race starts from its record. If the load
    // fails, the assertion returns from this function with slotLoaded still false.
    if (r.loadSlot && !r.slotLoaded) {
        // What the file screen's load does with slot 0.
        ASSERT_EQ(LoadSaveSlot(0), 1);
        ApplyLoadedSlot();
        r.slotLoaded = true;
        return;
    }
    const std::string screen = Name(CurrentScreen->Number);
    if (r.toHiscoreScreen) {
        if (screen == "SCR_HOME") return Towards("HOME_OPTIONS");
        if (screen == "SCR_OPTIONS") return Towards("OPTIONS_HISCR");
        if (screen == "SCR_HISCORE") {
            const MenuButton* selected = FindButton(CurrentScreen->Selected);
            // The texts are taken only with the arcade button selected; until then each decision
            // presses Down once.
            if (selected == nullptr || Name(selected->Id) != "HISCORE_ARCADE") {
                r.keys = {"Down"};
                return;
            }
            for (const PageText& t : PageTexts) r.screenTexts.emplace_back(t.Text);
            Keep("screen");
            host::headless::SimulateClose();
        }
        return;
    }
    if (!r.raced) {
        if (screen == "SCR_HOME") Towards("HOME_QUICK");
        return;
    }
    // Reached once RaceFrame has set raced, and again on later frames until the window is gone;
    // saved keeps the slot from being written twice.
    if (!r.saved) {
        // What the file screen's save does, into slot 0.
        StoreSaveSlot(0, "HISCORE");
        r.saved = true;
        host::headless::SimulateClose();
    }
}

void RaceFrame() {
    Walk& r = *Current;
    ++r.raceFrames;
    r.raced = true;
    if (r.raceFrames == 1) host::headless::SimulateKey("A", true);
    Car* car = PlayerCars[0];
    // Puts the exit back if the program clears it after the player has retired, so the race still
    // ends.
    if (r.retired && GameVars.RaceExit == 0) GameVars.RaceExit = RACE_EXIT_RACE_OVER;
    if (car == nullptr || GameVars.Session != SESSION_RACE || StartMoment == 0) return;
    // With StartMoment at 10000, the first frame whose clock is past 13000 ends the drive. Every
    // car gets the 95000 ms lap, well under the slot's slow laps of 540000 ms and up.
    if (!r.retired && RaceClock > StartMoment + DRIVE_MS) {
        // The player leaves the race with this best lap (the test does not drive a whole lap).
        for (Car& c : Cars) c.QualifyingTime = BEST_LAP_MS;
        GameVars.RaceExit = RACE_EXIT_RACE_OVER;
        FadeOut(16);
        r.retired = true;
        host::headless::SimulateKey("A", false);
    }
}

void HiscoreFrame() {
    Walk& r = *Current;
    const int frame = ++r.hiscoreFrames;
    if (frame == 1) ++r.hiscoreRuns;
    if (PressKeys()) return;
    // Nothing is decided or counted during a fade, so the kept pictures are not half dark.
    if (FadeSpeed != 0) return;
    const char* kind = r.arcade ? "arcade" : "gp";
    // Three Returns are queued again until the program reports Done; the entry picture is then
    // overwritten under the same name.
    if (!r.confirmed) {
        if (HiscoreState != nullptr && HiscoreState->Done) {
            r.confirmed = true;
            return;
        }
        Keep(std::string(kind) + "_entry");
        r.keys = {"Return", "Return", "Return"};
        return;
    }
    // Equality makes this happen once, on the 200th frame after the confirmation that has neither
    // a key in progress nor a fade.
    if (++r.framesAfterConfirm == 200) {
        Keep(std::string(kind) + "_table");
        r.keys = {"Return"};
    }
}

}  // namespace

std::string PngDir() {
    const char* dir = std::getenv("KESTREL_HISCORE_PNG_DIR");
    return dir != nullptr ? dir : "";
}

void HiscoreRunTest::Start() {
    ASSERT_TRUE(StartGame());
    FrontEndFrameObserver = MenuFrame;
    HiscoreFrameObserver = HiscoreFrame;
    ObserveRaceFrames(RaceFrame);
}

void HiscoreRunTest::Stop() {
    // Comes before Current is cleared, because it removes the observers that dereference it.
    StopGame();
    Current = nullptr;
}

void HiscoreRunTest::WriteSlowSlot(bool arcade) {
    tools::SaveSlotContents slot;
    slot.name = "SLOW";
    slot.empty = 0;
    GameRecord& g = slot.record;
    WriteDefaultHiscores(g.Hiscores);
    for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
        for (HiscoreRow* table :
             {g.Hiscores.ArcadeLaps[CIRCUIT], g.Hiscores.GrandPrixLaps[CIRCUIT]}) {
            // Three characters without a terminator. Row 0 gets 540000 ms, row 3 gets 543000 ms,
            // so the rows stay in rising order.
            std::memcpy(table[i].Initials, "SLO", 3);
            table[i].Driver = static_cast<uint8_t>(i);
            table[i].LapTime = SLOW_LAP_MS + 1000u * static_cast<uint32_t>(i);
        }
    }
    g.ArcadeMode = arcade ? 1 : 0;
    g.Track = CIRCUIT;
    g.Session = 2;  // the race itself
    g.Laps = 5;
    g.EffectMode = 2;
    g.Fuel[0] = g.Fuel[1] = 50;
    g.MusicVolume = 80;
    ASSERT_TRUE(tools::WriteSaveFile(SharedDefaultData() + "/" + SAVE_FILE_NAME, {slot}));
}

SaveSlot HiscoreRunTest::SavedSlot(int32_t n) {
    const auto bytes = ReadFileBytes(SharedDefaultData() + "/" + SAVE_FILE_NAME);
    SaveSlot slot{};
    // Slot n counts only if the file holds it to its last byte; a partly written one is returned
    // as zeros.
    if (bytes.size() >= (n + 1) * sizeof(SaveSlot))
        std::memcpy(&slot, bytes.data() + n * sizeof(SaveSlot), sizeof slot);
    return slot;
}

}  // namespace testing_support::hiscore_run
