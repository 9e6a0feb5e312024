// Shared test helpers.
#include "tests/support/support.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "host/host.h"

namespace testing_support {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "kestrel-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

host::Settings HeadlessSettings(const std::string& dataRoot) {
    host::Settings settings;
    settings.dataRoot = dataRoot;
    settings.backend = host::Backend::Headless;
    settings.backendChosen = true;
    settings.fastClock = true;
    return settings;
}

HeadlessHost::HeadlessHost(const host::Settings& settings) : started_(host::Start(settings)) {
    if (!started_) throw std::runtime_error("the headless host did not start");
}

HeadlessHost::~HeadlessHost() {
    host::Stop();
}

}  // namespace testing_support
