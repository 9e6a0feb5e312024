// Damaged data files given to the whole program, on the headless host with the fast clock and a
// copy of the default data: a music track padded to a gigabyte with zeros, a race file cut
// short, with a bad header or with bad counts, and one that is missing, empty, a directory, a
// FIFO or unreadable. Each refused file is said once, as
// "kestrel: FILE cannot be used: WHY" on standard error and in the debug output, and the game goes
// on without it: the menus start at once, the quick race is run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "game/race/game_vars.h"
#include "host/headless/display_controls.h"
#include "host/headless/file_controls.h"
#include "platform/frame_pacing.h"
#include "race/circuit_table.h"
#include "tests/support/game_run.h"
#include "tests/support/process_run.h"
#include "tests/support/support.h"
#include "tools/resource_set_writer.h"

namespace {

// Frames of the race the test watches before it leaves it.
constexpr int RACE_FRAMES = 20;

struct RaceSeen : testing_support::QuickRaceWalk {
    int raceFrames = 0;
    std::string circuit;  // the directory of the circuit raced
};
RaceSeen* Seen = nullptr;

void RaceFrame() {
    RaceSeen& s = *Seen;
    if (CurrentCircuit.Directory != nullptr) s.circuit = CurrentCircuit.Directory;
    if (++s.raceFrames != RACE_FRAMES) return;
    GameVars.RaceExit = RACE_EXIT_QUIT;
    FadeOut(16);
}

void MenuFrame() {
    RaceSeen& s = *Seen;
    s.WalkToQuickRace(s.raceFrames > 0);
}

// What one run of the program said.
struct Said {
    std::vector<std::string> refusals;  // the lines of standard error that refuse a file
    std::vector<std::string> debug;     // the debug output's lines
    std::string errors;                 // the whole of standard error
};

class DamagedFilesRunTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::CopyDefaultData(data.path()); }

    // The quick race from the home screen, left after RACE_FRAMES frames.
    Said RunQuickRace() {
        Said said;
        testing_support::GameStart start;
        start.settings = testing_support::HeadlessSettings(data.path());
        start.debug = &said.debug;
        seen = RaceSeen{};
        EXPECT_TRUE(testing_support::StartGame(start));
        Seen = &seen;
        FrontEndFrameObserver = MenuFrame;
        testing_support::ObserveRaceFrames(RaceFrame);
        testing::internal::CaptureStderr();
        EXPECT_EQ(testing_support::RunGame(), 0);
        said.errors = testing::internal::GetCapturedStderr();
        testing_support::StopGame();
        Seen = nullptr;
        size_t from = 0;
        while (from < said.errors.size()) {
            size_t end = said.errors.find('\n', from);
            if (end == std::string::npos) end = said.errors.size();
            const std::string line = said.errors.substr(from, end - from);
            if (line.find(" cannot be used: ") != std::string::npos) said.refusals.push_back(line);
            from = end + 1;
        }
        return said;
    }

    // A damaged file of the race.
    struct Case {
        std::string what;
        std::string file;  // the file damaged, under the data root
        std::function<void(const std::string& root)> damage;
        std::string named;  // the file the line names; none for one said only in the debug output
        std::string why;    // how the reason starts (for a file said only in the debug output: its
                            // debug line) (a directory cut to half is cut inside an entry or
                            // between two, as its names fall)
    };

    // Each case on its own: the file damaged, the quick race run, the file put back. The race
    // runs on, and the file is said once with why.
    void RunCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string path = data.File(c.file);
            const std::vector<uint8_t> original = testing_support::ReadFileBytes(path);
            c.damage(data.path());
            const Said said = RunQuickRace();
            host::ClearFileFaults();
            std::filesystem::remove_all(path);
            ASSERT_TRUE(tools::WriteBytes(path, original));
            EXPECT_GE(seen.raceFrames, RACE_FRAMES) << "the race runs on";
            if (c.named.empty()) {
                EXPECT_TRUE(said.refusals.empty()) << said.errors;
                EXPECT_GE(std::count(said.debug.begin(), said.debug.end(), c.why), 1) << c.why;
                continue;
            }
            const std::string start = "kestrel: " + c.named + " cannot be used: " + c.why;
            EXPECT_EQ(said.refusals.size(), 1u) << said.errors;
            if (said.refusals.empty()) continue;
            EXPECT_EQ(said.refusals[0].rfind(start, 0), 0u) << said.refusals[0];
            const std::string line = said.refusals[0].substr(std::strlen("kestrel: "));
            EXPECT_EQ(std::count(said.debug.begin(), said.debug.end(), line), 1) << line;
        }
    }

    // The circuit the quick race is on, from a run on the undamaged data (where the race runs
    // and nothing is refused).
    std::string QuickRaceCircuit() {
        const Said said = RunQuickRace();
        EXPECT_GE(seen.raceFrames, RACE_FRAMES);
        EXPECT_TRUE(said.refusals.empty()) << said.errors;
        EXPECT_FALSE(seen.circuit.empty());
        return seen.circuit;
    }

    testing_support::TempDir data;
    RaceSeen seen;
};

using testing_support::ProcessRun;

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(DamagedFilesRunTest, AMusicTrackPaddedWithZerosToAGigabyteIsRefusedAndTheGameStarts) {
    // The first track, followed by a gigabyte of zeros (a sparse file: it takes no room). The
    // game says once that it cannot use it, has no music, and runs its two seconds of game time
    // and closes: on the wall clock that is at once, well inside the limit of the run.
    const std::string track = data.File("MUSIC/track02.ogg");
    const auto size = std::filesystem::file_size(track);
    std::filesystem::resize_file(track, uint64_t{1} << 30);
    const ProcessRun run =
        testing_support::RunProcess({KESTREL_BINARY, "--host", "headless", "--data", data.path(), "--fast",
                        "--debug", "--quit-after", "2000"},
                       data.File("game.log"), std::chrono::seconds(120));
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string said =
        "kestrel: music/track02.ogg cannot be used: it is not Ogg Vorbis "
        "from byte " +
        std::to_string(size) + " on; the game has no music\n";
    EXPECT_EQ(Count(run.output, said), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "cannot be used"), 1u) << run.output;
    EXPECT_NE(run.output.find("closed the window"), std::string::npos) << run.output;
}

// Where an entry of a resource set lies in its .DAT, from its .PTH; the size field's place too.
struct EntryPlace {
    uint32_t size = 0, offset = 0;
    size_t sizeField = 0;  // byte of the .PTH where the entry's size is stored
};
EntryPlace FindEntry(const std::string& pth, const std::string& name) {
    const std::vector<uint8_t> bytes = testing_support::ReadFileBytes(pth);
    size_t at = 0;
    while (at < bytes.size()) {
        const auto nul = std::find(bytes.begin() + static_cast<long>(at), bytes.end(), 0);
        const size_t fields = static_cast<size_t>(nul - bytes.begin()) + 1;
        if (fields + 8 > bytes.size()) break;
        EntryPlace place;
        std::memcpy(&place.size, &bytes[fields], 4);
        std::memcpy(&place.offset, &bytes[fields + 4], 4);
        place.sizeField = fields;
        if (std::string(bytes.begin() + static_cast<long>(at), nul) == name) return place;
        at = fields + 8;
    }
    ADD_FAILURE() << name << " is not in " << pth;
    return {};
}

std::string FirstEntryName(const std::string& pth) {
    const std::vector<uint8_t> bytes = testing_support::ReadFileBytes(pth);
    return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
}

void Cut(const std::string& file, uint64_t size) {
    std::filesystem::resize_file(file, size);
}

void Poke(const std::string& file, size_t at, const std::vector<uint8_t>& bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> LE32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

TEST_F(DamagedFilesRunTest, EachDamagedRaceFileIsSaidOnceAndTheRaceStillRuns) {
    const std::string circuitName = QuickRaceCircuit();
    ASSERT_FALSE(circuitName.empty());
    const std::string circuit = "INGAME/" + circuitName;
    const std::string game = "INGAME\\" + circuitName;  // as the game names it
    auto cutToHalf = [](const std::string& file) {
        return [file](const std::string& root) {
            Cut(root + "/" + file, std::filesystem::file_size(root + "/" + file) / 2);
        };
    };
    // The image's flags (its third and fourth bytes) name no image form.
    auto badImageHeader = [](const std::string& set, const std::string& entry) {
        return [set, entry](const std::string& root) {
            const EntryPlace place = FindEntry(root + "/" + set + ".PTH", entry);
            Poke(root + "/" + set + ".DAT", place.offset + 2, {0, 0});
        };
    };
    // An entry's size in the directory made far larger than the set.
    auto badEntrySize = [](const std::string& set, const std::string& entry) {
        return [set, entry](const std::string& root) {
            const EntryPlace place = FindEntry(root + "/" + set + ".PTH", entry);
            Poke(root + "/" + set + ".PTH", place.sizeField, LE32(0x7FFFFF00u));
        };
    };
    // An entry's size in the directory made smaller: the file cut short inside its set.
    auto entryCutTo = [](const std::string& set, const std::string& entry, uint32_t size) {
        return [set, entry, size](const std::string& root) {
            const EntryPlace place = FindEntry(root + "/" + set + ".PTH", entry);
            Poke(root + "/" + set + ".PTH", place.sizeField, LE32(size));
        };
    };
    // The first four bytes of an entry (its count) replaced.
    auto entryCount = [](const std::string& set, const std::string& entry, uint32_t count) {
        return [set, entry, count](const std::string& root) {
            const EntryPlace place = FindEntry(root + "/" + set + ".PTH", entry);
            Poke(root + "/" + set + ".DAT", place.offset, LE32(count));
        };
    };
    const std::string textures = circuit + "/TEXTURES", backdrop = circuit + "/BACKGRND";
    const std::string resource = circuit + "/RESOURCE";
    const std::string cars = "INGAME/CARS", sprites = "INGAME/SPRITES";
    // The backdrop's images are named after the circuit's letter.
    const std::string firstBackdrop = FirstEntryName(data.File(backdrop + ".PTH"));
    const std::vector<Case> cases = {
        {"world textures cut to half", textures + ".DAT", cutToHalf(textures + ".DAT"),
         game + "\\TEXTURES.DAT", "it holds "},
        {"world texture directory cut to half", textures + ".PTH", cutToHalf(textures + ".PTH"),
         game + "\\TEXTURES.PTH", "its "},
        {"a world texture's header", textures + ".DAT", badImageHeader(textures, "TARMAC.SPR"),
         "TARMAC.SPR in " + game + "\\TEXTURES", "its flags 0x0000 name no image form"},
        {"a world texture's size", textures + ".PTH", badEntrySize(textures, "TARMAC.SPR"),
         game + "\\TEXTURES.PTH", "its entry TARMAC.SPR ends at byte "},
        {"backdrop cut to half", backdrop + ".DAT", cutToHalf(backdrop + ".DAT"),
         game + "\\BACKGRND.DAT", "it holds "},
        {"backdrop directory cut to half", backdrop + ".PTH", cutToHalf(backdrop + ".PTH"),
         game + "\\BACKGRND.PTH", "its "},
        {"a backdrop image's header", backdrop + ".DAT", badImageHeader(backdrop, firstBackdrop),
         firstBackdrop + " in " + game + "\\BACKGRND", "its flags 0x0000 name no image form"},
        {"car pictures cut to half", cars + ".DAT", cutToHalf(cars + ".DAT"), "INGAME\\CARS.DAT",
         "it holds "},
        {"car picture directory cut to half", cars + ".PTH", cutToHalf(cars + ".PTH"),
         "INGAME\\CARS.PTH", "its "},
        {"a car picture's header", cars + ".DAT", badImageHeader(cars, "TEAMLV00.SPR"),
         "TEAMLV00.SPR in INGAME\\CARS", "its flags 0x0000 name no image form"},
        {"a car picture's size", cars + ".PTH", badEntrySize(cars, "TEAMLV00.SPR"),
         "INGAME\\CARS.PTH", "its entry TEAMLV00.SPR ends at byte "},
        {"race sprites cut to half", sprites + ".DAT", cutToHalf(sprites + ".DAT"),
         "INGAME\\SPRITES.DAT", "it holds "},
        {"race sprite directory cut to half", sprites + ".PTH", cutToHalf(sprites + ".PTH"),
         "INGAME\\SPRITES.PTH", "its "},
        {"a race sprite's header", sprites + ".DAT", badImageHeader(sprites, "NUMBER0.SPR"),
         "NUMBER0.SPR in INGAME\\SPRITES", "its flags 0x0000 name no image form"},
        {"a race sprite's size", sprites + ".PTH", badEntrySize(sprites, "GLOW.SPR"),
         "INGAME\\SPRITES.PTH", "its entry GLOW.SPR ends at byte "},
        {"circuit resources cut after the racing lines", resource + ".DAT",
         [&](const std::string& root) {
             Cut(root + "/" + resource + ".DAT",
                 FindEntry(root + "/" + resource + ".PTH", "CROWD.DAT").offset + 10);
         },
         game + "\\RESOURCE.DAT", "it holds "},
        {"circuit resource directory cut to half", resource + ".PTH", cutToHalf(resource + ".PTH"),
         game + "\\RESOURCE.PTH", "its "},
        {"cameras of a bad count", resource + ".DAT", entryCount(resource, "CAMERAS.DAT", 1u << 24),
         "CAMERAS.DAT in " + game + "\\RESOURCE", "it is shorter than its cameras"},
        {"crowd of a bad count", resource + ".DAT", entryCount(resource, "CROWD.DAT", 1000),
         "CROWD.DAT in " + game + "\\RESOURCE", "its count of 1000 points needs 8004 bytes"},
        {"pits of a bad count", resource + ".DAT", entryCount(resource, "PITS.DAT", 3),
         "PITS.DAT in " + game + "\\RESOURCE", "its count is 3, not 2"},
        {"tunnels of a bad count", resource + ".DAT", entryCount(resource, "TUNNELS.DAT", 12),
         "TUNNELS.DAT in " + game + "\\RESOURCE", "its count of 12 tunnels needs 388 bytes"},
        {"splits cut short", resource + ".PTH", entryCutTo(resource, "SPLITS.DAT", 20),
         "SPLITS.DAT in " + game + "\\RESOURCE", "it holds 20 bytes, too few"},
        {"grid cut short", resource + ".PTH", entryCutTo(resource, "GRIDPOS.DAT", 100),
         "GRIDPOS.DAT in " + game + "\\RESOURCE", "its slot mask "},
        {"a car shadow cut short", "EXTRA/CAR01.SPR",
         [](const std::string& root) { Cut(root + "/EXTRA/CAR01.SPR", 100); }, "extra\\car01.spr",
         "its 64 x 64 pixels need "},
        // Files padded with a gigabyte of zeros cost no more than their length.
        {"a car shadow padded to a gigabyte", "EXTRA/CAR11.SPR",
         [](const std::string& root) { Cut(root + "/EXTRA/CAR11.SPR", uint64_t{1} << 30); },
         "extra\\car11.spr", "it holds 1073741824 bytes, more than the "},
        {"circuit resources padded to a gigabyte", resource + ".DAT",
         [=](const std::string& root) { Cut(root + "/" + resource + ".DAT", uint64_t{1} << 30); },
         game + "\\RESOURCE.PTH", "its entries cover "},
        // A car shadow that is missing keeps its debug text only.
        {"a missing car shadow", "EXTRA/CAR10.SPR",
         [](const std::string& root) { std::filesystem::remove(root + "/EXTRA/CAR10.SPR"); }, "",
         "couldn't load car10\n"},
    };
    RunCases(cases);
}

TEST_F(DamagedFilesRunTest, EachRaceFileThatCannotBeOpenedIsSaidOnceAndTheRaceStillRuns) {
    const std::string circuitName = QuickRaceCircuit();
    ASSERT_FALSE(circuitName.empty());
    const std::string circuit = "INGAME/" + circuitName;
    const std::string game = "INGAME\\" + circuitName;  // as the game names it
    const struct {
        std::string file;   // under the data root
        std::string named;  // as the game names it
    } files[] = {
        {circuit + "/TEXTURES.DAT", game + "\\TEXTURES.DAT"},
        {circuit + "/TEXTURES.PTH", game + "\\TEXTURES.PTH"},
        {circuit + "/BACKGRND.DAT", game + "\\BACKGRND.DAT"},
        {circuit + "/BACKGRND.PTH", game + "\\BACKGRND.PTH"},
        {"INGAME/CARS.DAT", "INGAME\\CARS.DAT"},
        {"INGAME/CARS.PTH", "INGAME\\CARS.PTH"},
        {"INGAME/SPRITES.DAT", "INGAME\\SPRITES.DAT"},
        {"INGAME/SPRITES.PTH", "INGAME\\SPRITES.PTH"},
    };
    std::vector<Case> cases;
    for (const auto& f : files) {
        const std::string file = f.file;
        cases.push_back({"missing", file,
                         [file](const std::string& root) {
                             std::filesystem::remove(root + "/" + file);
                         },
                         f.named, "it is missing"});
        cases.push_back({"a directory", file,
                         [file](const std::string& root) {
                             std::filesystem::remove(root + "/" + file);
                             std::filesystem::create_directory(root + "/" + file);
                         },
                         f.named, "it is a directory"});
        cases.push_back({"unreadable", file,
                         [file](const std::string&) {
                             host::FailGameFile(file, host::FileFault::Open);
                         },
                         f.named, "it cannot be read"});
        // A FIFO nobody writes to: opening it must not wait for a writer.
        cases.push_back({"a FIFO", file,
                         [file](const std::string& root) {
                             std::filesystem::remove(root + "/" + file);
                             ASSERT_TRUE(testing_support::MakeFifo(root + "/" + file));
                         },
                         f.named, "it is not a regular file"});
    }
    cases.push_back({"an empty world texture directory", circuit + "/TEXTURES.PTH",
                     [=](const std::string& root) { Cut(root + "/" + circuit + "/TEXTURES.PTH", 0); },
                     game + "\\TEXTURES.PTH", "it is empty"});
    for (Case& c : cases) c.what = c.file + ": " + c.what;
    RunCases(cases);
}

}  // namespace
