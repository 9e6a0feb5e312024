// Two race simulations in one process: every word of the race, of the in-race game below the
// drawing, and of the machine's local settings, saved and put back around each machine's turn.
#include "tests/support/race_machines.h"

#include <cstring>

#include "game/menus/pit_menu.h"
#include "game/race/game_vars.h"
#include "game/race/tasks.h"
#include "platform/control_words.h"
#include "platform/frame_pacing.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/key_presets.h"
#include "race/car.h"
#include "race/car_contact.h"
#include "race/car_fuel.h"
#include "race/car_physics.h"
#include "race/car_placement.h"
#include "race/car_state_exchange.h"
#include "race/computer_drivers.h"
#include "race/lap_lines.h"
#include "race/player_control.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/race_step.h"
#include "race/race_tasks.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/scene_camera.h"
#include "race/session_timing.h"
#include "race/track_sections.h"
#include "race/wing_damage.h"

namespace testing_support {
namespace {

struct Region {
    void* at;
    size_t bytes;
};

template <typename T>
Region Of(T& value) {
    return {static_cast<void*>(&value), sizeof value};
}

// The words a machine's tick reads as its local settings.
struct LocalControls {
    uint32_t controlMode, joyType, joystickPresent, keyBindings[KEY_BINDING_COUNT];
    int32_t menuInputMode;
    uint32_t joyMin[JOY_CALIBRATED_AXES], joyRange[JOY_CALIBRATED_AXES];
    uint32_t joyCentre[JOY_CALIBRATED_AXES], joyDeadZone[JOY_CALIBRATED_AXES];
    float joyScale[JOY_CALIBRATED_AXES];
};

LocalControls TakeControls() {
    LocalControls c{};
    c.controlMode = ControlMode.load();
    c.joyType = JoyType.load();
    c.joystickPresent = JoystickPresent.load();
    for (int i = 0; i < KEY_BINDING_COUNT; ++i) c.keyBindings[i] = KeyBindings[i].load();
    c.menuInputMode = MenuInputMode.load();
    std::memcpy(c.joyMin, JoyMin, sizeof c.joyMin);
    std::memcpy(c.joyRange, JoyRange, sizeof c.joyRange);
    std::memcpy(c.joyCentre, JoyCentre, sizeof c.joyCentre);
    std::memcpy(c.joyDeadZone, JoyDeadZone, sizeof c.joyDeadZone);
    std::memcpy(c.joyScale, JoyScale, sizeof c.joyScale);
    return c;
}

void PutControls(const LocalControls& c) {
    ControlMode = c.controlMode;
    JoyType = c.joyType;
    JoystickPresent = c.joystickPresent;
    for (int i = 0; i < KEY_BINDING_COUNT; ++i) KeyBindings[i] = c.keyBindings[i];
    MenuInputMode = c.menuInputMode;
    std::memcpy(JoyMin, c.joyMin, sizeof c.joyMin);
    std::memcpy(JoyRange, c.joyRange, sizeof c.joyRange);
    std::memcpy(JoyCentre, c.joyCentre, sizeof c.joyCentre);
    std::memcpy(JoyDeadZone, c.joyDeadZone, sizeof c.joyDeadZone);
    std::memcpy(JoyScale, c.joyScale, sizeof c.joyScale);
}

// Every piece of race state, in a fixed order.
std::vector<Region> FixedRegions() {
    const TaskListMemory tasks = TaskListState();
    return {
        // The record this machine races with, and the race's block of values.
        Of(Record),
        Of(GameVars),
        Of(RaceMusicIndex),
        // Cars, drivers, running orders, players.
        Of(Cars),
        Of(CarAIs),
        Of(TrackOrder),
        Of(RaceOrder),
        Of(RunningOrderCount),
        Of(AiBonusCircuit),
        Of(PlayerCars),
        Of(DriverRoster),
        Of(TeamRoster),
        // The step's words and the replay's counters.
        Of(CurrentCar),
        Of(PitStopMarker),
        Of(TrackFitValue),
        Of(RaceControlActive),
        Of(PlaybackSnapshot),
        Of(ArrowCar),
        Of(PitStopTimes),
        Of(PitMenus),
        Of(SampleIndex),
        Of(SampleCount),
        Of(ReplayFrame),
        // Clocks, generators, the arcade timer and the players' records.
        Of(RaceClock),
        Of(SteadyClock),
        Of(ClockSteps),
        Of(ClockSeed),
        Of(StartMoment),
        Of(SpareSeed),
        Of(ArcadeTimer),
        Of(ArcadeTimerState),
        Of(ArcadeLastExtension),
        Of(ArcadeCheckpoint),
        Of(CheckpointRef),
        Of(StartAllowance),
        Of(Allowance1),
        Of(Allowance2),
        Of(Allowance3),
        Of(TimeExtensionCount),
        Of(PlayerRaceRecords),
        // Laps, timing, classification and points.
        Of(BestLap),
        Of(BestSplit1),
        Of(BestSplit2),
        Of(BestLapDriver),
        Of(PrevBestLap),
        Of(PrevBestDriver),
        Of(QualifyingOrder),
        Of(QualifyingBackup),
        Of(Classification),
        Of(ClassificationBackup),
        Of(SavedResult),
        Of(DriverPoints),
        Of(PointsRound),
        // Physics and contact.
        Of(SoftGripMode),
        Of(SoftGripSlope),
        Of(SlopeLimit),
        Of(ProbeFromStart),
        Of(Contact),
        Of(WallScratch),
        Of(MaxSectionHeightGap),
        Of(CrashSoundPause),
        Of(CatchUpFlag),
        Of(ScrapeAngle),
        // Damage, debris and the task list.
        Of(CurrentCameraPreset),
        {tasks.Pool, tasks.PoolBytes},
        {tasks.Lists[0], sizeof *tasks.Lists[0]},
        {tasks.Lists[1], sizeof *tasks.Lists[1]},
        Of(SpawnTaskService),
        // The car-state exchange.
        Of(CarStates),
        Of(CarStateHistory),
        Of(CarStateSlot),
        Of(CarStatesRead),
        Of(CarStatesMissed),
        Of(CarStateLag),
        Of(CarStateDesyncs),
        Of(OwnStateHistory),
        // The racing lines' working words (their nodes' marks are kept apart, below).
        Of(PitBoxes),
        Of(PitEntryNode),
        Of(PitExitNode),
        Of(FlattenStartLanes),
        Of(AiBehindRange),
        // The message line, the fade and the frame words.
        Of(HudMessage),
        Of(FadeLevel),
        Of(FadeSpeed),
        Of(FadeDelay),
        Of(FadeDone),
        Of(FrameStep),
        Of(FrameCounter),
        Of(DrawBuffer),
        Of(DisplayBuffer),
        // Where the race calls the sound, the menus, the replay and the drawing.
        Of(RaceSoundHook),
        Of(PitMenuHook),
        Of(ReadCarSampleHook),
        Of(InterpolateReplayCarHook),
        Of(CrashSoundHook),
        Of(CommentaryEventHook),
        Of(PitMenuResetHook),
        Of(SelectLapTimesPanelHook),
        Of(SceneCamera),
    };
}

const std::vector<Region>& Regions() {
    static const std::vector<Region> regions = FixedRegions();
    return regions;
}

size_t RegionBytes() {
    size_t n = 0;
    for (const Region& region : Regions()) n += region.bytes;
    return n;
}

// The racing lines come from the pool of the one loaded circuit and are otherwise read-only in
// a race: what a machine writes there is the drivers' mark on the nodes they take.
std::vector<uint8_t*> NodeMarks() {
    std::vector<uint8_t*> marks;
    for (int32_t s = 0; LineSections != nullptr && s < FileSectionCount; ++s)
        for (LineNode& node : LineSections[s].Lanes) marks.push_back(&node.Occupied);
    for (int32_t k = 0; PitLaneNodes != nullptr && k < PitNodeCount; ++k)
        marks.push_back(&PitLaneNodes[k].Occupied);
    return marks;
}

// The marks of the circuit loaded now (found again when another circuit has been loaded).
const std::vector<uint8_t*>& CurrentNodeMarks() {
    static const LineSection* sections = nullptr;
    static int32_t count = -1;
    static const LineNode* pitLane = nullptr;
    static int32_t pitCount = -1;
    static std::vector<uint8_t*> marks;
    if (sections != LineSections || count != FileSectionCount || pitLane != PitLaneNodes ||
        pitCount != PitNodeCount) {
        sections = LineSections;
        count = FileSectionCount;
        pitLane = PitLaneNodes;
        pitCount = PitNodeCount;
        marks = NodeMarks();
    }
    return marks;
}

}  // namespace

void RaceMachine::LeaveWords() {
    words_.Leave();
    controls_.resize(sizeof(LocalControls));
    const LocalControls controls = TakeControls();
    std::memcpy(controls_.data(), &controls, sizeof controls);
}

void RaceMachine::EnterWords() const {
    words_.Enter();
    if (controls_.size() != sizeof(LocalControls)) return;  // never left: the live ones are its own
    LocalControls controls;
    std::memcpy(&controls, controls_.data(), sizeof controls);
    PutControls(controls);
}

void RaceMachine::LeaveRace() {
    const std::vector<uint8_t*>& marks = CurrentNodeMarks();
    race_.resize(RegionBytes() + marks.size());
    unsigned char* out = race_.data();
    for (const Region& region : Regions()) {
        std::memcpy(out, region.at, region.bytes);
        out += region.bytes;
    }
    for (const uint8_t* mark : marks) *out++ = *mark;
}

void RaceMachine::EnterRace() const {
    const std::vector<uint8_t*>& marks = CurrentNodeMarks();
    if (race_.size() != RegionBytes() + marks.size())
        return;  // never left: the live race is its own
    const unsigned char* in = race_.data();
    for (const Region& region : Regions()) {
        std::memcpy(region.at, in, region.bytes);
        in += region.bytes;
    }
    for (uint8_t* mark : marks) *mark = *in++;
}

}  // namespace testing_support
