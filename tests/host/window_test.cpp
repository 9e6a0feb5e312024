// The window's messages, the keyboard hook and hot keys, message boxes and the cursor (headless).
#include "host/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/clock.h"
#include "host/headless/headless.h"
#include "host/keyboard.h"
#include "host/keys.h"
#include "host/script.h"
#include "tests/support/support.h"

namespace {

// Drives the headless host with simulated keys, focus changes, closes and posted messages, and
// checks what reaches a window procedure. The fixture creates one window whose procedure appends
// to gSeen; some messages arrive inside the host call itself, the rest wait until PumpMessages
// hands them out. Keyboard hooks run earlier, inside SimulateKey, and GameHook logs to gHookCalls,
// so a swallowed key shows there but not in gSeen. The host takes plain function pointers, so
// these records are globals, and they must be cleared between phases for the exact lists to match.
struct Seen {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> gSeen;

intptr_t RecordingProc(host::WindowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    gSeen.push_back({message, wParam, lParam});
    return 0;
}

// Reduces gSeen to the message numbers, for checks where only the order matters and not the
// parameters.
std::vector<uint32_t> Messages() {
    std::vector<uint32_t> m;
    for (const Seen& s : gSeen) m.push_back(s.message);
    return m;
}

// The game's hook: Ctrl state kept, Alt+Tab and Ctrl+Esc swallowed.
int gCtrlDown = 0;
// Must hold the handle from SetKeyboardHook before a key is simulated: GameHook passes it to
// CallNextHook, which finds the next older hook from it.
host::HookHandle gHook = 0;
std::vector<Seen> gHookCalls;
intptr_t GameHook(int code, uintptr_t vk, intptr_t flags) {
    // Logged before the decision, so swallowed keys are counted too. Seen.message holds the hook
    // code here, not a window message.
    gHookCalls.push_back({static_cast<uint32_t>(code), vk, flags});
    // The Ctrl state is updated before the Escape test, and Ctrl itself is still passed down the
    // chain. Neither test below looks at KF_UP, so the release of a swallowed combination is
    // swallowed as well.
    if (vk == host::VK_CONTROL) gCtrlDown = (flags & host::KF_UP) ? 0 : 1;
    if (vk == host::VK_TAB && (flags & host::KF_ALTDOWN)) return 1;
    if (vk == host::VK_ESCAPE && gCtrlDown) return 1;
    return host::CallNextHook(gHook, code, vk, flags);
}

class Window : public ::testing::Test {
protected:
    // Runs before every test body, and a failed ASSERT here keeps the body from running, so tests
    // can rely on a valid window_.
    void SetUp() override {
        gSeen.clear();
        gHookCalls.clear();
        gCtrlDown = 0;
        ASSERT_TRUE(host::RegisterWindowClass("KestrelTest", RecordingProc));
        window_ = host::CreateWindow("KestrelTest", "Kestrel - D3D Edition", 640, 480);
        ASSERT_NE(window_, 0u);
    }
    // Sends one key-down event. Calling it again without Release simulates a held key, which
    // arrives as a repeat.
    void Press(const char* key) { ASSERT_TRUE(host::headless::SimulateKey(key, true)); }
    void Release(const char* key) { ASSERT_TRUE(host::headless::SimulateKey(key, false)); }
    // Looks the key up by name and asks for its state by scan code. The name must be in the key
    // table, because the result is dereferenced directly.
    static bool Down(const char* key) {
        return host::KeyIsDown(host::FindKeyByName(key)->scanCode);
    }

    // Constructed with the fixture, so it exists before SetUp makes its first host call.
    testing_support::HeadlessHost host_;
    host::WindowHandle window_ = 0;
};

TEST_F(Window, ClassAndWindowRules) {
    EXPECT_FALSE(host::RegisterWindowClass("KestrelTest", RecordingProc));  // taken
    EXPECT_FALSE(host::RegisterWindowClass("", RecordingProc));
    EXPECT_FALSE(host::RegisterWindowClass("Other", nullptr));
    EXPECT_EQ(host::CreateWindow("KestrelTest", "second", 640, 480), 0u);  // only one
    EXPECT_EQ(host::MainWindowHandle(), window_);
    // Destroying sends WM_DESTROY straight to the procedure: it is in gSeen without any pumping.
    host::DestroyWindow(window_);
    EXPECT_EQ(Messages(), std::vector<uint32_t>{host::WM_DESTROY});
    EXPECT_EQ(host::MainWindowHandle(), 0u);
    // Tried only after the first window is gone, so the refusal comes from the unknown class and
    // not from the one-window rule.
    EXPECT_EQ(host::CreateWindow("NoSuchClass", "x", 640, 480), 0u);
    host::headless::FailWindowCreation(true);
    EXPECT_EQ(host::CreateWindow("KestrelTest", "x", 640, 480), 0u);
    host::headless::FailWindowCreation(false);
    // The same call works once the switch is off, so the class registration outlived both the
    // destroyed window and the forced failure.
    EXPECT_NE(host::CreateWindow("KestrelTest", "x", 640, 480), 0u);
}

TEST_F(Window, MessageOrder) {
    host::ShowWindow(window_);
    // Sent at once while the window is shown; the paint waits in the queue.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{host::WM_SHOWWINDOW, host::WM_ACTIVATEAPP,
                                                 host::WM_SETFOCUS}));
    // The second message is WM_ACTIVATEAPP; 1 means the program is becoming active, 0 that it is
    // losing activation.
    EXPECT_EQ(gSeen[1].wParam, 1u);
    gSeen.clear();
    host::PostMessage(window_, host::MM_MCINOTIFY, host::MCI_NOTIFY_SUCCESSFUL, 0);
    host::headless::SimulateFocus(false);
    host::headless::SimulateFocus(false);  // no change, no messages
    host::headless::SimulateFocus(true);
    host::headless::SimulateClose();
    host::headless::SimulateClose();  // closed already
    // Seven: the paint left over from ShowWindow, the posted notification, two for focus lost, two
    // for focus regained and one for the close. The repeated focus loss and the second close add
    // none.
    EXPECT_EQ(host::PumpMessages(), 7);
    const std::vector<Seen> expected = {
        {host::WM_PAINT, 0, 0},       {host::MM_MCINOTIFY, host::MCI_NOTIFY_SUCCESSFUL, 0},
        {host::WM_ACTIVATEAPP, 0, 0}, {host::WM_KILLFOCUS, 0, 0},
        {host::WM_ACTIVATEAPP, 1, 0}, {host::WM_SETFOCUS, 0, 0},
        {host::WM_DESTROY, 0, 0},
    };
    EXPECT_EQ(gSeen, expected);
    EXPECT_FALSE(host::PumpMessage());
    EXPECT_EQ(host::MainWindowHandle(), window_);  // closed, not yet destroyed
}

TEST_F(Window, KeyMessagesCarryKeyAndScanCode) {
    Press("Up");
    Press("Up");  // held: a repeat
    Release("Up");
    Press("A");
    ASSERT_EQ(host::PumpMessages(), 4);
    // The repeat count 1 sits in the low 16 bits and the scan code starts at bit 16, so 0x48 gives
    // 0x480001 before the flags. The KF_ constants are already in lParam position and are added
    // without a shift.
    const auto up = static_cast<intptr_t>(1 | (0x48u << 16) | host::KF_EXTENDED);
    const auto a = static_cast<intptr_t>(1 | (0x1Eu << 16));
    const std::vector<Seen> expected = {
        {host::WM_KEYDOWN, host::VK_UP, up},
        {host::WM_KEYDOWN, host::VK_UP, up | host::KF_REPEAT},
        {host::WM_KEYUP, host::VK_UP, up | host::KF_REPEAT | host::KF_UP},
        {host::WM_KEYDOWN, 'A', a},
    };
    EXPECT_EQ(gSeen, expected);
    EXPECT_FALSE(Down("Up"));
    EXPECT_TRUE(Down("A"));
}

TEST_F(Window, HookDecidesFirst) {
    gHook = host::SetKeyboardHook(GameHook);
    ASSERT_NE(gHook, 0u);
    struct Step {
        const char* key;
        bool down;
        uint32_t message;  // 0: swallowed
    };
    // One continuous sequence: Alt and Ctrl carry over from row to row. Alt's release arrives as
    // WM_KEYUP because the Alt flag is already clear by then. Escape's release comes after Ctrl
    // went up, so it passes although its press was swallowed.
    const Step steps[] = {
        {"LeftAlt", true, host::WM_SYSKEYDOWN},
        {"Tab", true, 0},   // Alt+Tab swallowed
        {"Tab", false, 0},  // and its release
        {"LeftAlt", false, host::WM_KEYUP},
        {"RightCtrl", true, host::WM_KEYDOWN},
        {"Escape", true, 0},  // Ctrl+Esc swallowed
        {"RightCtrl", false, host::WM_KEYUP},
        {"Escape", false, host::WM_KEYUP},
        {"Escape", true, host::WM_KEYDOWN},  // Esc alone passes once Ctrl is up
        {"Tab", true, host::WM_KEYDOWN},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.key) + (s.down ? " down" : " up"));
        gSeen.clear();
        gHookCalls.clear();
        // Taken before the event, since a swallowed key must leave the state exactly as it was.
        const bool before = Down(s.key);
        ASSERT_TRUE(host::headless::SimulateKey(s.key, s.down));
        // Checked before PumpMessages: the hook has run once by the time SimulateKey returns.
        ASSERT_EQ(gHookCalls.size(), 1u);
        EXPECT_EQ(gHookCalls[0].message, 0u);  // code 0
        EXPECT_EQ(gHookCalls[0].wParam, host::FindKeyByName(s.key)->vk);
        EXPECT_EQ((gHookCalls[0].lParam & host::KF_UP) != 0, !s.down);
        host::PumpMessages();
        if (s.message == 0) {
            EXPECT_TRUE(gSeen.empty());
            EXPECT_EQ(Down(s.key), before);  // the press left no trace in the key state
        } else {
            ASSERT_EQ(gSeen.size(), 1u);
            EXPECT_EQ(gSeen[0].message, s.message);
            EXPECT_EQ(Down(s.key), s.down);
        }
    }
    // The Alt flag as the hook saw it: set while Alt is held, clear once it is up.
    gHookCalls.clear();
    Press("LeftAlt");
    Press("X");
    Release("LeftAlt");
    Press("Y");
    ASSERT_EQ(gHookCalls.size(), 4u);
    EXPECT_NE(gHookCalls[0].lParam & host::KF_ALTDOWN, 0);
    EXPECT_NE(gHookCalls[1].lParam & host::KF_ALTDOWN, 0);
    EXPECT_EQ(gHookCalls[2].lParam & host::KF_ALTDOWN, 0);
    EXPECT_EQ(gHookCalls[3].lParam & host::KF_ALTDOWN, 0);

    EXPECT_TRUE(host::UnhookKeyboard(gHook));
    // The handle is spent after the first removal, so a second one reports failure.
    EXPECT_FALSE(host::UnhookKeyboard(gHook));
    gHookCalls.clear();
    Press("Tab");
    EXPECT_TRUE(gHookCalls.empty());
}

int gOlderHookCalls = 0;
// Swallows Z and lets the rest through. It never calls CallNextHook, so a hook installed before it
// would not be reached.
intptr_t OlderHook(int, uintptr_t vk, intptr_t) {
    ++gOlderHookCalls;
    return vk == 'Z' ? 1 : 0;
}

TEST_F(Window, HooksChain) {
    // Order matters: the newest hook is called first, so GameHook has to be installed second to
    // stand in front of this one.
    const host::HookHandle older = host::SetKeyboardHook(OlderHook);
    gHook = host::SetKeyboardHook(GameHook);
    Press("Z");  // the game's hook passes it on, the older one swallows it
    Press("B");
    EXPECT_EQ(gHookCalls.size(), 2u);
    EXPECT_EQ(gOlderHookCalls, 2);
    host::PumpMessages();
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].wParam, static_cast<uintptr_t>('B'));
    EXPECT_EQ(host::CallNextHook(older, 0, 'Z', 0), 0);  // nothing behind the oldest
}

TEST_F(Window, HotKeysReplaceTheKeyMessage) {
    ASSERT_TRUE(host::RegisterHotKey(window_, 666, host::MOD_ALT, host::VK_ESCAPE));
    ASSERT_TRUE(host::RegisterHotKey(window_, 668, host::MOD_CONTROL, host::VK_ESCAPE));
    // Each refusal breaks one rule: here the id is taken but Alt+Tab is free; next, id 700 is free
    // but Alt+Esc is taken.
    EXPECT_FALSE(host::RegisterHotKey(window_, 666, host::MOD_ALT, host::VK_TAB));  // id taken
    EXPECT_FALSE(
        host::RegisterHotKey(window_, 700, host::MOD_ALT, host::VK_ESCAPE));   // combination
    EXPECT_FALSE(host::RegisterHotKey(window_ + 1, 701, host::MOD_ALT, 'Q'));  // other window
    host::headless::FailHotKeys(true);
    EXPECT_FALSE(host::RegisterHotKey(window_, 667, host::MOD_ALT, host::VK_TAB));
    host::headless::FailHotKeys(false);

    Press("LeftAlt");
    Press("Escape");  // Alt+Esc: the hot key
    Release("Escape");
    Release("LeftAlt");
    Press("Escape");  // Esc alone: a key
    host::PumpMessages();
    // Only the press of Escape is replaced. Its release still arrives, as WM_SYSKEYUP because Alt
    // is held, and Alt's own release follows as WM_KEYUP.
    ASSERT_EQ(Messages(),
              (std::vector<uint32_t>{host::WM_SYSKEYDOWN, host::WM_HOTKEY, host::WM_SYSKEYUP,
                                     host::WM_KEYUP, host::WM_KEYDOWN}));
    EXPECT_EQ(gSeen[1].wParam, 666u);
    // The modifiers are in the low word and the virtual key in the high word; wParam carries the
    // registered id.
    EXPECT_EQ(gSeen[1].lParam, static_cast<intptr_t>(host::MOD_ALT | (host::VK_ESCAPE << 16)));
    EXPECT_TRUE(Down("Escape"));

    // Released and pumped before gSeen is cleared, so that this WM_KEYUP does not end up in the
    // next expected list.
    Release("Escape");
    host::PumpMessages();
    host::UnregisterHotKeys(window_);
    gSeen.clear();
    Press("LeftCtrl");
    Press("Escape");
    host::PumpMessages();
    // Ctrl+Esc was hot key 668. With the hot keys removed and no hook installed, both presses
    // arrive as ordinary key messages.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{host::WM_KEYDOWN, host::WM_KEYDOWN}));
}

TEST_F(Window, MessageBoxesAreRecorded) {
    EXPECT_EQ(host::MessageBox(window_, "Timer setup error", "Error", host::MB_ICONEXCLAMATION),
              host::IDOK);
    EXPECT_EQ(host::MessageBox(0, "Create Window Failed", "It's an error", host::MB_OK),
              host::IDOK);
    const auto boxes = host::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Timer setup error");
    EXPECT_EQ(boxes[0].flags, host::MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[1].caption, "It's an error");
    EXPECT_EQ(boxes[1].flags, host::MB_OK);
    host::headless::ClearMessageBoxes();
    EXPECT_TRUE(host::headless::MessageBoxes().empty());
}

TEST_F(Window, CursorDisplayCount) {
    // ShowCursor returns the count after the change, starting from 0. Hides and shows nest: two
    // hides need two shows to get back to 0.
    EXPECT_EQ(host::ShowCursor(false), -1);
    EXPECT_EQ(host::ShowCursor(false), -2);
    EXPECT_EQ(host::ShowCursor(true), -1);
    EXPECT_EQ(host::ShowCursor(true), 0);
    EXPECT_EQ(host::ShowCursor(true), 1);
}

TEST_F(Window, WaitMessageOnTheFastClock) {
    // Nothing pending: a limited wait costs its time on the clock and no real time.
    const uint64_t start = host::TimeMs64();
    host::WaitMessage(5000);
    EXPECT_EQ(host::TimeMs64(), start + 5000);
    // A pending message ends the wait at once.
    host::PostMessage(window_, host::WM_PAINT, 0, 0);
    host::WaitMessage(5000);
    EXPECT_EQ(host::TimeMs64(), start + 5000);
    // Empties the queue; the message posted above would otherwise end the next wait at once.
    host::PumpMessages();
    // A scripted key ends it when its time comes.
    std::vector<host::ScriptEvent> events;
    std::string error;
    // Script times are absolute clock times: the clock already stands 5000 past start, and the key
    // comes at 7000, not 7000 later.
    ASSERT_TRUE(host::ParseScript("7000 down Space\n", events, error)) << error;
    host::PlayScript(events);
    // Has no time limit, so only the scripted key can end it.
    host::WaitMessage();
    EXPECT_EQ(host::TimeMs64(), 7000u);
    EXPECT_TRUE(Down("Space"));
    ASSERT_TRUE(host::PumpMessage());
    EXPECT_EQ(gSeen.back().message, host::WM_KEYDOWN);
}

}  // namespace
