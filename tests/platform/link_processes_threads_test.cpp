// Two processes, a server and a client, find each other over loopback UDP on a free port, link,
// and take the same few hundred input slots; two whose race settings differ refuse to start.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/link_support.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// One kestrel-link-peer process with its standard output on a pipe.
class Peer {
public:
    Peer(const std::vector<std::string>& args, uint16_t port) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("KESTREL_", 0) != 0) env.emplace_back(*e);
        env.push_back("KESTREL_LINK_PORT=" + std::to_string(port));
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> all = {KESTREL_LINK_PEER};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, KESTREL_LINK_PEER, &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
    }
    ~Peer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    bool started() const { return pid_ > 0; }

    // Reads what is there, waiting up to ms; false at the end of its output.
    bool Read(int ms) {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return true;
        char buffer[4096];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) return false;
        text_.append(buffer, static_cast<size_t>(n));
        return true;
    }
    bool Has(const std::string& line) const { return text_.find(line + "\n") != std::string::npos; }
    // Its exit status once it has ended (waits up to ms), or -1.
    int Status(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            }
            if (Clock::now() > end) return -1;
            Read(10);
        }
    }
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < text_.size()) {
            const size_t end = text_.find('\n', at);
            const std::string line = text_.substr(at, end - at);
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return lines;
    }
    const std::string& text() const { return text_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_;
};

// Starts the server, waits for it to host, then starts the client; reads both to their end.
void RunPair(Peer& server, std::unique_ptr<Peer>& client,
             const std::vector<std::string>& clientArgs, uint16_t port) {
    ASSERT_TRUE(server.started());
    const auto hosting = Clock::now() + std::chrono::seconds(10);
    while (!server.Has("hosting") && Clock::now() < hosting) server.Read(20);
    ASSERT_TRUE(server.Has("hosting")) << server.text();
    client = std::make_unique<Peer>(clientArgs, port);
    ASSERT_TRUE(client->started());
    const auto end = Clock::now() + std::chrono::seconds(40);
    bool a = true, b = true;
    while ((a || b) && Clock::now() < end) {
        if (a) a = server.Read(10);
        if (b) b = client->Read(10);
    }
}

TEST(LinkProcesses, TwoProcessesLinkAndTakeTheSameSlots) {
    const uint16_t port = testing_support::FreeUdpPort();
    constexpr int SLOTS = 200;
    Peer server({"server", std::to_string(SLOTS)}, port);
    std::unique_ptr<Peer> client;
    RunPair(server, client, {"client", std::to_string(SLOTS)}, port);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(server.Status(5000), 0) << server.text();
    EXPECT_EQ(client->Status(5000), 0) << client->text();
    EXPECT_TRUE(server.Has("linked 0 1111")) << server.text();
    EXPECT_TRUE(client->Has("linked 1 1111")) << client->text();  // the server's seed
    const std::vector<std::string> slots = server.Lines("slot ");
    ASSERT_EQ(slots.size(), static_cast<size_t>(SLOTS));
    EXPECT_EQ(client->Lines("slot "), slots);
    // Both players pressed keys: the slots are not all alike.
    std::vector<std::string> distinct = slots;
    for (std::string& s : distinct) s = s.substr(s.find(' ', 5));
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_GT(distinct.size(), 4u);
}

TEST(LinkProcesses, TwoProcessesWhoseRaceSettingsDifferRefuseToStart) {
    const uint16_t port = testing_support::FreeUdpPort();
    Peer server({"server", "10", "50"}, port);
    std::unique_ptr<Peer> client;
    RunPair(server, client, {"client", "10", "60"}, port);
    ASSERT_NE(client, nullptr);
    const std::string refused =
        "failed: The two machines' race settings differ: the link is closed.";
    EXPECT_EQ(client->Status(5000), 2) << client->text();
    EXPECT_TRUE(client->Has(refused)) << client->text();
    EXPECT_EQ(server.Status(5000), 2) << server.text();
    EXPECT_TRUE(server.Has(refused)) << server.text();
}

}  // namespace
