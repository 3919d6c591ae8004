// SPDX-License-Identifier: Zlib
/// \file
/// Turns the engine's Windows-style paths ("\Art Assets\Maps\") into this system's.
#pragma once
#include <iosfwd>  // std::string, declared
#include "../QelExport.h"

namespace qel {

/// Backslashes become slashes and runs of separators collapse to one.
QEL_API std::string NativePath(const char* windowsPath);

/// A data file that a game names in code page 1252 ("Folie imposée.wav"): the
/// path as given when that file exists, else with its last part in UTF-8, as
/// this system names files (and as packages can carry them).
QEL_API std::string NamedFilePath(const std::string& nativePath);

}  // namespace qel
