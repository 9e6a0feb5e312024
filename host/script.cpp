// Script parsing and playback on the host clock.
#include "host/script.h"

#include <atomic>
#include <charconv>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "host/clock.h"
#include "host/host_internal.h"

namespace host {
namespace {

// A script being played: its events and the index of the next one.
struct Playback {
    std::vector<ScriptEvent> events;
    std::atomic<size_t> next{0};
};

std::mutex gPlaybackLock;
std::vector<std::unique_ptr<Playback>> gPlaybacks;
std::atomic<bool> gClosedByScript{false};

uint64_t NextEvent(void* user) {
    auto* playback = static_cast<Playback*>(user);
    const size_t i = playback->next.load();
    return i < playback->events.size() ? playback->events[i].timeMs : UINT64_MAX;
}

void RunDue(uint64_t nowMs, void* user) {
    auto* playback = static_cast<Playback*>(user);
    for (;;) {
        const size_t i = playback->next.load();
        if (i >= playback->events.size() || playback->events[i].timeMs > nowMs) return;
        playback->next.store(i + 1);
        const ScriptEvent& e = playback->events[i];
        switch (e.kind) {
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

}  // namespace

bool ParseScript(std::string_view text, std::vector<ScriptEvent>& events, std::string& error) {
    std::vector<ScriptEvent> parsed;
    uint64_t last = 0;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const std::vector<std::string_view> w = Words(line);
        if (w.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        uint64_t time = 0;
        const auto [ptr, ec] = std::from_chars(w[0].data(), w[0].data() + w[0].size(), time);
        if (ec != std::errc() || ptr != w[0].data() + w[0].size() || time > MAX_SCRIPT_TIME_MS)
            return fail(std::string("\"").append(w[0]).append("\" is not a time in milliseconds"));
        if (time < last)
            return fail("time " + std::to_string(time) + " is before the previous event's " +
                        std::to_string(last));
        ScriptEvent e{time, ScriptEvent::Kind::Close, nullptr, lineNumber};
        const std::string_view verb = w.size() > 1 ? w[1] : std::string_view();
        if (verb == "down" || verb == "up") {
            if (w.size() != 3) return fail("expected \"MS " + std::string(verb) + " KEY\"");
            e.kind = verb == "down" ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
            e.key = FindKeyByName(w[2]);
            if (e.key == nullptr) return fail("unknown key \"" + std::string(w[2]) + "\"");
        } else if (verb == "close" || verb == "focus" || verb == "unfocus") {
            if (w.size() != 2) return fail("expected \"MS " + std::string(verb) + "\"");
            e.kind = verb == "close"   ? ScriptEvent::Kind::Close
                     : verb == "focus" ? ScriptEvent::Kind::Focus
                                       : ScriptEvent::Kind::Unfocus;
        } else {
            return fail(
                "expected \"MS down KEY\", \"MS up KEY\", \"MS close\", \"MS focus\" or "
                "\"MS unfocus\"");
        }
        last = time;
        parsed.push_back(e);
    }
    events = std::move(parsed);
    return true;
}

bool LoadScriptFile(const std::string& path, std::vector<ScriptEvent>& events, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    if (!ParseScript(text.str(), events, why)) {
        // "line N: ..." becomes "FILE:N: ...".
        error = path + ":" + (why.rfind("line ", 0) == 0 ? why.substr(5) : why);
        return false;
    }
    return true;
}

void PlayScript(std::vector<ScriptEvent> events) {
    auto playback = std::make_unique<Playback>();
    playback->events = std::move(events);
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

void ResetScript() {
    ClearClockListeners();
    std::lock_guard<std::mutex> lock(gPlaybackLock);
    gPlaybacks.clear();
    gClosedByScript.store(false);
}

}  // namespace detail
}  // namespace host
