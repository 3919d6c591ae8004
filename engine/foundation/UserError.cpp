// SPDX-License-Identifier: Zlib
#include "foundation/UserError.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include "foundation/Console.h"
#include "foundation/ConsoleInternal.h"
#include "foundation/FatalExit.h"
#include "foundation/UserErrorInternal.h"

// Created at library load in this order, destroyed in the reverse one.
Array<UserError> UserError::SpritesErrors;
Array<UserError> UserError::MapsErrors;
Array<UserError> UserError::VariablesErrors;
Array<UserError> UserError::AlarmsErrors;
Array<UserError> UserError::GameErrors;
// Errors collects every report whose ObjectType is none of the five names HistoryFor knows.
Array<UserError> UserError::Errors;

// The one shared report: the game writes its context fields, the Report methods the target and
// message. As a global it is zero-filled before any constructor runs.
UserError _UE;

namespace {

// snprintf bounded by N copies at most N - 1 bytes and always terminates: a 300-byte name keeps
// its first 255; a null text becomes the empty one.
template <std::size_t N>
void CopyCut(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text ? text : "");
}

// Exact, case-sensitive matches only; any other type, the empty one included, shares the Errors
// history.
Array<UserError>& HistoryFor(const char* objectType) {
    if (std::strcmp(objectType, "Sprite") == 0) return UserError::SpritesErrors;
    if (std::strcmp(objectType, "Variable") == 0) return UserError::VariablesErrors;
    if (std::strcmp(objectType, "Map") == 0) return UserError::MapsErrors;
    if (std::strcmp(objectType, "Alarm") == 0) return UserError::AlarmsErrors;
    if (std::strcmp(objectType, "Game") == 0) return UserError::GameErrors;
    return UserError::Errors;
}

// A linear scan with UserError's ==, which ignores the message, so a place reported before stays
// silent whatever it says now.
bool AlreadyPrinted(const Array<UserError>& history, const UserError& report) {
    for (unsigned int i = 0; i < history.Size(); ++i)
        if (history[i] == report) return true;
    return false;
}

// A field of the record is a text that its writer may have filled to the brim.
std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// A label and the field it prints; field points into the report, so a Line is valid only while
// that report lives.
struct Line {
    const char* label;
    const char* field;
};

// The context lines, in print order; a line is printed only when its field is set.
void ContextLines(const UserError& r, Line (&lines)[6]) {
    // This order is the print order of both Print and ExitMessage.
    lines[0] = {"Object type : ", r.ObjectType};
    lines[1] = {"Object name : ", r.ObjectName};
    lines[2] = {"State machine name : ", r.StateMachineName};
    lines[3] = {"State name : ", r.StateName};
    lines[4] = {"Edge name : ", r.EdgeName};
    lines[5] = {"Function Name : ", r.FunctionName};
}

}  // namespace

// Zeroes every byte; the header's static_assert confirms the eight arrays are the whole object.
UserError::UserError() { std::memset(this, 0, sizeof(UserError)); }

// The fields are texts: whatever an earlier, longer text left after the
// terminator is not part of them.
bool UserError::operator==(const UserError& other) const {
    if (this == &other) return true;
    // strncmp stops at the first NUL or after NameSize bytes, so a field filled to the brim is
    // compared in full and never read past.
    auto same = [](const char* a, const char* b) { return std::strncmp(a, b, NameSize) == 0; };
    return same(ObjectName, other.ObjectName) && same(ObjectType, other.ObjectType) &&
           same(StateMachineName, other.StateMachineName) && same(StateName, other.StateName) &&
           same(EdgeName, other.EdgeName) && same(FunctionName, other.FunctionName) &&
           same(TargetFunction, other.TargetFunction);
}

void UserError::Print() {
    // Recursive, so Report and ReportOn, which already hold it, can call Print on the same thread;
    // history and output stay in step across threads.
    std::lock_guard<std::recursive_mutex> lock(Console::OutputLock());
    // FieldText gives the type a terminator even when ObjectType has none, before HistoryFor's
    // strcmp reads it.
    Array<UserError>& history = HistoryFor(FieldText(ObjectType, NameSize).c_str());
    if (AlreadyPrinted(history, *this)) return;
    // Recorded before printing, so the history holds every report that passed the test, whichever
    // output it went to.
    history.Add(*this);

    Line lines[6];
    ContextLines(*this, lines);
    std::string target = FieldText(TargetFunction, NameSize);
    std::string message = FieldText(ErrorMessage, MessageSize);

    // pConsole is null until the console exists; the same lines then go to standard error and
    // nothing is shown.
    if (!pConsole) {
        // Before the console exists (the game's set-up): standard error only.
        std::fputs("User Error :\n", stderr);
        for (const Line& line : lines)
            if (line.field[0]) std::fprintf(stderr, "%s%s\n", line.label, FieldText(line.field, NameSize).c_str());
        std::fprintf(stderr, "Target Function : %s\nError Message : %s\n\n", target.c_str(), message.c_str());
        return;
    }
    pConsole->Print("User Error :\n");
    for (const Line& line : lines)
        if (line.field[0]) pConsole->Print("%s%s\n", line.label, FieldText(line.field, NameSize).c_str());
    pConsole->Print("Target Function : %s\n", target.c_str());
    pConsole->Print("Error Message : %s\n", message.c_str());
    pConsole->Print("\n");
    // Brings the console into view after each printed report; a duplicate never gets here.
    pConsole->Show(true);
}

void UserError::ExitMessage() {
    // The same lines as Print, built into one text for FatalExit, without the trailing blank line.
    std::string text = "User Error :\n";
    Line lines[6];
    ContextLines(*this, lines);
    for (const Line& line : lines)
        if (line.field[0]) text += line.label + FieldText(line.field, NameSize) + "\n";
    text += "Target Function : " + FieldText(TargetFunction, NameSize) + "\n";
    text += "Error Message : " + FieldText(ErrorMessage, MessageSize);
    // Shown literally: a percent sign in a name is not a format.
    FatalExit("%s", text.c_str());
}

namespace {

// vsnprintf cuts the message to MessageSize - 1 bytes; args is used once here, so each caller
// starts and ends its own va_list around this call.
void FillReport(const char* targetFunction, const char* format, va_list args) {
    std::vsnprintf(_UE.ErrorMessage, sizeof _UE.ErrorMessage, format, args);
    CopyCut(_UE.TargetFunction, targetFunction);
}

}  // namespace

void UserError::Report(const char* targetFunction, const char* format, ...) {
    // Holding the lock from filling to printing keeps another thread's report from changing _UE in
    // between.
    std::lock_guard<std::recursive_mutex> lock(Console::OutputLock());
    va_list args;
    va_start(args, format);
    FillReport(targetFunction, format, args);
    va_end(args);
    _UE.Print();
}

void UserError::ReportOn(const char* objectType, const char* objectName, const char* targetFunction, const char* format,
                         ...) {
    // Only type and name are replaced; the game's state machine, state, edge and function fields
    // stay in the report, and the duplicate test then keys on this object and place.
    std::lock_guard<std::recursive_mutex> lock(Console::OutputLock());
    // The game's context stays as it was once this report is printed.
    char savedType[NameSize], savedName[NameSize];
    std::memcpy(savedType, _UE.ObjectType, NameSize);
    std::memcpy(savedName, _UE.ObjectName, NameSize);
    CopyCut(_UE.ObjectType, objectType);
    CopyCut(_UE.ObjectName, objectName);
    va_list args;
    va_start(args, format);
    FillReport(targetFunction, format, args);
    va_end(args);
    _UE.Print();
    // Put back even when the report was a duplicate and nothing was printed.
    std::memcpy(_UE.ObjectType, savedType, NameSize);
    std::memcpy(_UE.ObjectName, savedName, NameSize);
}

void UserError::ReportAndExit(const char* targetFunction, const char* format, ...) {
    std::lock_guard<std::recursive_mutex> lock(Console::OutputLock());
    va_list args;
    va_start(args, format);
    FillReport(targetFunction, format, args);
    va_end(args);
    // Filled under the lock like Report, but no duplicate test is made: every call ends the
    // program.
    _UE.ExitMessage();
}

namespace usererror {

namespace {

std::string FormatList(const char* format, va_list args) {
    // Zero-initialised and bounded by MessageSize, so the result is at most MessageSize - 1 bytes
    // however far the format expands.
    char text[UserError::MessageSize] = {};
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

}  // namespace

std::string Formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatList(format, args);
    va_end(args);
    return text;
}

void ReportWithDetail(const char* targetFunction, const std::string& detail, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string sentence = FormatList(format, args);
    va_end(args);
    // The sentence and detail go in as %s arguments, so percent signs in either print literally;
    // the joined text is cut again at MessageSize by Report.
    UserError::Report(targetFunction, "%s %s", sentence.c_str(), detail.c_str());
}

std::string Named(const char* kind, const char* name) {
    // Named("sprite", "") gives an unnamed sprite; Named("sprite", "Hero") gives the sprite "Hero"
    // with the name quoted.
    if (name == nullptr || name[0] == '\0') return std::string("an unnamed ") + kind;
    return std::string("the ") + kind + " \"" + name + "\"";
}

}  // namespace usererror
