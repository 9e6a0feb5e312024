// The debug print and the error box: the two small services every part of the game uses.
#pragma once

// printf-style progress and error text, formatted into 128 bytes (longer text is cut). The text
// reaches no player: the host may echo it to standard error, and tests capture it.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A data file the game refuses, and why: "FILE cannot be used: WHY" (the reason printf-style),
// said on standard error and in the debug output. The caller carries on without the file.
void ReportRefusedFile(const char* file, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The same for a file a loader may be asked for again and again while a program loads (a set
// opened for every entry, a picture for every model): a refusal said since the last
// ForgetRefusedFiles is not said again.
void ReportRefusedFileOnce(const char* file, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Every program start (the pool's reset) calls it: from then on each refusal is said afresh.
void ForgetRefusedFiles();

// The one generic error box: the text, caption "Error", the exclamation icon, on the main window.
void ShowErrorBox(const char* text);
