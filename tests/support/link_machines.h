// Two machines in one process for the link tests: each machine's input and link words are kept
// aside while the other one runs its tick and its frames.
#pragma once

#include <memory>

namespace testing_support {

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
