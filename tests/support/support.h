// Shared test helpers: temporary directories and the host started headless.
#pragma once

#include <string>

#include "host/settings.h"

namespace testing_support {

// A fresh empty directory under the system's temporary directory, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Settings for a test's host: headless, fast clock (clocked timers), data root as given.
host::Settings HeadlessSettings(const std::string& dataRoot = ".");

// The host started headless for one test (fast clock unless the settings say otherwise);
// stopped again by the destructor.
class HeadlessHost {
public:
    explicit HeadlessHost(const host::Settings& settings = HeadlessSettings());
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;
    bool started() const { return started_; }

private:
    bool started_;
};

}  // namespace testing_support
