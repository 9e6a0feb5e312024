// The commentary triggers and race call-outs: the watched car compared with the frame before
// (place, laps, timing lines, pit state) and the running order, neighbours, podium, fillers and
// gear changes spoken straight through the phrase queue.
#include "sound/commentary_triggers.h"

#include <algorithm>

#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "sound/commentary.h"
#include "sound/commentary_events.h"

// Turns frame-to-frame changes of the watched car into commentary events, and speaks longer
// call-outs itself through SayPhrases. In a frame UpdateCommentaryTriggers has to run before
// TimingLineTriggers: the first compares the car with the values held in CommentaryMemory, the
// second does its own comparing and then overwrites them with this frame's. UpdateCommentary,
// installed as a hook by ResetCommentaryMemory, steps the call-outs, whose states, delays and
// counters live in the same block. ResetCommentaryMemory must come before PrimeCommentaryTriggers,
// since it clears what priming stores. Once the watched car finishes, CommentaryRaceOver makes
// these three per-frame functions return at once.
CommentaryMemoryBlock CommentaryMemory = [] {
    CommentaryMemoryBlock m{};
    m.FrameCounter = 20;
    m.CalloutCounter = 10;
    m.LastGearSaid = -1;
    return m;
}();
int16_t LastPitState = 0;

namespace {

constexpr uint16_t NO_DRIVER = 0xFFFF;
// Counted in frames of CalloutCounter. The running order starts on multiples of 3000 and the
// neighbours at 1500 past one, so the two call-outs begin half a period apart.
constexpr uint16_t CALLOUT_PERIOD = 3000;
constexpr uint16_t NEIGHBOUR_AT = 1500;
constexpr uint16_t STEP_DELAY = 100;
constexpr uint8_t PLACE_WAIT = 80;
constexpr uint16_t FILLER_PERIOD = 2550;
// Also in frames: gears are spoken for 250 frames, at least 30 apart, and then not for 600.
constexpr uint16_t GEAR_WINDOW = 250;
constexpr uint16_t GEAR_QUIET = 600;
constexpr uint16_t GEAR_GAP = 30;
constexpr int32_t WORN_TYRES = 0xA000;  // 0.625 in 16.16
constexpr int16_t FRONT_WING_WORRY = 8750;
constexpr int16_t REAR_WING_WORRY = 3500;

// The running-order sets A to D and the gear tables, by group.
constexpr PhraseGroup RUNNING_ORDER_SETS[4] = {PG_POSITION_NAMES, PG_RUNNING_ORDER_B,
                                               PG_RUNNING_ORDER_C, PG_RUNNING_ORDER_D};
constexpr PhraseGroup GEAR_UP_TABLES[3] = {PG_GEARS_A, PG_GEARS_B, PG_GEARS_UP};
constexpr PhraseGroup GEAR_DOWN_TABLES[3] = {PG_GEARS_A, PG_GEARS_B, PG_GEARS_DOWN};

CommentaryMemoryBlock& M = CommentaryMemory;

bool CommentaryMode() {
    return GameVars.Sound == RACE_AUDIO_COMMENTARY;
}

int32_t CarCount() {
    return std::min<int32_t>(GameVars.NumCars, MAX_CARS);
}

// A viewed-car number of MAX_CARS or above falls back to car 0, because the callers index Cars and
// CarAIs with the result without a check of their own.
int32_t Watched() {
    return GameVars.ViewedCar < MAX_CARS ? GameVars.ViewedCar : 0;
}

// The triggers wait until the race clock is 2,000 ms past the start.
bool PastTheStart() {
    // Widened to 64 bits so that a clock still short of StartTime gives a negative difference
    // instead of wrapping to a huge one.
    return static_cast<int64_t>(RaceClock) - GameVars.StartTime > 2000;
}

bool InSession(int16_t session) {
    return GameVars.Session == session;
}

// Entry k of a group, or 0 (a phrase that says nothing) outside the group.
uint32_t Phrase(PhraseGroup group, int32_t k) {
    // Callers rely on this check and pass computed entries as they come: FinishCallout hands over
    // team -1 when the winner has no driver. The count depends on PhraseLanguage, so an entry may
    // exist in one language and be silent in another.
    if (k < 0 || static_cast<uint32_t>(k) >= PHRASE_GROUP_ROWS[group].Count(PhraseLanguage))
        return 0;
    return PhraseOf(group, static_cast<uint32_t>(k));
}

uint16_t DriverOfCar(int32_t car) {
    // Takes the -1 that CarInPlace returns for an empty place; the resulting NO_DRIVER then
    // becomes the silent phrase 0 in DriverName.
    if (car < 0 || car >= MAX_CARS) return NO_DRIVER;
    const int16_t d = Cars[car].Driver;
    return d >= 0 && d < static_cast<int16_t>(DRIVER_COUNT) ? static_cast<uint16_t>(d) : NO_DRIVER;
}

uint32_t DriverName(uint16_t driver) {
    return driver == NO_DRIVER ? 0 : Phrase(PG_DRIVER_NAMES, driver);
}

// The car holding a place of the running order, or -1.
int32_t CarInPlace(int32_t place) {
    for (int32_t c = 0; c < CarCount(); ++c)
        if (CarAIs[c].Position == place) return c;
    return -1;
}

int32_t CarAheadOf(int32_t car) {
    const uint8_t ahead = Cars[car].AheadCar;
    return ahead < CarCount() ? ahead : -1;
}

bool SomebodyRightBehind(int32_t car) {
    for (int32_t c = 0; c < CarCount(); ++c)
        if (c != car && Cars[c].AheadCar == car) return true;
    return false;
}

void AddExcitement(int32_t amount) {
    // The sum is formed in 32 bits and clamped before narrowing, so a long run of gains stays at
    // 32767 instead of turning negative.
    Excitement = static_cast<int16_t>(std::clamp<int32_t>(Excitement + amount, -32768, 32767));
}

void Raise(int32_t event, int32_t mask = 0) {
    RaiseCommentaryEvent(event, Watched(), mask);
}

// One draw of the commentary's generator in 0..n-1.
uint32_t Chance(uint32_t n) {
    return CommentaryRandom() % n;
}

// Milliseconds the watched car's last stop took: the stop's recorded time, else the time since
// the stop began.
uint32_t StopDuration(int32_t car) {
    if (PitStopTimes[car] != 0) return PitStopTimes[car];
    const uint32_t start = Cars[car].PitStopStart;
    return start != 0 && RaceClock >= start ? RaceClock - start : 0;
}

// The place of a finished car and its name: the finish events are raised for car 0.
void FinishOfTheWatchedCar(int32_t car) {
    // Setting CommentaryRaceOver ends the triggers, fillers and call-outs for the session, so
    // whatever is to be said about the finish has to be queued or raised below, in this call.
    M.CalloutCounter = 0;
    CommentaryRaceOver = 1;
    const uint16_t driver = DriverOfCar(car);
    const int32_t p = CarAIs[car].Position;
    // Both p - 1 and g count from 0, so they compare directly. A car that started 13th (g = 12)
    // and finishes 10th (p - 1 = 9) passes 9 < 10 and raises event 13; finishing 11th gives 10 <
    // 10 and raises nothing. It therefore takes three places either way, and places 1 to 6 are
    // dealt with before the grid is looked at.
    int32_t g = p - 1;  // a driver missing from the grid order counts as no change
    for (int32_t i = 0; i < MAX_CARS; ++i) {
        if (M.GridOrder[i] == driver) {
            g = i;
            break;
        }
    }
    auto placeAndName = [&] {
        SayPhrases(255, {Phrase(PG_POSITION_NAMES, p - 1), DriverName(driver)});
    };
    if (p == 1) {
        RaiseCommentaryEvent(11, 0, 0);
        return;
    }
    if (CarCount() < 3) {
        placeAndName();
        return;
    }
    placeAndName();
    if (p < 7) {
        RaiseCommentaryEvent(12, 0, 0);
    } else if (p - 1 < g - 2) {
        RaiseCommentaryEvent(13, 0, 0);
    } else if (p - 1 > g + 2 || p > 20) {
        RaiseCommentaryEvent(14, 0, 0);
    }
}

// Queues a running-order step: entry `k` of the call-out's set and a driver's name.
int32_t SayPlace(int32_t priority, int32_t k, uint16_t driver) {
    // The set is masked to 0..3 to stay inside RUNNING_ORDER_SETS. Entries count from 0, so k = 1
    // is second place.
    return SayPhrases(priority,
                      {Phrase(RUNNING_ORDER_SETS[M.RunningOrderSet & 3], k), DriverName(driver)});
}

void TakeRunningOrder() {
    // The drivers are copied once, at the start of the call-out, so that it reads out one
    // consistent order even if cars swap places during the many frames it takes. Places the field
    // does not have become NO_DRIVER.
    for (int32_t p = 1; p <= 6; ++p) M.RunningOrderDrivers[p - 1] = DriverOfCar(CarInPlace(p));
}

// Gear G after a change this frame: G > 0 up, G < 0 down (its size the new gear), 0 none.
int32_t GearChangeOf(int32_t car) {
    // ComputeSoundGear stores G - 1 for a change up to gear G and -(G + 1) for a change down to
    // it. Going from 3 to 4 stores 3 and gives 4 here; going from 4 to 3 stores -4 and gives -3.
    const int16_t change = Cars[car].GearChange;
    if (change > 0) return change + 1;
    if (change < 0) return change + 1;  // -(G + 1) + 1 = -G
    return 0;
}

}  // namespace

void ResetCommentaryMemory() {
    const int16_t pitState = LastPitState;
    M = CommentaryMemoryBlock{};
    // The same three starting values as in the initialiser of CommentaryMemory; the two places
    // have to agree. Starting the counters at 20 and 10 keeps the first frame from counting as a
    // multiple of a period and setting off a filler or a call-out.
    M.FrameCounter = 20;
    M.CalloutCounter = 10;
    M.LastGearSaid = -1;
    LastPitState = pitState;
    CommentaryRaceOver = 0;
    UpdateCommentaryHook = UpdateCommentary;
}

void PrimeCommentaryTriggers(int32_t watched_car) {
    // Taking the car's present values as the previous ones means that the next comparison sees no
    // change. Without it, a switch to another car would look like places gained or laps completed.
    const int32_t w = std::clamp<int32_t>(watched_car, 0, MAX_CARS - 1);
    const Car& car = Cars[w];
    M.LastLaps = car.Laps;
    M.LastWatchedCar = static_cast<uint8_t>(w);
    M.LastCarAhead = car.AheadCar;
    M.LastLineTime = car.LineTime;
    M.LastPlace = CarAIs[w].Position;
    M.LastRacePlace = CarAIs[w].Position;
    // Zero stands for no earlier lap, so LapAgainstTheLast stays quiet after the first lap it
    // sees, and GapKnown = 0 does the same for the first race gap.
    M.LastLapTime = 0;
    M.LastGap = 0;
    M.GapKnown = 0;
    for (int32_t i = 0; i < MAX_CARS; ++i) M.GridOrder[i] = QualifyingOrder[i].Driver;
}

void UpdateCommentaryTriggers() {
    if (!CommentaryMode() || CommentaryRaceOver || !PastTheStart()) return;
    const int32_t w = Watched();
    if (w != M.LastWatchedCar) {
        // Another car is watched: what was pending and the place comment were about the old one.
        ClearPendingEvents();
        PrimeCommentaryTriggers(w);
        M.PlaceTimer = 0;
        M.PlaceBalance = 0;
        M.NeighbourState = 0;
        LastPitState = CarAIs[w].PitState;
        return;
    }
    const Car& car = Cars[w];
    if (car.Body.Speed == 0) Raise(30, 12);
    const int32_t slot = car.PlayerSlot == 1 ? 1 : 0;
    const bool aided = GameVars.ArcadeMode && (GameVars.Steering[slot] || GameVars.Brakes[slot]);
    if (!aided) {
        // Runs once a slide is over. If more than 60 of event 38's cooldown is left and all four
        // wheels are on surface 0, event 4 follows. Zeroing the cooldown keeps this branch from
        // running again on the next frame.
        CommentaryEvent& sliding = CommentaryEvents[38];
        if (car.Body.Skid != 0) {
            Raise(38);
        } else if (sliding.Cooldown != 0) {
            if (sliding.Cooldown > 60 && car.Body.WheelSurfaces == 0) Raise(4);
            sliding.Cooldown = 0;
        }
    }
    PitStopTriggers();
    if (InSession(SESSION_RACE)) {
        PositionTriggers();
        LapCountTriggers();
        // A watched car in last place cannot keep the excitement above 96: it is pulled back to
        // 80, which also moves the fillers of UpdateCommentary out of their top range.
        if (CarAIs[w].Position == CarCount() && Excitement > 96) Excitement = 80;
    }
}

void PitStopTriggers() {
    const int32_t w = Watched();
    if (Cars[w].Controller == -1) return;
    const int16_t state = CarAIs[w].PitState;
    // Comments belong to the change of state, not to the state, so each is raised on one frame.
    // LastPitState is stored at the end for states without a comment too; otherwise a later return
    // to the old state would go unnoticed.
    if (state == LastPitState) return;
    const Car& car = Cars[w];
    if (state == PIT_WANTED) {
        Raise(31);
    } else if (state == PIT_STANDING) {
        // Any one of the three is enough: front wing damage above 8750, rear wing damage above
        // 3500, or tyre condition under 0.625.
        const bool repairs = car.FrontWingDamage > FRONT_WING_WORRY ||
                             car.RearWingDamage > REAR_WING_WORRY || car.TyreCondition < WORN_TYRES;
        Raise(repairs ? 33 : 32);
    } else if (state == PIT_LEAVING) {
        // In milliseconds: a stop of 12500 raises event 35, one of 9000 raises event 34 with mask
        // 5, and one of 6000 raises event 34 with no mask.
        const uint32_t took = StopDuration(w);
        if (took > 12000) {
            Raise(35);
        } else if (took > 8000) {
            Raise(34, 5);
        } else {
            Raise(34);
        }
    }
    LastPitState = state;
}

void PositionTriggers() {
    const int32_t w = Watched();
    // The caller has already checked PastTheStart, so this unsigned difference cannot wrap. The
    // window is 100 ms wide because a frame will rarely fall on exactly 20000.
    const uint32_t sinceStart = RaceClock - GameVars.StartTime;
    if (sinceStart >= 20000 && sinceStart <= 20100 && Excitement > 128) Raise(18);
    const int32_t place = CarAIs[w].Position;
    if (place != M.LastPlace) {
        // A change of place makes the neighbours remembered for the call-out out of date, so it is
        // dropped; a running order under way is dropped as well when the car is now in the first
        // six, because its list is then wrong.
        M.NeighbourState = 0;
        if (place < 7) M.RunningOrderState = 0;
        if (M.PlaceTimer == 0) M.PlaceTimer = PLACE_WAIT;
        // Every place gained or lost counts: two at once are commented at once.
        M.PlaceBalance =
            static_cast<int8_t>(std::clamp(M.PlaceBalance + M.LastPlace - place, -100, 100));
    }
    // One place is held back for 80 frames in case it is lost again. From 5th to 4th the balance
    // becomes +1 and the timer starts; back to 5th in that time makes it 0 and nothing is said. A
    // balance of two either way cuts the wait short.
    if (M.PlaceBalance >= 2 || M.PlaceBalance <= -2) M.PlaceTimer = 0;
    if (M.PlaceTimer > 0) {
        --M.PlaceTimer;
        return;
    }
    if (M.PlaceBalance < 0) {
        Raise(21);
        AddExcitement(-128);
        if (place > 6) M.FirstSixSaid = 0;
        // A lead lost is announced again when it is regained.
        if (place > 1) M.LeadSaid = 0;
    } else if (M.PlaceBalance > 0) {
        // The flags keep the lead and the first six from being announced again while they are
        // held. A gain inside the first six after FirstSixSaid is set falls through to the
        // ordinary event 20.
        if (place == 1 && !M.LeadSaid) {
            Raise(23);
            M.LeadSaid = 1;
            AddExcitement(512);
        } else if (place >= 2 && place <= 6 && !M.FirstSixSaid) {
            Raise(22);
            M.FirstSixSaid = 1;
            AddExcitement(256);
        } else if (place != 1) {
            Raise(20);
            AddExcitement(128);
        }
    }
    M.PlaceBalance = 0;
}

void LapCountTriggers() {
    const int32_t w = Watched();
    const Car& car = Cars[w];
    // LastLaps is refreshed by TimingLineTriggers later in the frame, so a completed lap is seen
    // here once.
    if (car.Laps == M.LastLaps) return;
    if (car.FinishPosition != 0 || GameVars.RaceWon) {
        FinishOfTheWatchedCar(w);
        return;
    }
    // With RaceLaps = 10, event 15 comes when Laps reaches 9 and event 16 when it reaches 10;
    // FinishCallout counts a car as finished from 11.
    if (car.Laps + 1 == GameVars.RaceLaps) {
        RaiseCommentaryEvent(15, 0, 0);
    } else if (car.Laps == GameVars.RaceLaps) {
        RaiseCommentaryEvent(16, 0, 0);
    }
}

void TimingLineTriggers() {
    if (!CommentaryMode() || CommentaryRaceOver || !PastTheStart()) return;
    const int32_t w = Watched();
    if (w != M.LastWatchedCar) return;
    const Car& car = Cars[w];
    const int32_t ahead = CarAheadOf(w);
    // The later a car crossed its line, the larger its LineTime, so a positive gap is how far the
    // watched car trails. With no car ahead the gap is 0, and the tests that use it also require a
    // car ahead.
    const int32_t gap = ahead < 0 ? 0 : static_cast<int32_t>(car.LineTime - Cars[ahead].LineTime);
    if (car.LineTime != M.LastLineTime) {
        if (car.PrevSplit1Time != 0) {
            if (ahead >= 0 && gap >= 0 && gap < 100) Raise(24);
            if (InSession(SESSION_PRACTICE)) PracticeTimeTriggers();
        } else if (InSession(SESSION_RACE) && car.Laps == 1 && car.LapLineState == 1) {
            Raise(19);
        }
        if (InSession(SESSION_QUALIFY)) QualifyingTimeTriggers();
        if (InSession(SESSION_RACE)) RaceGapTriggers(gap);
    }
    // Stored last, because RaceGapTriggers still needs the old LastCarAhead, and PositionTriggers
    // and LapCountTriggers needed the old place and laps earlier in the frame.
    M.LastLaps = car.Laps;
    M.LastWatchedCar = static_cast<uint8_t>(w);
    M.LastLineTime = car.LineTime;
    M.LastCarAhead = car.AheadCar;
    M.LastPlace = CarAIs[w].Position;
}

namespace {

// A split against the session's best: the time phrase one time in four, the event always.
void SplitRemark(int32_t event, bool faster, int32_t fasterMask, int32_t slowerMask) {
    if (Chance(4) == 0) SayPhrases(192, {Phrase(PG_FAST_TIME, 0)});
    Raise(event, faster ? fasterMask : slowerMask);
    AddExcitement(faster ? 64 : -64);
}

// The lap just completed against the one before it.
void LapAgainstTheLast(int32_t fasterMask, int32_t slowerMask) {
    const uint32_t lap = Cars[Watched()].LastLapTime;
    // The margins are uneven. After a lap of 80000, one of 79850 (-150) raises event 29, one of
    // 80600 (+600) raises nothing, and one of 81000 (+1000) raises event 28. The difference is
    // signed 64-bit because both times are unsigned.
    if (M.LastLapTime != 0) {
        const int64_t d = static_cast<int64_t>(lap) - M.LastLapTime;
        if (d < -100) {
            Raise(29, fasterMask);
        } else if (d > 750) {
            Raise(28, slowerMask);
        }
    }
    M.LastLapTime = lap;
}

// The split the car has just crossed (its lap line state 2 or 3) less the best one of the
// session; NO_BEST_SPLIT while there is no best yet.
constexpr int64_t NO_BEST_SPLIT = INT64_MIN;
int64_t SplitAgainstBest(const Car& car) {
    const int32_t best = car.LapLineState == 2 ? BestSplit1 : BestSplit2;
    const uint32_t split = car.LapLineState == 2 ? car.Split1Time : car.Split2Time;
    if (best < 0) return NO_BEST_SPLIT;
    return static_cast<int64_t>(split) - best;
}

}  // namespace

void PracticeTimeTriggers() {
    const Car& car = Cars[Watched()];
    switch (car.LapLineState) {
        case 1:
            LapAgainstTheLast(10, 12);
            break;
        case 2:
        case 3: {
            const int64_t d = SplitAgainstBest(car);
            if (d == NO_BEST_SPLIT) break;
            const int32_t event = car.LapLineState == 2 ? 26 : 27;
            // In practice a split within 100 of the best either way passes without remark.
            // QualifyingTimeTriggers has no such margin, and an equal split counts as slower
            // there.
            if (d < -100) {
                SplitRemark(event, true, 3, 12);
            } else if (d > 100) {
                SplitRemark(event, false, 3, event == 26 ? 12 : 4);
            }
            break;
        }
        default:
            break;
    }
}

void QualifyingTimeTriggers() {
    const Car& car = Cars[Watched()];
    switch (car.LapLineState) {
        case 1:
            // The best lap has already taken this lap in: the one to beat was the best before it.
            if (car.PrevSplit1Time != 0 && car.LastLapTime < PrevBestLap) {
                if (Chance(4) == 0) SayPhrases(192, {Phrase(PG_FAST_TIME, 0)});
                Raise(37, 13);
            }
            LapAgainstTheLast(0, 0);
            break;
        case 2:
        case 3: {
            const int64_t d = SplitAgainstBest(car);
            if (d == NO_BEST_SPLIT) break;
            const bool faster = d < 0;
            if (car.LapLineState == 2) {
                SplitRemark(26, faster, 3, 12);
            } else {
                SplitRemark(27, faster, 1, 4);
            }
            break;
        }
        default:
            break;
    }
}

void RaceGapTriggers(int32_t gap) {
    const int32_t w = Watched();
    const Car& car = Cars[w];
    const int32_t ahead = CarAheadOf(w);
    const int32_t place = CarAIs[w].Position;
    // Both cars must have crossed the same kind of line last, or their line times measure
    // different stretches of track. The first crossing of lap 1 is left out as well.
    const bool comparable = ahead >= 0 && Cars[ahead].LapLineState == car.LapLineState &&
                            !(car.Laps == 1 && car.LapLineState == 1);
    if (comparable) {
        if (ahead == M.LastCarAhead || !SomebodyRightBehind(w)) {
            // A gap is only compared with one measured as this one: both cars last at the same
            // line.
            if (M.GapKnown && gap < M.LastGap - 500) {
                Raise(29);
            } else if (M.GapKnown && gap > M.LastGap + 500) {
                Raise(28);
            }
        } else {
            Raise(place < M.LastRacePlace ? 29 : 28);
        }
    }
    M.LastGap = gap;
    M.LastRacePlace = place;
    // Stored even when this gap was not comparable, so that the next crossing does not measure
    // itself against it.
    M.GapKnown = comparable ? 1 : 0;
}

void UpdateCommentary() {
    if (!CommentaryMode() || CommentaryRaceOver) return;
    if (GameVars.ArcadeMode && !InSession(SESSION_PRACTICE) && ArcadeTimer == 0) return;
    const int32_t w = Watched();
    // Fillers, while the race is not won and the car is out on the track.
    if (!M.WinnerSaid && Cars[w].InPitLane == 0) {
        if (M.FrameCounter % FILLER_PERIOD == 0) {
            // Picks a stretch of RemarkList by mood: entries 0 to 7 when Excitement is above 96, 5
            // to 8 from -95 to 96, and 8 to 11 at -96 or below. Neighbouring stretches overlap, so
            // some remarks serve two moods.
            uint32_t from = 8, count = 4;  // the dull remarks
            if (Excitement > 96) {
                from = 0;
                count = 8;
            } else if (Excitement > -96) {
                from = 5;
            }
            const uint32_t k = Chance(count);
            SayPhrases(6, {RemarkList[from + k]});
        } else if (M.FrameCounter % FILLER_PERIOD == FILLER_PERIOD / 2 && Chance(32) == 0) {
            const uint32_t k = Chance(2);
            SayPhrases(6, {WeatherPair[k]});
        }
    }
    if (InSession(SESSION_RACE)) {
        if (!M.WinnerSaid) {
            // This must come before NeighbourCallout: it advances CalloutCounter, which the
            // neighbours' start is timed by. Outside a race the counter is advanced in the other
            // branch.
            RunningOrderCallout();
            NeighbourCallout();
        }
        FinishCallout();
    } else {
        GearCallout();
        ++M.CalloutCounter;
    }
    ++M.FrameCounter;
}

void RunningOrderCallout() {
    const uint16_t counter = M.CalloutCounter++;
    const int32_t cars = CarCount();
    if (cars < 2 || M.WinnerSaid) return;
    if (counter % CALLOUT_PERIOD == 0) {
        TakeRunningOrder();
        M.RunningOrderState = 1;
        M.RunningOrderSet = NextPhraseVariant() & 3;
    }
    const uint8_t state = M.RunningOrderState;
    if (state == 0) return;
    const uint32_t intro = Phrase(PG_RUNNING_ORDER_INTRO, 0);
    const uint16_t* d = M.RunningOrderDrivers;
    if (cars == 2) {
        if (state == 1) {
            if (SayPhrases(200, {intro, Phrase(RUNNING_ORDER_SETS[M.RunningOrderSet & 3], 0),
                                 DriverName(d[0])})) {
                M.RunningOrderState = 2;
                M.RunningOrderSet = NextPhraseVariant() & 3;
            }
        } else if (SayPlace(180, 1, d[1])) {
            M.RunningOrderState = 0;
        }
        return;
    }
    // While step 1 is waiting, each frame has one chance in six of the short form, which names the
    // first three or four drivers in a single phrase list and ends the call-out.
    if (state == 1 && Chance(6) == 0) {
        const int32_t said =
            cars == 3
                ? SayPhrases(200, {intro, DriverName(d[0]), DriverName(d[1]), DriverName(d[2])})
                : SayPhrases(200, {intro, DriverName(d[0]), DriverName(d[1]), DriverName(d[2]),
                                   DriverName(d[3])});
        if (said) {
            M.RunningOrderState = 0;
            M.RunningOrderDelay = STEP_DELAY;
        }
        return;
    }
    if (M.RunningOrderDelay > 0) {
        --M.RunningOrderDelay;
        return;
    }
    const int32_t said =
        state == 1 ? SayPhrases(200, {intro, Phrase(RUNNING_ORDER_SETS[M.RunningOrderSet & 3], 0),
                                      DriverName(d[0])})
                   : SayPlace(180, state - 1, d[state - 1]);
    if (!said) return;  // tried again next frame
    // The call-out ends with the last place of the first six the field has.
    M.RunningOrderState = static_cast<uint8_t>(state >= std::min(6, cars) ? 0 : state + 1);
    M.RunningOrderDelay = STEP_DELAY;
}

void NeighbourCallout() {
    const int32_t cars = CarCount();
    if (cars < 3 || M.WinnerSaid) return;
    if (M.CalloutCounter % CALLOUT_PERIOD == NEIGHBOUR_AT) {
        const int32_t p = CarAIs[Watched()].Position;
        M.NeighbourPlace = static_cast<int16_t>(p);
        for (int32_t i = 0; i < 3; ++i) M.NeighbourDrivers[i] = DriverOfCar(CarInPlace(p - 1 + i));
        // The first six places belong to the running order. A car in 7th therefore starts with
        // itself, since the 6th is covered there, and a car from 8th down starts with the one
        // ahead.
        M.NeighbourState = p < 7 ? 0 : p == 7 ? 2 : 1;
    }
    if (M.NeighbourState == 0) return;
    if (M.NeighbourDelay > 0) {
        --M.NeighbourDelay;
        return;
    }
    const int32_t p = M.NeighbourPlace;
    const uint8_t state = M.NeighbourState;
    const int32_t priority = state == 1 ? 200 : 180;
    // Entries count from 0, so p - 3 + state is the place being spoken. For p = 9 the states 1, 2
    // and 3 give entries 7, 8 and 9, which are the 8th, 9th and 10th places.
    if (!SayPhrases(priority, {Phrase(PG_POSITION_NAMES, p - 3 + state),
                               DriverName(M.NeighbourDrivers[state - 1])}))
        return;
    if (state == 1) {
        M.NeighbourState = p - 1 == cars ? 0 : 2;
    } else if (state == 2) {
        // In last place there is no car behind to name, so the call-out ends with the watched car.
        M.NeighbourState = p == cars ? 0 : 3;
    } else {
        M.NeighbourState = 0;
    }
    M.NeighbourDelay = STEP_DELAY;
}

void FinishCallout() {
    const int32_t cars = CarCount();
    if (cars < 2) return;
    const int32_t w = Watched();
    auto finished = [](int32_t car) { return car >= 0 && Cars[car].Laps > GameVars.RaceLaps; };
    const int32_t first = CarInPlace(1);
    if (finished(first) && !M.WinnerSaid && first != w) {
        const uint16_t driver = DriverOfCar(first);
        const int32_t team = driver == NO_DRIVER ? -1 : DriverRoster[driver].Team;
        // The flag is set only when the phrases were taken, so a refused call is repeated on the
        // next frame. WinnerSaid then also stops the fillers, the running order and the
        // neighbours.
        if (SayPhrases(255, {driver == NO_DRIVER ? 0 : Phrase(PG_DRIVER_WINS, driver),
                             Phrase(PG_WINNER_TEAMS, team)}))
            M.WinnerSaid = 1;
    }
    // The podium places of the other cars; the watched car's own finish is its lap count's.
    const int32_t second = CarInPlace(2);
    if (finished(second) && !M.SecondSaid && second != w) {
        if (SayPhrases(255, {Phrase(PG_RUNNING_ORDER_C, 1), DriverName(DriverOfCar(second))}))
            M.SecondSaid = 1;
    }
    const int32_t third = CarInPlace(3);
    if (cars >= 3 && finished(third) && !M.ThirdSaid && third != w) {
        if (SayPhrases(255, {Phrase(PG_RUNNING_ORDER_C, 2), DriverName(DriverOfCar(third))}))
            M.ThirdSaid = 1;
    }
}

void GearCallout() {
    const uint32_t r = Chance(3);
    const int32_t change = GearChangeOf(Watched());
    // Works in cycles. A gear change while idle opens a window of 250 frames but is not spoken
    // itself; changes inside the window may be. GearQuiet, set at the same moment, starts to count
    // only when the window has closed, because the window branch returns first.
    if (M.GearWindow > 0) {
        --M.GearWindow;
        if (M.GearGap > 0) {
            --M.GearGap;
            return;
        }
        const int32_t g = change < 0 ? -change : change;
        if (change == 0 || g == M.LastGearSaid) return;
        // The third up table begins with second gear, as no change up ends in first. Gear 4 is
        // therefore entry 2 there and entry 3 in the other tables.
        const uint32_t said = change > 0 ? Phrase(GEAR_UP_TABLES[r], r == 2 ? g - 2 : g - 1)
                                         : Phrase(GEAR_DOWN_TABLES[r], g - 1);
        // A gear the table has no phrase for is not said.
        if (said != 0 && SayPhrases(48, {said})) {
            M.GearGap = GEAR_GAP;
            M.LastGearSaid = static_cast<int8_t>(g);
        }
        return;
    }
    if (M.GearQuiet > 0) {
        --M.GearQuiet;
        M.LastGearSaid = -1;
    } else if (change != 0) {
        M.GearQuiet = GEAR_QUIET;
        M.GearWindow = GEAR_WINDOW;
    }
}
