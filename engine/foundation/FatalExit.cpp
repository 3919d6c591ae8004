// SPDX-License-Identifier: Zlib
#include "foundation/FatalExit.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include "foundation/Console.h"
#include "foundation/ConsoleInternal.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"

FatalExitLinks fatalExitLinks;

namespace {

// vsnprintf cuts longer text at 511 characters and keeps the last byte for the terminating zero.
constexpr int TextSize = 512;

void ShowExitBox(const char* text) {
    HWND owner = fatalExitLinks.gameWindow ? fatalExitLinks.gameWindow() : nullptr;
    qel::ShowMessageBox(owner, text, "Exit error.", qel::MessageBoxIcon::Error);
}

// Holds the console's output lock so printing threads do not change the text meanwhile; with no
// console, only the message box shows it.
void AppendToConsole(const char* text) {
    std::lock_guard<std::recursive_mutex> lock(Console::OutputLock());
    if (pConsole) pConsole->Append(text);
}

}  // namespace

void ShutdownEngine() {
    if (fatalExitLinks.shutdownEngine) fatalExitLinks.shutdownEngine();
}

void FatalExit(const char* format, ...) {
    char text[TextSize] = {};
    va_list args;
    va_start(args, format);
    if (format) std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    // Input is stopped and the cursor shown before the box so the user can see and dismiss it; the
    // engine is torn down only afterwards.
    if (fatalExitLinks.prepareForMessageBox) fatalExitLinks.prepareForMessageBox();
    ShowExitBox(text);
    AppendToConsole(text);
    ShutdownEngine();
    // Other threads may still run: end at once, without static destructors.
    qel::EndProcess(FatalExitStatus);
}
