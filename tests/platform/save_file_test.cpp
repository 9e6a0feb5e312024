// The save file: loading in its good and bad shapes, writing safely, and the slot operations.
#include "platform/save_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/headless/file_controls.h"
#include "host/headless/headless.h"
#include "host/host.h"
#include "tests/support/support.h"
#include "tools/save_file_writer.h"

namespace {

namespace fs = std::filesystem;

// Copies the word out with memcpy because it need not be aligned: a slot is 3146 bytes (31460 /
// 10), so the word in slot 1 lies two bytes off the 4-byte grid of the one in slot 0. The image
// must reach at least to the end of that word, as no size is checked here.
uint32_t EmptyWordAt(const std::vector<uint8_t>& image, int32_t slot) {
    uint32_t word = 0;
    std::memcpy(&word, image.data() + slot * SAVE_SLOT_SIZE + offsetof(SaveSlot, Empty), 4);
    return word;
}

// Ten used slots named "SLOT0".."SLOT9", slot n's record seeded n + 100.
std::vector<tools::SaveSlotContents> TenUsedSlots() {
    std::vector<tools::SaveSlotContents> slots(SAVE_SLOT_COUNT);
    for (int32_t i = 0; i < SAVE_SLOT_COUNT; ++i) {
        slots[i].name = "SLOT" + std::to_string(i);
        slots[i].empty = 0;
        // The seeds run from 100 to 109, so a slot that landed in the wrong place shows up. None
        // of them equals 0xabab, the seed FillSlots leaves behind.
        slots[i].record.RandomSeed = static_cast<uint16_t>(i + 100);
    }
    return slots;
}

class SaveFileTest : public ::testing::Test {
protected:
    // Points the save code at this test's own directory and live record. StoreSaveSlot copies from
    // Record and LoadSaveSlot copies into it, so tests set and check the member record.
    void SetUp() override {
        host::SetDataRoot(dir.path());
        host::SetDebugSink(testing_support::CollectDebugText, &debugLines);
        Record = &record;
        FillSlots();
    }
    void TearDown() override {
        // A fresh load forgets a save file kept unread, so no later test inherits it.
        host::ClearFileFaults();
        // Removing whatever a test left at the path, even a directory or a link, lets the load
        // below take its create-a-blank-file way, which works once the faults are cleared.
        fs::remove_all(SavePath());
        LoadSaveGames();
        host::headless::ClearMessageBoxes();
        // The sink writes into debugLines, which dies with the fixture, so it is detached. This
        // comes after the load above, which still prints.
        host::SetDebugSink(nullptr, nullptr);
    }

    // Leaves slots that a load has to change. A slot found empty afterwards was emptied by that
    // load, because here the Empty word is 0 (in use), and the last name byte is set to zero so
    // the name can be read as a string.
    static void FillSlots() {
        // Slots as a previous run might have left them: in use, full of other bytes.
        std::memset(SaveSlots, 0xab, sizeof SaveSlots);
        for (SaveSlot& slot : SaveSlots) {
            slot.Empty = 0;
            slot.Name[SAVE_NAME_LENGTH - 1] = '\0';
        }
    }

    // Looks for the text anywhere within a line, so callers give only the part that matters. Lines
    // from earlier cases count too unless debugLines was cleared.
    bool Printed(const std::string& text) const {
        for (const std::string& line : debugLines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::string SavePath() const { return dir.File("save.dat"); }

    testing_support::TempDir dir;
    GameRecord record{};
    std::vector<std::string> debugLines;
};

struct LoadCase {
    const char* what;
    // Puts save.dat into the shape under test; the path is free when it runs.
    std::function<void(const testing_support::TempDir&)> prepare;
    int32_t result;     // -1: either
    int32_t held;       // slots 0..held-1 come from the file, the others are empty
    const char* debug;  // a text the load prints, or nullptr for none
};

// 31460 bytes that serve both as input and as the "old file" that later tests compare with byte
// for byte.
const std::vector<uint8_t> kTenSlots = tools::BuildSaveImage(TenUsedSlots());

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
// calling test goes on, marked as failed.
void WriteImage(const testing_support::TempDir& d, std::vector<uint8_t> image) {
    ASSERT_TRUE(tools::WriteFileBytes(d.File("save.dat"), image));
}

TEST_F(SaveFileTest, LoadsWhatTheFileHoldsAndEmptiesTheRest) {
    const LoadCase cases[] = {
        {"ten slots", [](auto& d) { WriteImage(d, kTenSlots); }, 1, 10, nullptr},
        {"empty file", [](auto& d) { WriteImage(d, {}); }, 1, 0, "holds 0 of 10 slots"},
        {"three slots and part of a fourth",
         [](auto& d) {
             // 3 * 3146 + 100 = 9538 bytes. The 100 bytes of the fourth slot are not a whole slot,
             // so slot 3 must come out empty rather than half filled.
             WriteImage(d, std::vector<uint8_t>(kTenSlots.begin(),
                                                kTenSlots.begin() + 3 * SAVE_SLOT_SIZE + 100));
         },
         1, 3, "holds 3 of 10 slots"},
        {"one byte short",
         [](auto& d) {
             // 31459 bytes hold nine whole slots, so a single missing byte costs the tenth slot
             // and no other.
             WriteImage(d, std::vector<uint8_t>(kTenSlots.begin(), kTenSlots.end() - 1));
         },
         1, 9, "holds 9 of 10 slots"},
        {"longer than ten slots",
         [](auto& d) {
             std::vector<uint8_t> image = kTenSlots;
             image.insert(image.end(), 50, 0x5a);
             WriteImage(d, image);
         },
         1, 10, "longer than 31460 bytes"},
        {"unreadable (a directory)", [](auto& d) { fs::create_directory(d.File("save.dat")); }, -1,
         0, nullptr},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Refilled for each case; otherwise slots emptied or loaded by the case before could pass
        // for this one's result.
        FillSlots();
        fs::remove_all(SavePath());
        c.prepare(dir);
        const int32_t result = LoadSaveGames();
        // The directory case has -1 here: its return value is left open and only the emptied slots
        // are checked.
        if (c.result >= 0) {
            EXPECT_EQ(result, c.result);
        }
        for (int32_t i = 0; i < SAVE_SLOT_COUNT; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            if (i < c.held) {
                // The unary plus makes a temporary copy of the value, so the test macro binds its
                // reference to that and not to the field inside the slot.
                EXPECT_EQ(+SaveSlots[i].Empty, 0u);
                EXPECT_STREQ(SaveSlots[i].Name, ("SLOT" + std::to_string(i)).c_str());
                EXPECT_EQ(+SaveSlots[i].Record.RandomSeed, i + 100);
            } else {
                EXPECT_EQ(+SaveSlots[i].Empty, SAVE_SLOT_EMPTY);
            }
        }
        if (c.debug) {
            EXPECT_TRUE(Printed(c.debug));
        } else if (c.held == SAVE_SLOT_COUNT) {
            // A full file of the right length loads without a word. The directory case gets to
            // neither branch, since it has no text and holds 0 slots.
            EXPECT_TRUE(debugLines.empty());
        }
        debugLines.clear();
    }
}

TEST_F(SaveFileTest, WithoutAFileCreatesABlankOne) {
    EXPECT_EQ(LoadSaveGames(), 0);
    EXPECT_TRUE(Printed("Creating Blank Save File...."));
    const std::vector<uint8_t> file = testing_support::ReadFileBytes(SavePath());
    ASSERT_EQ(file.size(), SAVE_FILE_SIZE);
    for (int32_t i = 0; i < SAVE_SLOT_COUNT; ++i) {
        // The file and the slots in memory are checked separately: a blank table in memory alone
        // would not show that it was written.
        EXPECT_EQ(EmptyWordAt(file, i), SAVE_SLOT_EMPTY) << "slot " << i;
        EXPECT_EQ(+SaveSlots[i].Empty, SAVE_SLOT_EMPTY);
    }
    EXPECT_FALSE(fs::exists(dir.File("save.tmp")));
}

TEST_F(SaveFileTest, ALoadedNameIsAlwaysTerminated) {
    std::vector<uint8_t> image = kTenSlots;
    // The name is at the start of the slot, so this fills its 30 bytes and leaves no terminator.
    // The load has to give up the last character, which makes 29.
    std::memset(image.data() + 4 * SAVE_SLOT_SIZE, 'Z', SAVE_NAME_LENGTH);
    WriteImage(dir, image);
    ASSERT_EQ(LoadSaveGames(), 1);
    EXPECT_EQ(std::string(SaveSlots[4].Name), std::string(29, 'Z'));
}

TEST_F(SaveFileTest, AnyEmptyValueButOneIsInUse) {
    std::vector<tools::SaveSlotContents> slots(3);
    // Only SAVE_SLOT_EMPTY marks a slot as empty, so 2 counts as in use just as 0 does.
    slots[0].empty = 2;
    slots[0].record.Track = 9;
    slots[1].empty = SAVE_SLOT_EMPTY;
    slots[1].record.Track = 4;
    slots[2].empty = 0;
    slots[2].record.Track = 7;
    ASSERT_TRUE(tools::WriteSaveFile(SavePath(), slots));
    ASSERT_EQ(LoadSaveGames(), 1);
    record.Track = 1;
    EXPECT_EQ(LoadSaveSlot(0), 1);
    EXPECT_EQ(record.Track, 9);
    // A refused load leaves the live record alone: Track is still the 9 from slot 0, not the 4
    // held in slot 1.
    EXPECT_EQ(LoadSaveSlot(1), 0);
    EXPECT_EQ(record.Track, 9);
    EXPECT_EQ(LoadSaveSlot(2), 1);
    EXPECT_EQ(record.Track, 7);
    EXPECT_EQ(LoadSaveSlot(-1), 0);
    EXPECT_EQ(LoadSaveSlot(SAVE_SLOT_COUNT), 0);
}

TEST_F(SaveFileTest, LoadingASlotBringsItsFieldsIntoRange) {
    SaveSlots[3].Record = GameRecord{};
    SaveSlots[3].Record.Track = 40;
    SaveSlots[3].Record.Driver1 = 90;
    SaveSlots[3].Record.Language = 9;
    // Track 40 and Driver1 90 are out of range and become 0, but the language is treated
    // differently: the live record keeps its 2, taking neither the slot's 9 nor a 0.
    record.Language = 2;
    ASSERT_EQ(LoadSaveSlot(3), 1);
    EXPECT_EQ(record.Track, 0);
    EXPECT_EQ(record.Driver1, 0);
    EXPECT_EQ(record.Language, 2);
    EXPECT_TRUE(Printed("Save slot 3:"));
    // The slot itself is kept as it was read.
    EXPECT_EQ(SaveSlots[3].Record.Track, 40);
}

TEST_F(SaveFileTest, StoringKeepsTwentyNineCharactersOfTheName) {
    record.RandomSeed = 777;
    // The name has 40 letters, 26 capitals and 14 small ones. The field is 30 bytes with its
    // terminator, so 26 + 3 = 29 letters remain, ending in "abc".
    StoreSaveSlot(6, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
    EXPECT_EQ(std::string(SaveSlots[6].Name), "ABCDEFGHIJKLMNOPQRSTUVWXYZabc");
    EXPECT_EQ(+SaveSlots[6].Empty, 0u);
    EXPECT_EQ(+SaveSlots[6].Record.RandomSeed, 777);

    StoreSaveSlot(6, "AB");
    // The initializer fills the rest of the array with zeros, so comparing all 30 bytes shows that
    // nothing of the longer name stored before is left behind "AB".
    const char expected[SAVE_NAME_LENGTH] = "AB";
    EXPECT_EQ(std::memcmp(SaveSlots[6].Name, expected, SAVE_NAME_LENGTH), 0);
}

TEST_F(SaveFileTest, StoreFirstEmptySlotTakesTheLowestEmptySlot) {
    SaveSlots[4].Empty = SAVE_SLOT_EMPTY;
    SaveSlots[7].Empty = SAVE_SLOT_EMPTY;
    record.RandomSeed = 55;
    EXPECT_EQ(StoreFirstEmptySlot("FIRST"), 1);
    EXPECT_STREQ(SaveSlots[4].Name, "FIRST");
    EXPECT_EQ(+SaveSlots[4].Empty, 0u);
    EXPECT_EQ(+SaveSlots[4].Record.RandomSeed, 55);
    EXPECT_EQ(+SaveSlots[7].Empty, SAVE_SLOT_EMPTY);

    // With 2 in its Empty word the last free slot counts as in use. The table is then full, and
    // the store must return 0 without touching this slot.
    SaveSlots[7].Empty = 2;
    const SaveSlot before = SaveSlots[7];
    EXPECT_EQ(StoreFirstEmptySlot("FULL"), 0);
    EXPECT_EQ(std::memcmp(&before, &SaveSlots[7], sizeof before), 0);
}

TEST_F(SaveFileTest, ClearingASlotKeepsItsNameAndRecord) {
    StoreSaveSlot(2, "KEEP");
    // Clearing changes the Empty word and leaves the name readable, yet LoadSaveSlot refuses the
    // slot from then on.
    ClearSaveSlot(2);
    EXPECT_EQ(+SaveSlots[2].Empty, SAVE_SLOT_EMPTY);
    EXPECT_STREQ(SaveSlots[2].Name, "KEEP");
    EXPECT_EQ(LoadSaveSlot(2), 0);
}

TEST_F(SaveFileTest, TheFirstAndLastSlotsClearToo) {
    for (const int32_t slot : {0, 9}) {
        StoreSaveSlot(slot, "EDGE");
        ClearSaveSlot(slot);
        EXPECT_EQ(+SaveSlots[slot].Empty, SAVE_SLOT_EMPTY) << slot;
    }
}

// Slots are numbered 0 to 9: any other number stores, loads and clears nothing (a number far off
// would otherwise reach memory that is not there at all).
TEST_F(SaveFileTest, ASlotNumberOutsideTheTableIsRefused) {
    std::vector<uint8_t> before(SAVE_FILE_SIZE);
    std::memcpy(before.data(), SaveSlots, SAVE_FILE_SIZE);
    record.RandomSeed = 4321;
    // -1 and 10 are the nearest numbers outside the table, where a bound wrong by one would show;
    // the other two are the extremes of the type.
    for (const int32_t slot : {INT32_MIN, INT32_MAX, -1, 10}) {
        SCOPED_TRACE(slot);
        StoreSaveSlot(slot, "OUTSIDE");
        ClearSaveSlot(slot);
        EXPECT_EQ(LoadSaveSlot(slot), 0);
        EXPECT_EQ(+record.RandomSeed, 4321);
        EXPECT_EQ(std::memcmp(SaveSlots, before.data(), SAVE_FILE_SIZE), 0);
    }
}

TEST_F(SaveFileTest, WritesTheSlotsAndReadsThemBack) {
    for (int32_t i = 0; i < SAVE_SLOT_COUNT; ++i) {
        record.RandomSeed = static_cast<uint16_t>(i * 1000);
        StoreSaveSlot(i, ("GAME " + std::to_string(i)).c_str());
    }
    // One cleared slot among used ones shows that the empty mark, and the name and record kept
    // under it, make the trip to the file and back.
    ClearSaveSlot(5);
    std::vector<uint8_t> memory(SAVE_FILE_SIZE);
    std::memcpy(memory.data(), SaveSlots, SAVE_FILE_SIZE);

    EXPECT_EQ(WriteSaveGames(), 1);
    EXPECT_EQ(testing_support::ReadFileBytes(SavePath()), memory);
    EXPECT_FALSE(fs::exists(dir.File("save.tmp")));

    // Zeroed slots read as in use with no name, so a match below can only come from the file, slot
    // 5's empty mark included.
    std::memset(SaveSlots, 0, sizeof SaveSlots);
    EXPECT_EQ(LoadSaveGames(), 1);
    EXPECT_EQ(std::memcmp(SaveSlots, memory.data(), SAVE_FILE_SIZE), 0);
}

struct WriteFailure {
    const char* what;
    std::function<void(const testing_support::TempDir&)> prepare;
    bool oldFileKept;  // save.dat is still the old file, byte for byte
    bool tempLeft;     // save.tmp is still there afterwards (it was not ours)
};

// The new data goes to save.tmp first and takes the place of save.dat only when complete. The
// cases break this at three points: creating the temporary file, filling it, and putting it in
// place.
TEST_F(SaveFileTest, AFailedWriteKeepsTheOldFile) {
    const WriteFailure failures[] = {
        {"temporary path is a directory", [](auto& d) { fs::create_directory(d.File("save.tmp")); },
         true, true},
        {"the disk is full",
         [](auto&) { host::FailGameFile(SAVE_TEMP_FILE_NAME, host::FileFault::Write); }, true,
         false},
        {"save.dat cannot be replaced",
         [](auto& d) {
             fs::remove(d.File("save.dat"));
             // A directory with something in it cannot be replaced by a file, so here the write
             // fails at its last step, after save.tmp was completed. That file must then be
             // removed again.
             fs::create_directories(d.File("save.dat/inside"));
         },
         false, false},
    };
    for (const WriteFailure& f : failures) {
        SCOPED_TRACE(f.what);
        fs::remove_all(SavePath());
        fs::remove_all(dir.File("save.tmp"));
        host::ClearFileFaults();
        // The old file has to exist before prepare runs, because the last case removes it to put a
        // directory there.
        WriteImage(dir, kTenSlots);
        f.prepare(dir);
        debugLines.clear();

        // Makes memory differ from the old file, so a write that got through by mistake would
        // change the bytes compared below.
        StoreSaveSlot(0, "NEWER");
        EXPECT_EQ(WriteSaveGames(), 0);
        EXPECT_TRUE(Printed("Save file not written"));
        if (f.oldFileKept) {
            EXPECT_EQ(testing_support::ReadFileBytes(SavePath()), kTenSlots);
        } else {
            EXPECT_TRUE(fs::is_directory(dir.File("save.dat/inside")));
        }
        // symlink_status looks at the path itself without following a link, so a dangling link
        // would count as a file left over too.
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.File("save.tmp"))), f.tempLeft);
    }
}

TEST_F(SaveFileTest, ASaveFileThatCannotBeReadIsKeptAndNeverWrittenOver) {
    testing_support::TempDir outside;
    WriteImage(outside, kTenSlots);
    const struct {
        const char* what;
        std::function<void()> prepare;
        bool keepsBytes;  // save.dat is a file whose bytes must survive
    } cases[] = {
        {"it cannot be opened", [] { host::FailGameFile(SAVE_FILE_NAME, host::FileFault::Open); },
         true},
        {"a read fails", [] { host::FailGameFile(SAVE_FILE_NAME, host::FileFault::Read); }, true},
        {"it is a directory", [&] { fs::create_directory(SavePath()); }, false},
        {"it is a FIFO", [&] { ASSERT_TRUE(testing_support::MakeFifo(SavePath())); }, false},
        {"it leads out of the data root",
         [&] { fs::create_symlink(outside.File("save.dat"), SavePath()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(SavePath());
        host::ClearFileFaults();
        host::headless::ClearMessageBoxes();
        // Only the fault cases start from a real file. The others create their own entry at the
        // path, which would fail if one were already there.
        if (c.keepsBytes) WriteImage(dir, kTenSlots);
        c.prepare();
        FillSlots();

        // Opening a FIFO for reading normally blocks until a writer appears, so the load runs
        // under a guard that fails the test instead of hanging it.
        ASSERT_TRUE(
            testing_support::ReturnsPromptly(SavePath(), [] { EXPECT_EQ(LoadSaveGames(), 0); }));
        for (const SaveSlot& slot : SaveSlots) EXPECT_EQ(+slot.Empty, SAVE_SLOT_EMPTY);
        const auto boxes = host::headless::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << "the player is told once";
        EXPECT_NE(boxes[0].text.find("save.dat cannot be read"), std::string::npos);
        EXPECT_FALSE(Printed("Creating Blank Save File"));

        // Nothing the player does in this run writes over it, and the shut-down says no more.
        host::ClearFileFaults();
        StoreSaveSlot(0, "NEWER");
        // With the faults cleared, save.dat is an ordinary readable file again in the first two
        // cases. The 0 therefore comes from what the failed load remembered, not from a new error.
        EXPECT_EQ(WriteSaveGames(), 0);
        WriteSaveGamesAtShutDown();
        EXPECT_EQ(host::headless::MessageBoxes().size(), 1u);
        if (c.keepsBytes) {
            EXPECT_EQ(testing_support::ReadFileBytes(SavePath()), kTenSlots);
        } else {
            // The directory, the FIFO or the link itself must still be there. Following the link
            // would find the regular file outside and give the wrong answer.
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(SavePath())));
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.File("save.tmp"))));
        EXPECT_EQ(testing_support::ReadFileBytes(outside.File("save.dat")), kTenSlots);
        debugLines.clear();
    }
    // Once it can be read again, the next run loads and writes it as ever.
    fs::remove_all(SavePath());
    WriteImage(dir, kTenSlots);
    EXPECT_EQ(LoadSaveGames(), 1);
    EXPECT_EQ(WriteSaveGames(), 1);
}

// Opening save.tmp through a link would write into the link's target: a file outside the root, a
// new file there, or the old save itself. The write must drop the link and use a fresh file.
TEST_F(SaveFileTest, ALinkedSaveTmpLeavesItsTargetAlone) {
    testing_support::TempDir outside;
    WriteImage(outside, kTenSlots);
    const struct {
        const char* what;
        std::string target;
    } links[] = {
        {"to a file outside", outside.File("save.dat")},
        {"to a file outside that does not exist yet", outside.File("new.dat")},
        {"to the save file itself", SavePath()},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.what);
        fs::remove_all(SavePath());
        fs::remove_all(dir.File("save.tmp"));
        WriteImage(dir, kTenSlots);
        fs::create_symlink(link.target, dir.File("save.tmp"));

        StoreSaveSlot(0, "NEWER");
        std::vector<uint8_t> memory(SAVE_FILE_SIZE);
        std::memcpy(memory.data(), SaveSlots, SAVE_FILE_SIZE);
        EXPECT_EQ(WriteSaveGames(), 1);
        // Had the link been moved into place as it was, save.dat would now be a link.
        EXPECT_FALSE(fs::is_symlink(SavePath()));
        EXPECT_EQ(testing_support::ReadFileBytes(SavePath()), memory);
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.File("save.tmp"))));
        EXPECT_EQ(testing_support::ReadFileBytes(outside.File("save.dat")), kTenSlots);
        EXPECT_FALSE(fs::exists(outside.File("new.dat")));
    }
}

TEST_F(SaveFileTest, AFailedSaveAtShutDownIsReported) {
    WriteImage(dir, kTenSlots);
    ASSERT_EQ(LoadSaveGames(), 1);
    StoreSaveSlot(0, "NEWER");
    host::FailGameFile(SAVE_TEMP_FILE_NAME, host::FileFault::Write);
    WriteSaveGamesAtShutDown();
    const auto boxes = host::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_NE(boxes[0].text.find("could not be written"), std::string::npos);
    EXPECT_EQ(testing_support::ReadFileBytes(SavePath()), kTenSlots);

    host::ClearFileFaults();
    host::headless::ClearMessageBoxes();
    // The second attempt runs without the fault and succeeds silently; the file now differs from
    // the old one because slot 0 holds "NEWER".
    WriteSaveGamesAtShutDown();
    EXPECT_TRUE(host::headless::MessageBoxes().empty());
    EXPECT_NE(testing_support::ReadFileBytes(SavePath()), kTenSlots);
}

}  // namespace
