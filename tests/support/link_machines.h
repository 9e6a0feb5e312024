// Two machines in one process for the link tests: each machine's input and link words are kept
// aside while the other one runs its tick and its frames.
#pragma once

#include <cstdint>
#include <memory>

#include "host/headless/link_controls.h"
#include "host/link.h"

namespace testing_support {

// The wire the lockstep tests race over: 2 to 45 ms of delay, and a tenth of the messages each
// lost, doubled and held back by 70 ms (so reordered).
host::LinkPairOptions RoughWire(uint32_t seed);

// Everything the tick, the input queue and the link keep for one machine.
struct MachineWords;

// One simulated machine: Enter makes its words the live ones, Leave keeps them again.
class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    // Keeps the live words as this machine's (at the start: the words of a fresh machine).
    void Leave();
    // Makes this machine's words the live ones.
    void Enter() const;

private:
    std::unique_ptr<MachineWords> words_;
};

}  // namespace testing_support
