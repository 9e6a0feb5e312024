// Shared test helpers.
#include "tests/support/support.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <thread>

#include "host/headless/headless.h"
#include "host/host.h"
#include "platform/bytes.h"
#include "tools/default_data.h"
#include "tools/whole_file.h"

namespace testing_support {

// Gives tests temporary directories, a headless host, captured debug text and message boxes, and
// the default data set. What a constructor here sets up, its destructor undoes, so a test's scope
// decides how long it lasts. SharedDefaultData builds on TempDir and CopyDefaultData to make one
// copy that serves the whole process. Set-up failures throw, while the plain file readers answer
// with an empty result.
TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "kestrel-test-XXXXXX").string();
    // mkdtemp replaces the six X's in templ's own buffer, so templ holds the real name afterwards.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload reports a failure instead of throwing, since an exception leaving a
    // destructor would end the process.
    std::filesystem::remove_all(path_, ignored);
}

bool DecodePngRgb(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height,
                  std::vector<uint8_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
    // Chosen between the two read calls: libpng converts to this format, and PNG_IMAGE_SIZE
    // depends on it (a 2 x 2 image needs 12 bytes).
    image.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    // Row stride 0 means rows without gaps. With no background given, transparent pixels are
    // blended onto the zeroed buffer, which is black.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = image.width;
    height = image.height;
    return true;
}

void CollectDebugText(const char* text, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(text);
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

DebugCapture::DebugCapture() {
    // The sink keeps this object's address, which is why the struct cannot be copied.
    host::SetDebugSink(
        [](const char* t, void* self) { static_cast<DebugCapture*>(self)->text += t; }, this);
}

DebugCapture::~DebugCapture() {
    // Passes null rather than an earlier sink, so a capture nested in another ends the outer one
    // too.
    host::SetDebugSink(nullptr, nullptr);
}

bool MakeFifo(const std::string& path) {
    return mkfifo(path.c_str(), 0666) == 0;
}

bool ReturnsPromptly(const std::string& fifoPath, const std::function<void()>& call) {
    // The task stores an exception thrown by call, and done.get() throws it again on the caller's
    // thread.
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    // Far longer than the call takes on the busiest machine: a call still under way then waits
    // for the FIFO's other end.
    const bool prompt = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!prompt) {
        // Both ends open at once: a waiting open returns, then a read sees the end of the file.
        std::signal(SIGPIPE, SIG_IGN);
        // Opening for both reading and writing does not itself wait for another end on Linux. A
        // writer let go this way gets an error from its write, as SIGPIPE is now ignored.
        const int other = open(fifoPath.c_str(), O_RDWR | O_NONBLOCK);
        // Gives the waiting thread time to get through its open before this end closes.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (other >= 0) close(other);
    }
    // Must come before done.get(): if that threw while the thread was still joinable, the thread's
    // destructor would end the process.
    runner.join();
    done.get();
    return prompt;
}

host::Settings HeadlessSettings(const std::string& dataRoot) {
    host::Settings settings;
    settings.dataRoot = dataRoot;
    settings.backend = host::Backend::Headless;
    settings.backendChosen = true;
    settings.fastClock = true;
    return settings;
}

std::string BoxesShownBy(const std::function<void()>& call) {
    // Drops boxes left from earlier, so that the result holds only those that call shows.
    host::headless::ClearMessageBoxes();
    call();
    std::string boxes;
    for (const host::headless::MessageBoxRecord& box : host::headless::MessageBoxes())
        boxes += "\"" + box.caption + "\": " + box.text + "\n";
    host::headless::ClearMessageBoxes();
    return boxes;
}

std::string ReadFileText(const std::string& path) {
    return tools::ReadWholeFile(path).value_or(std::string());
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    // A missing file and an empty one both give an empty vector; callers that care must check for
    // themselves.
    const std::string text = ReadFileText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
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
        // Files of the same name under dataRoot are replaced; others already there stay.
        fs::copy(entry.path(), fs::path(dataRoot) / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
}

std::vector<tools::ResourceEntry> DefaultDataSet(const std::string& directory,
                                                 const std::string& set) {
    const std::string base = std::string(KESTREL_DEFAULT_DATA) + "/" + directory + "/" + set;
    const std::vector<uint8_t> pth = ReadFileBytes(base + ".PTH");
    const std::vector<uint8_t> dat = ReadFileBytes(base + ".DAT");
    // Only the directory file is checked here. A missing .DAT reads as empty and is caught below
    // by the first entry with a size above 0.
    if (pth.empty()) throw std::runtime_error("no resource set " + base + ".PTH");
    std::vector<tools::ResourceEntry> entries;
    // An entry is a name, a zero byte, a 4-byte size and a 4-byte offset. "A.SPR" at 0 has its
    // zero at 5, size at 6 and offset at 10, and the next entry starts at 14, which is end + 9.
    for (size_t at = 0; at < pth.size();) {
        // Without a zero byte, end becomes pth.size() and the reads below start past the data,
        // which ends in the throw.
        const auto nul = std::find(pth.begin() + static_cast<std::ptrdiff_t>(at), pth.end(), 0);
        const size_t end = static_cast<size_t>(nul - pth.begin());
        uint32_t size = 0, offset = 0;
        if (!ReadLE32(pth.data(), pth.size(), end + 1, size) ||
            !ReadLE32(pth.data(), pth.size(), end + 5, offset))
            throw std::runtime_error(base + ".PTH ends inside an entry");
        // Added in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits and
        // pass.
        if (uint64_t{offset} + size > dat.size())
            throw std::runtime_error(base + ".DAT is shorter than its directory says");
        tools::ResourceEntry entry;
        entry.name.assign(pth.begin() + static_cast<std::ptrdiff_t>(at), nul);
        entry.bytes.assign(dat.begin() + offset, dat.begin() + offset + size);
        entries.push_back(std::move(entry));
        at = end + 9;
    }
    return entries;
}

HeadlessHost::HeadlessHost(const host::Settings& settings) : started_(host::Start(settings)) {
    // A throwing constructor means no destructor call, so host::Stop does not run after a failed
    // start, and started() is true for every finished object.
    if (!started_) throw std::runtime_error("the headless host did not start");
}

HeadlessHost::~HeadlessHost() {
    host::Stop();
}

const std::string& SharedDefaultData() {
    static const TempDir data;
    // Initialised once, after data. If the copy throws, the next call tries again into the same
    // directory. Tests share the result, so a file changed there is changed for later tests.
    static const bool copied = [] {
        CopyDefaultData(data.path());
        return true;
    }();
    (void)copied;
    return data.path();
}

}  // namespace testing_support
