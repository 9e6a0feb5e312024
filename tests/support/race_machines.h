// Two complete race simulations in one process: each machine's race, its local settings and its
// tick, queue and link words are kept aside while the other machine runs.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/game_record.h"
#include "tests/support/link_machines.h"

namespace testing_support {

// One simulated machine of a linked race, in two parts that can be swapped apart: its words
// (the tick, queue and link words and the local controls the tick reads) and its race (every
// word of the simulation, of the in-race game below the drawing and of the machine's local race
// settings). Enter makes a part the live one; Leave keeps the live one as this machine's again,
// the first call taking what a fresh machine starts from. A tick needs the words; a frame needs
// both. The circuit's world is loaded once and shared (it is read-only in a race) but for the
// marks the drivers leave on the racing lines' nodes, which are kept per machine. The replay's
// car samples are left shared: a live race only writes them.
class RaceMachine {
public:
    RaceMachine() = default;
    RaceMachine(const RaceMachine&) = delete;
    RaceMachine& operator=(const RaceMachine&) = delete;

    void LeaveWords();
    void EnterWords() const;
    void LeaveRace();
    void EnterRace() const;
    void Leave() {
        LeaveWords();
        LeaveRace();
    }
    void Enter() const {
        EnterWords();
        EnterRace();
    }

    // This machine's game record (its generator seed included); Record points at it while the
    // machine's race is live, once the test has made it so before the first Leave.
    GameRecord record{};

private:
    Machine words_;
    std::vector<unsigned char> controls_;
    std::vector<unsigned char> race_;
};

}  // namespace testing_support
