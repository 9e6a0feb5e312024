// The start lights and the start sequence.
#include "game/race/start_lights.h"

#include <cstring>

#include "engine3d/car_models.h"
#include "engine3d/model.h"
#include "engine3d/model_drawers.h"
#include "game/race/game_vars.h"
#include "game/race/tasks.h"
#include "platform/debug.h"
#include "platform/draw_modes.h"
#include "platform/frame_pacing.h"
#include "platform/prim_buffers.h"
#include "platform/textures.h"
#include "race/car.h"
#include "race/race_clock.h"
#include "race/scene_camera.h"
#include "sound/commentary.h"
#include "sound/commentary_events.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"

// Puts the light gantry ahead of the viewed car and steps the countdown that releases the cars.
// SetupStartLights spawns the gantry as a task and fills in its pose and timer; the task pool then
// calls StartLightsTaskHandler, which places the lights on joining, counts down on each update and
// draws. UpdateStartSequence works apart from it, on RaceClock and GameVars.StartStage, so the
// release does not depend on a gantry having been spawned. SetupStartLights has to come first, as
// it sets the start time and puts StartSpeechCount back to 0.
StartLightLayout StartLightValues{};
int32_t StartSpeechCount = 0;

namespace {

constexpr int32_t GANTRY_RAISE = 500;
constexpr int32_t GANTRY_RAISE_CIRCUIT_4 = 400;
constexpr int32_t SCREEN_W = 640;
constexpr int32_t SCREEN_H = 480;
constexpr uint32_t STAGE_READY_1_MS = 1000;
constexpr uint32_t STAGE_READY_2_MS = 2000;
constexpr uint32_t STAGE_READY_3_MS = 3000;
constexpr uint32_t START_WINDOW_MS = 2000;

// The spoken call's variant, drawn in the first stage and moved on by the next two.
uint32_t CallVariant = 0;

// Turns sixtieths of a second into logic steps: with FrameStep 2, 60 becomes 30 and 420 becomes
// 210. A FrameStep of 0 or less gives the count back unchanged, which also avoids dividing by
// zero.
int32_t Steps(int32_t sixtieths) {
    return FrameStep > 0 ? sixtieths / FrameStep : sixtieths;
}

// Keeps the low 16 bits and reads them as signed: 40000 becomes -25536, it is not clamped.
int16_t Wrap16(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

// The commentary's voice is free for a READY call.
bool CallsCanSpeak() {
    return SoundOn.load() != 0 && SoundState.SpeechGap < 1;
}

// The variant's step of a ready call. The draws are the commentary's own: the sound is a machine's
// own choice, and what it draws must not reach the race.
void ReadyCall(uint32_t variantAfterBackStep, const char* line) {
    if (GameVars.Session == SESSION_RACE && GameVars.Sound == RACE_AUDIO_COMMENTARY) {
        // One random bit gives a step of -1 or +1. A step back from 0 goes to the caller's variant
        // instead (2 for READY 1, 3 for READY 2), so the unsigned value does not run below 0.
        const int32_t d = static_cast<int32_t>(CommentaryRandom() & 1) * 2 - 1;
        if (d < 0 && CallVariant == 0) {
            CallVariant = variantAfterBackStep;
        } else {
            CallVariant = static_cast<uint32_t>(static_cast<int32_t>(CallVariant) + d);
        }
        // The variant has moved on even when the voice is busy. It may pass 3, so the remainder
        // picks the phrase: 3 stepped up is 4 and speaks entry 0, and another step up gives 5,
        // entry 1.
        if (CallsCanSpeak()) SayPhrases(255, {PhraseOf(PG_START_CALL_A, CallVariant % 4)});
        DebugPrint("%s", line);
    }
}

void InitLights(StartLights& s) {
    for (int32_t i = 0; i < START_LIGHT_COUNT; ++i) {
        // With the layout from SetupStartLights, x runs 398, 238, 78, -82, -242.
        s.Lights[i] = {Wrap16(StartLightValues.FirstX + StartLightValues.StepX * i),
                       Wrap16(StartLightValues.Y), Wrap16(StartLightValues.Z)};
        s.Pad[i] = 0;
    }
}

// The gantry and the lights that are on, seen by the scene camera.
void DrawStartLights(const StartLights& s) {
    const FixedMatrix& camera = SceneCamera;
    FixedMatrix view{};
    std::memcpy(view.M, camera.M, sizeof view.M);
    // TransformXYZ works with this matrix, the camera's rotation without a translation, to turn
    // the gantry's offset into camera space. The result becomes the translation of the combined
    // matrix below.
    SetMatrix(view);
    LongVector at;
    TransformXYZ(WrapSub(s.Pose.T.x, camera.T.x), WrapSub(s.Pose.T.y, camera.T.y),
                 WrapSub(s.Pose.T.z, camera.T.z), at);
    MultiplyMatrix(camera.M, s.Pose.M, view.M);
    view.T = at;
    // The glows are given in the gantry's own frame, so this matrix has to stay current until the
    // last one is drawn.
    SetMatrix(view);
    SetDrawMode3D();
    if (StartLightsModel >= 0 && StartLightsModel < ModelTable.Count &&
        ModelTable.Models[StartLightsModel] != nullptr) {
        DrawModelChain(ModelTable.Models[StartLightsModel]);
    }
    const int32_t half = StartLightValues.GlowSpacing / 2;
    for (int32_t i = 0; i < START_LIGHT_COUNT; ++i) {
        // At FrameStep 1 the interval is 60: light 4 comes on when the timer falls below 300,
        // light 3 below 240, and the green light 0 last, below 60. The timer only falls, so a lit
        // light stays lit until the task ends.
        if (s.Timer >= (i + 1) * StartLightValues.Interval) continue;
        const uint32_t colour = i == 0 ? START_LIGHT_GREEN : START_LIGHT_RED;
        for (const int32_t y : {half, -half}) {
            const ShortVector glow{s.Lights[i].x, Wrap16(y), s.Lights[i].z};
            DrawLightGlow(glow, START_LIGHT_GLOW_SIZE, EffectSprites[EFFECT_GLOW], colour);
        }
    }
}

}  // namespace

void SetupStartLights() {
    GameVars.StartTime = START_TIME_MS;
    StartSpeechCount = 0;
    if (GameVars.DemoMode) return;
    StartLightValues = {START_LIGHT_COUNT, Steps(60), 398, -160, -62, 0, 110};
    // The data comes back cleared, and TASK_JOINED follows only at the next UpdateTasks, so the
    // pose and timer set below are in place before the handler works on them.
    auto* s = static_cast<StartLights*>(SpawnTask(StartLightsTaskHandler));
    if (s == nullptr) return;
    // A viewed car out of range falls back to car 0, which keeps the index inside Cars.
    const uint16_t viewed = GameVars.ViewedCar < MAX_CARS ? GameVars.ViewedCar : uint16_t{0};
    const CarBody& body = Cars[viewed].Body;
    std::memcpy(s->Pose.M, body.Rotation, sizeof s->Pose.M);
    s->Pose.T = body.Position;
    const int32_t raise = GameVars.Circuit == 4 ? GANTRY_RAISE_CIRCUIT_4 : GANTRY_RAISE;
    s->Pose.T.z = WrapSub(s->Pose.T.z, raise);
    // A quarter of the unit forward axis: 1024 units ahead of the car.
    s->Pose.T.x = WrapAdd(s->Pose.T.x, body.Rotation[0][2] / 4);
    s->Pose.T.y = WrapAdd(s->Pose.T.y, body.Rotation[1][2] / 4);
    s->Timer = static_cast<int16_t>(Steps(420));
    s->TimerEnd = static_cast<int16_t>(-Steps(900));
}

int32_t StartLightsTaskHandler(void* data, int32_t message) {
    auto* s = static_cast<StartLights*>(data);
    switch (message) {
        // SpawnTask asks for the size with null data, so this answer must not touch s.
        case TASK_SIZE:
            return static_cast<int32_t>(sizeof(StartLights));
        case TASK_JOINED:
            if (s != nullptr) InitLights(*s);
            return 1;
        case TASK_UPDATE: {
            if (s == nullptr) return 0;
            const int32_t old = s->Timer;
            s->Timer = static_cast<int16_t>(old - 1);
            // The answer is 0 only when the old timer equals TimerEnd, and UpdateTasks then
            // destroys the task. At FrameStep 1, counting from 420 to -900, that is update 1321.
            // The timer must therefore start above TimerEnd and fall by exactly 1.
            return old - s->TimerEnd;
        }
        case TASK_DRAW:
            if (s != nullptr) DrawStartLights(*s);
            return 1;
        default:
            return 1;
    }
}

int32_t DrawLightGlow(const ShortVector& light, int32_t size, int32_t sprite, uint32_t colour) {
    int16_t screen[2] = {0, 0};
    const int32_t quarter = TransformPointPersp(light, screen);
    // A point at or behind the camera is dropped here, before the depth is used as a divisor.
    if (quarter <= 0) return 0;
    if (sprite < 0 || sprite >= SPRITE_TABLE_SIZE) return 0;
    const int32_t depth = 4 * quarter;
    // The half size shrinks with depth: size 30 with a projection distance of 600 and a depth of
    // 1200 gives 15. The product is taken in 64 bits so that it cannot overflow.
    const int32_t h =
        static_cast<int32_t>(static_cast<int64_t>(size) * Projection.Distance / depth);
    const int32_t x = screen[0];
    const int32_t y = screen[1];
    // With h at 15, x may run from 15 to 624 and y from 15 to 464; a glow over the edge is left
    // out whole, not clipped.
    if (x - h < 0 || y - h < 0 || x + h >= SCREEN_W || y + h >= SCREEN_H) return 0;
    Prim prim{};
    SetPrimUVFromFrame(&SpriteTable[sprite], &prim);
    SetPrimAlpha(&prim, 1);
    const uint32_t position = static_cast<uint16_t>(screen[0]) |
                              static_cast<uint32_t>(static_cast<uint16_t>(screen[1])) << 16;
    SetPrimSquare(position, static_cast<float>(depth), static_cast<float>(h), colour, &prim);
    DrawPrim(&prim);
    return 1;
}

void UpdateStartSequence() {
    const uint32_t c = RaceClock;
    const uint32_t s = GameVars.StartTime;
    // With a start time of 7000 the stages can move only from 1000 to 9000 ms.
    if (c < STAGE_READY_1_MS || c > s + START_WINDOW_MS) return;
    GameVarsBlock& g = GameVars;
    // Each branch needs the stage the one before it left, so one call passes at most one stage.
    // Every window needs a call inside it: if one is jumped over, the later stages do not run, the
    // release included.
    if (c < STAGE_READY_2_MS && g.StartStage == 0) {
        DebugPrint("GameVars.Sound=%d", g.Sound);
        DebugPrint("GameVars.DemoMode=%d", g.DemoMode);
        if (++StartSpeechCount == 1) CallVariant = CommentaryRandom() & 3;
        g.StartStage = 1;
    } else if (c >= STAGE_READY_2_MS && c < STAGE_READY_3_MS && g.StartStage == 1) {
        if (++StartSpeechCount == 2) ReadyCall(2, "READY 1");
        g.StartStage = 2;
    } else if (c >= STAGE_READY_3_MS && c < s && g.StartStage == 2) {
        if (++StartSpeechCount == 3) ReadyCall(3, "READY 2");
        g.StartStage = 3;
    } else if (c > s && g.StartStage == 3) {
        // A clock equal to the start time matches no branch, so the moment taken is the first step
        // past it, for example 7016.
        StartMoment = c;
        if (++StartSpeechCount == 4 && g.Sound == RACE_AUDIO_COMMENTARY) {
            // The GO call waits for no gap after the READY calls: it comes with the start.
            if (SoundOn.load() != 0) {
                const uint32_t entry =
                    g.Session == SESSION_RACE ? CommentaryRandom() & 3 : uint32_t{1};
                SayPhrases(255, {PhraseOf(PG_START_CALL_B, entry)});
            }
            DebugPrint("GO");
        }
        // The release stands outside the sound checks, so it happens with the commentary off as
        // well.
        for (PlayerRaceRecord& r : PlayerRaceRecords) {
            r.Stage = 1;
            r.Racing = 1;
        }
        g.StartStage = 4;
    }
}
