// Two copies of the whole game linked over loopback UDP, each a process of its own with a data
// set of its own and a script of keys: the first creates the link with the home screen's LINK
// PLAY button, the second joins it with its own. What the tests of a linked game share: the keys
// of the way in, reading both machines' debug output, and the other machine stopped, let go on
// or killed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/link_support.h"
#include "tests/support/lossy_relay.h"
#include "tests/support/support.h"

namespace testing_support {

// Limits on the wall clock for a machine to create its link, and for the two to reach each
// point of their race: generous, as a linked game keeps real time and a busy machine slows both
// copies; an end-to-end test's own limit (1200 s) is more than all of them together.
constexpr int LINK_HOSTING_SECONDS = 180;
constexpr int LINK_RUN_SECONDS = 480;

// A key pressed at a time of the game's clock, held for 150 ms.
std::string Press(int ms, const char* key);
// The first key ends the title's wait.
std::string EndTheTitle();
// The home screen's LINK PLAY button pressed, from `ms` on. A Down lost while the home screen
// slides in does no harm: eight of them end on the last button (QUIT), and LINK PLAY is the one
// above it.
std::string PressLinkPlay(int ms);
// The joining machine's way into an Arcade single race once its link has started (the script's
// wait for that): Return, again and again, walks the linked menus with their first choices
// (Arcade, a single race, the teams and drivers, the circuit, the race session) and ends the
// starting grid's pages. Returns in the race do nothing there. The menus' slides, the loading
// and the pages take the longer the busier the machine, and a Return in a slide is lost, while
// the keys come on the clock: there are Returns enough for a machine that runs its frames at a
// fraction of their pace, most of them left over on a quiet one.
std::string WalkIntoTheRace();
constexpr int WALK_RETURNS = 60;
// The same walk over a bad network (the lossy relay), where a slot completes only a few times a
// second: from the link's start to the starting grid takes 40 to 50 s on a busy machine, and more
// when the relay's losses fall badly. The keys come on the clock and a walk that runs out of
// Returns stops in the menus or on the grid for good, so there are Returns for three times that;
// the ones left over fall in the race, where they do nothing, or in the pages after it.
constexpr int LOSSY_WALK_RETURNS = 200;
// When the walk's last Return has been let go, from the wait for the link's start. A later wait
// for a moment of the race comes at this time or after it: a wait counts the keys after it from
// its own time or from its line, whichever is later, so one before the walk's end whose line had
// already come would let all of them go at once.
constexpr int WALK_ENDS_MS = 8500 + 700 * WALK_RETURNS;
// A wait of the script, from `ms`, for a debug line that starts with `text`: the lines after it
// count their times from it.
std::string WaitFor(int ms, const char* text);
// Pause, then RETIRE FROM RACE and YES, from `ms` on.
std::string RetireFromTheRace(int ms);
// Return every 700 ms from `ms` for `count` presses: the pages after a race, which go on with it.
std::string Returns(int ms, int count);

// The first whole line of a machine's output after its link's start that starts with prefix,
// or "".
std::string LinkedLine(const LinkProcess& p, const std::string& prefix);
// True once that line is there, whole.
bool HasLinkedLine(const LinkProcess& p, const std::string& prefix);
// The whole lines after the link's start, in order, that start with prefix.
std::vector<std::string> LinkedLines(const LinkProcess& p, const std::string& prefix);
// The number at the end of a line, or -1.
long Count(const std::string& line, const std::string& prefix);
// The race's classification as the debug output gives it: its title line to the fastest lap.
std::string Classification(const LinkProcess& p);

// The two machines of a test: the first creates the link, the second joins it.
class LinkedGames : public ::testing::Test {
protected:
    // Starts the first machine with its keys, waits until it has created the link, then starts
    // the second with its own. Each has a data set of its own, in the given language (the
    // default data set's when null).
    void Start(const std::string& serverKeys, const std::string& clientKeys,
               const char* language = nullptr);
    // The same over a bad network: the second machine talks to the first through a relay.
    void StartThroughRelay(const std::string& serverKeys, const std::string& clientKeys,
                           const LossyRelayOptions& relay);
    // Reads both until both pass `done` (a machine that has ended counts as its last word).
    bool BothUntil(bool (*done)(const LinkProcess&), int seconds = LINK_RUN_SECONDS);
    // Reads both until `p` passes `done`.
    bool Until(LinkProcess& p, bool (*done)(const LinkProcess&), int seconds = LINK_RUN_SECONDS);
    // The second machine stopped (SIGSTOP), let go on (SIGCONT), or killed (SIGKILL).
    void StopClient();
    void ContinueClient();
    void KillClient();
    // Both machines' output, for a failure's message.
    std::string Outputs() const;

    void StartOnPorts(const std::string& serverKeys, const std::string& clientKeys,
                      const char* language, const LossyRelayOptions* relay);

    // The arguments of a machine; with KESTREL_LINKED_PNG_DIR=DIR each one keeps every frame it
    // shows in DIR/<name>.
    std::vector<std::string> Arguments(const std::string& name) const;

    TempDir work_;
    std::unique_ptr<LinkProcess> server_;
    std::unique_ptr<LinkProcess> client_;
    std::unique_ptr<LossyRelay> relay_;  // goes before the machines
};

}  // namespace testing_support
