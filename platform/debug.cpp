// The debug print and the error box.
#include "platform/debug.h"

#include <cstdarg>
#include <cstdio>

#include "host/host.h"
#include "host/window.h"
#include "platform/control_words.h"

void DebugPrint(const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    host::DebugOutput(buffer);
}

void ReportRefusedFile(const char* file, const char* format, ...) {
    char why[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(why, sizeof why, format, args);
    va_end(args);
    char text[256];
    std::snprintf(text, sizeof text, "%s cannot be used: %s", file, why);
    host::ReportFault(text);
}

void ShowErrorBox(const char* text) {
    host::MessageBox(MainWindow, text, "Error", host::MB_ICONEXCLAMATION);
}
