// The Arcade and Grand Prix head-up displays, the demo's caption and the wrong-way warning.
#include "game/display/race_hud.h"

#include <cstdio>

#include "game/display/dash_gauges.h"
#include "game/display/race_display.h"
#include "game/display/race_panels.h"
#include "game/display/race_texts.h"
#include "game/race/game_vars.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/shade_rect.h"
#include "platform/sprites.h"
#include "platform/text_format.h"
#include "platform/text_objects.h"
#include "race/car.h"
#include "race/circuit_table.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/session_timing.h"
#include "sound/commentary_events.h"
#include "sound/engine_sound.h"

namespace {

// Draws the 2-D layer of a live race from the state of the viewed car, with one display for Arcade
// mode and another for Grand Prix mode, then the demo's caption and the wrong-way warning. The
// drawers read shared race state and add sprites and text at fixed screen places; they also count
// down HudMessage, may raise a commentary event and may end a demo. The Arcade sessions share the
// time boxes and differ in the extras around them. The Grand Prix display chooses one message
// panel per frame by priority. Moments are compared in milliseconds of SteadyClock.
constexpr uint8_t WHITE = 240;
constexpr int32_t SPLIT_HOLD_MS = 5000;
constexpr int32_t LAP_HOLD_MS = 8000;
constexpr int32_t WRONG_WAY_COUNT = 10;
constexpr int32_t WRONG_WAY_SPEED = 10;
constexpr int32_t WRONG_WAY_EVENT = 39;

// Lit for counts 16 to 39 of each 40 and dark for 0 to 15. Callers share the one counter, so
// flashing items blink together.
bool Flashing() {
    return GameVars.FlashCounter % 40 > 15;
}

// A view number outside the car table falls back to car 0, so the result can index Cars and CarAIs
// directly.
int32_t ViewedCar() {
    return GameVars.ViewedCar < MAX_CARS ? GameVars.ViewedCar : 0;
}

// Never below 1, because callers divide by it.
int32_t Step() {
    return FrameStep > 0 ? FrameStep : 1;
}

// The subtraction is unsigned, so a wrap of the clock between the two moments does no harm: moment
// 4294967000 and clock 704 give 1000.
int32_t Since(uint32_t moment) {
    return static_cast<int32_t>(SteadyClock - moment);
}

SpriteNode* Sprite(int32_t frame, int32_t x, int32_t y) {
    return AddSprite(frame, x, y, HUD_SPRITE_DEPTH, HUD_OPAQUE);
}

// Keeps a value inside its run of ten digit frames; a gear of -1 draws the 0 instead of the frame
// before the run.
int32_t Digit(int32_t d) {
    return d < 0 ? 0 : (d > 9 ? 9 : d);
}

// The car of the other player's driver in this session, or -1.
int32_t OtherPlayerCar(int32_t viewed) {
    // A viewed car that belongs to neither player also gets slot 1 here.
    const int32_t slot = Cars[viewed].PlayerSlot == 1 ? 0 : 1;
    const int16_t driver = GameVars.PlayerDriver[slot];
    if (driver < 0) return -1;
    for (int32_t c = 0; c < GameVars.NumCars && c < MAX_CARS; ++c)
        if (c != viewed && Cars[c].Driver == driver) return c;
    return -1;
}

// --- Arcade display ---------------------------------------------------------------------------

void PostLowFuel() {
    // The fuel tested is that of the listener car, which is a separate setting from the viewed
    // car.
    const int32_t listener = GameVars.ListenerCar < MAX_CARS ? GameVars.ListenerCar : 0;
    // Posted in the last 5 of every 20 seconds, and not while another message still has frames
    // left, so it never replaces one. The frame count is divided by the frame step: 240 at step 1,
    // 120 at step 2.
    if (Cars[listener].Fuel < FuelPerLap(50) && HudMessage.Frames == 0 && GameVars.FuelLoad != 0 &&
        SteadyClock % 20000 > 15000)
        ShowHudMessage("LOW FUEL", static_cast<uint16_t>(240 / Step()));
}

void DrawArcadeSpeed() {
    int32_t v = DisplaySpeed();
    if (v < 0) v = -v;
    if (v > 999) v = 999;
    const int32_t x = 240, y = 210, digits = RaceSpriteFrames.ArcNum0;
    // Leading zeros are left out by testing the whole value, not the digit: 87 draws 8 and 7,
    // while 205 still draws its middle 0.
    if (v >= 100) Sprite(digits + v / 100, x - 4, y);
    if (v >= 10) Sprite(digits + v / 10 % 10, x + 7, y);
    Sprite(digits + v % 10, x + 18, y);
    // ARCKPH follows ARCMPH in the sprite set.
    Sprite(RaceSpriteFrames.ArcMph + (GameVars.SpeedUnits != 0 ? 1 : 0), x + 32, y);
}

// The viewed car's gear: a player's own, or for a computer car, which changes no gear of its
// own, the gear its speed puts it in, as its engine is heard. Worked out here from the race
// state, never kept in the car, so the race runs alike with or without sound.
int32_t ViewedGear() {
    const Car& car = Cars[ViewedCar()];
    return car.Controller >= 0 ? car.Body.Gear : GearFromSpeed(car.Body.Speed);
}

void DrawArcadeGear() {
    const int32_t x = 285, y = 189;
    Sprite(RaceSpriteFrames.ArcShift, x - 36, y + 7);
    SetSpriteRGB(Sprite(RaceSpriteFrames.ArcNum0 + Digit(ViewedGear()), x, y), 208, 224, 240);
}

void DrawCountDown() {
    // The mask keeps the index within the two player records.
    const uint32_t local = GameVars.LocalPlayer & 1;
    if (PlayerRaceRecords[local].Finished != 0) return;
    // Rounds up to whole seconds at 60 counts each: 61 gives 2, 60 and 1 both give 1, and 0
    // appears when the timer has run out.
    int32_t s = (ArcadeTimer + 59) / 60;
    if (s < 0) s = 0;
    if (s > 99) s = 99;
    const int32_t red = RaceSpriteFrames.RedNum0;
    if (s < 10) {
        // A single digit sits midway between the two-digit places, 144 and 160, and flashes for
        // the last nine seconds.
        if (Flashing()) SetSpriteRGB(Sprite(red + s, 152, 197), 240, 0, 0);
    } else {
        Sprite(red + s / 10, 144, 197);
        Sprite(red + s % 10, 160, 197);
    }
}

void DrawMessageLine() {
    // The count drops before the test below, so the call that brings it to 0 draws nothing. A
    // pause freezes it, and HUD_UNTIL_REPLACED is a marker that must not be counted down.
    if (!HudPaused && HudMessage.Frames > 0 && HudMessage.Frames != HUD_UNTIL_REPLACED)
        --HudMessage.Frames;
    if (HudMessage.Frames != 0 && HudMessage.Text != nullptr && Flashing())
        AddHudText(TimingFont, HudMessage.Text, 160, 46, 192, 0, 0, TEXT_CENTRE);
}

void DrawArcadePosition() {
    const int32_t p = CarAIs[ViewedCar()].Position;
    const int32_t digits = RaceSpriteFrames.ArcNum0;
    if (p / 10 != 0) Sprite(digits + Digit(p / 10), 16, 173);
    Sprite(digits + p % 10, 29, 173);
    Sprite(RaceSpriteFrames.ArcSlash, 42, 181);
    // The field size is padded to two digits, so 8 cars read 08, unlike the position, whose tens
    // digit is left out when it is 0.
    char cars[3] = {static_cast<char>('0' + GameVars.NumCars / 10 % 10),
                    static_cast<char>('0' + GameVars.NumCars % 10), '\0'};
    AddHudText(MainFont, cars, 50, 182, WHITE, WHITE, WHITE);
}

// A right box value: the long format ends at 308, the short one at 290.
void RightLong(int32_t ms) {
    AddHudText(MainFont, FormatLapTime(ms), 308, 32, WHITE, WHITE, WHITE, TEXT_RIGHT);
}
void RightShort(int32_t ms) {
    AddHudText(MainFont, FormatLapTimeShort(ms), 290, 32, WHITE, WHITE, WHITE, TEXT_RIGHT);
}
void Left(const char* text) {
    AddHudText(MainFont, text, 12, 32, WHITE, WHITE, WHITE);
}
void LeftTime(int32_t ms) {
    Left(FormatLapTime(ms));
}

// Callers pass best minus own, so a negative value means slower and is white, and zero or more is
// dark red. A best split of 30000 against 30500 gives -500, in white.
void DrawDelta(int32_t d) {
    if (!Flashing()) return;
    if (d < 0)
        AddHudText(MainFont, FormatSignedTime(d), 308, 48, WHITE, WHITE, WHITE, TEXT_RIGHT);
    else
        AddHudText(MainFont, FormatSignedTime(d), 308, 48, 96, 16, 16, TEXT_RIGHT);
}

void DrawLastLaps(const Car& car) {
    // The slot indexes the two player records, so a computer car has no lap list.
    if (car.PlayerSlot != 0 && car.PlayerSlot != 1) return;
    const PlayerRaceRecord& record = PlayerRaceRecords[car.PlayerSlot];
    int32_t y = 195;
    // Lists up to three completed laps, oldest first. Lap n is read from place n % 3 of a ring:
    // with Laps at 5, laps 2, 3 and 4 come from places 2, 0 and 1. Laps below 1 are skipped
    // without moving y, so the list still starts at the top row.
    for (int32_t n = car.Laps - 3; n <= car.Laps - 1; ++n) {
        if (n < 1) continue;
        char lap[4] = {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10), '.',
                       '\0'};
        AddHudText(MainFont, lap, 16, y, 96, 16, 16);
        AddHudText(MainFont, FormatLapTime(static_cast<int32_t>(record.LapTimes[n % 3])), 40, y,
                   WHITE, WHITE, WHITE);
        y += 12;
    }
}

void DrawTimeBoxes() {
    const int32_t viewed = ViewedCar();
    const Car& car = Cars[viewed];
    AddHudText(MainFont, "BEST TIME", 12, 20, 192, 96, 0);
    AddHudText(MainFont, "LAP TIME", 308, 20, 192, 96, 0, TEXT_RIGHT);
    DrawLastLaps(car);

    // In a race with a second player the deltas give way to the gap between the two cars.
    int32_t other = -1;
    if (GameVars.Session == SESSION_RACE && GameVars.PlayerDriver[1] >= 0)
        other = OtherPlayerCar(viewed);
    // Callers pass the difference to the best time, which is used when there is no other player's
    // car. Otherwise it is ignored and the gap is measured with the car behind as first argument,
    // as LineGap expects; a gap of 0 means no figure and draws nothing.
    const auto delta = [&](int32_t d) {
        if (other < 0) {
            DrawDelta(d);
            return;
        }
        const bool viewedBehind = CarAIs[viewed].Position > CarAIs[other].Position;
        const int32_t gap = viewedBehind ? LineGap(viewed, other) : LineGap(other, viewed);
        if (gap != 0) DrawDelta(gap);
    };

    // The lap time counts from the lap's start, the hold time from the last timing line crossed.
    // Confusing the two would hold a split for the wrong period.
    const int32_t running = Since(car.LapStartTime);
    const int32_t sinceLine = Since(car.LineTime);
    const int32_t split1 = static_cast<int32_t>(car.Split1Time);
    const int32_t split2 = static_cast<int32_t>(car.Split2Time);
    // With no best lap there is nothing to compare with, so this branch shows the car's own times
    // and no delta, and returns before the best splits are read.
    if (BestLap == NO_LAP_TIME) {
        Left("-:--.---");
        switch (car.LapLineState) {
            case 0:
                RightShort(0);
                break;
            case 2:
                if (sinceLine < SPLIT_HOLD_MS)
                    RightLong(split1);
                else
                    RightShort(running);
                break;
            case 3:
                if (sinceLine < SPLIT_HOLD_MS)
                    RightLong(split2);
                else
                    RightShort(running);
                break;
            default:
                RightShort(running);
                break;
        }
        return;
    }
    switch (car.LapLineState) {
        case 0:
            break;
        case 1:
            if (running < LAP_HOLD_MS) {
                // No best before any lap of the session: none in qualifying (-1), where the list's
                // pole is the best from the start, and none before the first lap of a race.
                if (PrevBestLap != NO_LAP_TIME && PrevBestLap != NO_PREVIOUS_BEST)
                    LeftTime(static_cast<int32_t>(PrevBestLap));
                // A SplitDelta of 0 stands for no comparison at the line, so the running time is
                // shown instead of the finished lap.
                if (car.SplitDelta != 0)
                    RightLong(static_cast<int32_t>(car.LastLapTime));
                else
                    RightShort(running);
                // With another player's car the call is made even for a zero delta, since the gap
                // replaces the value passed.
                if (car.SplitDelta != 0 || other >= 0) delta(car.SplitDelta);
            } else {
                LeftTime(BestSplit1);
                RightShort(running);
            }
            break;
        case 2:
            if (sinceLine < SPLIT_HOLD_MS) {
                LeftTime(BestSplit1);
                RightLong(split1);
                // Best minus own, so a gain on the best split is positive.
                delta(BestSplit1 - split1);
            } else {
                LeftTime(BestSplit2);
                RightShort(running);
            }
            break;
        default:
            if (sinceLine < SPLIT_HOLD_MS) {
                LeftTime(BestSplit2);
                RightLong(split2);
                delta(BestSplit2 - split2);
            } else {
                LeftTime(static_cast<int32_t>(BestLap));
                RightShort(running);
            }
            break;
    }
}

}  // namespace

// Speed is scaled in 64 bits because the product passes the 32-bit range from a Speed of about
// 1989 in mph. Dividing by the frame step makes the reading independent of it: Speed 200 at step 1
// gives 210 mph or 337 km/h, and at step 2 gives 105 mph. The fraction is dropped.
int32_t DisplaySpeed() {
    const int64_t speed = Cars[ViewedCar()].Body.Speed;
    if (GameVars.SpeedUnits != 0) return static_cast<int32_t>(speed * 216000 / Step() / 128000);
    return static_cast<int32_t>(speed * 1080000 / Step() / 1024000);
}

// The low-fuel check comes first, ahead of the message line drawn further down. Practice has no
// count-down, and the position is left to the sessions that reach the default case.
void DrawRaceHud() {
    PostLowFuel();
    switch (GameVars.Session) {
        case SESSION_PRACTICE:
            DrawTimeBoxes();
            DrawRevCounter(290, 266);
            DrawMessageLine();
            DrawArcadeSpeed();
            break;
        case SESSION_QUALIFY:
            DrawTimeBoxes();
            DrawCountDown();
            DrawMessageLine();
            DrawRevCounter(290, 266);
            DrawArcadeSpeed();
            break;
        default:
            DrawTimeBoxes();
            DrawCountDown();
            DrawArcadePosition();
            DrawMessageLine();
            DrawRevCounter(290, 266);
            DrawArcadeSpeed();
            break;
    }
    DrawArcadeGear();
}

namespace {

// The Grand Prix display's small digits; HUD style 0 and 1 draw them translucent, 2 opaque.
SpriteNode* SmallSprite(int32_t frame, int32_t x, int32_t y) {
    const int32_t mode = GameVars.HudStyle == 0 ? 3 : (GameVars.HudStyle == 1 ? 1 : HUD_OPAQUE);
    SpriteNode* node = AddSprite(frame, x, y, HUD_SPRITE_DEPTH, mode);
    SetSpriteRGB(node, WHITE, WHITE, WHITE);
    return node;
}

// Uses the same clamping and leading-zero rule as the Arcade speed, and adds the gear at the left
// of the same row.
void DrawSpeedDigits() {
    int32_t v = DisplaySpeed();
    if (v < 0) v = -v;
    if (v > 999) v = 999;
    const int32_t x = 250, y = 20, digits = RaceSpriteFrames.SmlDigi0;
    if (v >= 100) SmallSprite(digits + v / 100, x, y);
    if (v >= 10) SmallSprite(digits + v / 10 % 10, x + 12, y);
    SmallSprite(digits + v % 10, x + 24, y);
    // SMLKPH follows SMLMPH in the sprite set.
    SmallSprite(RaceSpriteFrames.SmlMph + (GameVars.SpeedUnits != 0 ? 1 : 0), x + 36, y);
    SmallSprite(digits + Digit(ViewedGear()), 30, 20);
    SmallSprite(RaceSpriteFrames.SmlShift, 10, 20);
}

}  // namespace

void DrawRaceMessages() {
    if (GameVars.DemoMode == 0 && GameVars.HudStyle <= 2) DrawSpeedDigits();
    // The band is given in 640 by 480 coordinates, twice those of the text: panel text at row 185
    // falls at 370, inside the 360 to 480 band.
    DrawShadeRect(144, 0, 360, 640, 480, GameVars.Session == SESSION_RACE ? 0 : 1);
    const Car& car = Cars[ViewedCar()];
    const bool shortOfFuel = car.Fuel < FuelPerLap(15);
    if (GameVars.Session == SESSION_RACE) {
        if (GameVars.DemoMode != 0) {
            // Worked in 64 bits so that adding the grace period to a long limit cannot overflow.
            const int64_t elapsed = static_cast<int64_t>(SteadyClock) - StartMoment;
            // With a limit of 60000 the panel below takes over past 60000, and the fade starts
            // past 63000. The RaceExit test makes the fade start once, since the block sets
            // RaceExit itself.
            if (elapsed > static_cast<int64_t>(GameVars.TimeLimit) + 3000 &&
                GameVars.RaceExit == 0) {
                FadeOut(16);
                GameVars.SoundFade = 1;
                GameVars.RaceExit = RACE_EXIT_END_REPLAY;
            }
            if (elapsed > static_cast<int64_t>(GameVars.TimeLimit)) {
                HudPanelTimeLeft();
                return;
            }
        }
        // The order is a priority: this stage's lap times beat the fuel warning, and both suspend
        // the rotation without moving its timer.
        if (PlayerRaceRecords[GameVars.LocalPlayer & 1].Stage == 6)
            HudPanelLapTimes();
        else if (shortOfFuel)
            HudPanelFuel();
        else
            RotateHudPanels();
        return;
    }
    if (ViewedCarInPits()) {
        HudPanelInPits();
    } else if (GameVars.Session == SESSION_PRACTICE &&
               (StartMoment == 0 || Since(StartMoment) < 6000)) {
        HudPanelTimeLeft();
    } else if (shortOfFuel) {
        HudPanelFuel();
    } else {
        DrawTimingBoard();
    }
}

namespace {

void DrawDemoCaption() {
    DrawShadeRect(64, 320, 43, 640, 74, 4);
    SelectFont(MainFont);
    TextR = TextG = TextB = 240;
    const CircuitRow* row = CircuitTableRow(GameVars.Circuit);
    // An unknown circuit leaves the name empty rather than reading through a null row.
    const char* name = row != nullptr ? row->Directory : "";
    if (StringNode* text = AddString(240, 24, FormatText("%s DEMO", name))) CentreString(text, 240);
    AddSprite(RaceSpriteFrames.Logo, 20, 23, 0, 255);
}

void DrawWrongWay() {
    const GameVarsBlock& g = GameVars;
    // Unlike ViewedCar, this gives up on a view number outside the table, so no warning is raised
    // for car 0 by mistake.
    if (g.ViewedCar >= MAX_CARS) return;
    const Car& car = Cars[g.ViewedCar];
    if (car.PlayerSlot != 0 && car.PlayerSlot != 1) return;
    const PlayerRaceRecord& r = PlayerRaceRecords[car.PlayerSlot];
    // The warning needs a count of at least 11, and AidMode 2 suppresses it together with the
    // commentary.
    if (r.WrongWayCount <= WRONG_WAY_COUNT || r.AidMode == 2) return;
    if (Flashing()) {
        SelectFont(MainFont);
        TextR = 112;
        TextG = 32;
        TextB = 16;
        if (StringNode* text = AddString(160, 24, WrongWayText(g.Language))) {
            CentreString(text, 160);
        }
        // The text colour is shared by later drawers, so it is put back to white after the
        // warning's own colour.
        TextR = TextG = TextB = 240;
    }
    // Outside the flash test, so the event is raised on dark frames too, provided the car is
    // moving faster than the threshold.
    if (car.Body.Speed > WRONG_WAY_SPEED) RaiseCommentaryEvent(WRONG_WAY_EVENT, g.ViewedCar, 1);
}

}  // namespace

// Languages without their own text, such as 0, 2 and 5, get the English one.
const char* WrongWayText(int32_t language) {
    switch (language) {
        case 1:
            return "MAUVAIS SENS";
        case 3:
            return "SENTIDO CONTRARIO";
        case 4:
            return "DIREZIONE SBAGLIATA";
        default:
            return "WRONG WAY";
    }
}

void DrawRaceOverlay() {
    if (GameVars.ArcadeMode) {
        DrawRaceHud();
    } else {
        DrawRaceMessages();
    }
    if (GameVars.DemoMode) DrawDemoCaption();
    DrawWrongWay();
}
