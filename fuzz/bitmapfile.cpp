// SPDX-License-Identifier: Zlib
// A bitmap that is no program resource, read from its file in the asset
// folder (the game's own path for map and actor art) into a surface with a
// colour key, at 16 and at 32 bits (the game's depth, where plain pictures
// take a path of their own).
#include "FuzzSupport.h"
#include "display/DisplayInternal.h"
#include "display/SurfaceLoadingInternal.h"
#include "platform/Resources.h"
#include "platform/Surface.h"
#include "runtime/EngineGlobalsInternal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartHeadless();
    qel::SetProgramResources(nullptr);
    currentAssetFolder = "";  // the scratch folder, where the input is written
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name = fuzz::WriteInput("fuzz.bmp", data, size);
    for (int depth : {16, 32}) {
        displayDepth = depth;
        qel::Surface* surface = LoadImageFile(nullptr, name.c_str(), QelRGB(255, 0, 255));
        ReleaseSurface(surface);
    }
    return 0;
}
