// SPDX-License-Identifier: Zlib
/// \file
/// Misuse reports: an engine method that the game misuses fills the one global
/// report _UE and prints it once to the console; the game goes on.
#pragma once
#include "../QelExport.h"
#include "Array.h"

/// A misuse report: who misused the engine (object, state machine, state, edge, function), which engine function and
/// why.
class QEL_API UserError {
public:
    /// Size of each name field, NUL included.
    static constexpr int NameSize = 256;
    /// Size of the message, NUL included.
    static constexpr int MessageSize = 512;

    /// Context set by the game's behaviour code (the engine never clears it).
    char ObjectName[NameSize];
    /// The kind of object named in ObjectName.
    char ObjectType[NameSize];  ///< "Sprite", "Variable", "Map", "Alarm", "Game" or another kind
    /// The state machine running when the misuse happened.
    char StateMachineName[NameSize];
    /// The state running when the misuse happened.
    char StateName[NameSize];
    /// The edge running when the misuse happened.
    char EdgeName[NameSize];
    /// The game's function running when the misuse happened.
    char FunctionName[NameSize];
    /// Written by the reporting engine method.
    char TargetFunction[NameSize];
    /// What went wrong, written by the reporting engine method.
    char ErrorMessage[MessageSize];

    /// All eight texts empty.
    UserError();

    /// Same object, or the seven name fields equal byte by byte; the message is
    /// not compared, so one place reports once whatever its arguments.
    bool operator==(const UserError& other) const;

    /// Prints the report to the console unless an equal one was printed before,
    /// and shows the console. Safe to call from any thread.
    void Print();
    /// Shows the report in the fatal message box and ends the program.
    [[noreturn]] void ExitMessage();

    /// The reporting pattern in one call: the message is formatted (cut to fit)
    /// into _UE, the target function copied (cut to fit), then _UE is printed.
    static void Report(const char* targetFunction, const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// The same for an object the game set up so that it does nothing: its
    /// kind and name stand in the report (one report per object and place),
    /// and the game's own context is given back afterwards.
    static void ReportOn(const char* objectType, const char* objectName, const char* targetFunction, const char* format,
                         ...) __attribute__((format(printf, 4, 5)));
    /// The same, ending in ExitMessage instead of Print.
    [[noreturn]] static void ReportAndExit(const char* targetFunction, const char* format, ...)
        __attribute__((format(printf, 2, 3)));

    /// Every printed report, by object type; they only grow.
    static Array<UserError> SpritesErrors;
    /// Printed reports about maps.
    static Array<UserError> MapsErrors;
    /// Printed reports about variables.
    static Array<UserError> VariablesErrors;
    /// Printed reports about alarms.
    static Array<UserError> AlarmsErrors;
    /// Printed reports about the game.
    static Array<UserError> GameErrors;
    static Array<UserError> Errors;  ///< every other type, the empty one included
};

static_assert(sizeof(UserError) == 7 * UserError::NameSize + UserError::MessageSize);

/// The engine's one misuse report.
extern QEL_API UserError _UE;
