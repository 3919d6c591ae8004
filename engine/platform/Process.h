// SPDX-License-Identifier: Zlib
/// \file
/// Process-wide services: the current directory, the program's own folder and
/// ending the process.
#pragma once
#include <iosfwd>  // std::string, declared
#include "../QelExport.h"

namespace qel {

/// The process's current directory, empty when it cannot be read.
QEL_API std::string CurrentDirectory();

/// The folder the running program's file lies in (links resolved), empty when it
/// cannot be read.
QEL_API std::string ExecutableFolder();

/// Ends the process at once with the status (no return).
[[noreturn]] QEL_API void EndProcess(int status);

}  // namespace qel
