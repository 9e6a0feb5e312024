// The race program run headless inside a game test, as the control loop runs it after the menus:
// the host on the fast clock with the default data set, the platform's start-up (the main buffer
// with the record in it, the graphics, the input), the race's services below the game (world
// loaders, projection, race and crash sound, the sound timer) and then RunRace on the record the
// test prepared, once. The test watches each stage of the program: every frame of a session, the
// pages it shows between sessions (passed with Return as a player would), and each session's end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/game_record.h"

namespace testing_support {

// What a run of the race program gives the test and what the test sees of it.
struct RaceProgramRun {
    // The record once the start-up has placed it (cleared, seed 12345, defaults to load), before
    // the race takes it. The default data set's circuits and teams are there to choose from.
    std::function<void(GameRecord&)> prepare;
    // Each presented frame of a session's race, no page showing. The first frame of a session
    // has sessionFrame 0.
    std::function<void(int sessionFrame)> frame;
    // Every presented frame of the frame loop, also once the session's exit code is set (its
    // fade-out), before `frame`.
    std::function<void()> everyFrame;
    // The first frame of each page the race shows (its draw callback).
    std::function<void(void (*)())> page;
    // After each session's end (its result pages and end-of-race menu), before the race program
    // acts on the exit code; the exit code may be changed there.
    std::function<void()> sessionEnd;
    // The end-of-race menu's page, in place of the player's choice: sets the exit code. Null: the
    // idle player's MAIN MENU after a single race, CONTINUE in a series.
    void (*endRaceMenu)() = nullptr;
    // The sound the race plays: the race's services (music, commentary) with the sound timer on.
    bool sound = false;

    // Filled by Run.
    std::vector<void (*)()> pages;   // each page the race showed, once, in order
    std::vector<std::string> debug;  // the debug output's lines
    uint32_t raceResult = 1;         // RunRace's result (0)
    bool raced = false;              // RunRace was called
    GameRecord record{};             // the record as RunRace left it

    // Starts the host, runs the program through one race and stops the host again; WinMain's
    // result, or -1 when the host does not start.
    int Run();
};

// Pages of one kind (the same draw callback) among those a run showed.
int CountPages(const RaceProgramRun& run, void (*page)());

// Debug lines that start with prefix.
int CountLines(const std::vector<std::string>& lines, const std::string& prefix);

}  // namespace testing_support
