// The file screen: choosing a slot, the load, save and delete questions, typing a name with the
// keyboard or with up and down, and the slow steps with their closing message.
#include "frontend/screens/file_screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frontend/content/content_tables.h"
#include "frontend/content/hidden_modes.h"
#include "frontend/content/text_table.h"
#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/hiscore/hiscore_tables.h"
#include "frontend/screens/button_steps.h"
#include "frontend/screens/page_objects.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/key_presets.h"
#include "platform/pad_packet.h"
#include "platform/save_file.h"

uint8_t FileSlot = 0;
uint8_t NameCursor = 0;
uint8_t DeleteChoice = 0, SaveChoice = 0, LoadChoice = 0;
char NameBuffer[16] = {};
uint8_t CharIndex[16] = {};
char MessageText[64] = {};
uint8_t FileOutcome = FILE_DONE;

namespace {

constexpr uint8_t STEP_DELAY_FRAMES = 20;   // before a load or save, and after a cancel
constexpr uint8_t MESSAGE_FRAMES = 40;      // the closing message
constexpr uint8_t START_REPEAT_FRAMES = 8;  // a held Esc cancels again this often
constexpr uint8_t CD_PLAY_PROGRAMMED = 2;

// Page slots.
enum : int32_t {
    TITLE,
    MESSAGE,
    ANSWER_CANCEL,
    NAME_CHARS,  // eight
    NAME_CURSOR = NAME_CHARS + FILE_NAME_LENGTH,
    SLOT_NUMBERS,  // eight
    SLOT_NAMES = SLOT_NUMBERS + FILE_SLOTS,
};
enum : int32_t { ARROWS = 0 };

uint16_t StartHeldFrames = 0;

uint8_t& State() {
    return FilePageState;
}

bool SlotEmpty(int32_t slot) {
    return SaveSlots[slot].Empty == SAVE_SLOT_EMPTY;
}

// The slot's name, at most eight characters and always ended (a slot read from the file may
// hold anything up to its bound).
const char* SlotName(int32_t slot) {
    static char name[FILE_NAME_LENGTH + 1];
    std::snprintf(name, sizeof name, "%.*s", FILE_NAME_LENGTH, SaveSlots[slot].Name);
    return name;
}

[[gnu::format(printf, 1, 2)]] void Message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(MessageText, sizeof MessageText, format, args);
    va_end(args);
}

// The two forms of a step's line: "<step>: Empty" or "<step>: <name>".
void SlotLine(int32_t stepText) {
    if (SlotEmpty(FileSlot))
        Message("%s: %s", Text(stepText), "Empty");
    else
        Message("%s: %s", Text(stepText), SlotName(FileSlot));
}

const char* OutcomeText() {
    const uint8_t language = Record->Language;
    switch (FileOutcome) {
        case FILE_SAVE_FAILED:
            return TextInLanguage(language, "Save failed", "Sauvegarde impossible",
                                  "Speichern fehlgeschlagen", "Error al guardar",
                                  "Salvataggio fallito");
        case FILE_LOAD_REFUSED:
            return TextInLanguage(language, "Damaged File", "Fichier endommag_", "Datei defekt",
                                  "Archivo da[ado", "File danneggiato");
        default:
            return Text(146);  // "Complete"
    }
}

// State 6: the closing message while the timer runs, then back to choosing a slot.
void FinishedStep() {
    uint8_t& timer = ScreenEngineState.MessageTimer;
    if (timer != 0) {
        Message("%s", OutcomeText());
        --timer;
    } else {
        State() = FILE_CHOOSE_SLOT;
    }
}

void BlankNamePositions() {
    for (int32_t i = 0; i < FILE_NAME_LENGTH; ++i) ShowText(NAME_CHARS + i, " ", 0, 0, WIDGET_DIM);
    ShowText(NAME_CURSOR, " ", 0, 0, WIDGET_DIM);
    std::memset(CharIndex, 0, sizeof CharIndex);
}

void LoadStep() {
    SlotLine(141);
    uint8_t& timer = ScreenEngineState.MessageTimer;
    if (State() == FILE_LOADING) {
        Message("%s...", Text(143));
        if (timer != 0) {
            --timer;
        } else {
            if (LoadSaveSlot(FileSlot)) {
                ApplyLoadedSlot();
                FileOutcome = FILE_DONE;
            } else {
                FrontEndSound.PlayRefuseSound(PAN_MIDDLE);
                FileOutcome = FILE_LOAD_REFUSED;
            }
            timer = MESSAGE_FRAMES;
            State() = FILE_FINISHED;
        }
    }
    if (State() == FILE_FINISHED) FinishedStep();
    BlankNamePositions();
}

// The typed name: its characters and "-" for the positions not yet filled.
void ShowNamePositions(bool shown) {
    for (int32_t i = 0; i < FILE_NAME_LENGTH; ++i) {
        if (!shown) {
            ShowText(NAME_CHARS + i, " ", 0, 0, WIDGET_DIM);
            continue;
        }
        const char c[2] = {NameBuffer[i] != '\0' ? NameBuffer[i] : '-', '\0'};
        ShowText(NAME_CHARS + i, c, 395 + 15 * i, 72, WIDGET_BRIGHT);
    }
    if (shown)
        ShowText(NAME_CURSOR, "v", 395 + 15 * NameCursor, 66, WIDGET_PULSE);
    else
        ShowText(NAME_CURSOR, " ", 0, 0, WIDGET_DIM);
}

void SaveStep() {
    uint8_t& timer = ScreenEngineState.MessageTimer;
    switch (State()) {
        case FILE_TYPE_NAME:
            Message("%s:", Text(144));
            break;
        case FILE_NAME_USED:
            Message("%s", Text(197));
            break;
        case FILE_SAVING:
            Message("%s...", Text(145));
            if (timer != 0) {
                --timer;
                break;
            }
            StoreSaveSlot(FileSlot, NameBuffer);
            CheckCheatCode(NameBuffer);
            // A failed write keeps the old file; the slot stays stored here, so the next save
            // (or the one at shut-down) writes it again.
            if (WriteSaveGames()) {
                FileOutcome = FILE_DONE;
            } else {
                FileOutcome = FILE_SAVE_FAILED;
                FrontEndSound.PlayRefuseSound(PAN_MIDDLE);
            }
            timer = MESSAGE_FRAMES;
            State() = FILE_FINISHED;
            FinishedStep();
            break;
        case FILE_FINISHED:
            FinishedStep();
            break;
        default:
            if (SlotEmpty(FileSlot))
                Message("%s: %s", Text(144), Text(186));
            else
                SlotLine(144);
            break;
    }
    ShowNamePositions(State() == FILE_TYPE_NAME);
}

void DeleteStep() {
    if (State() == FILE_DELETING) {
        SlotLine(147);
        // Only the slots in memory: the file has it with the next save or at shut-down.
        ClearSaveSlot(FileSlot);
        ScreenEngineState.MessageTimer = MESSAGE_FRAMES;
        FileOutcome = FILE_DONE;
        State() = FILE_FINISHED;
    } else if (State() == FILE_FINISHED) {
        FinishedStep();
    } else {
        SlotLine(147);
    }
    BlankNamePositions();
}

void ExitStep() {
    MessageText[0] = ' ';
    MessageText[1] = '\0';
    BlankNamePositions();
}

// Esc while a step is under way: the step is dropped, once per press and again while held.
void CancelOnStart() {
    ScreenEngineBlock& e = ScreenEngineState;
    if (!(MenuPads[0] & PAD_START)) {
        StartHeldFrames = 0;
        return;
    }
    const bool fresh = StartHeldFrames == 0;
    ++StartHeldFrames;
    if (State() == FILE_CHOOSE_SLOT) return;
    if (!fresh && StartHeldFrames % START_REPEAT_FRAMES != 0) return;
    e.Redraw = 1;
    // The press counts as held for the engine's back step: a quick press only cancels, a held
    // one goes back a screen when the engine's back repeat comes round.
    e.HeldEvent = MENU_EVENT_BACK;
    e.HoldFrames = 1;
    FrontEndSound.PlayRefuseSound(PAN_MIDDLE);
    e.MessageTimer = STEP_DELAY_FRAMES;
    State() = FILE_CANCELLED;
    DeleteChoice = SaveChoice = LoadChoice = 0;
    NameCursor = 0;
}

bool IsQuestion(uint8_t state) {
    return state == FILE_DELETE_QUESTION || state == FILE_LOAD_QUESTION ||
           state == FILE_SAVE_QUESTION;
}

// Left and right on the slot list.
void StepSlot(uint32_t event) {
    if (event == MENU_EVENT_LEFT) {
        if (FileSlot == 0) return StepRefused(event);
        --FileSlot;
    } else {
        if (FileSlot >= FILE_SLOTS - 1) return StepRefused(event);
        ++FileSlot;
    }
    StepMade(event);
}

// Left gives "O.K.", right "Cancel".
void StepAnswer(uint8_t& choice, uint32_t event) {
    const uint8_t wanted = event == MENU_EVENT_LEFT ? 1 : 0;
    if (choice == wanted) return StepRefused(event);
    choice = wanted;
    if (event == MENU_EVENT_LEFT)
        ScreenEngineState.ArrowFlashLeft = 1;
    else
        ScreenEngineState.ArrowFlashRight = 1;
    FrontEndSound.PlayClickSound(PAN_LEFT);
}

// The shared pattern of the load and delete buttons.
void QuestionButton(uint32_t event, uint8_t question, uint8_t& choice) {
    const bool asking = State() == question;
    if (event == MENU_EVENT_SELECT) {
        if (asking) {
            if (choice == 1) {
                if (question == FILE_LOAD_QUESTION) {
                    State() = FILE_LOADING;
                    ScreenEngineState.MessageTimer = STEP_DELAY_FRAMES;
                } else {
                    State() = FILE_DELETING;
                }
            } else {
                State() = FILE_CHOOSE_SLOT;
                FrontEndSound.PlayRefuseSound(PAN_MIDDLE);
            }
        } else if (SlotEmpty(FileSlot) || (question == FILE_LOAD_QUESTION &&
                                           (State() == FILE_LOADING || State() == FILE_FINISHED))) {
            FrontEndSound.PlayRefuseSound(PAN_MIDDLE);
        } else {
            State() = question;
            choice = 0;
        }
    } else if (event == MENU_EVENT_LEFT || event == MENU_EVENT_RIGHT) {
        if (asking)
            StepAnswer(choice, event);
        else
            StepSlot(event);
    }
}

// Up and down on the name position: an empty position starts next to the previous position's
// character (or at the ends of the list for the first), then steps one character with wrap.
void ChooseCharacter(uint32_t event) {
    const bool up = event == MENU_EVENT_UP;
    const int32_t pos = NameCursor < FILE_NAME_LENGTH ? NameCursor : FILE_NAME_LENGTH - 1;
    int32_t index = CharIndex[pos] % NAME_CHARACTER_COUNT;
    if (NameBuffer[pos] == '\0') {
        if (pos == 0)
            index = up ? NAME_CHARACTER_COUNT - 1 : 0;
        else
            index = (CharIndex[pos - 1] % NAME_CHARACTER_COUNT) + (up ? -1 : 1);
    }
    index = up ? index + 1 : index - 1;
    index = (index + 2 * NAME_CHARACTER_COUNT) % NAME_CHARACTER_COUNT;
    CharIndex[pos] = static_cast<uint8_t>(index);
    NameBuffer[pos] = NameCharacters[index];
    FrontEndSound.PlayClickSound(PAN_MIDDLE);
}

bool NameUsedByAnotherSlot() {
    for (int32_t slot = 0; slot < FILE_SLOTS; ++slot) {
        // A deleted slot keeps its name in the file, but the list shows it as empty.
        if (SlotEmpty(slot)) continue;
        if (std::strncmp(SaveSlots[slot].Name, NameBuffer, sizeof NameBuffer) == 0) return true;
    }
    return false;
}

void StartSaving() {
    NameCursor = 0;
    ScreenEngineState.MessageTimer = STEP_DELAY_FRAMES;
    State() = FILE_SAVING;
}

void SelectOnSavePage() {
    switch (State()) {
        case FILE_TYPE_NAME:
            if (NameCursor < FILE_NAME_LENGTH - 1 && NameBuffer[NameCursor] != '\0') {
                ++NameCursor;
            } else if (NameCursor == 0 && NameBuffer[0] == '\0') {
                FrontEndSound.PlayRefuseSound(PAN_MIDDLE);
                State() = FILE_CHOOSE_SLOT;
                NameCursor = 0;
            } else if (NameUsedByAnotherSlot()) {
                State() = FILE_NAME_USED;
                FrontEndSound.PlayRefuseSound(PAN_MIDDLE);
            } else {
                State() = FILE_SAVE_QUESTION;
                SaveChoice = 0;
                NameCursor = 0;
                ScreenEngineState.MessageTimer = STEP_DELAY_FRAMES;
            }
            break;
        case FILE_SAVE_QUESTION:
            if (SaveChoice == 1) {
                StartSaving();
            } else {
                State() = FILE_CHOOSE_SLOT;
                FrontEndSound.PlayRefuseSound(PAN_MIDDLE);
            }
            break;
        case FILE_NAME_USED:
            State() = FILE_TYPE_NAME;
            if (NameCursor > 0) --NameCursor;
            break;
        case FILE_SAVING:
            FrontEndSound.PlayRefuseSound(PAN_MIDDLE);
            break;
        default:
            std::memset(NameBuffer, 0, sizeof NameBuffer);
            NameCursor = 0;
            if (SlotEmpty(FileSlot)) {
                State() = FILE_TYPE_NAME;
            } else {
                // The save overwrites the slot under its own name.
                std::memcpy(NameBuffer, SlotName(FileSlot), FILE_NAME_LENGTH);
                State() = FILE_SAVE_QUESTION;
            }
            break;
    }
}

}  // namespace

void ResetFilePage() {
    FilePageState = FILE_CHOOSE_SLOT;
    FileSlot = 0;
    NameCursor = 0;
    DeleteChoice = SaveChoice = LoadChoice = 0;
    std::memset(NameBuffer, 0, sizeof NameBuffer);
    std::memset(CharIndex, 0, sizeof CharIndex);
    std::memset(MessageText, 0, sizeof MessageText);
    FileOutcome = FILE_DONE;
    StartHeldFrames = 0;
}

void file_load(uint32_t event, uint32_t, uint32_t) {
    QuestionButton(event, FILE_LOAD_QUESTION, LoadChoice);
}

void file_del(uint32_t event, uint32_t, uint32_t) {
    QuestionButton(event, FILE_DELETE_QUESTION, DeleteChoice);
}

void file_save(uint32_t event, uint32_t, uint32_t) {
    const char typed = static_cast<char>((event >> 8) & 0xFF);
    if (typed != '\0') {
        if (State() != FILE_TYPE_NAME || NameCursor >= FILE_NAME_LENGTH) return;
        NameBuffer[NameCursor] = typed;
        // Up and down go on from a typed character as from one they chose.
        if (const char* at = std::strchr(NameCharacters, typed))
            CharIndex[NameCursor] = static_cast<uint8_t>(at - NameCharacters);
        if (NameCursor < FILE_NAME_LENGTH - 1) ++NameCursor;
        FrontEndSound.PlayClickSound(PAN_RIGHT);
        return;
    }
    switch (event) {
        case MENU_EVENT_SELECT:
            SelectOnSavePage();
            break;
        case MENU_EVENT_LEFT:
            if (State() == FILE_SAVE_QUESTION) {
                StepAnswer(SaveChoice, event);
            } else if (State() == FILE_TYPE_NAME) {
                if (NameCursor == 0) return StepRefused(event);
                --NameCursor;
                StepMade(event);
            } else {
                StepSlot(event);
            }
            break;
        case MENU_EVENT_RIGHT:
            if (State() == FILE_SAVE_QUESTION) {
                StepAnswer(SaveChoice, event);
            } else if (State() == FILE_TYPE_NAME) {
                if (NameCursor >= FILE_NAME_LENGTH - 1) {
                    StartSaving();  // the last position: saved at once, no question
                } else if (NameBuffer[NameCursor] != '\0') {
                    ++NameCursor;
                    StepMade(event);
                } else {
                    StepRefused(event);
                }
            } else {
                StepSlot(event);
            }
            break;
        case MENU_EVENT_UP:
        case MENU_EVENT_DOWN:
            if (State() == FILE_TYPE_NAME) ChooseCharacter(event);
            break;
        default:
            break;
    }
}

void update_file(uint32_t, uint32_t, uint32_t) {
    ScreenEngineBlock& e = ScreenEngineState;
    StartPage();
    if (e.Entering) NameCursor = 0;
    if (FileSlot >= FILE_SLOTS) FileSlot = 0;
    if (State() == FILE_CANCELLED) State() = FILE_CHOOSE_SLOT;

    ShowTitleText(TITLE, Text(138), 414, 46, WIDGET_BRIGHT);
    const MenuButton* selected = SelectedButton();
    const auto is = [selected](const char* name) {
        return selected != nullptr && selected == PageButton(name);
    };
    bool arrows = true;
    if (is("file_load")) {
        LoadStep();
    } else if (is("file_save")) {
        SaveStep();
    } else if (is("file_delete")) {
        DeleteStep();
    } else {
        arrows = false;
        ExitStep();
    }
    ShowArrows(ARROWS, 284, 518, 70, 10, arrows, WIDGET_MID);

    const uint8_t state = State();
    if (IsQuestion(state)) {
        const uint8_t choice = state == FILE_DELETE_QUESTION ? DeleteChoice
                               : state == FILE_LOAD_QUESTION ? LoadChoice
                                                             : SaveChoice;
        ShowText(MESSAGE, Text(149), 364, 72, choice == 1 ? WIDGET_BRIGHT : WIDGET_DIM);
        ShowText(ANSWER_CANCEL, Text(150), 464, 72, choice == 0 ? WIDGET_BRIGHT : WIDGET_DIM);
    } else {
        // While a name is typed the line's label stands left of the name positions, whose
        // first starts at 395 (centred, the label would run into them in every language).
        if (state == FILE_TYPE_NAME && is("file_save"))
            ShowText(MESSAGE, MessageText, 300, 72, WIDGET_BRIGHT, MenuFont, ALIGN_LEFT);
        else
            ShowText(MESSAGE, MessageText[0] != '\0' ? MessageText : " ", 414, 72,
                     state == FILE_NAME_USED ? WIDGET_PULSE : WIDGET_BRIGHT);
        ShowText(ANSWER_CANCEL, " ", 464, 72, WIDGET_DIM);
    }

    for (int32_t slot = 0; slot < FILE_SLOTS; ++slot) {
        const bool chosen = slot == FileSlot;
        const int32_t y = 88 + 10 * slot;
        ShowTextF(SLOT_NUMBERS + slot, 290, y, chosen ? WIDGET_BRIGHT : WIDGET_MID,
                  "%d:", slot + 1);
        const char* name = SlotEmpty(slot) ? "Empty" : SlotName(slot);
        ShowText(SLOT_NAMES + slot, name[0] != '\0' ? name : " ", 316, y,
                 chosen ? WIDGET_PULSE : WIDGET_DIM, MenuFont, ALIGN_LEFT);
    }

    PanelBoxes[0] = PanelBox{};  // nothing stands below the buttons
    DrawPanelFrames();
    SetPanelBoxCount(3);

    CancelOnStart();
}

void ApplyLoadedSlot() {
    GameRecord& r = *Record;
    ScreenEngineBlock& e = ScreenEngineState;
    e.SetupKept = 1;
    // A slot saved before the hiscore tables were kept holds them as zero bytes.
    MendUnwrittenHiscores(r.Hiscores);
    // The CD page's programme from the loaded list: its end mark, the first entry that is no
    // music number, or its longest length ends it.
    for (int8_t& entry : CdProgram) entry = PLAY_LIST_END;
    CdProgramLength = 0;
    if (r.CdPlayMode == CD_PLAY_PROGRAMMED) {
        while (CdProgramLength < CD_PROGRAM_MAX && r.CdPlayList[CdProgramLength] >= 0 &&
               r.CdPlayList[CdProgramLength] < MUSIC_COUNT) {
            CdProgram[CdProgramLength] = r.CdPlayList[CdProgramLength];
            ++CdProgramLength;
        }
        CdProgramCursor = 1;
        CdProgramTop = 0;
    }
    e.ChampionshipRounds =
        r.ArcadeMode == 0 && r.GameType == 1 ? r.SeasonRounds : uint8_t{SEASON_ROUNDS};
    if (!CachePresent && r.CdMode == 2) r.CdMode = 1;
    SelectKeyPreset(r.CtrlConfig);
    FrontEndSound.StopVoice(VOICE_FE_BEEP);
    FrontEndSound.SetVoicePitch(VOICE_FE_BEEP, 255);
    FrontEndSound.PlayVoice(VOICE_FE_BEEP);
}
