// SPDX-License-Identifier: Zlib
#include "foundation/Console.h"
#include "foundation/ConsoleInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/UserFolders.h"
#include "testing/TestHooks.h"

Console* pConsole = nullptr;
ConsoleLinks Console::links;
std::int32_t Console::lastPrintedFrame = 0;
bool Console::scrollPending = false;

struct Console::Unwritten : std::string {};

namespace {
// The last write to the log failed (said once until one succeeds).
std::atomic<bool> logFailing{false};
constexpr int PrintSize = 512;
// What a log that keeps failing may hold back; beyond it the oldest goes.
constexpr std::size_t MaxUnwritten = std::size_t(1) << 20;

// Serialises the writers of the log file, apart from the console's text.
std::mutex& LogFileLock() {
    static std::mutex lock;
    return lock;
}

// Under LogFileLock: bytes in the log since it began, and the size at which
// it begins anew.
std::size_t logBytes = 0;
std::size_t logLimit = Console::LogLimit;

// Adds the text to the end of the file (mode "ab" or, to start it empty,
// "wb"); false, with errno telling why, when any part did not reach it.
bool WriteText(const char* path, const char* mode, const std::string& text) {
    std::FILE* f = std::fopen(path, mode);
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const int writeError = errno;
    if (std::fclose(f) != 0) return false;
    if (!written) errno = writeError;
    return written;
}

void ReportLogFailure(int error) {
    std::fprintf(stderr, "%s cannot be written (%s); it is tried again at the next message.\n",
                 Console::LogPath().c_str(), error != 0 ? std::strerror(error) : "unknown error");
}

// The earlier run's log stays beside the new one, so that the log of a run
// that crashed outlives the start that follows it.
// Only a log file moves: whatever else holds its name stays where it is.
void KeepEarlierLog(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
        std::filesystem::rename(path, path + ".1", error);
}

// The full log is kept as the one before, as an earlier run's is; a log that
// cannot be moved is emptied, so that the disk holds at most two logs' worth.
void BeginLogAnew(const std::string& path) {
    KeepEarlierLog(path);
    std::remove(path.c_str());
    logBytes = 0;
}
}  // namespace

std::string Console::LogPath() {
    if (qel::GameName().empty()) return LogFileName;
    // One that cannot be made fails the write, which says so.
    qel::CreateUserFolder(qel::UserFolder::State);
    return qel::UserFolderPath(qel::UserFolder::State) + "/" + LogFileName;
}

void qel::SetConsoleLogLimitForTests(std::size_t bytes) {
    std::lock_guard<std::mutex> file(LogFileLock());
    logLimit = bytes > 0 ? bytes : Console::LogLimit;
}

Console::OutputMutex& Console::OutputLock() {
    static OutputMutex lock;
    return lock;
}

Console::Console() : unwritten(new Unwritten) {
    Frame(QelRect{5, 5, 400, 200});
    Name("DebugText");
    Variable::operator=("");
    Variable::Color(0);
    Width(3);
    Height(8.0f);
    Weight(500);
    DisplayType(VerticalScrolling);
    Visible(true);
    {
        // A new run starts an empty log.
        std::lock_guard<std::mutex> file(LogFileLock());
        const std::string path = LogPath();
        KeepEarlierLog(path);
        errno = 0;
        logFailing = !WriteText(path.c_str(), "wb", "");
        if (logFailing) ReportLogFailure(errno);
        logBytes = 0;
    }
    VScrollTriggered(false);
}

Console::~Console() { AppendToLog(); }

void Console::Print(const char* format, ...) {
    char text[PrintSize] = {};
    va_list args;
    va_start(args, format);
    if (format) std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    {
        std::lock_guard<std::recursive_mutex> lock(OutputLock());
        const std::int32_t frame = links.frameCounter ? static_cast<std::int32_t>(links.frameCounter->load()) : 0;
        if (frame != lastPrintedFrame) {
            char header[64];
            std::snprintf(header, sizeof header, "Output after loop %d :\n\n", frame);
            AppendToText(header);
            lastPrintedFrame = frame;
        }
        AppendToText(text);
    }
    AppendToLog();
}

void Console::WriteToLog(const char* text) {
    {
        std::lock_guard<std::recursive_mutex> lock(OutputLock());
        *unwritten += text ? text : "";
    }
    AppendToLog();
}

void Console::Append(const char* text) {
    {
        std::lock_guard<std::recursive_mutex> lock(OutputLock());
        AppendToText(text ? text : "");
    }
    AppendToLog();
}

// The caller holds OutputLock.
void Console::AppendToText(const char* text) {
    Variable::operator+=(text);
    *unwritten += text;
    keptLines += std::size_t(std::count(text, text + std::strlen(text), '\n'));
    KeepLastLines();
    ScrollToEnd();
    scrollPending = true;
}

// A game that prints for hours (a stranger's churn is logged) must not grow:
// the oldest lines go once there are too many or too many bytes.
void Console::KeepLastLines() {
    const char* all = *this;
    const std::size_t size = std::strlen(all);
    if (keptLines <= KeptLines && size <= KeptBytes) return;
    const char* from = all;
    while (keptLines > KeptLines || size - std::size_t(from - all) > KeptBytes) {
        const char* end = std::strchr(from, '\n');
        if (!end) break;
        from = end + 1;
        --keptLines;
    }
    const std::string kept(from);
    Variable::operator=(kept.c_str());
}

void Console::Display() {
    std::lock_guard<std::recursive_mutex> lock(OutputLock());
    if (Visible()) DisplayText();
    if (scrollPending) {
        ScrollToEnd();
        scrollPending = false;
    }
}

void Console::Show(bool on) {
    if (links.showCursor) links.showCursor(on);
    Visible(on);
}

void Console::Color(COLORREF colour) { Variable::Color(colour); }

// The last lines in view; a text shorter than the frame starts at its top.
void Console::ScrollToEnd() { m_VScrollOffset = std::max(0, m_NumberOfLines - m_LinesPerFrame); }

// What was printed since the last write goes to the end of the log, outside
// the console's lock, so that the frame step's display never waits for the
// disk. A failed write keeps its text for the next message (at most the
// newest megabyte) and is said once until a write succeeds again.
//
// Printing may already hold the console's lock (a user error reports under
// it), so the log's lock is only tried: a thread that finds another writing
// leaves its text to that writer, which looks again once it lets go.
void Console::AppendToLog() {
    for (;;) {
        {
            std::unique_lock<std::mutex> file(LogFileLock(), std::try_to_lock);
            if (!file.owns_lock()) return;
            WriteUnwritten();
        }
        std::lock_guard<std::recursive_mutex> lock(OutputLock());
        if (unwritten->empty() || logFailing) return;
    }
}

void Console::WriteUnwritten() {
    std::string text;
    {
        std::lock_guard<std::recursive_mutex> lock(OutputLock());
        text.swap(*unwritten);
    }
    if (text.empty()) return;
    errno = 0;
    const std::string path = LogPath();
    if (logBytes > 0 && logBytes + text.size() > logLimit) BeginLogAnew(path);
    if (WriteText(path.c_str(), "ab", text)) {
        logBytes += text.size();
        logFailing = false;
        return;
    }
    if (!logFailing) ReportLogFailure(errno);
    logFailing = true;
    std::lock_guard<std::recursive_mutex> lock(OutputLock());
    unwritten->insert(0, text);
    if (unwritten->size() > MaxUnwritten) unwritten->erase(0, unwritten->size() - MaxUnwritten);
}
