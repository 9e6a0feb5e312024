// Resource sets and the file table: lookups, destinations, caching, and bad files refused.
#include "platform/resource_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/headless/file_controls.h"
#include "host/host.h"
#include "platform/memory_pool.h"
#include "platform/screen_picture.h"
#include "tests/support/data_root_pool.h"
#include "tests/support/support.h"
#include "tools/resource_set_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Kilobytes handed to StartPool for each test. ASizeThatDoesNotFitTheMemoryLeftFailsTheLoad also
// derives its oversized entry from this value, so that entry stays larger than the pool if the
// number changes.
constexpr uint32_t POOL_KB = 2048;

// Byte i is seed + i * 7, cut to 8 bits, so Pattern(4, 9) is 9, 16, 23, 30. Two different seeds
// differ at every position, which lets a comparison tell one entry's bytes from another's.
Bytes Pattern(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// A hand-made directory entry: name, NUL, size, offset.
Bytes Entry(const std::string& name, uint32_t size, uint32_t offset) {
    Bytes out(name.begin(), name.end());
    out.push_back(0);
    for (uint32_t v : {size, offset}) {
        // The numbers go out lowest byte first, so a size of 100 becomes 100, 0, 0, 0. An entry
        // therefore takes the name's length plus 9 bytes, and Entry("A", 1, 0) is 10 bytes long.
        // The byte positions expected in the refusal lines below rest on that.
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
    }
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Gives each test a fresh pool and an INGAME directory to put set files in. WriteSet makes
// well-formed pairs of files through the writer tool, while WriteRaw stores any bytes under a full
// file name, which is how the damaged files are made.
class ResourceSetTest : public testing_support::DataRootPoolTest {
protected:
    void SetUp() override {
        // The pool has to be started before the directory is set, because a pool reset empties
        // ResourceDir. The messages are cleared last so that a test sees none from the setup.
        StartPool(POOL_KB);
        SetResourceDir("INGAME");
        messages.clear();
    }
    void TearDown() override { StopPool(); }

    void WriteSet(const std::string& name, const std::vector<tools::ResourceEntry>& entries) {
        std::string error;
        // A failed ASSERT leaves only this helper, not the test that called it. The test then goes
        // on without the files, and its own checks fail after this one.
        ASSERT_TRUE(tools::WriteResourceSet(dir.File("INGAME"), name, entries, &error)) << error;
    }
    void WriteRaw(const std::string& name, const Bytes& bytes) {
        // Leaves a valid set named UNUSED, with the single entry U, beside the raw file.
        // BadFilesAreRefusedWithoutReadingPastThem opens that set between its loads, so the name
        // and the call must stay. Its result is not checked here.
        tools::WriteResourceSet(dir.File("INGAME"), "UNUSED", {{"U", Pattern(4, 9)}});
        ASSERT_TRUE(tools::WriteBytes(dir.File("INGAME/" + name), bytes));
    }
    static int32_t OpenSlots() {
        int32_t open = 0;
        // A null pointer marks a free slot, so the sum is the number of files still open. Tests
        // expect 0 after a load, whether it succeeded or failed.
        for (FILE* file : FileTable) open += file != nullptr;
        return open;
    }
};

TEST_F(ResourceSetTest, SetResourceDirDropsOneLeadingBackslashAndEndsWithOne) {
    // 62 characters is the longest name that still has room for the added backslash, giving 63 in
    // all. The same name already ending in a backslash is also 63 long and passes, since no second
    // one is added. 63 letters would need 64 characters and are refused.
    const std::string fits(62, 'D');
    const struct {
        std::string given;
        std::string expected;
    } cases[] = {
        {"\\INGAME", "INGAME\\"},
        {"INGAME\\", "INGAME\\"},
        {"FRONTEND", "FRONTEND\\"},
        {"", ""},
        {"\\", ""},
        {"\\\\HISCORE", "\\HISCORE\\"},
        {fits, fits + "\\"},
        {fits + "\\", fits + "\\"},
        {fits + "D", ""},
        {std::string(200, 'D'), ""},
    };
    for (const auto& c : cases) {
        // A different directory is set first, so an expected empty string shows that the call
        // cleared ResourceDir and did not merely leave it alone.
        SetResourceDir("OLD");
        SetResourceDir(c.given.c_str());
        EXPECT_EQ(std::string(ResourceDir), c.expected) << c.given;
    }
    EXPECT_TRUE(Logged("Resource directory too long: " + fits + "D"));
}

TEST_F(ResourceSetTest, LookupIsCaseInsensitiveAndNeedsTheWholeName) {
    const Bytes party = Pattern(100, 1);
    WriteSet("SPRITES", {{"PARTY.SPR", party}});

    // Both names are given in lower case while the set was written in upper case. CurrentSet then
    // holds the upper-case form, whatever the caller typed.
    uint8_t* block = LoadResource("sprites", "party.spr", RES_POOL);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + 100), party);
    EXPECT_EQ(DatLength, 100u);
    EXPECT_STREQ(CurrentSet, "SPRITES");
    // 100 is already a multiple of 4, so the top moves by exactly the entry's size.
    // EachDestinationGetsTheBytes shows the rounding with 10 bytes.
    EXPECT_EQ(Pool.PoolTop, block + 100);

    // PARTY is only the beginning of PARTY.SPR, so a comparison that stopped at the end of the
    // shorter name would wrongly find it. The search runs on the directory that the load above
    // left current.
    EXPECT_EQ(FindResource("PARTY"), 0);
    EXPECT_TRUE(Logged("Cannot find PARTY within resource file SPRITES"));
    // The caller's own text is left as it was.
    char name[] = "Party.Spr";
    // A successful search returns 1 and leaves its answer in ResSize and ResOffset, which hold the
    // values of the latest hit.
    EXPECT_EQ(FindResource(name), 1);
    EXPECT_STREQ(name, "Party.Spr");
    EXPECT_EQ(ResSize, 100u);
    EXPECT_EQ(ResOffset, 0u);
    EXPECT_EQ(OpenSlots(), 0);
}

TEST_F(ResourceSetTest, FirstEqualNameWinsAndDatLengthEndsAtTheLastEntry) {
    WriteSet("DATA",
             {{"a.bin", Pattern(10, 1)}, {"B.BIN", Pattern(20, 2)}, {"A.BIN", Pattern(6, 3)}});
    OpenResourceSet("data");
    // The entries lie end to end at offsets 0, 10 and 30, so the last one ends at 30 + 6 = 36.
    // DatLength comes from the directory alone, since opening the set is all that has happened so
    // far.
    EXPECT_EQ(DatLength, 36u);
    // Names are compared without regard to case, so a.bin and A.BIN are duplicates. Size 10 at
    // offset 0 is the first of them; the later one would give size 6 at offset 30.
    ASSERT_EQ(FindResource("a.bin"), 1);
    EXPECT_EQ(ResSize, 10u);
    EXPECT_EQ(ResOffset, 0u);
    ASSERT_EQ(FindResource("B.BIN"), 1);
    EXPECT_EQ(ResSize, 20u);
    EXPECT_EQ(ResOffset, 10u);
}

TEST_F(ResourceSetTest, EachDestinationGetsTheBytes) {
    const Bytes small = Pattern(10, 5);
    WriteSet("DATA", {{"SMALL", small}});

    uint8_t* top = Pool.PoolTop;
    // Scratch data is placed at the pool top without moving it, so the next scratch or pool load
    // lands on the same address and overwrites it. A caller has to be done with the bytes before
    // then.
    uint8_t* scratch = LoadResource("DATA", "SMALL", RES_SCRATCH);
    EXPECT_EQ(scratch, top);
    EXPECT_EQ(LoadResource("DATA", "SMALL", 7), top) << "any other value is scratch too";
    EXPECT_EQ(Pool.PoolTop, top) << "scratch is not reserved";
    EXPECT_EQ(Bytes(scratch, scratch + 10), small);

    uint8_t* block = LoadResource("DATA", "SMALL", RES_POOL);
    EXPECT_EQ(block, top);
    // Pool blocks are rounded up to a multiple of 4, so 10 bytes take 12. DatLength and ResSize
    // are not rounded.
    EXPECT_EQ(Pool.PoolTop, top + 12);

    uint8_t* floor = Pool.TrashFloor;
    uint8_t* trash = LoadResource("DATA", "SMALL", RES_TRASH);
    // Trash blocks grow downward from TrashFloor, also in steps of 4, so the 10 bytes start 12
    // below the old floor.
    EXPECT_EQ(trash, floor - 12);
    // The first trash block is the directory buffer PathBuffer, taken when the pool starts. An
    // otherwise unused pool therefore counts 1, and one load into the trash makes it 2.
    EXPECT_EQ(Pool.TrashCount, 2);
    EXPECT_EQ(Bytes(trash, trash + 10), small);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ResourceSetTest, ScreenPictureTakesOnlyAnEntryOfItsOwnSize) {
    WriteSet("PICTURES", {{"TITLE", Pattern(ScreenPictureSize(), 9)},
                          {"SHORT", Pattern(ScreenPictureSize() - 2, 4)}});
    EXPECT_EQ(LoadResource("PICTURES", "TITLE", RES_SCREEN), nullptr) << "no buffer yet";

    ASSERT_EQ(CreateScreenPicture(), 1);
    uint8_t* picture = ScreenPictureBuffer();
    // Read after the picture buffer has been created, so the check at the end covers only the
    // loads: a screen load must not reserve pool memory, whether it succeeds or is refused.
    uint8_t* top = Pool.PoolTop;
    EXPECT_EQ(LoadResource("PICTURES", "TITLE", RES_SCREEN), picture);
    EXPECT_EQ(Bytes(picture, picture + ScreenPictureSize()), Pattern(ScreenPictureSize(), 9));

    EXPECT_EQ(LoadResource("PICTURES", "SHORT", RES_SCREEN), nullptr);
    EXPECT_TRUE(Logged("Resource SHORT is not a screen picture"));
    // TITLE begins with byte 9 and SHORT with byte 4, so the first byte is enough to tell whether
    // the refused entry was copied over the picture.
    EXPECT_EQ(picture[0], Pattern(1, 9)[0]) << "the picture is left as it was";
    EXPECT_EQ(Pool.PoolTop, top);
    FreeScreenPicture();
}

TEST_F(ResourceSetTest, ScratchMustFitBelowTheTrashBlocks) {
    WriteSet("DATA", {{"BIG", Pattern(5000, 1)}});
    // Leaves 4996 bytes between the pool top and the lowest trash block, 4 fewer than the entry
    // needs.
    AllocMemory(static_cast<uint32_t>(Pool.TrashFloor - Pool.PoolTop) - 4996);
    EXPECT_EQ(LoadResource("DATA", "BIG", RES_SCRATCH), nullptr);
    EXPECT_TRUE(Logged("No room for resource BIG at the pool top"));
    // The directory buffer is the trash block just above the gap. The 4 bytes too many would land
    // on its start, which holds the first entry's name, BIG and its NUL, hence the comparison of 4
    // bytes.
    EXPECT_EQ(std::memcmp(PathBuffer, "BIG", 4), 0) << "the directory buffer is untouched";
    AllocMemory(0);
    // Moving the top down by 4 widens the gap from 4996 to 5000 bytes, the size of the entry, so
    // the limit itself is accepted.
    SetMemoryTop(Pool.PoolTop - 4);
    EXPECT_NE(LoadResource("DATA", "BIG", RES_SCRATCH), nullptr) << "exactly enough room";
}

TEST_F(ResourceSetTest, CachedSetServesLoadsFromMemoryUntilUncached) {
    const Bytes party = Pattern(100, 3);
    WriteSet("SPRITES", {{"FIRST", Pattern(8, 1)}, {"PARTY.SPR", party}});
    uint8_t* floor = Pool.TrashFloor;

    CacheResourceSet("SPRITES");
    EXPECT_TRUE(Logged("Caching Resource SPRITES"));
    ASSERT_NE(ResourceCache, nullptr);
    EXPECT_EQ(Pool.TrashCount, 2);
    // The whole .DAT is held as one trash block: 8 + 100 = 108 bytes, already a multiple of 4.
    // PARTY.SPR starts at offset 8 in it, so the load below also shows that the entry's offset is
    // applied to the cache.
    EXPECT_EQ(ResourceCache, floor - 108);

    // With the .DAT gone the load can only come from the cache.
    ASSERT_TRUE(host::RemoveGameFile("INGAME\\SPRITES.DAT"));
    uint8_t* block = LoadResource("SPRITES", "PARTY.SPR", RES_POOL);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + 100), party);

    UncacheResourceSet();
    EXPECT_EQ(ResourceCache, nullptr);
    EXPECT_EQ(Pool.TrashCount, 1);
    EXPECT_EQ(Pool.TrashFloor, floor);
    EXPECT_EQ(Pool.TrashStart[0], PathBuffer);
    // The directory is still current after uncaching, so the name is found and the load fails only
    // when it goes back to the removed .DAT.
    EXPECT_EQ(LoadResource("SPRITES", "PARTY.SPR", RES_POOL), nullptr);
    EXPECT_TRUE(Logged("Cannot open resource INGAME\\SPRITES.DAT"));
    EXPECT_EQ(OpenSlots(), 0);
}

TEST_F(ResourceSetTest, SecondCacheIsFreedFirstAndTheEarlierOneStaysUntilReset) {
    WriteSet("ONE", {{"X", Pattern(40, 1)}});
    WriteSet("TWO", {{"Y", Pattern(60, 2)}});
    CacheResourceSet("ONE");
    uint8_t* first = ResourceCache;
    CacheResourceSet("TWO");
    EXPECT_TRUE(Logged("Cannot CACHE more than one resource!"));
    // The second request is reported but still carried out. The trash then holds the directory
    // buffer, the copy of ONE and the copy of TWO, and ResourceCache points at TWO.
    EXPECT_EQ(Pool.TrashCount, 3);
    EXPECT_NE(ResourceCache, first);

    UncacheResourceSet();
    EXPECT_EQ(Pool.TrashCount, 2);
    // Only the block ResourceCache points at is freed. The copy of ONE keeps its place in the
    // trash with nothing referring to it as the cache, so the second uncache finds nothing to free
    // and just the pool reset gets the memory back.
    EXPECT_EQ(Pool.TrashStart[1], first);
    UncacheResourceSet();
    EXPECT_EQ(Pool.TrashCount, 2) << "nothing is cached any more";

    InitMemoryPool(nullptr, 0);
    EXPECT_EQ(Pool.TrashCount, 1);
    EXPECT_EQ(ResourceCache, nullptr);
    EXPECT_STREQ(CurrentSet, "");
}

TEST_F(ResourceSetTest, SetThatCannotBeReadCountsAsEmptyAndIsNotKeptCurrent) {
    WriteSet("GOOD", {{"X", Pattern(4, 1)}});
    OpenResourceSet("GOOD");
    ASSERT_STREQ(CurrentSet, "GOOD");

    EXPECT_EQ(LoadResource("MISSING", "X", RES_POOL), nullptr);
    EXPECT_TRUE(Logged("Cannot open INGAME\\MISSING.PTH"));
    EXPECT_STREQ(CurrentSet, "");
    // GOOD also has an entry named X, so a hit here would mean that a failed open had left the
    // earlier directory searchable.
    EXPECT_EQ(FindResource("X"), 0) << "the old directory is not used";

    // Not being current, the set is looked for again once it exists.
    WriteSet("MISSING", {{"X", Pattern(4, 2)}});
    EXPECT_NE(LoadResource("MISSING", "X", RES_POOL), nullptr);
    EXPECT_STREQ(CurrentSet, "MISSING");
}

TEST_F(ResourceSetTest, DirectoryLargerThanItsBufferIsRefused) {
    std::vector<tools::ResourceEntry> entries;
    // Each entry takes the 5 letters, its digits, a NUL and 8 bytes of numbers. Over 1000 entries
    // that is 14000 + 2890 = 16890 bytes of directory, more than the default buffer holds but well
    // below the 100000 set further down.
    for (int i = 0; i < 1000; ++i) entries.push_back({"ENTRY" + std::to_string(i), {1}});
    WriteSet("HUGE", entries);
    EXPECT_EQ(LoadResource("HUGE", "ENTRY0", RES_POOL), nullptr);
    EXPECT_TRUE(Logged("Path Length too BIG!"));
    EXPECT_STREQ(CurrentSet, "");
    EXPECT_EQ(PthLength, 0u);

    // PathBufferSize raised after the reset does not stretch the buffer already taken.
    PathBufferSize = 100000;
    EXPECT_EQ(LoadResource("HUGE", "ENTRY0", RES_POOL), nullptr);
    // The reset takes a new directory buffer of the current PathBufferSize. It also empties
    // ResourceDir, so the directory has to be set again before the load.
    InitMemoryPool(nullptr, 0);
    SetResourceDir("INGAME");
    EXPECT_NE(LoadResource("HUGE", "ENTRY999", RES_POOL), nullptr);
    // PathBufferSize outlives the pool, so it is put back here. Otherwise later tests in the same
    // process would start with the larger buffer.
    PathBufferSize = DEFAULT_PATH_BUFFER_SIZE;
}

TEST_F(ResourceSetTest, NamesLongerThanTheTablesAreRefused) {
    // The longest names accepted are 31 characters for a set and 127 for an entry; one more of
    // either is refused, not cut short. Cutting could make a long name match a different, shorter
    // one.
    const std::string set31(31, 'S');
    WriteSet(set31, {{std::string(127, 'E'), {1, 2}}});
    EXPECT_NE(LoadResource(set31.c_str(), std::string(127, 'e').c_str(), RES_POOL), nullptr);

    const std::string set32 = set31 + "S";
    EXPECT_EQ(LoadResource(set32.c_str(), "E", RES_POOL), nullptr);
    EXPECT_TRUE(Logged("Resource set name too long: " + set32));
    EXPECT_STREQ(CurrentSet, "");

    OpenResourceSet(set31.c_str());
    const std::string entry128(128, 'E');
    EXPECT_EQ(FindResource(entry128.c_str()), 0);
    // The debug text itself is cut at 128 bytes.
    EXPECT_TRUE(Logged(("Resource name too long: " + entry128).substr(0, 127)));
}

TEST_F(ResourceSetTest, BadFilesAreRefusedWithoutReadingPastThem) {
    // Each bad file is said once, as a file that cannot be used, however often the set is opened
    // and searched; the debug text of the failed lookup or read stays beside it.
    const Bytes hundred = Pattern(100, 1);
    // Offsets are bounded by the last entry's end as well as by the .DAT: BIG ends at 100, inside
    // the 100-byte file, but LAST ends at 10, so BIG is refused. Sums must be wider than 32 bits:
    // 0xFFFFFFF0 + 0x20 is 4294967312, yet would wrap to 16 and pass as below 100.
    const struct {
        const char* what;
        Bytes pth;
        Bytes dat;
        const char* entry;
        // Caches the set before the loads, so that the damage is met while the whole .DAT is read
        // and not while a single entry is looked up.
        bool cache;
        // Debug text expected among the messages. It carries the entry's name as stored, including
        // a control byte, whereas the refusal line shows that byte as a dot, as in WR.P.
        const char* message;
        const char* refused;  // the line that refuses the file, or nullptr
    } cases[] = {
        {"a name without its NUL", Bytes{'P', 'A', 'R', 'T', 'Y', '.', 'S', 'P', 'R'}, hundred,
         "PARTY.SPR", false, "Bad entry in resource directory INGAME\\BAD.PTH",
         "INGAME\\BAD.PTH cannot be used: its entry at byte 0 is cut short"},
        {"an entry cut short", Join({Entry("A", 1, 0), Bytes{'B', 0, 1, 0, 0, 0, 0, 0}}), hundred,
         "B", false, "Bad entry in resource directory INGAME\\BAD.PTH",
         "INGAME\\BAD.PTH cannot be used: its entry at byte 10 is cut short"},
        {"a directory shorter than 8 bytes", Bytes{'A', 0, 1, 0, 0}, hundred, "A", false,
         "Resource directory INGAME\\BAD.PTH is too short",
         "INGAME\\BAD.PTH cannot be used: it holds 5 bytes, too few for one entry"},
        {"an empty directory", Bytes{}, hundred, "A", false,
         "Resource directory INGAME\\BAD.PTH is too short",
         "INGAME\\BAD.PTH cannot be used: it is empty"},
        {"an entry past the .DAT's end", Entry("PARTY.SPR", 101, 0), hundred, "PARTY.SPR", false,
         "Resource PARTY.SPR lies outside INGAME\\BAD.DAT",
         "INGAME\\BAD.DAT cannot be used: it holds 100 bytes, fewer than the 101 its directory "
         "BAD.PTH gives it"},
        {"an entry past the last entry's end", Join({Entry("BIG", 100, 0), Entry("LAST", 10, 0)}),
         hundred, "BIG", false, "Resource BIG lies outside INGAME\\BAD.DAT",
         "INGAME\\BAD.PTH cannot be used: its entry BIG ends at byte 100, past its last entry's "
         "end at byte 10"},
        {"a cached entry past the last entry's end",
         Join({Entry("BIG", 100, 0), Entry("LAST", 10, 0)}), hundred, "BIG", true,
         "Resource BIG lies outside INGAME\\BAD.DAT",
         "INGAME\\BAD.PTH cannot be used: its entry BIG ends at byte 100, past its last entry's "
         "end at byte 10"},
        {"an entry whose end wraps 32 bits",
         Join({Entry("WR\x1b"
                     "P",
                     0xFFFFFFF0u, 0x20),
               Entry("LAST", 100, 0)}),
         hundred,
         "WR\x1b"
         "P",
         false,
         "Resource WR\x1b"
         "P lies outside INGAME\\BAD.DAT",
         "INGAME\\BAD.PTH cannot be used: its entry WR.P ends at byte 4294967312, past its last "
         "entry's end at byte 100"},
        {"a last entry whose end wraps 32 bits", Entry("WRAP", 0xFFFFFFF0u, 0x20), hundred, "WRAP",
         false, "Bad entry in resource directory INGAME\\BAD.PTH",
         "INGAME\\BAD.PTH cannot be used: its last entry ends at byte 4294967312, past 4 GB"},
        {"a .DAT shorter than the directory says", Entry("PARTY.SPR", 100, 0), Pattern(60, 1),
         "PARTY.SPR", true, "Cannot read resource file INGAME\\BAD.DAT",
         "INGAME\\BAD.DAT cannot be used: it holds 60 bytes, fewer than the 100 its directory "
         "BAD.PTH gives it"},
        {"an empty .DAT", Entry("PARTY.SPR", 100, 0), Bytes{}, "PARTY.SPR", true,
         "Cannot read resource file INGAME\\BAD.DAT",
         "INGAME\\BAD.DAT cannot be used: it holds 0 bytes, fewer than the 100 its directory "
         "BAD.PTH gives it"},
        {"a directory cut between two entries", Entry("A", 4, 0), Pattern(8, 1), "B", true,
         "Cannot find B within resource file BAD",
         "INGAME\\BAD.PTH cannot be used: its entries cover 4 of the 8 bytes of BAD.DAT"},
        {"a cut .DAT read entry by entry", Entry("PARTY.SPR", 100, 0), Pattern(60, 1), "PARTY.SPR",
         false, "Resource PARTY.SPR lies outside INGAME\\BAD.DAT",
         "INGAME\\BAD.DAT cannot be used: it holds 60 bytes, fewer than the 100 its directory "
         "BAD.PTH gives it"},
    };
    for (const auto& c : cases) {
        // Every case uses the name BAD, and a refusal is said once until the next reset. Without
        // this call a file refused in one case could stay silent in the next. ResourceDir is
        // emptied too, so it is set again right after.
        InitMemoryPool(nullptr, 0);
        SetResourceDir("INGAME");
        WriteRaw("BAD.PTH", c.pth);
        WriteRaw("BAD.DAT", c.dat);
        messages.clear();
        uint8_t* top = Pool.PoolTop;
        uint8_t* floor = Pool.TrashFloor;
        testing::internal::CaptureStderr();
        if (c.cache) CacheResourceSet("BAD");

        for (int32_t destination : {RES_POOL, RES_TRASH, RES_SCRATCH}) {
            // EXPECT is used here and not ASSERT, because leaving the test at this point would
            // skip the call that ends the stderr capture.
            EXPECT_EQ(LoadResource("BAD", c.entry, destination), nullptr) << c.what;
            // Another set in between: the bad one is opened again.
            LoadResource("UNUSED", "X", RES_SCRATCH);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Logged(c.message)) << c.what << ": got " << ::testing::PrintToString(messages);
        // Compares the whole captured text, so a repeated refusal or any extra line fails the case
        // as well as a missing one.
        EXPECT_EQ(said, c.refused ? std::string("kestrel: ") + c.refused + "\n" : "") << c.what;
        if (c.refused) {
            EXPECT_EQ(std::count(messages.begin(), messages.end(), c.refused), 1) << c.what;
        }
        EXPECT_EQ(Pool.PoolTop, top) << c.what;
        // Caching may succeed for a set in which only some entry is bad, and its copy then stays
        // in the trash. The floor is therefore compared just for the cases that do not cache.
        if (!c.cache) {
            EXPECT_EQ(Pool.TrashFloor, floor) << c.what;
        }
        EXPECT_EQ(OpenSlots(), 0) << c.what;
    }
}

TEST_F(ResourceSetTest, AGoodSetOrAMissingEntryIsNotRefused) {
    // A missing entry keeps its debug text only.
    WriteSet("GOOD", {{"X", Pattern(16, 1)}, {"Y", Pattern(8, 2)}});
    testing::internal::CaptureStderr();
    // Y is the last entry and ends at 16 + 8 = 24, exactly the end of the .DAT, so the bounds
    // checks must let an entry reach the limit.
    EXPECT_NE(LoadResource("GOOD", "Y", RES_POOL), nullptr);
    CacheResourceSet("GOOD");
    UncacheResourceSet();
    EXPECT_EQ(LoadResource("GOOD", "Z", RES_POOL), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(Logged("Cannot find Z within resource file GOOD"));
}

TEST_F(ResourceSetTest, ASetFileThatCannotBeOpenedIsSaidOnceWithWhy) {
    // Each file is said once, however often its set is asked for, beside the debug text of the
    // failed open; the set's lookups or loads then fail as for a set of no entries.
    WriteSet("DIR", {{"X", Pattern(16, 1)}});
    WriteSet("NODAT", {{"X", Pattern(16, 1)}});
    WriteSet("SHUT", {{"X", Pattern(16, 1)}});
    WriteSet("PIPED", {{"X", Pattern(16, 1)}});
    ASSERT_TRUE(host::RemoveGameFile("INGAME\\NODAT.DAT"));
    std::filesystem::remove(dir.File("INGAME/DIR.PTH"));
    // A directory now stands under the name of the .PTH, so the name exists but cannot be read as
    // a file. The expected reason differs from that of a missing file.
    std::filesystem::create_directory(dir.File("INGAME/DIR.PTH"));
    // SHUT.DAT stays on disk and only its opening is made to fail, which gives the reason "it
    // cannot be read" and not "it is missing".
    host::FailGameFile("INGAME\\SHUT.DAT", host::FileFault::Open);
    std::filesystem::remove(dir.File("INGAME/PIPED.PTH"));
    ASSERT_TRUE(testing_support::MakeFifo(dir.File("INGAME/PIPED.PTH")));
    const struct {
        const char* set;
        bool cache;
        const char* message;
        const char* said;
    } cases[] = {
        {"NONE", false, "Cannot open INGAME\\NONE.PTH",
         "kestrel: INGAME\\NONE.PTH cannot be used: it is missing\n"},
        {"NODAT", false, "Cannot open resource INGAME\\NODAT.DAT",
         "kestrel: INGAME\\NODAT.DAT cannot be used: it is missing\n"},
        {"NODAT", true, "Cannot open resource file.",
         "kestrel: INGAME\\NODAT.DAT cannot be used: it is missing\n"},
        {"DIR", false, "Cannot open INGAME\\DIR.PTH",
         "kestrel: INGAME\\DIR.PTH cannot be used: it is a directory\n"},
        {"SHUT", false, "Cannot open resource INGAME\\SHUT.DAT",
         "kestrel: INGAME\\SHUT.DAT cannot be used: it cannot be read\n"},
        {"SHUT", true, "Cannot open resource file.",
         "kestrel: INGAME\\SHUT.DAT cannot be used: it cannot be read\n"},
        {"PIPED", false, "Cannot open INGAME\\PIPED.PTH",
         "kestrel: INGAME\\PIPED.PTH cannot be used: it is not a regular file\n"},
    };
    for (const auto& c : cases) {
        // NODAT and SHUT each appear twice, so the trace needs the word cached to tell which of
        // the two rows failed.
        SCOPED_TRACE(std::string(c.set) + (c.cache ? " cached" : ""));
        InitMemoryPool(nullptr, 0);  // each case said afresh
        SetResourceDir("INGAME");
        messages.clear();
        testing::internal::CaptureStderr();
        // A cached row makes six attempts in three rounds, one to cache and one to load in each,
        // and still expects a single line on stderr.
        for (int i = 0; i < 3; ++i) {
            if (c.cache) {
                CacheResourceSet(c.set);
                EXPECT_EQ(ResourceCache, nullptr);
            }
            EXPECT_EQ(LoadResource(c.set, "X", RES_POOL), nullptr);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_TRUE(Logged(c.message));
        EXPECT_EQ(OpenSlots(), 0);
    }
    // The fault belongs to the host and not to the pool: it survives the resets in the loop, which
    // the SHUT rows depend on. It has to be cleared by hand so that it does not reach later tests.
    host::ClearFileFaults();
}

TEST_F(ResourceSetTest, EntriesBeforeABadOneAreStillFound) {
    // A is a complete entry of 10 bytes, while B has its NUL but only 1 of the 8 bytes of numbers.
    // The search meets A first and does not need the damaged rest.
    WriteRaw("BAD.PTH", Join({Entry("A", 4, 0), Bytes{'B', 0, 1}}));
    WriteRaw("BAD.DAT", Bytes{9, 8, 7, 6});
    uint8_t* block = LoadResource("BAD", "A", RES_POOL);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + 4), (Bytes{9, 8, 7, 6}));
}

TEST_F(ResourceSetTest, MissingDatTakesNothing) {
    WriteSet("DATA", {{"X", Pattern(16, 1)}});
    ASSERT_TRUE(host::RemoveGameFile("INGAME\\DATA.DAT"));
    uint8_t* top = Pool.PoolTop;
    // The directory is intact, so the entry and its size are known before the .DAT fails to open.
    // Neither destination may keep a block for it; the one trash block left is the directory
    // buffer.
    for (int32_t destination : {RES_POOL, RES_TRASH}) {
        EXPECT_EQ(LoadResource("DATA", "X", destination), nullptr);
        EXPECT_EQ(Pool.PoolTop, top);
        EXPECT_EQ(Pool.TrashCount, 1);
    }
    EXPECT_TRUE(Logged("Cannot open resource INGAME\\DATA.DAT"));

    CacheResourceSet("DATA");
    EXPECT_TRUE(Logged("Cannot open resource file."));
    EXPECT_EQ(ResourceCache, nullptr);
    EXPECT_EQ(Pool.TrashCount, 1);
}

TEST_F(ResourceSetTest, ASizeThatDoesNotFitTheMemoryLeftFailsTheLoad) {
    // HUGE claims more than the whole pool, FITS exactly the bytes left; the .DAT holds both.
    const uint32_t huge = POOL_KB * 1024 + 4096;
    const uint32_t room = PoolBytesFree();
    // HUGE comes last because the last entry's end bounds the whole set. With FITS last, HUGE
    // would be refused as lying outside the .DAT before any question of memory came up.
    WriteRaw("BIG.PTH", Join({Entry("FITS", room, 0), Entry("HUGE", huge, 0)}));
    WriteRaw("BIG.DAT", {});
    // Growing the file gives it the length the directory claims without building the bytes here,
    // so the loads fail for lack of room and not because the .DAT is short.
    std::filesystem::resize_file(dir.File("INGAME/BIG.DAT"), huge);
    uint8_t* top = Pool.PoolTop;
    for (const int32_t destination : {RES_POOL, RES_TRASH}) {
        SCOPED_TRACE(destination);
        messages.clear();
        EXPECT_EQ(LoadResource("BIG", "HUGE", destination), nullptr);
        EXPECT_TRUE(
            Logged("No room for resource HUGE (" + std::to_string(huge) + " bytes) in the pool"));
        EXPECT_EQ(Pool.PoolTop, top);
        EXPECT_EQ(Pool.TrashCount, 1);
        EXPECT_EQ(OpenSlots(), 0);

        uint8_t* block = LoadResource("BIG", "FITS", destination);
        ASSERT_NE(block, nullptr) << "exactly the room left";
        EXPECT_EQ(PoolBytesFree(), 0u);
        // The block just loaded took everything that was left. It is given back in the way its
        // destination requires, so the next destination and the caching below start with the same
        // room.
        if (destination == RES_POOL) {
            SetMemoryTop(block);
        } else {
            FreeTrash(block);
        }
    }

    messages.clear();
    CacheResourceSet("BIG");
    EXPECT_TRUE(Logged("No room to cache resource file INGAME\\BIG.DAT (" + std::to_string(huge) +
                       " bytes)"));
    EXPECT_EQ(ResourceCache, nullptr);
    EXPECT_EQ(Pool.TrashCount, 1);
    EXPECT_EQ(OpenSlots(), 0);
}

// Opening a fifo for reading normally waits until something opens it for writing, which would hang
// the load. One fifo stands in for a .PTH and one for a .DAT, since the two are opened at
// different steps.
TEST_F(ResourceSetTest, AFifoInPlaceOfASetFileIsNotWaitedFor) {
    WriteSet("PIPED", {{"X", Pattern(16, 1)}});
    std::filesystem::remove(dir.File("INGAME/PIPED.DAT"));
    ASSERT_TRUE(testing_support::MakeFifo(dir.File("INGAME/PIPED.DAT")));
    ASSERT_TRUE(testing_support::MakeFifo(dir.File("INGAME/FIFO.PTH")));
    EXPECT_TRUE(testing_support::ReturnsPromptly(dir.File("INGAME/FIFO.PTH"), [] {
        EXPECT_EQ(LoadResource("FIFO", "X", RES_POOL), nullptr);
    }));
    EXPECT_TRUE(Logged("Cannot open INGAME\\FIFO.PTH"));
    // The .PTH of PIPED is sound, so the set opens and the fifo is reached through both the single
    // load and the caching of the whole file.
    EXPECT_TRUE(testing_support::ReturnsPromptly(dir.File("INGAME/PIPED.DAT"), [] {
        EXPECT_EQ(LoadResource("PIPED", "X", RES_POOL), nullptr);
        CacheResourceSet("PIPED");
    }));
    EXPECT_TRUE(Logged("Cannot open resource INGAME\\PIPED.DAT"));
    EXPECT_TRUE(Logged("Cannot open resource file."));
    EXPECT_EQ(ResourceCache, nullptr);
    EXPECT_EQ(Pool.TrashCount, 1);
}

TEST_F(ResourceSetTest, ResetForgetsSetsAndClosesTheFileTable) {
    WriteSet("DATA", {{"X", Pattern(16, 1)}});
    CacheResourceSet("DATA");
    // This slot is left open on purpose. The reset below has to close it, which the count of open
    // slots then shows.
    ASSERT_GE(OpenFile("INGAME\\DATA.PTH", 0), 0);

    InitMemoryPool(nullptr, 0);
    EXPECT_EQ(OpenSlots(), 0);
    EXPECT_EQ(ResourceCache, nullptr);
    EXPECT_STREQ(CurrentSet, "");
    EXPECT_STREQ(ResourceDir, "");
    EXPECT_EQ(PthLength, 0u);
    EXPECT_EQ(PathBuffer, Pool.TrashStart[0]);
}

TEST_F(ResourceSetTest, FileTableOpensByModeAndFillsUp) {
    WriteRaw("F.BIN", Bytes{1, 2, 3, 4, 5, 6});
    // Modes 0 and 2 open a file that exists, and mode 1 can open one that does not exist yet.
    // Modes 3 and -1 are refused although F.BIN is there, so the mode is checked in both
    // directions.
    const struct {
        int32_t mode;
        const char* name;
        bool opens;
    } cases[] = {
        {0, "INGAME\\F.BIN", true},     {2, "INGAME\\F.BIN", true},  {1, "INGAME\\NEW.BIN", true},
        {0, "INGAME\\NONE.BIN", false}, {3, "INGAME\\F.BIN", false}, {-1, "INGAME\\F.BIN", false},
    };
    for (const auto& c : cases) {
        const int32_t slot = OpenFile(c.name, c.mode);
        EXPECT_EQ(slot >= 0, c.opens) << c.mode << " " << c.name;
        if (slot >= 0) {
            EXPECT_EQ(CloseFile(slot), 1);
        }
    }

    int32_t slots[FILE_TABLE_SIZE];
    for (int32_t i = 0; i < FILE_TABLE_SIZE; ++i) {
        slots[i] = OpenResourceFile("F.BIN");
        // The lowest free slot is handed out, so an empty table fills in order from 0. Freeing
        // slot 7 in the full table below makes 7 the next one given.
        EXPECT_EQ(slots[i], i);
    }
    EXPECT_EQ(OpenResourceFile("F.BIN"), -1) << "the table is full";
    EXPECT_EQ(CloseFile(slots[7]), 1);
    EXPECT_EQ(CloseFile(slots[7]), -1) << "already free";
    EXPECT_EQ(OpenResourceFile("F.BIN"), 7);
    for (int32_t slot : slots) CloseFile(slot);
    EXPECT_EQ(OpenSlots(), 0);
}

TEST_F(ResourceSetTest, SeekReadAndWrite) {
    WriteRaw("F.BIN", Bytes{1, 2, 3, 4, 5, 6});
    const int32_t slot = OpenResourceFile("F.BIN");
    ASSERT_GE(slot, 0);
    // The rows depend on their order, because origin 1 counts from the position the row before
    // left: 2, then 2 + 1 = 3. Origin 2 counts from the end, 6 - 1 = 5, and the unknown origin 9
    // is taken as the start, giving 4.
    const struct {
        int32_t offset;
        int32_t origin;
        int32_t position;
    } seeks[] = {{2, 0, 2}, {1, 1, 3}, {-1, 2, 5}, {4, 9, 4}};
    for (const auto& s : seeks) {
        EXPECT_EQ(SeekFile(slot, s.offset, s.origin), s.position) << s.origin;
    }
    uint8_t two[2] = {};
    // The last seek left the position at 4, so this read takes the bytes 5 and 6 and reaches the
    // end of the file.
    EXPECT_EQ(ReadFile(slot, two, 2), 1);
    EXPECT_EQ(two[0], 5);
    EXPECT_EQ(ReadFile(slot, two, 2), 0) << "only one byte is left";
    // A read of no bytes succeeds even at the end of the file, so callers need no special case for
    // an empty length.
    EXPECT_EQ(ReadFile(slot, two, 0), 1);
    EXPECT_EQ(CloseFile(slot), 1);
    // On a closed slot a seek returns -1 but a read returns 0, so the two results must be tested
    // differently. FILE_TABLE_SIZE is the first index past the table and fails in the same way.
    EXPECT_EQ(SeekFile(slot, 0, 0), -1);
    EXPECT_EQ(ReadFile(slot, two, 1), 0);
    EXPECT_EQ(ReadFile(FILE_TABLE_SIZE, two, 1), 0);

    const int32_t out = OpenFileForUpdate("INGAME\\OUT.BIN");
    ASSERT_GE(out, 0);
    const uint8_t data[3] = {7, 8, 9};
    EXPECT_EQ(WriteFile(out, data, 3), 1);
    // The write left the position at 3, the end of the file, so the read needs this seek to find
    // the data. C streams also require a repositioning or a flush between writing and reading.
    EXPECT_EQ(SeekFile(out, 0, 0), 0);
    uint8_t back[3] = {};
    EXPECT_EQ(ReadFile(out, back, 3), 1);
    EXPECT_EQ(back[2], 9);
    EXPECT_EQ(CloseFile(out), 1);
}

TEST(ResourceStrings, CompareAndUpperCase) {
    // The result is 1 for a difference and 0 for equality, the reverse of a match test. Case
    // counts here, so text has to be upper-cased first if it is to be compared without regard to
    // case.
    EXPECT_EQ(StringsDiffer("PARTY", "PARTY"), 0);
    EXPECT_EQ(StringsDiffer("PARTY", "PARTY.SPR"), 1);
    EXPECT_EQ(StringsDiffer("party", "PARTY"), 1);
    EXPECT_EQ(StringsDiffer("", ""), 0);

    // Holds the neighbours of the letter ranges: { follows z, the backquote comes before a and @
    // before A. Just a to z may change, so these, the digits and the byte 0xE9 stay as they are.
    // The text is changed in place and the same pointer comes back.
    char text[] = "az{`@AZ09\xe9.spr";
    EXPECT_EQ(UpperCaseString(text), text);
    EXPECT_STREQ(text, "AZ{`@AZ09\xe9.SPR");
}

}  // namespace
