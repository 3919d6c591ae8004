// SPDX-License-Identifier: Zlib
/// \file
/// Modal message boxes. On the interface thread, while the game's window is
/// shown, the box is drawn inside that window; elsewhere it is the system's own
/// box. Without a display (or when the system cannot show one) the message goes
/// to standard error and the call returns at once.
#pragma once
#include "../QelExport.h"
#include "Handles.h"

namespace qel {

/// The icon a message box shows.
enum class MessageBoxIcon { None, Error, Information, Warning };

/// Text and caption are code page 1252 bytes. The owner may be null. Blocks
/// until the player closes the box. Once SIGTERM or SIGINT asked the game to
/// end, the box closes and later messages go to standard error.
QEL_API void ShowMessageBox(HWND owner, const char* text, const char* caption, MessageBoxIcon icon);

/// Asks a question with the buttons Yes and No; true for Yes. The keyboard
/// answers: Y or N, Left and Right to move between the buttons and Enter for the
/// one chosen (No at first), Escape for No. Without a display the question goes
/// to standard error and the answer is No, which changes nothing.
QEL_API bool AskYesNo(HWND owner, const char* text, const char* caption);

}  // namespace qel
