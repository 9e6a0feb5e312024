// Shared test helpers.
#include "tests/support/support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "host/host.h"
#include "tools/default_data.h"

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

void CollectDebugText(const char* text, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(text);
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

DebugCapture::DebugCapture() {
    host::SetDebugSink(
        [](const char* t, void* self) { static_cast<DebugCapture*>(self)->text += t; }, this);
}

DebugCapture::~DebugCapture() {
    host::SetDebugSink(nullptr, nullptr);
}

host::Settings HeadlessSettings(const std::string& dataRoot) {
    host::Settings settings;
    settings.dataRoot = dataRoot;
    settings.backend = host::Backend::Headless;
    settings.backendChosen = true;
    settings.fastClock = true;
    return settings;
}

void CopyDefaultData(const std::string& dataRoot) {
    namespace fs = std::filesystem;
    const fs::path from(KESTREL_DEFAULT_DATA);
    if (!fs::exists(from / tools::DATA_MANIFEST))
        throw std::runtime_error("no default data set in " + from.string());
    fs::create_directories(dataRoot);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        // The builder's own files (its manifest, a staging directory) are no part of the set.
        if (entry.path().filename().string().starts_with(".")) continue;
        fs::copy(entry.path(), fs::path(dataRoot) / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
}

HeadlessHost::HeadlessHost(const host::Settings& settings) : started_(host::Start(settings)) {
    if (!started_) throw std::runtime_error("the headless host did not start");
}

HeadlessHost::~HeadlessHost() {
    host::Stop();
}

}  // namespace testing_support
