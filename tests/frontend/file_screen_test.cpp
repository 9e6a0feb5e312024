// The file screen on the default menu script: choosing slots, typing and picking a name, the
// questions, the slow steps and what reaches save.dat, and a slot read from a damaged file.
#include "frontend/screens/file_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/content/content_tables.h"
#include "frontend/content/record_fields.h"
#include "frontend/content/text_table.h"
#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/menu_functions.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/engine/title_sprites.h"
#include "frontend/engine/widgets.h"
#include "frontend/screens/page_objects.h"
#include "host/files.h"
#include "host/headless/file_controls.h"
#include "host/host.h"
#include "platform/fonts.h"
#include "platform/input_queue.h"
#include "platform/key_presets.h"
#include "platform/pad_packet.h"
#include "platform/picture_offset.h"
#include "platform/save_file.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "tests/support/menu_screens.h"
#include "tests/support/support.h"
#include "tools/default_menus.h"
#include "tools/save_file_writer.h"

namespace {

// One-letter events let a list such as {S, L, S} read as a row of key presses.
constexpr uint32_t L = MENU_EVENT_LEFT;
constexpr uint32_t R = MENU_EVENT_RIGHT;
constexpr uint32_t U = MENU_EVENT_UP;
constexpr uint32_t D = MENU_EVENT_DOWN;
constexpr uint32_t S = MENU_EVENT_SELECT;

// Log of the sounds the page asked for, as "refuse <pan>" or "click <pan>". The hooks in SetUp
// capture nothing, so the log lives outside the fixture and outlasts a test; SetUp empties it.
std::vector<std::string> Sounds;

// The tests use the random seed as a marker: each gives its slots different seeds, so the seed
// read back tells whose record a slot holds.
uint16_t SeedOf(int32_t slot) {
    return SaveSlots[slot].Record.RandomSeed;
}

uint32_t EmptyFlag(int32_t slot) {
    return SaveSlots[slot].Empty;
}

// The key preset the bindings are a copy of, or -1.
int32_t ActivePreset() {
    // Tries the presets in order and wants every binding to match, so of two identical presets the
    // lower number is returned.
    for (int32_t p = 0; p < KEY_PRESET_COUNT; ++p) {
        bool same = true;
        for (int32_t i = 0; i < KEY_BINDING_COUNT; ++i)
            same = same && KeyBindings[i].load() == KeyPresets[p][i];
        if (same) return p;
    }
    return -1;
}

class FileScreenTest : public testing_support::MenuScreensTest {
protected:
    // Brings the file screen up as if just entered, with the load button selected and a known game
    // in the record. Sounds go to the log instead of being played.
    void SetUp() override {
        // A fatal assertion only leaves the function it stands in, so this wrapper is needed to
        // stop SetUp when the start fails in the base class.
        ASSERT_NO_FATAL_FAILURE(StartMenuScreens());
        record.Round = ROUND_NONE;
        record.Laps = 50;
        record.Fuel[0] = record.Fuel[1] = 50;
        record.SeasonRounds = 17;
        record.EffectMode = 2;
        // No slot in these tests carries seed 7, so finding it later means that nothing was loaded
        // over the record.
        record.RandomSeed = 7;
        // Every hook is made silent first; the two that the tests listen to are then replaced.
        FrontEndSound = SilentFrontEndSound();
        FrontEndSound.PlayRefuseSound = [](int32_t pan) {
            Sounds.push_back("refuse " + std::to_string(pan));
        };
        FrontEndSound.PlayClickSound = [](int32_t pan) {
            Sounds.push_back("click " + std::to_string(pan));
        };
        Sounds.clear();
        ASSERT_NO_FATAL_FAILURE(LinkMenus());
        InitFrontEndContent();
        MenuPads[0] = 0;
        CurrentScreen = FindScreen(FindSymbolNumber("scr_file"));
        // Fatal, because Run and Select use CurrentScreen without checking it.
        ASSERT_NE(CurrentScreen, nullptr);
        // Entering is set for the single frame that Select runs, so the page sees one entering
        // frame and ordinary ones after it.
        ScreenEngineState.Entering = 1;
        Select("file_load");
        ScreenEngineState.Entering = 0;
    }

    // Undoes the global changes even when a test stopped at a fatal assertion, so that a file
    // fault, a held pad button or a logging hook does not reach the next test.
    void TearDown() override {
        host::ClearFileFaults();
        FrontEndSound = SilentFrontEndSound();
        MenuPads[0] = 0;
        StopMenuScreens();
    }

    // save.dat from slot contents, read in as at start-up.
    void WriteSlots(const std::vector<tools::SaveSlotContents>& slots) {
        // An empty list gives a file whose slot 0 is empty, which is what StartTyping needs. Both
        // checks are fatal here only: a failure ends this helper, while the calling test runs on.
        ASSERT_TRUE(tools::WriteSaveFile(dir.File("save.dat"), slots));
        ASSERT_EQ(LoadSaveGames(), 1);
    }
    // A slot in use (its empty flag is 0) with the same laps, fuel and effect mode that SetUp
    // gives the current record. A test that needs other fields changes them in the result.
    static tools::SaveSlotContents Used(const char* name, uint16_t seed = 0) {
        tools::SaveSlotContents slot;
        slot.name = name;
        slot.empty = 0;
        slot.record.RandomSeed = seed;
        slot.record.Laps = 50;
        slot.record.Fuel[0] = slot.record.Fuel[1] = 50;
        slot.record.EffectMode = 2;
        return slot;
    }
    std::vector<uint8_t> FileBytes() const {
        return testing_support::ReadFileBytes(dir.File("save.dat"));
    }

    // One frame is the page's update followed by the text update, so the page texts can be checked
    // afterwards. The selected button is read afresh each frame, so a new selection counts from
    // the next one.
    void Run(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            update_file(0, 0, static_cast<uint32_t>(CurrentScreen->Selected));
            UpdateStrings();
        }
    }
    // Runs a frame after the change, because the page texts belong to the old button until the
    // page has been updated.
    void Select(const char* button) {
        CurrentScreen->Selected = FindSymbolNumber(button);
        Run();
    }
    // Events to the save page's button, a frame after each.
    void Save(std::initializer_list<uint32_t> events) {
        // The frame after each event lets the page show a new step before the next key arrives.
        // Save({S, L, S}) on a used slot opens the question, moves from "Cancel" to "O.K." and
        // confirms.
        for (uint32_t event : events) {
            file_save(event, 0, 0);
            Run();
        }
    }
    void Type(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) {
            // A typed character travels in bits 8 to 15 of the event word: 'A' is 65, so the event
            // is 65 * 256 = 16640. The cast to an unsigned byte keeps a character above 127 from
            // turning negative and filling the higher bits.
            file_save(static_cast<uint8_t>(*c) * 256u, 0, 0);
            Run();
        }
    }
    // Text 1 is the page's message line in most steps, but during a question it holds the answer
    // "O.K.".
    static std::string Message() { return PageTexts[1].Text; }
    static std::string Name() { return NameBuffer; }
    // Runs the page until its step is back at choosing a slot (a bounded number of frames).
    void Settle() {
        // The limit of 200 frames turns a page that is stuck in a step into a failed test instead
        // of an endless loop. No frame is run if the page is already choosing.
        for (int i = 0; i < 200 && FilePageState != FILE_CHOOSE_SLOT; ++i) Run();
        ASSERT_EQ(FilePageState, FILE_CHOOSE_SLOT);
    }
    // The empty slot 0 on the save page, typing a name.
    void StartTyping() {
        // Relies on the page standing on slot 0 in the choosing step, so a loop whose last round
        // ended elsewhere must call ResetFilePage first.
        Select("file_save");
        Save({S});
        ASSERT_EQ(FilePageState, FILE_TYPE_NAME);
    }
};

TEST_F(FileScreenTest, UpAndDownPickCharactersFromTheEndsAndThenFromTheLastPosition) {
    WriteSlots({});
    const struct {
        std::vector<uint32_t> events;
        const char* name;
    } cases[] = {
        {{U}, "A"},           {{D}, ":"},           {{D, D}, ","},
        {{U, R, U}, "AA"},     // a second position starts on the first one's character
        {{D, D, R, U}, ",,"},  // ... whichever way it was reached
        {{U, U, R, D}, "BB"}, {{D, R, U, U}, ":A"},  // ":" wraps to "A"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended while typing a name; without the reset, the first select would go
        // to that name instead of opening a new one.
        ResetFilePage();
        StartTyping();
        for (uint32_t event : c.events) Save({event});
        EXPECT_EQ(Name(), c.name);
    }
    // These two checks look at what the last case left, the name ":A", so they depend on the order
    // of the cases.
    EXPECT_EQ(PageTexts[3].Text, std::string(":"));  // the first position as shown
    EXPECT_EQ(PageTexts[5].Text, std::string("-"));  // and one not yet filled
}

TEST_F(FileScreenTest, TypingFillsEightPositionsAndTheEighthIsReplaced) {
    WriteSlots({});
    StartTyping();
    Type("Racer123");
    EXPECT_EQ(Name(), "Racer123");
    // The cursor counts from 0 and stays on 7 after the eighth character, which is why the "9"
    // typed next replaces the "3".
    EXPECT_EQ(NameCursor, 7);
    Type("9");
    EXPECT_EQ(Name(), "Racer129");
    EXPECT_EQ(NameCursor, 7);
    // Two steps left go from 7 to 5, where the "1" of "Racer129" stands. Typing there replaces
    // that one character and keeps the "29" behind it.
    Save({L, L});
    EXPECT_EQ(NameCursor, 5);
    Type("X");
    EXPECT_EQ(Name(), "RacerX29");
}

TEST_F(FileScreenTest, UpAndDownGoOnFromATypedCharacter) {
    WriteSlots({});
    StartTyping();
    Type("K");
    // After "K" the cursor is on the empty second position. The first up only starts it on the
    // character before, giving "KK"; the down then steps from K to J.
    Save({U});
    EXPECT_EQ(Name(), "KK");
    Save({D});
    EXPECT_EQ(Name(), "KJ");
    EXPECT_EQ(Message(), "SAVE:");
    EXPECT_EQ(PageTexts[1].X, 300);  // left of the name positions
}

TEST_F(FileScreenTest, RightOnTheLastPositionSavesAtOnceWithoutTheQuestion) {
    WriteSlots({});
    StartTyping();
    Type("ABCDEFGH");
    Save({R});
    EXPECT_EQ(FilePageState, FILE_SAVING);
    EXPECT_EQ(Message(), "SAVING FILE...");
    // Long enough for the write to be over, yet short enough for its result still to be on show;
    // Settle then waits the message out.
    Run(25);
    EXPECT_EQ(Message(), "Complete");
    Settle();
    // Reads the file back over the slots in memory, so the checks below speak for what was written
    // to disk.
    ASSERT_EQ(LoadSaveGames(), 1);
    EXPECT_NE(EmptyFlag(0), SAVE_SLOT_EMPTY);
    EXPECT_STREQ(SaveSlots[0].Name, "ABCDEFGH");
}

TEST_F(FileScreenTest, ACodeSavedAsANameSetsItsHiddenModeAfterTheSlotIsStored) {
    // Letter case counts. The capitals replace mode 0x010 with 0x001 rather than adding to it,
    // while the small letters are an ordinary name and leave 0x010 alone.
    const struct {
        const char* name;
        uint16_t after;
    } cases[] = {{"TORQUELL", 0x001}, {"torquell", 0x010}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSlots({});
        // Starting from a mode other than zero shows both outcomes: a code that replaces it, and a
        // slot that was stored while the old mode was still set.
        record.CheatMode = 0x010;
        StartTyping();
        Type(c.name);
        Save({R});
        Run(25);
        Settle();
        EXPECT_EQ(uint16_t{record.CheatMode}, c.after);
        EXPECT_EQ(uint16_t{SaveSlots[0].Record.CheatMode}, 0x010) << "stored before the code";
    }
}

TEST_F(FileScreenTest, SelectFinishesANameAndTheQuestionSavesIt) {
    WriteSlots({});
    StartTyping();
    Type("Ann");
    Save({S});  // the cursor stands on an empty position: the name is finished
    EXPECT_EQ(FilePageState, FILE_SAVE_QUESTION);
    EXPECT_EQ(PageTexts[1].Text, std::string("O.K."));
    EXPECT_EQ(PageTexts[2].Text, std::string("Cancel"));
    Save({L, S});
    Settle();
    EXPECT_STREQ(SaveSlots[0].Name, "Ann");
}

TEST_F(FileScreenTest, AnEmptyNameIsRefused) {
    WriteSlots({});
    StartTyping();
    // Drops whatever opening the page logged, so the comparison below demands exactly one sound,
    // the refusal.
    Sounds.clear();
    Save({S});
    EXPECT_EQ(FilePageState, FILE_CHOOSE_SLOT);
    EXPECT_EQ(Sounds, std::vector<std::string>{"refuse 15"});
    EXPECT_EQ(EmptyFlag(0), SAVE_SLOT_EMPTY);
}

TEST_F(FileScreenTest, AUsedSlotAsksWithItsOwnNameAndIsOverwrittenUnderIt) {
    WriteSlots({Used("FIRST", 1), Used("SECOND", 2)});
    // Stands for the game being played. Slot 1 must keep seed 2 after "Cancel" and take 99 only
    // after "O.K.", while slot 0 keeps seed 1 throughout.
    record.RandomSeed = 99;
    Select("file_save");
    EXPECT_EQ(Message(), "SAVE: FIRST");
    Save({R});
    EXPECT_EQ(Message(), "SAVE: SECOND");
    Save({S});
    EXPECT_EQ(FilePageState, FILE_SAVE_QUESTION);
    EXPECT_EQ(Name(), "SECOND");
    Save({S});  // "Cancel" is the start answer
    EXPECT_EQ(FilePageState, FILE_CHOOSE_SLOT);
    EXPECT_EQ(SeedOf(1), 2);
    Save({S, L, S});
    Settle();
    ASSERT_EQ(LoadSaveGames(), 1);
    EXPECT_STREQ(SaveSlots[1].Name, "SECOND");
    EXPECT_EQ(SeedOf(1), 99);
    EXPECT_EQ(SeedOf(0), 1);
}

TEST_F(FileScreenTest, ANameOfAnotherUsedSlotIsAlreadyUsedButADeletedSlotsIsNot) {
    // The same name in slot 1 both times; only the empty flag differs. A deleted slot still holds
    // its old name, so the comparison has to skip slots marked empty.
    const struct {
        uint32_t otherEmpty;
        uint8_t state;
    } cases[] = {{0, FILE_NAME_USED}, {SAVE_SLOT_EMPTY, FILE_SAVE_QUESTION}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.otherEmpty);
        auto other = Used("Fast");
        other.empty = c.otherEmpty;
        WriteSlots({tools::SaveSlotContents{}, other});
        ResetFilePage();
        StartTyping();
        Type("Fast");
        Save({S});
        EXPECT_EQ(FilePageState, c.state);
        if (c.state != FILE_NAME_USED) continue;
        EXPECT_EQ(Message(), "Already Used");
        EXPECT_EQ(PageTexts[1].Mode, WIDGET_PULSE);
        Save({S});  // back to typing, one position left
        EXPECT_EQ(FilePageState, FILE_TYPE_NAME);
        // "Fast" left the cursor on 4. Coming back from the message puts it on 3, so the "s"
        // replaces the "t".
        EXPECT_EQ(NameCursor, 3);
        Type("s");
        EXPECT_EQ(Name(), "Fass");
    }
}

TEST_F(FileScreenTest, ADeleteReachesTheFileOnlyWithTheNextSave) {
    WriteSlots({Used("GONE"), Used("KEPT")});
    const auto before = FileBytes();
    Select("file_delete");
    file_del(S, 0, 0);
    Run();
    EXPECT_EQ(FilePageState, FILE_DELETE_QUESTION);
    // Left moves the answer from "Cancel" to "O.K." and select confirms it. Both arrive before the
    // next frame, so the handler itself must keep the answer.
    file_del(L, 0, 0);
    file_del(S, 0, 0);
    Run();
    EXPECT_EQ(Message(), "DELETE: GONE");
    Settle();
    EXPECT_EQ(EmptyFlag(0), SAVE_SLOT_EMPTY);
    // The delete has so far changed only the slots in memory.
    EXPECT_EQ(FileBytes(), before);

    Select("file_save");
    Save({R, R});  // slot 2, empty
    Save({S});
    Type("New");
    Save({S, L, S});
    Settle();
    // The save was made for slot 2, but it carried the empty flag of slot 0 to the file as well.
    ASSERT_EQ(LoadSaveGames(), 1);
    EXPECT_EQ(EmptyFlag(0), SAVE_SLOT_EMPTY);
    EXPECT_STREQ(SaveSlots[0].Name, "GONE");  // a deleted slot keeps its name
    EXPECT_STREQ(SaveSlots[2].Name, "New");
}

TEST_F(FileScreenTest, SlotsEightAndNineAreNeitherShownNorChanged) {
    std::vector<tools::SaveSlotContents> slots(SAVE_SLOT_COUNT);
    slots[8] = Used("EIGHT", 8);
    slots[9] = Used("NINE", 9);
    WriteSlots(slots);
    const auto before = FileBytes();
    Select("file_save");
    // Seven steps reach slot 7 from slot 0; the other five must be refused without wrapping round
    // or moving on to slot 8.
    for (int i = 0; i < 12; ++i) Save({R});
    EXPECT_EQ(FileSlot, 7);
    EXPECT_EQ(Sounds.back(), "refuse 23");
    Save({S});
    Type("Last");
    Save({S, L, S});
    Settle();
    for (const PageText& t : PageTexts) {
        EXPECT_STRNE(t.Text, "EIGHT");
        EXPECT_STRNE(t.Text, "9:");
    }
    const auto after = FileBytes();
    // Fatal, because std::equal below is given no end for the second range and would read past a
    // shorter file.
    ASSERT_EQ(after.size(), before.size());
    // The slots lie one after another from the start of the file, so this is where slot 8 begins;
    // everything from there on must keep its bytes.
    const size_t tail = 8 * SAVE_SLOT_SIZE;
    EXPECT_TRUE(std::equal(before.begin() + tail, before.end(), after.begin() + tail));
}

TEST_F(FileScreenTest, LoadCopiesTheSlotAfterTheDelayAndEscDuringTheDelayCancelsIt) {
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc);
        auto slot = Used("LOADME", 321);
        slot.record.CtrlConfig = 3;
        WriteSlots({slot});
        record.RandomSeed = 7;
        ResetFilePage();
        Select("file_load");
        EXPECT_EQ(Message(), "LOAD: LOADME");
        // Select opens the question, left moves to "O.K." and select starts the load, all within
        // one frame.
        file_load(S, 0, 0);
        file_load(L, 0, 0);
        file_load(S, 0, 0);
        // Five frames are still inside the delay, before the slot is copied. The other branch runs
        // 20 more, 25 in all, after which the copy is done.
        Run(5);
        EXPECT_EQ(FilePageState, FILE_LOADING);
        EXPECT_EQ(Message(), "LOADING FILE...");
        if (esc) {
            // Held for one frame and then released, so the page meets a single press.
            MenuPads[0] = PAD_START;
            Run();
            MenuPads[0] = 0;
            EXPECT_EQ(FilePageState, FILE_CANCELLED);
            Run(40);
            EXPECT_EQ(FilePageState, FILE_CHOOSE_SLOT);
            EXPECT_EQ(+record.RandomSeed, 7);
        } else {
            Run(20);
            EXPECT_EQ(+record.RandomSeed, 321);
            EXPECT_EQ(Message(), "Complete");
            EXPECT_EQ(ScreenEngineState.SetupKept, 1);
            // The slot's control setting 3 must reach the key bindings as well as the record.
            EXPECT_EQ(ActivePreset(), 3);
        }
    }
}

TEST_F(FileScreenTest, AnEmptySlotCannotBeLoadedOrDeleted) {
    WriteSlots({});
    for (auto* button : {file_load, file_del}) {
        // Emptied for each button, so that each has to give its own single refusal.
        Sounds.clear();
        button(S, 0, 0);
        EXPECT_EQ(FilePageState, FILE_CHOOSE_SLOT);
        EXPECT_EQ(Sounds, std::vector<std::string>{"refuse 15"});
    }
}

TEST_F(FileScreenTest, AFailedWriteIsShownKeepsTheOldFileAndCanBeTriedAgain) {
    WriteSlots({Used("OLD", 5)});
    const auto before = FileBytes();
    // The fault hits the temporary file, not save.dat, whose bytes are compared with the old ones
    // below.
    host::FailGameFile(SAVE_TEMP_FILE_NAME, host::FileFault::Write);
    Select("file_save");
    // Right moves to slot 1, which is empty, so select goes straight to typing a name.
    Save({R, S});
    Type("Mine");
    Save({S, L, S});
    Run(22);
    EXPECT_EQ(Message(), "Save failed");
    Settle();
    EXPECT_EQ(FileBytes(), before);
    EXPECT_NE(EmptyFlag(1), SAVE_SLOT_EMPTY);  // still stored, for the next write

    host::ClearFileFaults();
    Save({S, L, S});  // the slot is in use now: overwrite it
    Run(22);
    EXPECT_EQ(Message(), "Complete");
    Settle();
    ASSERT_EQ(LoadSaveGames(), 1);
    EXPECT_STREQ(SaveSlots[1].Name, "Mine");
    EXPECT_STREQ(SaveSlots[0].Name, "OLD");
}

TEST_F(FileScreenTest, AFailedWriteIsWordedInEveryLanguage) {
    std::vector<std::string> seen;
    for (uint8_t language = 0; language < 5; ++language) {
        record.Language = language;
        // Sets up the finished step by hand with a failed result, which spares a failing save for
        // each language. The timer keeps the message up for the one frame that Select runs.
        FileOutcome = FILE_SAVE_FAILED;
        ScreenEngineState.MessageTimer = 2;
        FilePageState = FILE_FINISHED;
        Select("file_save");
        seen.push_back(Message());
        EXPECT_LE(Message().size(), static_cast<size_t>(TEXT_MAX_LENGTH));
    }
    EXPECT_EQ(seen[0], "Save failed");
    // Compares each wording with that of language 0 only; two other languages may share theirs.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[0]) << i;
}

// A slot of a damaged or hostile file: every byte of its record 0xFF, a name without an end.
TEST_F(FileScreenTest, ASlotWithEveryFieldOutOfRangeLoadsIntoASaneRecord) {
    // Starts from a well-formed image with one used slot and then spoils its name and record, so
    // the slot still counts as in use and can be chosen.
    std::vector<uint8_t> image = tools::BuildSaveImage({Used("x")});
    // Fills the whole name field and leaves no end mark. The message must still stop after the
    // eight characters of a name.
    std::memset(image.data(), 'Z', SAVE_NAME_LENGTH);
    // Slot 0 begins at the start of the image, so an offset within SaveSlot is also the offset in
    // the file.
    std::memset(image.data() + offsetof(SaveSlot, Record), 0xFF, sizeof(GameRecord));
    ASSERT_TRUE(tools::WriteFileBytes(dir.File("save.dat"), image));
    ASSERT_EQ(LoadSaveGames(), 1);
    PictureOffsetX = PictureOffsetY = 0;
    // Without the cache, CdMode 2 is not allowed after a load; the next test sets this to 1 and
    // expects the same mode to be kept.
    CachePresent = 0;
    ResetFilePage();
    Select("file_load");
    EXPECT_EQ(Message(), "LOAD: ZZZZZZZZ");
    file_load(S, 0, 0);
    file_load(L, 0, 0);
    file_load(S, 0, 0);
    Run(25);
    EXPECT_EQ(Message(), "Complete");

    const GameRecord& r = record;
    EXPECT_LE(r.Language, 5);
    EXPECT_LT(r.Team1, TEAM_COUNT);
    EXPECT_TRUE(r.Team2 == SECOND_CAR_NONE || (r.Team2 >= 0 && r.Team2 < TEAM_COUNT));
    EXPECT_TRUE(r.Driver1 >= 0 && r.Driver1 < DRIVER_COUNT);
    EXPECT_TRUE(r.Track == TRACK_NONE || r.Track < CIRCUIT_COUNT);
    EXPECT_LT(r.CtrlConfig, 8);
    EXPECT_LE(r.ScreenHistoryDepth, SCREEN_HISTORY_LENGTH);
    // Read as a signed byte, the allowed range is -40 to 40, since 216 is 256 - 40. The same holds
    // for ScreenY.
    EXPECT_TRUE(r.ScreenX <= 40 || r.ScreenX >= 216);
    EXPECT_TRUE(r.ScreenY <= 40 || r.ScreenY >= 216);
    EXPECT_NE(r.CdMode, 2);  // no commentary without its cache
    // Code that walks the play list up to its end mark would run out of the array if the load left
    // none in it.
    bool ended = false;
    for (int8_t entry : r.CdPlayList) ended = ended || entry == PLAY_LIST_END;
    EXPECT_TRUE(ended);
    EXPECT_LE(CdProgramLength, CD_PROGRAM_MAX);
    EXPECT_LE(ScreenEngineState.ChampionshipRounds, SEASON_ROUNDS);
    // Whatever the damaged control setting held, the bindings must be a full copy of one of the
    // presets.
    EXPECT_GE(ActivePreset(), 0);
}

TEST_F(FileScreenTest, ALoadedProgrammeAndChampionshipReachTheFrontEnd) {
    auto slot = Used("PROG");
    slot.record.CdPlayMode = 2;
    // Three entries and the end mark, which is not counted: the programme's length becomes 3 and
    // its last entry, at index 2, is 9.
    const int8_t programme[] = {4, 2, 9, PLAY_LIST_END};
    std::memcpy(slot.record.CdPlayList, programme, sizeof programme);
    slot.record.ArcadeMode = 0;
    slot.record.GameType = 1;
    slot.record.SeasonRounds = 6;
    slot.record.CdMode = 2;
    WriteSlots({slot});
    CachePresent = 1;
    ResetFilePage();
    Select("file_load");
    file_load(S, 0, 0);
    file_load(L, 0, 0);
    file_load(S, 0, 0);
    Run(25);
    CachePresent = 0;
    EXPECT_EQ(CdProgramLength, 3);
    EXPECT_EQ(CdProgram[2], 9);
    EXPECT_EQ(CdProgramCursor, 1);
    EXPECT_EQ(ScreenEngineState.ChampionshipRounds, 6);
    EXPECT_EQ(record.CdMode, 2);
}

}  // namespace
