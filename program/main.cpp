// The kestrel executable: reads the host settings, starts the back end, wires the program's
// layers together and runs the game.
#include <cstdio>
#include <string>

#include "host/host.h"
#include "host/sdl/sdl_install.h"
#include "platform/entry.h"
#include "program/program_hooks.h"

int main(int argc, char** argv) {
    host::InstallSdlBackend();
    host::Settings settings;
    std::string error;
    switch (host::ParseSettings(argc, argv, settings, error)) {
        case host::ParseResult::Help:
            std::fputs(host::HelpText().c_str(), stdout);
            return 0;
        case host::ParseResult::Error:
            std::fprintf(stderr, "kestrel: %s\n(kestrel --help lists the options)\n",
                         error.c_str());
            return 2;
        case host::ParseResult::Run:
            break;
    }
    if (!host::Start(settings)) return 1;
    InstallProgram();
    const int status = WinMain(nullptr, nullptr, "", 1);
    const std::string summary = host::RunSummary();
    host::Stop();
    if (!summary.empty()) std::fprintf(stderr, "%s\n", summary.c_str());
    return status;
}
