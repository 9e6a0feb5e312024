// The state hash of a race, over the race layer's cars, clocks and session words.
#include "tests/support/race_state_hash.h"

#include "platform/game_record.h"
#include "race/car.h"
#include "race/car_contact.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "tests/support/state_hash.h"

namespace testing_support {

// Reads the live globals, so where two machines share the process, the machine to be hashed must
// have been entered first, and Record must point at its record. A field left out of the list can
// differ between two runs unnoticed until it changes one that is in it.
uint64_t RaceStateHash() {
    Hash h;
    h.Add(static_cast<int32_t>(RaceClock));
    h.Add(static_cast<int32_t>(SteadyClock));
    h.Add(static_cast<int32_t>(ClockSeed));
    h.Add(static_cast<int32_t>(SpareSeed));
    // The generator seed shows up a run that drew a different number of random values, even before
    // any car has moved differently.
    h.Add(static_cast<int32_t>(Record->RandomSeed));
    h.Add(GameVars.Session);
    h.Add(GameVars.RaceExit);
    h.Add(GameVars.RaceWon);
    h.Add(GameVars.StartStage);
    h.Add(static_cast<int32_t>(BestLap));
    h.Add(CrashSoundPause);
    for (const PlayerRaceRecord& r : PlayerRaceRecords) {
        h.Add(r.Stage);
        h.Add(r.Racing);
        h.Add(r.Finished);
        h.Add(r.WrongWayCount);
        h.Add(static_cast<int32_t>(r.LapStart));
    }
    // Takes every slot up to MAX_CARS without asking whether a car races in it, so leftovers in an
    // idle slot count as a difference too. Cars and CarAIs are read with the same index.
    for (int32_t i = 0; i < MAX_CARS; ++i) {
        const Car& car = Cars[i];
        const CarBody& b = car.Body;
        const CarAI& ai = CarAIs[i];
        h.Add(b.Position);
        h.Add(b.Velocity);
        h.Add(b.Velocity64);
        h.Add(b.Rotation);
        for (int32_t w : b.AngularVelocity) h.Add(w);
        h.Add(b.Speed);
        h.Add(b.Steering);
        h.Add(b.Gear);
        h.Add(b.Throttle);
        h.Add(b.Revs);
        h.Add(b.Skid);
        h.Add(static_cast<int32_t>(b.ContactFlags));
        h.Add(car.Controller);
        h.Add(car.Laps);
        h.Add(car.LapLineState);
        h.Add(car.FinishPosition);
        h.Add(car.FrontWingDamage);
        h.Add(car.RearWingDamage);
        h.Add(car.EventFlags);
        h.Add(car.PitLap1);
        h.Add(car.PitLap2);
        h.Add(car.Fuel);
        h.Add(car.TyreCondition);
        h.Add(car.Distance);
        h.Add(car.BaseSkill);
        h.Add(static_cast<int32_t>(car.PitStopStart));
        h.Add(static_cast<int32_t>(car.LastLapTime));
        h.Add(static_cast<int32_t>(car.TrackPosition));
        h.Add(car.InPitLane);
        h.Add(ai.Mode);
        h.Add(ai.X);
        h.Add(ai.Z);
        h.Add(ai.Heading);
        h.Add(ai.Speed);
        h.Add(ai.Position);
        h.Add(static_cast<int32_t>(ai.Laps));
        h.Add(ai.Distance);
        h.Add(ai.Lateral);
        h.Add(ai.PitState);
        h.Add(ai.PitTimer);
        h.Add(ai.Retired);
        h.Add(ai.Skill);
        h.Add(ai.Progress);
    }
    // The value tells only that something differs, not which field; comparing after each step
    // finds the first step that parted.
    return h.Value();
}

}  // namespace testing_support
