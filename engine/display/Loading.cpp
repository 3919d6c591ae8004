// SPDX-License-Identifier: Zlib
#include "display/LoadingInternal.h"

#include "display/DisplayInternal.h"
#include "runtime/EngineGlobals.h"
#include "runtime/GameNode.h"

// The text is drawn and presented at once, so it shows before the slow work begins; the destructor
// only clears the flag.
Loading::Loading() {
    _IsLoading = true;
    DrawLoadingText();
    if (gNode != nullptr) gNode->UpdateScreen();
}

Loading::~Loading() { _IsLoading = false; }
