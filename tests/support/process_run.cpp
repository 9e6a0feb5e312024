/*
 * Forks a child that turns both output streams into the file and then becomes the program, while
 * the parent polls for its end until the deadline. The file is read back only once the child has
 * been reaped.
 */
#include "tests/support/process_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "tests/support/support.h"

namespace testing_support {

ProcessRun RunProcess(const std::vector<std::string>& args, const std::string& outputFile,
                      std::chrono::seconds limit) {
    ProcessRun run;
    const pid_t child = fork();
    if (child == 0) {
        FILE* out = std::freopen(outputFile.c_str(), "w", stdout);
        // _exit leaves without flushing stdio buffers copied from the parent. Status 126 means the
        // output could not be redirected, 127 below that the program could not be started.
        if (!out || dup2(fileno(stdout), STDERR_FILENO) < 0) _exit(126);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) return run;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Waits for the killed child so that no zombie remains; status keeps its -1.
            waitpid(child, &status, 0);
            run.output = ReadFileText(outputFile);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.output = ReadFileText(outputFile);
    return run;
}

}  // namespace testing_support
