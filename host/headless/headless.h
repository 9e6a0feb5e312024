// The headless back end's extras for tests: what it showed, input as a user gives it, failures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::headless {

// A message box the game showed. Headless boxes never block; each is also written to standard
// error as it is shown.
struct MessageBoxRecord {
    std::string caption;
    std::string text;
    unsigned flags;  // MB_OK, MB_ICONEXCLAMATION ...
};

// Every box shown since the host started or the list was cleared, oldest first.
std::vector<MessageBoxRecord> MessageBoxes();
void ClearMessageBoxes();

// A key pressed or released as a user would: through the keyboard hook, then the key state and
// the key message (or WM_HOTKEY). False for an unknown key name.
bool SimulateKey(std::string_view keyName, bool down);
// The window gains or loses the focus (queued focus messages), or the user closes it
// (WM_DESTROY).
void SimulateFocus(bool focused);
void SimulateClose();

// Failures on purpose: CreateWindow returns 0; RegisterHotKey returns false.
void FailWindowCreation(bool fail);
void FailHotKeys(bool fail);

}  // namespace host::headless
