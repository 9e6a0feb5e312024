// The hiscore program: its set-up from the HISCORE sets, its own message loop with the entry
// screens' per-frame steps, the fade to black and the music's fade at the end.
#include "frontend/hiscore/hiscore_program.h"

#include <cstdio>
#include <cstring>

#include "frontend/engine/front_end_sound.h"
#include "frontend/hiscore/hiscore_tables.h"
#include "frontend/hiscore/initials_entry.h"
#include "host/window.h"
#include "platform/button_repeat.h"
#include "platform/control_words.h"
#include "platform/display_shifts.h"
#include "platform/draw_modes.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/memory_pool.h"
#include "platform/polygon_backend.h"
#include "platform/resource_set.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "platform/texture_page_view.h"
#include "platform/textures.h"
#include "race/rosters.h"

// Runs the hiscore sequence from set-up to the final music fade. RunHiscores prepares the pool,
// fonts, background and rosters, loads the Arcade or Grand Prix set that SequenceKind asks for,
// and loops until the entry is done and no fade is running, or until Quit is 1. Each drawn turn
// reads the pad, draws the background and hands HiscoreLogic and HiscoreFrame to RunFrame;
// HiscoreFrame works through three replaceable step pointers. The state block and glyph arrays lie
// in the pool, so their pointers are cleared at the end.
HiscoreStateBlock* HiscoreState = nullptr;
// The three steps are called without a null test, so UpdateNothing stands in wherever a screen has
// no step of its own.
void (*HiscoreInputStep)() = UpdateNothing;
void (*HiscoreDrawStep)() = UpdateNothing;
void (*HiscoreEffectStep)() = UpdateNothing;
// Ends the loop only together with FadeSpeed 0, so a fade still running is shown to its end.
uint16_t HiscoreDone = 0;
// Optional; called once per drawn frame, after the sprites and texts.
void (*HiscoreFrameObserver)() = nullptr;
uint16_t HiscoreHeldPads = 0;

namespace {

constexpr int32_t HISCORE_POOL_KB = 4096;
constexpr int32_t HISCORE_STRINGS = 90;
constexpr int32_t HISCORE_SPRITES = 40;
constexpr int32_t HISCORE_FRAMES = 128;
constexpr int16_t HISCORE_PRIM_NODES = 1000;
constexpr int32_t VOICE_CONFIRM = 17;
constexpr int32_t SOUND_RATE = 22050;
constexpr int32_t SPEAKER_MODE_STEREO = 2;
constexpr int32_t MUSIC_FADE_STEP = 4;
constexpr float BACKDROP_DEPTH = 10000.0f;
const int8_t HISCORE_PLAYLIST[] = {5, PLAY_LIST_END};
const int32_t CLICK_VOICES[2] = {8, 9};
const int32_t MOVE_VOICES[2] = {4, 5};
const int32_t REFUSE_VOICES[2] = {6, 7};
// The order matters: the Arcade set loads only the first four, the Grand Prix set all of them.
constexpr const char* PROMPT_NAMES[PROMPT_SPRITES] = {"DIR1A", "DIR1B", "DIR2A",
                                                      "DIR2B", "TAGA",  "TAGB"};
constexpr const char* BACKDROP_NAMES[4] = {"BACK1", "BACK2", "BACK3", "BACK4"};

void UseSet(const char* set) {
    std::snprintf(TextureSet, sizeof TextureSet, "%s", set);
}

// Returns a copy, and an empty rectangle for a name that is not found, so the callers need no null
// test.
TextureRect Texture(const char* name) {
    const TextureRect* t = GetTexture(name);
    return t != nullptr ? *t : TextureRect{};
}

void LoadPrompts(int32_t count) {
    for (int32_t i = 0; i < count; ++i) HiscoreState->Prompts[i] = AddSpriteFrame(PROMPT_NAMES[i]);
}

void NoSpriteFrames() {}

// Rounds down: 80 percent gives 204 and 50 percent gives 127.
int32_t Percent255(uint8_t percent) {
    return percent * 255 / 100;
}

// The glyph lists' room, in the pool.
void TakeGlyphRoom() {
    // The three arrays have equal length because a glyph uses the same index in each of them.
    auto* quads = reinterpret_cast<Prim*>(AllocAlignedMemory(sizeof(Prim) * MAX_GLYPHS));
    auto* sources =
        reinterpret_cast<GlyphSource*>(AllocAlignedMemory(sizeof(GlyphSource) * MAX_GLYPHS));
    auto* colours = reinterpret_cast<Rgb*>(AllocAlignedMemory(sizeof(Rgb) * MAX_GLYPHS));
    SetGlyphRoom(quads, sources, colours);
}

}  // namespace

void PlayConfirmSound(int32_t pan) {
    FrontEndSound.SetVoicePan(VOICE_CONFIRM, pan, 15);
    FrontEndSound.PlayVoiceOnce(VOICE_CONFIRM);
}

void DrawHiscoreQuad(Prim& quad) {
    DrawPrim(&quad);
}

void LoadArcadeHiscoreSet() {
    HiscoreStateBlock& s = *HiscoreState;
    UseSet("ARCSTUFF");
    LoadPrompts(4);
    // The zeros behind the letter end the string, so the loop has to change only the first
    // character.
    char name[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < LETTER_COUNT; ++i) {
        name[0] = static_cast<char>('A' + i);
        s.ArcadeLetters[i] = Texture(name);
    }
    s.ArcadeLetters[ARCADE_LETTER_TEXTURES - 1] = Texture("!");
}

void LoadGpHiscoreSet() {
    HiscoreStateBlock& s = *HiscoreState;
    UseSet("GPSTUFF");
    LoadPrompts(PROMPT_SPRITES);
    s.Logo = Texture("LOGO");
    s.NoBg = Texture("NOBG");
    char name[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < LETTER_COUNT; ++i)
        for (int32_t style = 0; style < 3; ++style) {
            // Builds the names "A0", "A1", "A2", then "B0" and so on; the third byte stays zero
            // and ends the string.
            name[0] = static_cast<char>('A' + i);
            name[1] = static_cast<char>('0' + style);
            s.GpLetters[i][style] = Texture(name);
        }
    ClearGlyphs();
    // The result enters its table here, ahead of StartGpHiscore, because the card and table pages
    // read the table and its new row. Any kind other than the two series counts as a lap time.
    switch (Record->PendingResult.Kind) {
        case RESULT_LADDER:
            InsertGpLadder();
            s.TitleFrame = LoadTitleSprite(TITLE_LADDER);
            break;
        case RESULT_CHAMPIONSHIP:
            InsertGpChampionship();
            s.TitleFrame = LoadTitleSprite(TITLE_CHAMPIONSHIP);
            break;
        default:
            InsertGpLapTime();
            s.TitleFrame = LoadTitleSprite(HiscoreCircuit(Record->PendingResult.Circuit));
            break;
    }
}

void SetupHiscoreBackground() {
    HiscoreStateBlock& s = *HiscoreState;
    UseSet("ARCSTUFF");
    for (int32_t i = 0; i < 4; ++i) {
        const TextureRect t = Texture(BACKDROP_NAMES[i]);
        Prim& q = s.Background[i];
        q = Prim{};
        // Odd pictures go to the right and the last two to the bottom: picture 3 starts at (320,
        // 240), and together the four fill 640 by 480.
        const float x0 = i % 2 == 0 ? 0.0f : 320.0f, y0 = i < 2 ? 0.0f : 240.0f;
        const float xs[4] = {x0, x0 + 320, x0, x0 + 320};
        const float ys[4] = {y0, y0, y0 + 240, y0 + 240};
        for (int32_t c = 0; c < 4; ++c) {
            q.Corner[c].X = xs[c];
            q.Corner[c].Y = ys[c];
            q.Corner[c].Z = BACKDROP_DEPTH;
            q.Corner[c].R = q.Corner[c].G = q.Corner[c].B = 128.0f;
            q.Corner[c].Alpha = 255.0f;
        }
        q.Page = t.Page;
        // A picture 256 wide spans 254 texels. A missing one has size 0, and the tests keep its
        // extents from going negative.
        const int32_t w = t.W > 2 ? t.W - 2 : 0, h = t.H > 1 ? t.H - 1 : 0;
        SetPrimUV4(&q, t.X, t.Y, t.X + w, t.Y + h);
    }
}

void DrawHiscoreBackground() {
    if (HiscoreState == nullptr) return;
    for (Prim& q : HiscoreState->Background) DrawHiscoreQuad(q);
}

void HiscoreLogic() {
    UpdateStrings();
    UpdateSprites();
}

void HiscoreFrame() {
    static constexpr int32_t FILTERED[] = {4, 6,  7,
                                           5, 15, 14};  // up, down, left, right, square, cross
    // Copied before the filtering below, so it keeps the pad word as it was read.
    HiscoreHeldPads = MenuPads[0];
    for (int32_t button : FILTERED) FilterMenuButton(button, 0);
    // Input runs before drawing, so a change made by a button shows in the same frame; the fade
    // moves on between the two.
    HiscoreInputStep();
    UpdateFade();
    HiscoreDrawStep();
    HiscoreEffectStep();
}

uint32_t RunHiscores() {
    GameRecord& r = *Record;
    // 1. The page: 320 x 240 units shown at 640 x 480.
    SetHiscoreShifts();
    FrameStep = 1;
    PrimNodeCount = HISCORE_PRIM_NODES;
    PathBufferSize = DEFAULT_PATH_BUFFER_SIZE;
    // 2.
    NoOpPoolHook();
    // The pool must exist before anything is allocated from it, such as the state block and the
    // glyph room below.
    InitMemoryPool(nullptr, HISCORE_POOL_KB);
    StartFrameClockNoReplay();
    InitTPages();
    // Stays open while the fonts, sprites and textures are loaded, and is closed after
    // DownloadAllTPages.
    TextureLoadOpen = 1;
    InitFonts();
    InitPrimBuffers();
    InitStrings(UpdateNothing, HISCORE_STRINGS);
    InitSprites(NoSpriteFrames, HISCORE_SPRITES, HISCORE_FRAMES);
    HiscoreState =
        reinterpret_cast<HiscoreStateBlock*>(AllocAlignedMemory(sizeof(HiscoreStateBlock)));
    *HiscoreState = HiscoreStateBlock{};
    ResetEntryCounters();
    // 3.
    SetResourceDir("HISCORE");
    HiscoreFonts[0] = LoadFont("TIME1");
    HiscoreFonts[1] = LoadFont("HIDISP1");
    HiscoreFonts[2] = LoadFont("HIDISP2");
    LoadFont("CREDFONT");
    // 4.
    SetupHiscoreBackground();
    RemoveAllStrings();
    InitTeamRoster();
    InitDriverRoster();
    // Needed before step 5: with no room set, the glyphs of any page built there would be dropped.
    TakeGlyphRoom();
    // 5.
    HiscoreInputStep = HiscoreDrawStep = HiscoreEffectStep = UpdateNothing;
    const uint8_t kind = r.SequenceKind;
    bool entry = true;
    if (kind == SEQUENCE_ARCADE_HISCORE || kind == SEQUENCE_ARCADE_HISCORE_CREDITS) {
        LoadArcadeHiscoreSet();
        StartArcadeHiscore();
    } else if (kind == SEQUENCE_GP_HISCORE || kind == SEQUENCE_GP_HISCORE_CREDITS) {
        LoadGpHiscoreSet();
        StartGpHiscore();
    } else {
        // Only the loop is skipped; the music, the sound start and the closing steps still run.
        entry = false;
    }
    // 6.
    FrontEndSound.SetMusicPlaylist(HISCORE_PLAYLIST, 1, r.MusicVolume);
    // 7.
    DownloadAllTPages();
    TextureLoadOpen = 0;
    FadeIn(2);
    HiscoreDone = 0;
    LinkErrors = 0;
    TextLayer = 2;
    // 8.
    SetResourceDir("FRONTEND");
    // The sound set is loaded from FRONTEND, so the directory is switched around this call and
    // then set back.
    if (FrontEndSound.StartSound("FESOUND", "FRONTEND", SOUND_RATE, SPEAKER_MODE_STEREO))
        FrontEndSound.SetMenuSoundRings(CLICK_VOICES, MOVE_VOICES, REFUSE_VOICES);
    SetResourceDir("HISCORE");
    // 9. A kind with no entry screen has nothing to show: the program ends at once.
    while (entry) {
        if (FadeSpeed == 0 && HiscoreDone) break;
        if (Quit == 1) break;
        // Goes round again after each message, so the queue is emptied before a frame is drawn and
        // Quit is tested between messages.
        if (host::PumpMessage()) continue;
        // While the application is inactive nothing is drawn and the fade stands still, as
        // HiscoreFrame does not run.
        if (AppActive == 0) {
            host::WaitMessage(100);
            continue;
        }
        PadPacket local{};
        GetLocalPad(&local);
        // The packet has a 0 bit for a pressed button; inverted, 0xFFBF becomes 0x0040 with only
        // that button set.
        MenuPads[0] = static_cast<uint16_t>(~local.Buttons);
        EndFrame();
        SetDrawMode3D();
        SetDrawMode2D();
        DrawHiscoreBackground();
        ResetPrimList();
        RunFrame(HiscoreLogic, HiscoreFrame);
        // Set again because the steps run by RunFrame may have changed the draw mode.
        SetDrawMode2D();
        DrawSprites();
        DrawStrings();
        if (HiscoreFrameObserver != nullptr) HiscoreFrameObserver();
    }
    // 10.
    PresentFrame(PRESENT_NORMAL);
    RemoveAllStrings();
    ResetEntryCounters();
    FrontEndSound.StopSound();
    // 11.
    for (int32_t v = Percent255(r.MusicVolume); v > 0; v -= MUSIC_FADE_STEP) {
        FrontEndSound.SetCDVolume(v);
        PresentOneFrame();
    }
    FrontEndSound.StopCDAudio();
    // Restores the player's volume after the fade, or later music would start at the last faded
    // level.
    FrontEndSound.SetCDVolume(Percent255(r.MusicVolume));
    HiscoreInputStep = HiscoreDrawStep = HiscoreEffectStep = UpdateNothing;
    // The block lies in the pool, which the next program takes afresh; null makes
    // DrawHiscoreBackground do nothing from here on.
    HiscoreState = nullptr;
    SetGlyphRoom(nullptr, nullptr, nullptr);
    return 0;
}
