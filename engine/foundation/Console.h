// SPDX-License-Identifier: Zlib
/// \file
/// The engine's debug console: a Variable shown as a scrolling text box, to which
/// every print is appended; it keeps its last lines. Each print is appended to
/// the log "Qel.log" too, which is complete up to a size and then begins anew,
/// the full one kept as "Qel.log.1".
#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>  // std::string, declared
#include "../QelExport.h"
#include "Owned.h"
#include "Types.h"
#include "Variable.h"

struct ConsoleLinks;

/// The debug console: a scrolling text box to which every print is appended, and the log "Qel.log".
class QEL_API Console : public Variable {
public:
    /// The log's file name, in the working folder.
    static constexpr const char* LogFileName = "Qel.log";
    /// Where the log is: in a named game's state folder (made when asked), else
    /// in the current directory.
    static std::string LogPath();
    /// The name a full log, or the earlier run's, is kept under beside the new one.
    static constexpr const char* FullLogFileName = "Qel.log.1";
    /// What the console keeps of its text: the last lines, at most this many
    /// and this many bytes (a line longer than that is kept whole).
    ///@{
    static constexpr std::size_t KeptLines = 1000;
    static constexpr std::size_t KeptBytes = 64 * 1024;
    ///@}
    /// The size (bytes) at which the log begins anew.
    static constexpr std::size_t LogLimit = std::size_t(16) << 20;

    /// Starts an empty log; the earlier run's is kept as "Qel.log.1".
    Console();
    /// Writes the log a last time.
    ~Console() override;

    /// Appends the formatted text (cut at 511 characters), preceded by a frame
    /// header for the first print of each frame after frame 0, to the text and
    /// to the log.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// Appends the text to the log only, not to what the console shows.
    void WriteToLog(const char* text);
    /// Appends the text as it is (no header, not cut) to the text and the log.
    void Append(const char* text);
    /// Draws the text when visible; scrolls to the end after a print.
    void Display();
    /// Shows or hides the console and the game's mouse cursor.
    void Show(bool on);
    /// True when the console is shown.
    bool Show() const { return Visible(); }
    /// The text's colour.
    void Color(COLORREF colour);

    /// A std::recursive_mutex (foundation/ConsoleInternal.h).
    struct OutputMutex;
    /// Held while the console text or the report histories change, so network
    /// threads may print too. The log file is written outside it.
    static OutputMutex& OutputLock();

    /// What the console reads from the runtime (foundation/ConsoleInternal.h).
    static ConsoleLinks links;

private:
    void ScrollToEnd();
    void AppendToText(const char* text);
    void KeepLastLines();
    void AppendToLog();
    void WriteUnwritten();

    /// Printed but not yet in the log (under OutputLock): a std::string.
    struct Unwritten;
    qel::Owned<Unwritten> unwritten;
    std::size_t keptLines = 0;  // line ends in the text (under OutputLock)
    static std::int32_t lastPrintedFrame;
    static bool scrollPending;
};

/// The one console, made at start-up.
extern QEL_API Console* pConsole;
