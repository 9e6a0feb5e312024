// Shared test helpers: temporary directories, the host started headless and its debug text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/settings.h"
#include "tools/resource_set_writer.h"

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

// A debug sink: appends each text to the std::vector<std::string> that user points at.
void CollectDebugText(const char* text, void* user);

// True when one of the lines is exactly text.
bool HasLine(const std::vector<std::string>& lines, const std::string& text);

// Collects the debug output in one string while alive.
struct DebugCapture {
    std::string text;
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;
};

// Makes a FIFO (named pipe) at path that nothing writes to; false when it cannot be made.
bool MakeFifo(const std::string& path);

// Runs call on a thread of its own and gives it half a minute, far more than it takes on a busy
// machine. A call still waiting then (on the FIFO at fifoPath) is let go by opening the FIFO's
// other end, and the answer is false.
bool ReturnsPromptly(const std::string& fifoPath, const std::function<void()>& call);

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

// The message boxes shown while call runs, one line each: "caption": text.
std::string BoxesShownBy(const std::function<void()>& call);

// The whole file at path: its text, or its bytes; empty when it cannot be read.
std::string ReadFileText(const std::string& path);
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// The pixels of a PNG file as 8-bit RGB bytes, row by row from the top (decoded by libpng); false
// when the bytes are not a PNG it can read.
bool DecodePngRgb(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height,
                  std::vector<uint8_t>& rgb);

// The default data set the build wrote (KESTREL_DEFAULT_DATA), copied under dataRoot: the
// tests that run on it take it from there rather than drawing it again. Throws when the build
// has not written it.
void CopyDefaultData(const std::string& dataRoot);

// The default data set copied (CopyDefaultData) into a temporary directory on first use, for all
// the tests of this process; removed when the process ends.
const std::string& SharedDefaultData();

// The entries of one resource set of the default data set the build wrote, in the order of its
// directory (directory "FRONTEND", set "TEAM": FRONTEND/TEAM.PTH and .DAT), for the tests of what
// the data builder drew. Throws when the build has not written the set or its files disagree.
std::vector<tools::ResourceEntry> DefaultDataSet(const std::string& directory,
                                                 const std::string& set);

}  // namespace testing_support
