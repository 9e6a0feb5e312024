// The debug print and the error box.
#include "platform/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/window.h"
#include "platform/control_words.h"

// Formats text into fixed buffers, cutting what does not fit, and hands it to the host: debug text
// to DebugOutput, file refusals to ReportFault, the error box to MessageBox. Both refusal calls
// build their sentence in RefusalText; the once-only one also looks it up in a table that
// ForgetRefusedFiles empties.
void DebugPrint(const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    host::DebugOutput(buffer);
}

namespace {

constexpr size_t REFUSAL_TEXT = 256;
// The refusals said since the last ForgetRefusedFiles, for ReportRefusedFileOnce. Past the
// table's end a refusal is said every time rather than never.
constexpr size_t SAID_REFUSALS = 64;
char SaidRefusals[SAID_REFUSALS][REFUSAL_TEXT];
size_t SaidRefusalCount = 0;

// A reason is cut to 159 characters; with one that long, a file name of up to 79 still fits whole.
__attribute__((format(printf, 3, 0))) void RefusalText(char (&text)[REFUSAL_TEXT], const char* file,
                                                      const char* format, va_list args) {
    char why[160];
    std::vsnprintf(why, sizeof why, format, args);
    std::snprintf(text, sizeof text, "%s cannot be used: %s", file, why);
}

}  // namespace

void ReportRefusedFile(const char* file, const char* format, ...) {
    char text[REFUSAL_TEXT];
    va_list args;
    va_start(args, format);
    RefusalText(text, file, format, args);
    va_end(args);
    host::ReportFault(text);
}

void ReportRefusedFileOnce(const char* file, const char* format, ...) {
    char text[REFUSAL_TEXT];
    va_list args;
    va_start(args, format);
    RefusalText(text, file, format, args);
    va_end(args);
    // The whole sentence is compared, so the same file refused for another reason is still
    // reported.
    for (size_t i = 0; i < SaidRefusalCount; ++i)
        if (std::strcmp(SaidRefusals[i], text) == 0) return;
    if (SaidRefusalCount < SAID_REFUSALS)
        std::memcpy(SaidRefusals[SaidRefusalCount++], text, sizeof text);
    host::ReportFault(text);
}

void ForgetRefusedFiles() {
    // Dropping the count is enough: old texts are no longer searched and get overwritten.
    SaidRefusalCount = 0;
}

void ShowErrorBox(const char* text) {
    host::MessageBox(MainWindow, text, "Error", host::MB_ICONEXCLAMATION);
}
