// Two linked copies of the game as processes: their keys, their output, the second one stopped,
// let go on or killed.
#include "tests/support/linked_games.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "tools/lang_file_writer.h"

namespace testing_support {

// Builds key scripts, starts two copies of the game with them and picks lines out of their debug
// output. A script is plain text of timed lines: Press(500, "Space") gives "500 down Space" and
// "650 up Space". StartOnPorts writes the scripts to files that Arguments names on each command
// line, and starts the client only once the server is hosting. The line helpers see only output
// already read, so BothUntil or Until has to run before them.
std::string Press(int ms, const char* key) {
    return std::to_string(ms) + " down " + key + "\n" + std::to_string(ms + 150) + " up " + key +
           "\n";
}

std::string EndTheTitle() {
    return Press(500, "Space");
}

// The Downs go from ms to ms + 3500, the last one released at ms + 3650. Up at ms + 4300 and
// Return at ms + 5000 each find the key before them released.
std::string PressLinkPlay(int ms) {
    std::string script;
    for (int down = 0; down < 8; ++down) script += Press(ms + 500 * down, "Down");
    return script + Press(ms + 4300, "Up") + Press(ms + 5000, "Return");
}

std::string WaitFor(int ms, const char* text) {
    return std::to_string(ms) + " wait " + text + "\n";
}

// With 60 presses the last Return goes down at 8500 + 700 * 59 = 49800 and up at 49950, before
// WALK_ENDS_MS at 50500.
std::string WalkIntoTheRace() {
    return WaitFor(8000, "G G G GO!") + Returns(8500, WALK_RETURNS);
}

std::string Returns(int ms, int count) {
    std::string script;
    for (int i = 0; i < count; ++i) script += Press(ms + 700 * i, "Return");
    return script;
}

std::string RetireFromTheRace(int ms) {
    // The confirmation opens on NO: Up takes YES.
    return Press(ms, "Escape") + Press(ms + 800, "Down") + Press(ms + 1600, "Return") +
           Press(ms + 2400, "Up") + Press(ms + 3200, "Return");
}

// Unlike LinkProcess::Lines, leaves out a last line without its newline, so a number in it is
// never read half-written. Before the link's start there is nothing to search and the result is
// empty.
std::vector<std::string> LinkedLines(const LinkProcess& p, const std::string& prefix) {
    std::vector<std::string> lines;
    const std::string after = p.From("G G G GO!");
    for (size_t at = 0; at < after.size();) {
        const size_t end = after.find('\n', at);
        if (end == std::string::npos) break;  // still being written
        const std::string line = after.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

std::string LinkedLine(const LinkProcess& p, const std::string& prefix) {
    const std::vector<std::string> lines = LinkedLines(p, prefix);
    return lines.empty() ? std::string() : lines.front();
}

bool HasLinkedLine(const LinkProcess& p, const std::string& prefix) {
    return !LinkedLine(p, prefix).empty();
}

// stol skips spaces before the number and throws when no number follows the prefix; -1 only means
// that the prefix did not match.
long Count(const std::string& line, const std::string& prefix) {
    if (line.rfind(prefix, 0) != 0) return -1;
    return std::stol(line.substr(prefix.size()));
}

// Stays empty until the BEST LAP line has its newline, so a test can poll it and never gets a
// partial table. The result ends without that newline.
std::string Classification(const LinkProcess& p) {
    const std::string from = p.From("RACE CLASSIFICATION");
    const size_t best = from.find("\nBEST LAP ");
    if (best == std::string::npos) return "";
    const size_t end = from.find('\n', best + 1);
    if (end == std::string::npos) return "";
    return from.substr(0, end);
}

namespace {

bool Hosting(const LinkProcess& p) {
    return p.Has("creating session");
}

}  // namespace

void LinkedGames::Start(const std::string& serverKeys, const std::string& clientKeys,
                        const char* language) {
    StartOnPorts(serverKeys, clientKeys, language, nullptr);
}

void LinkedGames::StartThroughRelay(const std::string& serverKeys, const std::string& clientKeys,
                                    const LossyRelayOptions& relay) {
    StartOnPorts(serverKeys, clientKeys, nullptr, &relay);
}

void LinkedGames::StartOnPorts(const std::string& serverKeys, const std::string& clientKeys,
                               const char* language, const LossyRelayOptions* relay) {
    const uint16_t port = FreeUdpPort();
    for (const char* name : {"server", "client"}) {
        CopyDefaultData(work_.File(name));
        if (language != nullptr) {
            // A failed ASSERT returns from this function only, not from the test that called it,
            // and client_ may then still be null; Outputs and Until allow for that.
            ASSERT_TRUE(tools::WriteLangFile(work_.File(name), language));
        }
    }
    // The temporary stream closes at the end of the statement, so the script is written out before
    // the process that reads it starts.
    std::ofstream(work_.File("server.txt")) << serverKeys;
    std::ofstream(work_.File("client.txt")) << clientKeys;
    server_ = std::make_unique<LinkProcess>(KESTREL_BINARY, Arguments("server"), port);
    ASSERT_TRUE(server_->started());
    ASSERT_TRUE(Until(*server_, Hosting, LINK_HOSTING_SECONDS))
        << "the first machine did not create the link:\n"
        << server_->text();
    uint16_t clientPort = port;
    if (relay != nullptr) {
        relay_ = std::make_unique<LossyRelay>(port, *relay);
        // The client is given the relay's port as its link port, so its traffic passes through the
        // relay without the game knowing.
        clientPort = relay_->port();
    }
    client_ = std::make_unique<LinkProcess>(KESTREL_BINARY, Arguments("client"), clientPort);
    ASSERT_TRUE(client_->started());
}

bool LinkedGames::BothUntil(bool (*done)(const LinkProcess&), int seconds) {
    return ReadBothUntil(*server_, *client_, seconds, done);
}

bool LinkedGames::Until(LinkProcess& p, bool (*done)(const LinkProcess&), int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done(p) && std::chrono::steady_clock::now() < end) {
        // The end of the output stops the wait early, but done is still asked once more below,
        // over the last text read.
        if (!p.Read(10)) break;
        // The other one's output is drained too, so that it never blocks on it.
        LinkProcess* other = &p == server_.get() ? client_.get() : server_.get();
        if (other != nullptr) other->Read(0);
    }
    return done(p);
}

void LinkedGames::StopClient() {
    ASSERT_TRUE(client_->Signal(SIGSTOP));
}

void LinkedGames::ContinueClient() {
    ASSERT_TRUE(client_->Signal(SIGCONT));
}

void LinkedGames::KillClient() {
    ASSERT_TRUE(client_->Signal(SIGKILL));
    // Waits up to 10 s to collect the killed process and reads the output it left behind.
    client_->Status(10000);
}

std::string LinkedGames::Outputs() const {
    return "--- the first machine:\n" + (server_ ? server_->text() : std::string()) +
           "\n--- the second machine:\n" + (client_ ? client_->text() : std::string());
}

// The data folder and the script name follow from name and must match what StartOnPorts created.
std::vector<std::string> LinkedGames::Arguments(const std::string& name) const {
    std::vector<std::string> args = {"--host", "headless", "--data",   work_.File(name),
                                     "--fast", "--debug",  "--script", work_.File(name + ".txt")};
    if (const char* dir = std::getenv("KESTREL_LINKED_PNG_DIR")) {
        const std::string frames = std::string(dir) + "/" + name;
        // mkdir makes one level at a time, so the parent comes first. Its result is ignored, as
        // the folders may exist from an earlier run.
        mkdir(dir, 0755);
        mkdir(frames.c_str(), 0755);
        args.insert(args.end(), {"--dump-frames", frames});
    }
    return args;
}

}  // namespace testing_support
