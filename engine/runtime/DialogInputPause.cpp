// SPDX-License-Identifier: Zlib
#include "runtime/DialogInputPauseInternal.h"

#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "runtime/EngineGlobals.h"

// Either device may be null; that one is then skipped.
DialogInputPause::DialogInputPause() {
    if (pMouse != nullptr) pMouse->StopReceivingData();
    if (pKeyboard != nullptr) pKeyboard->StopReceivingData();
}

// Resetting after restarting drops whatever was held when the dialog opened, so no key or button
// stays down.
DialogInputPause::~DialogInputPause() {
    if (pMouse != nullptr) {
        pMouse->StartReceivingData();
        pMouse->ResetKeys();
    }
    if (pKeyboard != nullptr) {
        pKeyboard->StartReceivingData();
        pKeyboard->Reset();
    }
}
