// The menu program: its set-up, its own message loop with a fixed per-frame order, the fade-out
// when it is left and its tear-down; and the sequence runner between races and menus.
#include "frontend/engine/front_end.h"

#include <cstring>

#include "engine3d/geometry.h"
#include "frontend/content/content_tables.h"
#include "frontend/content/record_fields.h"
#include "frontend/content/text_table.h"
#include "frontend/credits/credits.h"
#include "frontend/engine/background.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/menu_functions.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sprite_sets.h"
#include "frontend/engine/title_sprites.h"
#include "frontend/engine/widgets.h"
#include "frontend/hiscore/hiscore_program.h"
#include "frontend/screens/sound_pages.h"
#include "host/window.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/draw_modes.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/memory_pool.h"
#include "platform/prim_buffers.h"
#include "platform/resource_set.h"
#include "platform/screen_picture.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "platform/texture_page_view.h"
#include "platform/textures.h"

uint32_t CachePresent = 0;
uint32_t FrontEndTexturePageView = 0;
int32_t PadTypeCaptures = 0;
void (*FrontEndFrameObserver)() = nullptr;
SequencePrograms SequenceRunnerPrograms = {RunCredits, RunHiscores};

namespace {

constexpr int16_t FRONT_END_FRAME_STEP = 2;
constexpr uint32_t FRONT_END_POOL_KB = 4096;
constexpr int16_t FADE_IN_SPEED = 12;
constexpr int16_t FADE_OUT_SPEED = 4;
constexpr uint32_t FADE_OUT_PASSES = 64;
constexpr int32_t MUSIC_FADE_STEP = 4;
constexpr int32_t SOUND_RATE = 22050;
constexpr int32_t SPEAKER_MODE_STEREO = 2;
constexpr int32_t FRONT_END_SPRITES = 256;
constexpr int32_t FRONT_END_FRAMES = 768;
constexpr int32_t FRONT_END_STRINGS = 256;
constexpr int32_t PAD_TYPE_CAPTURE_FRAMES = 2;
// The front end's music: three titles in turn.
const int8_t FRONT_END_PLAYLIST[] = {10, 7, 9, PLAY_LIST_END};
// Voices of the front end's bank in the menu sounds' rings.
const int32_t CLICK_VOICES[2] = {8, 9};
const int32_t MOVE_VOICES[2] = {4, 5};
const int32_t REFUSE_VOICES[2] = {6, 7};

int32_t SoundOn = 0;

int32_t Percent255(uint8_t percent) {
    return percent * 255 / 100;
}

// The bank's voices in their volume groups: the menu sounds in group 2, the three engine loops
// of the sound page in group 1, the ambience in group 0.
void SetUpBankVoices() {
    FrontEndSound.SetMenuSoundRings(CLICK_VOICES, MOVE_VOICES, REFUSE_VOICES);
    const int32_t voices = FrontEndSound.BankVoiceCount();
    for (int32_t voice = 0; voice < voices; ++voice) FrontEndSound.SetVoiceGroup(voice, 2);
    for (int32_t voice = 1; voice <= 3 && voice < voices; ++voice)
        FrontEndSound.SetVoiceGroup(voice, 1);
    FrontEndSound.SetVoiceGroup(VOICE_FE_AMBIENT, 0);
    FrontEndSound.SetVoiceExtraFlags(VOICE_FE_AMBIENT, 1);
}

// The rest of the start-up after the two set-up steps.
void StartMenus() {
    GameRecord& r = *Record;
    SetFrontEndShifts();
    FrontEndSound.SetReverbDepth(127);
    FreePrimBuffers();
    InitTextTables();
    SetupPreviewPhrases();
    DebugPrint("Init Text");

    FrontEndSound.SetMusicPlaylist(FRONT_END_PLAYLIST, 1, r.MusicVolume);
    FrontEndSound.SetCDVolume(Percent255(r.MusicVolume));

    DebugPrint("Load Defaults");
    r.LoadDefaults = 0;
    LeaveCount = 0;
    FadeIn(FADE_IN_SPEED);
    PresentTwice();
    PresentOneFrame();
    FrontEndSound.SetReverbDepth(127);
    FrontEndSound.PlayVoiceOnce(VOICE_FE_WHOOSH);
    SetupRosters();

    DebugPrint("Finished Setup");
    PanelBoxCount = 0;
    SetResourceDir("INGAME");
    DebugPrint("point 0");
    DebugPrint("point 1");
    ResetInputQueue();
    WaitNextInputSlot();
    DebugPrint("point 2");
}

// The music fade of the way out: a step of 4 per pass from the music volume, never below 0.
// Returns true once the last pass is over.
bool FadeOutPass(int32_t& musicLevel) {
    if (ScreenEngineState.LeaveFrontEnd != 0) {
        if (LeaveCount == 0) {
            musicLevel = Percent255(Record->MusicVolume);
            FadeOut(FADE_OUT_SPEED);
        }
        ++LeaveCount;
        FrontEndSound.SetCDVolume(musicLevel);
        musicLevel = musicLevel > MUSIC_FADE_STEP ? musicLevel - MUSIC_FADE_STEP : 0;
    }
    return LeaveCount >= FADE_OUT_PASSES;
}

void TearDown() {
    // Two linked machines leave their menus on the same slot; the one that gets there first
    // keeps answering the other until that one has it too.
    if (Link.link.load() == 1) {
        WaitUntilTheOtherHasTheLastSlot();
        DebugPrint("Linked menus left on slot %u", LinkedFrameSlots);
    }
    DebugPrint("Out of main loop");
    FrontEndSound.StopCDAudio();
    FrontEndSound.StopSound();
    DebugPrint("Sound terminated\n");
    LinkRunning = 0;
    StopVBL();
    DebugPrint("Callbacks Stopped\n");
    NoOpSpriteRelease();
    FreePrimBuffers();
    Record->ScreenWidth = 640;
    Record->ScreenHeight = 480;
    DumpGameRecord();
}

}  // namespace

void SetupFrontEndSystems() {
    FrameStep = FRONT_END_FRAME_STEP;
    PrimNodeCount = PRIM_NODES_FRONT_END;
    PathBufferSize = DEFAULT_PATH_BUFFER_SIZE;
    NoOpPoolHook();
    InitMemoryPool(nullptr, FRONT_END_POOL_KB);

    LoadLoadingScreen(RandomRange(2, 6));
    ShowScreenPicture();
    StartFrontEndClock();

    SetResourceDir("FRONTEND");
    InitMathTables();
    InitTPages();
    TextureLoadOpen = 1;

    InitFonts();
    MenuFont = LoadFont("NEWCGO");
    MenuTitleFont = LoadFont("NEWCGO8");
    SelectFont(MenuFont);

    LoadFrontEndPicture("fback");

    SoundOn = FrontEndSound.StartSound("FESOUND", "FRONTEND", SOUND_RATE, SPEAKER_MODE_STEREO);
    DebugPrint("Setup Sound System");
    if (SoundOn) SetUpBankVoices();

    InitPrimBuffers();
    FadeSpeed = 0;
    FadeLevel = 255;
}

void SetupFrontEndResources() {
    GameRecord& r = *Record;
    SetResourceDir("INGAME");
    const int32_t cache = OpenResourceFile("CACHE.DAT");
    CachePresent = cache >= 0 ? 1 : 0;
    if (cache >= 0) CloseFile(cache);

    if (CachePresent) {
        FrontEndSound.ResetCommentary();
        const int32_t index = FrontEndSound.OpenCommentary("CACHE", "COMMENT");
        if (index == 0) ShowErrorBox("Cannot load commentary");
        FrontEndSound.SetupPhraseGroups(index, r.Language, 1);
        FrontEndSound.SetupCommentaryDecoder();
    }

    SetResourceDir("FRONTEND");
    SetupFrontEnd();
    if (!CachePresent && r.CdMode == 2) r.CdMode = 1;

    FrontEndSound.SetAllGroupVolumes(128);
    FrontEndSound.SetGroupVolume(1, Percent255(r.InCarVolume));
    FrontEndSound.SetGroupVolume(0, Percent255(r.AmbientVolume));

    InitSprites(DefineFrontEndSprites, FRONT_END_SPRITES, FRONT_END_FRAMES);
    DebugPrint("   Setup Sprite System");
    InitStrings(UpdateNothing, FRONT_END_STRINGS);
    DebugPrint("   Setup String System");
    DownloadAllTPages();
    TextureLoadOpen = 0;
}

void SetupFrontEnd() {
    SetLayoutOrigins();
    ForgetWidgets();
    ForgetScreenEngineTexts();
    ForgetTitleSprites();
    QuitPrompt = 0;
    FilePageState = 0;
    AnalogX = 0;
    KeyCharFrames = 0;
    PrepareRecordAtStart();

    DebugPrint("   Setup Vars");
    ClearMenuFunctions();
    RegisterButtonFunctions();
    RegisterOptionFunctions();
    RegisterScreenFunctions();
    DebugPrint("   Setup Functions");

    ForgetMenuScript();
    const char* name = MenuScriptName(Record->Language);
    if (!LoadMenuScript(name) && std::strcmp(name, MenuScriptName(0)) != 0)
        LoadMenuScript(MenuScriptName(0));
    DebugPrint("   Load Script");
}

uint32_t RunFrontEnd() {
    Link.link = 0;
    LinkRunning = 0;
    ScreenEngineState.LinkState = 0;
    MachineNumber = 0;
    LinkAborted = 0;
    DebugPrint("KX MENU SYSTEM");
    DebugPrint("Compiled at %s on %s", __TIME__, __DATE__);

    SetupFrontEndSystems();
    FrontEndSound.SetReverbDepth(0);
    SetupFrontEndResources();
    if (ScreenList == nullptr) {
        // Not even the first language's menus: there is nothing to show.
        Quit = 1;
        TearDown();
        return 0;
    }
    StartMenus();
    PadTypeCaptures = PAD_TYPE_CAPTURE_FRAMES;

    int32_t musicLevel = 0;
    // The last step stood still (linked, without a shared slot). The fade and the way out move
    // on with the steps that run, once between two of them: after one that stood still they wait
    // for the next that runs.
    bool stood = false;
    int32_t shownBoxes = 0;
    for (;;) {
        if (host::PumpMessage()) continue;
        if (AppActive == 0) {
            host::WaitMessage(100);
            continue;
        }
        if (Quit == 1) return 0;

        SetDrawMode3D();
        SetDrawMode2D();
        FrontEndSound.ServiceCommentary();
        FrontEndSound.ConvertNextSamplePiece();
        if (!stood) {
            if (FadeOutPass(musicLevel)) break;
            UpdateFade();
            shownBoxes = PanelBoxCount;
        }
        // A step that stood still built no boxes: those of the last step stay.
        PanelBoxCount = shownBoxes;
        SubmitPanelBoxes();

        EndFrontEndFrame();
        ResetPrimList();
        WaitInputFrame(RunFrontEndStep);
        stood = MenusStandStill();
        if (FrontEndFrameObserver != nullptr) FrontEndFrameObserver();

        DrawFrontEndPicture();
        DrawSprites();
        DrawStrings();
        if (FrontEndTexturePageView == 1) ShowTexturePages();
    }

    TearDown();
    return 0;
}

void RunFrontEndStep() {
    HandleFrontEndInput();
    if (MenusStandStill()) return;
    if (PadTypeCaptures > 0) {
        const uint16_t machine = MachineNumber < 2 ? MachineNumber.load() : 0;
        ScreenEngineState.PadType = PadType(CurrentPads[machine]);
        --PadTypeCaptures;
    }
    UpdateSprites();
    UpdateStrings();
}

uint32_t RunSequence() {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);
    const uint8_t kind = Record->SequenceKind;
    if (kind == SEQUENCE_CREDITS)
        SequenceRunnerPrograms.Credits();
    else
        SequenceRunnerPrograms.Hiscores();
    if (kind == SEQUENCE_GP_HISCORE_CREDITS || kind == SEQUENCE_ARCADE_HISCORE_CREDITS)
        SequenceRunnerPrograms.Credits();
    return 0;
}
