// The pit-stop menu: each player's cursor, item states and job timers, the jobs' effects on the
// car, the fuel job, the leaving of the box, and the grid of icons, labels and gauges drawn over
// the race for the viewed car.
#include "game/menus/pit_menu.h"

#include <algorithm>

#include "game/display/dash_gauges.h"
#include "game/display/race_display.h"
#include "game/display/race_texts.h"
#include "platform/button_repeat.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "platform/pad_packet.h"
#include "platform/replay.h"
#include "platform/sprites.h"
#include "platform/text_format.h"
#include "platform/text_objects.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "sound/menu_sounds.h"

// Runs the pit stop as a small state machine for each of two controller rows and draws it over the
// race. UpdatePitMenu moves the cursor, turns a Cross press into a job or the departure, then lets
// RunJobs count the timers down and write the results into the car, its AI entry and GameVars.
// BuildPitMenu shows that state and sets nothing in it but the highlight colour. Both find their
// menu by the car's Controller, while downforce, start fuel and race records go by SlotOf.
// UpdatePitMenu must set CurrentPitMenu before a job can end, since FinishPitStop moves the cursor
// of that menu.
PitMenu PitMenus[2]{};

namespace {

// The menu and the car UpdatePitMenu works on, for FinishPitStop.
PitMenu* CurrentPitMenu = nullptr;

// The pulse climbs 0, 4, ... 60, 63 and falls 59, ... 3, 0, so a full cycle takes 32 steps.
constexpr int32_t PULSE_TOP = 63;
constexpr int32_t PULSE_STEP = 4;
constexpr int32_t MOST_DOWNFORCE = 0;  // GameVars.Downforce: 0 the most, 4 the least
constexpr int32_t LEAST_DOWNFORCE = 4;
constexpr int32_t ARCADE_Y_OFFSET = 40;
constexpr int32_t CENTRE_X = 160;
constexpr int32_t GAUGE_RED_FROM = 80;
// The damage that reads 100% on the gauge; the red colour thus starts at 8000 for the front wing
// and 3200 for the rear.
constexpr int32_t FRONT_WING_GONE = 10000;
constexpr int32_t REAR_WING_GONE = 4000;
constexpr int32_t FUEL_UNIT = 1 << 16;
// Start fuel is kept in half units so that it fits a byte: a full tank of 50 units is stored as
// 100.
constexpr int32_t HALF_FUEL_UNIT = 32768;
// The refusal's pan level: centred.
constexpr int32_t REFUSE_PAN = 15;
constexpr int16_t FADE_BACK_SPEED = 12;

// The pad bits the menu reads and their button numbers for the filter.
constexpr int32_t BUTTON_UP = 4, BUTTON_RIGHT = 5, BUTTON_DOWN = 6, BUTTON_LEFT = 7;
constexpr int32_t BUTTON_CROSS = 14;

struct ItemPlace {
    int16_t x, y;
    const char* label;  // nullptr: none
};
// Indexed by item number, so the order must follow the PIT_ enum. x is the middle of the icon, and
// y is the top of its cell before the Arcade offset.
constexpr ItemPlace ITEM_PLACES[PIT_ITEMS] = {
    {80, 24, "FRONT WING"},       {160, 24, nullptr},      {240, 24, "REAR WING"},
    {80, 74, "SLICKS"},           {160, 74, "FUEL"},       {240, 74, "WETS"},
    {124, 124, "MORE DOWNFORCE"}, {160, 124, "DOWNFORCE"}, {196, 124, "LESS DOWNFORCE"},
};

// Stays within 0 to 8 because MoveCursor holds both parts to 0 to 2; callers index the item arrays
// with it unchecked. Column 1, row 1 gives 4, FUEL.
int32_t Highlighted(const PitMenu& m) {
    return m.Column + 3 * m.Row;
}

bool Working(uint16_t state) {
    return state == PIT_ITEM_WORKING || state == PIT_ITEM_DRAINING;
}

bool AnyWorking(const PitMenu& m) {
    return std::any_of(m.ItemState, m.ItemState + PIT_ITEMS, Working);
}

// Any slot other than 1 counts as 0, so the result can index the two players' settings and records
// without a further check.
int32_t SlotOf(const Car& car) {
    return car.PlayerSlot == 1 ? 1 : 0;
}

// The menu's sounds play only on the machine whose player owns the car.
bool Audible(const Car& car) {
    return car.Controller == static_cast<int16_t>(GameVars.LocalPlayer);
}

void StartJob(PitMenu& m, const Car& car, int32_t item) {
    m.ItemState[item] = PIT_ITEM_WORKING;
    // Job times are in sixtieths and timers in game steps: the front wing's 600 at a FrameStep of
    // 2 becomes 300 steps. The floor of 1 prevents a division by zero.
    m.ItemTimer[item] = static_cast<uint16_t>(PitJobTime(item) / std::max<int16_t>(FrameStep, 1));
    if (Audible(car)) PlaySelectSound();
}

void Refuse(const Car& car) {
    if (Audible(car)) PlayRefuseSound(REFUSE_PAN);
}

// GO: the stop request goes, the race simulation drives the car out, and the stop's length is
// kept for the timing boards.
void LeaveBox(int32_t index, bool sound) {
    Car& car = Cars[index];
    CarAIs[index].PitTimer = 0;
    // The field changes meaning here, from the clock at the start of the stop to the length of the
    // stop, so this must run once per stop. Started at 5000 and left at 5600, it becomes 600.
    car.PitStopStart = RaceClock - car.PitStopStart;
    PitStopTimes[index] = car.PitStopStart;
    if (car.Controller == static_cast<int16_t>(GameVars.LocalPlayer)) RaceControlActive = 1;
    if (sound && Audible(car)) PlaySelectSound();
}

// Each press moves the fuel item one state on: idle, filling, stopped, draining, idle. The two
// presses that halt the flow leave the tank at its present level and send the cursor to GO; the
// two that start it keep the cursor on FUEL for the next press.
void StepFuelState(PitMenu& m, const Car& car) {
    if (GameVars.FuelLoad == 0) {
        Refuse(car);
        return;
    }
    if (Audible(car)) PlaySelectSound();
    uint16_t& state = m.ItemState[PIT_FUEL];
    switch (state) {
        case PIT_ITEM_IDLE:
            state = PIT_ITEM_WORKING;
            break;
        case PIT_ITEM_WORKING:
            state = PIT_ITEM_DONE;
            FinishPitStop(PIT_FUEL);
            break;
        case PIT_ITEM_DONE:
            state = PIT_ITEM_DRAINING;
            break;
        default:
            state = PIT_ITEM_IDLE;
            FinishPitStop(PIT_FUEL);
            break;
    }
}

void Choose(PitMenu& m, int32_t index) {
    const Car& car = Cars[index];
    const int32_t item = Highlighted(m);
    const uint16_t state = m.ItemState[item];
    const int32_t downforce = GameVars.Downforce[SlotOf(car)];
    switch (item) {
        case PIT_FRONT_WING:
        case PIT_REAR_WING:
            // A repaired wing stays DONE until ResetPitMenu, so each wing can be mended once per
            // stop. Tyres and downforce go back to idle and can be chosen again.
            if (state == PIT_ITEM_IDLE) StartJob(m, car, item);
            break;
        case PIT_SLICKS:
        case PIT_WETS: {
            const int32_t other = item == PIT_SLICKS ? PIT_WETS : PIT_SLICKS;
            // Both tyre jobs write the same type and condition, so one cannot start while the
            // other runs; such a press is ignored without a sound.
            if (state == PIT_ITEM_IDLE && m.ItemState[other] != PIT_ITEM_WORKING)
                StartJob(m, car, item);
            break;
        }
        case PIT_FUEL:
            StepFuelState(m, car);
            break;
        case PIT_MORE_DOWNFORCE:
        case PIT_LESS_DOWNFORCE: {
            if (state != PIT_ITEM_IDLE) break;
            // The level runs backwards: MORE lowers it and LESS raises it. At level 0 MORE is
            // refused, at level 4 LESS is.
            const bool room = item == PIT_MORE_DOWNFORCE ? downforce > MOST_DOWNFORCE
                                                         : downforce < LEAST_DOWNFORCE;
            if (room)
                StartJob(m, car, item);
            else
                Refuse(car);
            break;
        }
        case PIT_GO:
            // Filling and draining count as work too, so the fuel must be stopped before the car
            // can go.
            if (!AnyWorking(m)) LeaveBox(index, true);
            break;
        default:
            break;
    }
}

// Makes at most one move per step, trying left, right, up, then down, with no wrap at the edges. A
// direction blocked by an edge gives way to the next: left and up together in column 0 move the
// cursor up.
void MoveCursor(PitMenu& m, const Car& car, uint16_t pads) {
    bool moved = true;
    if ((pads & PAD_LEFT) && m.Column > 0)
        --m.Column;
    else if ((pads & PAD_RIGHT) && m.Column < 2)
        ++m.Column;
    else if ((pads & PAD_UP) && m.Row > 0)
        --m.Row;
    else if ((pads & PAD_DOWN) && m.Row < 2)
        ++m.Row;
    else
        moved = false;
    if (moved && Audible(car)) PlayCursorSound();
}

void MovePulse(PitMenu& m) {
    // Worked out in a signed copy, because the byte field would wrap on 3 - 4 and never test as 0
    // or less.
    int32_t pulse = m.Pulse;
    if (m.PulseFalling == 0) {
        pulse += PULSE_STEP;
        if (pulse >= PULSE_TOP) {
            pulse = PULSE_TOP;
            m.PulseFalling = 1;
        }
    } else {
        pulse -= PULSE_STEP;
        if (pulse <= 0) {
            pulse = 0;
            m.PulseFalling = 0;
        }
    }
    m.Pulse = static_cast<uint8_t>(pulse);
}

// A job's timer counts down; true on the step it runs out.
bool JobEnds(PitMenu& m, int32_t item) {
    // Zero means no job. Without this test an idle item's timer would wrap to 65535 and its job
    // would end much later, unasked.
    if (m.ItemTimer[item] == 0) return false;
    return --m.ItemTimer[item] == 0;
}

void EndWingJob(PitMenu& m, Car& car, int32_t item) {
    if (item == PIT_FRONT_WING) {
        car.FrontWingDamage = 0;
        car.EventFlags = static_cast<uint8_t>(car.EventFlags & ~CAR_FRONT_WING_LOST);
    } else {
        car.RearWingDamage = 0;
        car.EventFlags = static_cast<uint8_t>(car.EventFlags & ~CAR_REAR_WING_LOST);
    }
    m.ItemState[item] = PIT_ITEM_DONE;
    FinishPitStop(item);
}

void EndTyreJob(PitMenu& m, Car& car, int32_t item) {
    car.TyreCondition = PIT_NEW_TYRES;
    // 1 is slicks and 2 wets, the same values BuildPitMenu tests to choose which wear gauge to
    // draw.
    car.TyreType = item == PIT_SLICKS ? 1 : 2;
    m.ItemState[item] = PIT_ITEM_IDLE;
    FinishPitStop(item);
}

// One step more (MORE) or less (LESS) downforce, and the handling worked out again for it.
void EndDownforceJob(PitMenu& m, int32_t index, int32_t item) {
    Car& car = Cars[index];
    uint8_t& level = GameVars.Downforce[SlotOf(car)];
    if (item == PIT_MORE_DOWNFORCE) {
        // The limit was tested when the job started; testing it again here keeps the unsigned
        // level from wrapping below 0.
        if (level > MOST_DOWNFORCE) --level;
    } else if (level < LEAST_DOWNFORCE) {
        ++level;
    }
    // Must come before the two curve assignments, which take their values from the handling it has
    // just worked out.
    CarSetupApply(index);
    CarAIs[index].CurveSpeeds = car.Handling.PeakSpeed;
    CarAIs[index].CurveValues = car.Handling.PeakTorque;
    m.ItemState[item] = PIT_ITEM_IDLE;
    FinishPitStop(item);
}

// Fuel has no countdown: TickPitFuel ends its job by the tank's level instead. When several jobs
// end in one step, the cursor moves at most once, as GO is not a job.
void RunJobs(PitMenu& m, int32_t index) {
    Car& car = Cars[index];
    if (JobEnds(m, PIT_FRONT_WING)) EndWingJob(m, car, PIT_FRONT_WING);
    if (JobEnds(m, PIT_REAR_WING)) EndWingJob(m, car, PIT_REAR_WING);
    if (JobEnds(m, PIT_SLICKS)) EndTyreJob(m, car, PIT_SLICKS);
    TickPitFuel(index, PIT_FUEL);
    if (JobEnds(m, PIT_WETS)) EndTyreJob(m, car, PIT_WETS);
    if (JobEnds(m, PIT_MORE_DOWNFORCE)) EndDownforceJob(m, index, PIT_MORE_DOWNFORCE);
    if (JobEnds(m, PIT_LESS_DOWNFORCE)) EndDownforceJob(m, index, PIT_LESS_DOWNFORCE);
}

// Fuel put into a dry car while the out-of-fuel ending waits to fade: the ending is called off
// and the car is back in the race, classified, and its player may pause again.
void CallOffOutOfFuel(Car& car) {
    FadeSpeed = FADE_BACK_SPEED;
    GameVars.SoundFade = 0;
    GameVars.RaceExit = 0;
    // TickPitFuel tests this delay before calling here, so clearing it also keeps the call-off
    // from running again.
    FadeDelay = 0;
    car.FinishPosition = 0;
    PlayerRaceRecord& r = PlayerRaceRecords[SlotOf(car)];
    r.Racing = 1;
    r.Finished = 0;
}

void SetTint(SpriteNode* node, uint8_t level) {
    SetSpriteRGB(node, level, level, level);
}

// Leaves the global text colour changed; BuildPitMenu sets it back to 240 when it has finished.
void AddCentredText(int32_t x, int32_t y, const char* text, uint8_t r, uint8_t g, uint8_t b) {
    TextR = r;
    TextG = g;
    TextB = b;
    if (StringNode* node = AddString(x, y, text)) CentreString(node, x);
}

int32_t IconFrame(const PitMenu& m, const Car& car, int32_t item) {
    const RaceSpriteFrameIndices& f = RaceSpriteFrames;
    switch (item) {
        case PIT_FRONT_WING:
            return f.NoseCone;
        case PIT_GO:
            // The brake sign replaces GO while any job runs, and also with less than 2 units in
            // the tank.
            return AnyWorking(m) || car.Fuel < PIT_FUEL_LEAST ? f.Brake : f.Go;
        case PIT_REAR_WING:
            return f.RearWing;
        case PIT_SLICKS:
            return f.Slicks;
        case PIT_FUEL:
            return f.Fuel;
        case PIT_WETS:
            return f.Wets;
        case PIT_MORE_DOWNFORCE:
            return f.More;
        case PIT_DOWNFORCE:
            // DOWN5 (the most downforce) to DOWN1 follow each other.
            return f.Down5 + std::clamp<int32_t>(GameVars.Downforce[SlotOf(car)], 0, 4);
        default:
            return f.Less;
    }
}

// 79 is drawn in green and 80 in red, by swapping the red and green channels.
void DrawGauge(int32_t x, int32_t y, int32_t percent) {
    const bool red = percent >= GAUGE_RED_FROM;
    AddCentredText(x, y - 7, FormatText("%d%%", percent), red ? 192 : 32, red ? 32 : 192, 32);
}

int32_t DamagePercent(int32_t damage, int32_t gone) {
    // Clamping first holds the result to 0 to 100 and keeps the product small. Rear wing damage of
    // 1000 gives 1000 * 100 / 4000 = 25.
    return std::clamp(damage, 0, gone) * 100 / gone;
}

}  // namespace

// In seconds: front wing 10, rear wing 14, tyres 4, a downforce step 1. The fuel gives 0 because
// its time depends on the tank.
int32_t PitJobTime(int32_t item) {
    switch (item) {
        case PIT_FRONT_WING:
            return 600;
        case PIT_REAR_WING:
            return 840;
        case PIT_SLICKS:
        case PIT_WETS:
            return 240;
        case PIT_MORE_DOWNFORCE:
        case PIT_LESS_DOWNFORCE:
            return 60;
        default:
            return 0;
    }
}

void ResetPitMenu(int32_t row, bool fuelDone) {
    if (row != 0 && row != 1) return;
    PitMenu& m = PitMenus[row];
    std::fill(m.ItemState, m.ItemState + PIT_ITEMS, PIT_ITEM_IDLE);
    std::fill(m.ItemTimer, m.ItemTimer + PIT_ITEMS, uint16_t{0});
    // With the fuel already marked as stopped, the first press on FUEL drains instead of filling.
    if (fuelDone) m.ItemState[PIT_FUEL] = PIT_ITEM_DONE;
    m.Column = 1;
    m.Row = 1;
    // Each of the menu's buttons acts once per press; one held on the way in (Cross is also the
    // accelerator) waits for a release.
    for (const int32_t button : {BUTTON_CROSS, BUTTON_LEFT, BUTTON_RIGHT, BUTTON_UP, BUTTON_DOWN})
        SetButtonRepeat(button, 0, row);
}

void UpdatePitMenu(int32_t index) {
    if (index < 0 || index >= MAX_CARS) return;
    const Car& car = Cars[index];
    if (car.Controller != 0 && car.Controller != 1) return;
    PitMenu& m = PitMenus[car.Controller];
    // Set before anything below can end a job, or FinishPitStop would move the cursor of the menu
    // updated last.
    CurrentPitMenu = &m;
    MovePulse(m);
    for (const int32_t button : {BUTTON_CROSS, BUTTON_LEFT, BUTTON_RIGHT, BUTTON_UP, BUTTON_DOWN})
        FilterMenuButton(button, car.Controller);
    // Read only after the filter has run, so that a held button does not act again. Element 0
    // serves both players, as the caller puts this car's buttons there.
    const uint16_t pads = MenuPads[0];
    MoveCursor(m, car, pads);
    // In a playback Cross is not read: a pending stop request is ended at once and silently, while
    // the jobs still run below.
    if (ReplayMode.load() == REPLAY_PLAYBACK) {
        if (CarAIs[index].PitTimer != 0) LeaveBox(index, false);
    } else if (pads & PAD_FACE_DOWN) {
        // The cursor has already moved, so a direction and Cross pressed in the same step act on
        // the newly highlighted item.
        Choose(m, index);
    }
    // Runs after the choice, so a job started in this step already counts down by one.
    RunJobs(m, index);
}

void TickPitFuel(int32_t index, int32_t item) {
    if (index < 0 || index >= MAX_CARS || item < 0 || item >= PIT_ITEMS) return;
    Car& car = Cars[index];
    if (car.Controller != 0 && car.Controller != 1) return;
    uint16_t& state = PitMenus[car.Controller].ItemState[item];
    if (state == PIT_ITEM_WORKING) {
        if (car.Fuel < PIT_FUEL_FULL) {
            // Must precede the fill, which makes the fuel non-zero and would hide that the tank
            // was dry.
            if (car.Fuel == 0 && FadeDelay != 0) CallOffOutOfFuel(car);
            // A step is an eighth of a unit, so filling from 2 to 50 units takes 384 steps.
            car.Fuel += PIT_FUEL_STEP;
        }
        if (car.Fuel >= PIT_FUEL_FULL) {
            car.Fuel = PIT_FUEL_FULL;
            state = PIT_ITEM_DONE;
            FinishPitStop(item);
        }
    } else if (state == PIT_ITEM_DRAINING) {
        if (car.Fuel > PIT_FUEL_LEAST) car.Fuel -= PIT_FUEL_STEP;
        if (car.Fuel <= PIT_FUEL_LEAST) {
            car.Fuel = PIT_FUEL_LEAST;
            state = PIT_ITEM_IDLE;
            FinishPitStop(item);
        }
    } else {
        // An idle or stopped fuel item leaves here, so the start fuel below is rewritten only on
        // steps where fuel flowed or a limit was reached.
        return;
    }
    // Practice and qualifying hand the fuel they leave with to the next session.
    if (GameVars.Session != SESSION_RACE)
        GameVars.StartFuel[SlotOf(car)] = static_cast<uint8_t>(car.Fuel / HALF_FUEL_UNIT);
}

void FinishPitStop(int32_t item) {
    // A player who has moved on to another item keeps the cursor there when the earlier job ends.
    if (CurrentPitMenu == nullptr || Highlighted(*CurrentPitMenu) != item) return;
    CurrentPitMenu->Column = 1;
    CurrentPitMenu->Row = 0;
}

void BuildPitMenu(int32_t index) {
    if (index < 0 || index >= MAX_CARS) return;
    const Car& car = Cars[index];
    if (car.Controller != 0 && car.Controller != 1) return;
    PitMenu& m = PitMenus[car.Controller];
    SelectFont(MainFont);
    m.HighlightRed = m.HighlightGreen = m.HighlightBlue = 240;
    const int32_t dy = GameVars.ArcadeMode == 1 ? ARCADE_Y_OFFSET : 0;
    const bool fuelRace = GameVars.FuelLoad != 0;
    const int32_t lit = Highlighted(m);
    for (int32_t item = 0; item < PIT_ITEMS; ++item) {
        const ItemPlace& at = ITEM_PLACES[item];
        const int32_t x = at.x, y = at.y + dy;
        const bool small = item == PIT_MORE_DOWNFORCE || item == PIT_LESS_DOWNFORCE;
        // The offsets centre the icon on x, and the two small arrows also sit 8 lower.
        SpriteNode* icon = AddSprite(IconFrame(m, car, item), x - (small ? 8 : 16),
                                     y + (small ? 8 : 0), HUD_SPRITE_DEPTH, HUD_OPAQUE);
        SetTint(icon, 80);
        if (item == lit) {
            if (item == PIT_GO)
                SetTint(icon, 128);
            else
                SetSpriteRGB(icon, m.HighlightRed, m.HighlightGreen, m.HighlightBlue);
            const char* label = at.label;
            const bool wing = item == PIT_FRONT_WING || item == PIT_REAR_WING;
            // DONE and the darkest tint appear only while the cursor is on the repaired wing;
            // elsewhere it keeps the ordinary tint.
            if (wing && m.ItemState[item] == PIT_ITEM_DONE) {
                label = "DONE";
                SetTint(icon, 16);
            }
            if (item == PIT_FUEL && !fuelRace) label = nullptr;
            if (label != nullptr)
                AddCentredText(small ? CENTRE_X : x, y + 28, label, 128, 128, 128);
        }
        // Comes after the highlight on purpose of order: with no fuel load the icon stays dim even
        // under the cursor.
        if (item == PIT_FUEL && !fuelRace) SetTint(icon, 48);
    }
    // The gauges: wing damage, and the wear of the tyres fitted.
    const ItemPlace* p = ITEM_PLACES;
    DrawGauge(p[PIT_FRONT_WING].x, p[PIT_FRONT_WING].y + dy,
              DamagePercent(car.FrontWingDamage, FRONT_WING_GONE));
    DrawGauge(p[PIT_REAR_WING].x, p[PIT_REAR_WING].y + dy,
              DamagePercent(car.RearWingDamage, REAR_WING_GONE));
    // New tyres hold 819200 / 8192 = 100, which gives 0% wear. At 75 the gauge reads 50%, and at
    // half the new condition it already reads 100%.
    const int32_t wear = std::max(0, 2 * (100 - car.TyreCondition / 8192));
    if (car.TyreType == 1) DrawGauge(p[PIT_SLICKS].x, p[PIT_SLICKS].y + dy, wear);
    if (car.TyreType == 2) DrawGauge(p[PIT_WETS].x, p[PIT_WETS].y + dy, wear);
    // The fuel: the gauge's frame and its bar of whole units.
    const int32_t fx = p[PIT_FUEL].x, fy = p[PIT_FUEL].y + dy;
    SpriteNode* frame =
        AddSprite(RaceSpriteFrames.FuelGage, fx + 23, fy - 9, HUD_SPRITE_DEPTH, HUD_OPAQUE);
    if (!fuelRace) SetTint(frame, 48);
    DrawBarGauge(fx, fy, car.Fuel / FUEL_UNIT);
    // The running jobs pulse.
    SelectFont(TimingFont);
    for (int32_t item = 0; item < PIT_ITEMS; ++item) {
        if (!Working(m.ItemState[item])) continue;
        // With the pulse at 0 to 63, red runs from 160 to 223 while green falls from 128 to 65, so
        // both stay within a byte.
        AddCentredText(p[item].x, p[item].y + dy + 10, "WORKING",
                       static_cast<uint8_t>(m.Pulse + 160), static_cast<uint8_t>(128 - m.Pulse), 0);
    }
    TextR = TextG = TextB = 240;
    SelectFont(MainFont);
}

// Hooks up the step and the reset only; BuildPitMenu has to be called by the drawing side.
void InstallPitMenu() {
    PitMenuHook = UpdatePitMenu;
    PitMenuResetHook = ResetPitMenu;
}
