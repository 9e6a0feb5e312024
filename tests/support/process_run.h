// A program run by an end-to-end test as its own process: its standard output and error in one
// file, killed when it has not ended by itself within a limit of the wall clock.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessRun {
    int status = -1;     // exit status, or -1 when the program did not exit by itself
    std::string output;  // what it wrote on standard output and error
};

// Runs args[0] with args, its output into outputFile; SIGKILL after `limit`.
ProcessRun RunProcess(const std::vector<std::string>& args, const std::string& outputFile,
                      std::chrono::seconds limit);

}  // namespace testing_support
