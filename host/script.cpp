// Script parsing and playback on the host clock.
#include "host/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "host/clock.h"
#include "host/host_internal.h"

namespace host {
namespace {

// The most debug lines kept between a wait's line and the moment the clock ends that wait: far
// more than a program writes in one moment.
constexpr size_t MAX_LATER_LINES = 4096;

// A script being played: its events, the index of the next one, and its waits: how far the
// times of the events after the last wait that ended have moved, the wait the debug lines are
// looked at for, when that one's line came (0 not yet), and the lines written since then, kept
// for the waits after it until the clock ends it.
struct Playback {
    std::vector<ScriptEvent> events;
    std::atomic<size_t> next{0};
    std::mutex lock;  // shift, watched, seenAt, later
    uint64_t shift = 0;
    size_t watched = 0;
    uint64_t seenAt = 0;
    std::vector<std::pair<uint64_t, std::string>> later;
};

// The index of the first wait at or after `from`, or the event count.
size_t NextWait(const Playback& playback, size_t from) {
    while (from < playback.events.size() && playback.events[from].kind != ScriptEvent::Kind::Wait)
        ++from;
    return from;
}

std::mutex gPlaybackLock;
std::vector<std::unique_ptr<Playback>> gPlaybacks;
std::atomic<bool> gClosedByScript{false};

// When event i is due: its own time moved by the waits before it; a wait whose line has not come
// is never due.
uint64_t DueTime(Playback& playback, size_t i) {
    std::lock_guard<std::mutex> hold(playback.lock);
    const ScriptEvent& e = playback.events[i];
    const uint64_t time = e.timeMs + playback.shift;
    if (e.kind != ScriptEvent::Kind::Wait) return time;
    return playback.watched == i && playback.seenAt != 0 ? std::max(time, playback.seenAt)
                                                         : UINT64_MAX;
}

uint64_t NextEvent(void* user) {
    auto* playback = static_cast<Playback*>(user);
    const size_t i = playback->next.load();
    return i < playback->events.size() ? DueTime(*playback, i) : UINT64_MAX;
}

// The watched wait's line, looked for among the lines of `text` written at `now`: the lines after
// the one that meets it are kept for the waits after it.
void LookAtText(Playback& playback, std::string_view text, uint64_t now) {
    for (std::string_view rest(text);;) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (playback.watched < playback.events.size()) {
            if (playback.seenAt == 0) {
                if (line.rfind(playback.events[playback.watched].text, 0) == 0) {
                    playback.seenAt = now != 0 ? now : 1;
                }
            } else if (playback.later.size() < MAX_LATER_LINES) {
                playback.later.emplace_back(now, line);
            }
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
}

// A wait whose line came at `end`: the events after it count from there, and the next wait is
// watched for, first among the lines written since that line.
void EndWait(Playback& playback, size_t i, uint64_t end) {
    std::lock_guard<std::mutex> hold(playback.lock);
    playback.shift = end - playback.events[i].timeMs;
    playback.watched = NextWait(playback, i + 1);
    playback.seenAt = 0;
    std::vector<std::pair<uint64_t, std::string>> later;
    later.swap(playback.later);
    for (const auto& [at, line] : later) LookAtText(playback, line, at);
}

void RunDue(uint64_t nowMs, void* user) {
    auto* playback = static_cast<Playback*>(user);
    for (;;) {
        const size_t i = playback->next.load();
        if (i >= playback->events.size()) return;
        const uint64_t due = DueTime(*playback, i);
        if (due > nowMs) return;
        playback->next.store(i + 1);
        const ScriptEvent& e = playback->events[i];
        switch (e.kind) {
            case ScriptEvent::Kind::Wait:
                EndWait(*playback, i, due);
                break;
            case ScriptEvent::Kind::KeyDown:
            case ScriptEvent::Kind::KeyUp:
                detail::DeliverKeyEvent(*e.key, e.kind == ScriptEvent::Kind::KeyDown);
                break;
            case ScriptEvent::Kind::Close:
                gClosedByScript.store(true);
                detail::CloseRequested();
                break;
            case ScriptEvent::Kind::Unfocus:
            case ScriptEvent::Kind::Focus:
                detail::FocusChanged(e.kind == ScriptEvent::Kind::Focus);
                break;
        }
    }
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The largest time a script may name: about 31 years, far beyond any run.
constexpr uint64_t MAX_SCRIPT_TIME_MS = 1000000000000ull;

// The most of a line, and of one word, that an error message shows.
constexpr size_t SHOWN_LINE_LENGTH = 80;
constexpr size_t SHOWN_WORD_LENGTH = 32;

// Text from the script as an error message may show it: control characters, bytes outside
// printable ASCII and the backslash escaped, cut to `limit` characters of the original.
std::string Escaped(std::string_view text, size_t limit = SHOWN_LINE_LENGTH) {
    std::string out;
    const std::string_view shown = text.substr(0, limit);
    for (const char ch : shown) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c >= 0x7F) {
            static const char HEX[] = "0123456789abcdef";
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += ch;
        }
    }
    if (shown.size() < text.size()) out += "...";
    return out;
}

}  // namespace

bool ParseScript(std::string_view text, std::vector<ScriptEvent>& events, std::string& error) {
    std::vector<ScriptEvent> parsed;
    uint64_t last = 0;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view whole = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        std::string_view line = whole;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const std::vector<std::string_view> w = Words(line);
        if (w.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why + "; the line is \"" +
                    Escaped(whole) + "\"";
            return false;
        };
        uint64_t time = 0;
        const auto [ptr, ec] = std::from_chars(w[0].data(), w[0].data() + w[0].size(), time);
        if (ec != std::errc() || ptr != w[0].data() + w[0].size() || time > MAX_SCRIPT_TIME_MS)
            return fail(std::string("\"")
                            .append(Escaped(w[0], SHOWN_WORD_LENGTH))
                            .append("\" is not a time in milliseconds"));
        if (time < last)
            return fail("time " + std::to_string(time) + " is before the previous event's " +
                        std::to_string(last));
        ScriptEvent e{time, ScriptEvent::Kind::Close, nullptr, lineNumber};
        const std::string_view verb = w.size() > 1 ? w[1] : std::string_view();
        if (verb == "down" || verb == "up") {
            if (w.size() != 3) return fail("expected \"MS " + std::string(verb) + " KEY\"");
            e.kind = verb == "down" ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
            e.key = FindKeyByName(w[2]);
            if (e.key == nullptr)
                return fail(std::string("unknown key \"")
                                .append(Escaped(w[2], SHOWN_WORD_LENGTH))
                                .append("\""));
        } else if (verb == "wait") {
            // The text is the rest of the line from its first word on, as it stands.
            const size_t from = static_cast<size_t>(w.size() > 2 ? w[2].data() - line.data() : 0);
            std::string_view wanted = w.size() > 2 ? line.substr(from) : std::string_view();
            while (!wanted.empty() &&
                   (wanted.back() == ' ' || wanted.back() == '\t' || wanted.back() == '\r'))
                wanted.remove_suffix(1);
            if (wanted.empty()) return fail("expected \"MS wait TEXT\"");
            e.kind = ScriptEvent::Kind::Wait;
            e.text = std::string(wanted);
        } else if (verb == "close" || verb == "focus" || verb == "unfocus") {
            if (w.size() != 2) return fail("expected \"MS " + std::string(verb) + "\"");
            e.kind = verb == "close"   ? ScriptEvent::Kind::Close
                     : verb == "focus" ? ScriptEvent::Kind::Focus
                                       : ScriptEvent::Kind::Unfocus;
        } else {
            return fail(
                "expected \"MS down KEY\", \"MS up KEY\", \"MS close\", \"MS focus\", "
                "\"MS unfocus\" or \"MS wait TEXT\"");
        }
        last = time;
        parsed.push_back(e);
    }
    events = std::move(parsed);
    return true;
}

bool LoadScriptFile(const std::string& path, std::vector<ScriptEvent>& events, std::string& error) {
    const std::string name = Escaped(path, std::string::npos);
    auto fail = [&](const std::string& why) {
        error = name + ": " + why;
        return false;
    };
    const int fd = detail::OpenRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0) {
        if (errno == EISDIR) return fail("is a directory, not a script");
        if (errno == ENXIO) return fail("is not a regular file");
        return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    // Read until more than a script may hold has come, which also stops a file that grows.
    std::string text;
    char chunk[16384];
    int readError = 0;
    while (text.size() <= MAX_SCRIPT_BYTES) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) readError = errno;
        if (got <= 0) break;
        text.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    if (readError != 0)
        return fail(std::string("cannot be read (") + std::strerror(readError) + ")");
    if (text.size() > MAX_SCRIPT_BYTES)
        return fail("is larger than " + std::to_string(MAX_SCRIPT_BYTES / (1024 * 1024)) +
                    " MB, too large for a script");
    std::string why;
    if (!ParseScript(text, events, why)) {
        // "line N: ..." becomes "FILE:N: ...".
        error = name + ":" + (why.rfind("line ", 0) == 0 ? why.substr(5) : why);
        return false;
    }
    return true;
}

void PlayScript(std::vector<ScriptEvent> events) {
    auto playback = std::make_unique<Playback>();
    playback->events = std::move(events);
    playback->watched = NextWait(*playback, 0);
    Playback* raw = playback.get();
    {
        std::lock_guard<std::mutex> lock(gPlaybackLock);
        gPlaybacks.push_back(std::move(playback));
    }
    AddClockListener({RunDue, NextEvent, raw});
}

namespace detail {

bool ScriptClosedWindow() {
    return gClosedByScript.load();
}

void ScriptDebugText(const char* text) {
    std::lock_guard<std::mutex> lock(gPlaybackLock);
    if (gPlaybacks.empty()) return;
    const uint64_t now = TimeMs64();
    for (const auto& playback : gPlaybacks) {
        std::lock_guard<std::mutex> hold(playback->lock);
        // Each line of the text, a text of several lines as much as one.
        LookAtText(*playback, text, now);
    }
}

void ResetScript() {
    ClearClockListeners();
    std::lock_guard<std::mutex> lock(gPlaybackLock);
    gPlaybacks.clear();
    gClosedByScript.store(false);
}

}  // namespace detail
}  // namespace host
