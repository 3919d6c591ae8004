// SPDX-License-Identifier: Zlib
#include "display/DisplayInternal.h"

#include <cstdio>
#include <memory>

#include "display/LoadingInternal.h"
#include "foundation/ByteReaderInternal.h"
#include "display/Screen.h"
#include "display/SurfaceLoadingInternal.h"
#include "foundation/FatalExit.h"
#include "foundation/MessageTable.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "platform/Display.h"
#include "platform/DrawContext.h"
#include "platform/Paths.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/GameNode.h"
#include "sound/SoundCard.h"
#include "world/Map.h"

// The mode every set-up and rebuild reads; SetMode overwrites all three with no check.
std::int32_t displayWidth = 640;
std::int32_t displayHeight = 480;
std::int32_t displayDepth = 16;
// These four point into device once CreateSurfaces succeeds, and DropDevice nulls them before it
// destroys the device.
qel::Display* pDirectDraw = nullptr;
qel::Display* pPrimary = nullptr;
qel::Surface* pBackBuffer = nullptr;
qel::Display* pGammaControl = nullptr;
// Made with new by DisplayInit and RestoreSurfaces, and deleted by DropDevice.
Screen* pScreen = nullptr;
bool _IsLoading = false;

namespace {

constexpr int MsgDepth8 = 106;
constexpr int MsgDepth16 = 107;
constexpr int MsgDepth24 = 108;
constexpr int MsgDepth32 = 109;
constexpr int MsgModeNotSupported = 110;
constexpr int MsgGraphicsFailed = 115;

// The display device with its back buffer; the globals above point into it.
std::unique_ptr<qel::Display> device;
// Set when the last CreateSurfaces() could not make the display.
bool surfacesFailed = false;
// True while RestoreSurfaces runs, so a call nested inside it returns at once.
bool restoring = false;

[[noreturn]] void ModeNotSupported() {
    FatalExit(MessageTable[MsgModeNotSupported], displayWidth, displayHeight, displayDepth);
}

// Windowed only: the window draws at the desktop's depth, so a wanted depth of 8, 16, 24 or 32
// that differs from it ends the game with that depth's message. FatalExit does not return, so no
// case falls through.
void CheckDesktopDepth() {
    if (qel::DesktopDepth() == displayDepth) return;
    switch (displayDepth) {
        case 8: FatalExit("%s", MessageTable[MsgDepth8]);
        case 16: FatalExit("%s", MessageTable[MsgDepth16]);
        case 24: FatalExit("%s", MessageTable[MsgDepth24]);
        case 32: FatalExit("%s", MessageTable[MsgDepth32]);
        default: break;  // any other depth passes without a message
    }
}

bool WindowAlive() { return _Ghwnd != nullptr && qel::IsWindow(_Ghwnd); }

// Rebuilding after set-up: a display that cannot be made ends the game, since
// everything drawn next would need it.
void RequireSurfaces() {
    if (surfacesFailed) FatalExit("%s", MessageTable[MsgGraphicsFailed]);
}

// Works with nothing built, since deleting a null pScreen and resetting an empty device do
// nothing. The device goes last, after every pointer into it is nulled.
void DropDevice() {
    delete pScreen;
    pScreen = nullptr;
    pGammaControl = nullptr;
    pBackBuffer = nullptr;
    pPrimary = nullptr;
    pDirectDraw = nullptr;
    device.reset();
}

// Walks the game node's map list up to its end marker and casts each node to Map; does nothing
// without a game node.
void ForEachMap(void (Map::*operation)()) {
    if (gNode == nullptr) return;
    for (node* n = gNode->Maps().Head(); !n->EOList(); n = n->Next()) (static_cast<Map*>(n)->*operation)();
}

void ReloadLevelSurfaces() {
    LoadActorSurfaces();
    ForEachMap(&Map::LoadMap);
}

void ReleaseLevelSurfaces() {
    ReleaseActorSurfaces();
    ForEachMap(&Map::FreeMap);
}

}  // namespace

void SetMode(int width, int height, int bitsPerPixel) {
    displayWidth = width;
    displayHeight = height;
    displayDepth = bitsPerPixel;
}

// The order matters: the clippers and the palette use the pointers that CreateSurfaces sets.
// Returns false without a live window or a device; an unsupported mode ends the game inside the
// steps.
bool DisplayInit() {
    if (!WindowAlive()) return false;
    InitDisplayMode();
    CreateSurfaces();
    if (surfacesFailed) return false;
    CreateClippers();
    SetDisplayPalette();
    pScreen = new Screen();
    ClearBackBuffer();
    return true;
}

void DisplayRelease() { DropDevice(); }

// Windowed, the depth must match the desktop's; full screen needs a pixel format for the depth and
// a positive size, or the game ends.
void InitDisplayMode() {
    if (!WindowAlive()) return;
    if (_IsWindowed) {
        _Ghwnd->SetFullScreen(false);
        CheckDesktopDepth();
        return;
    }
    qel::PixelFormat format;
    if (!qel::FormatForDepth(displayDepth, format) || displayWidth <= 0 || displayHeight <= 0) ModeNotSupported();
    _Ghwnd->SetFullScreen(true);
}

void CreateSurfaces() {
    surfacesFailed = false;
    DropDevice();
    qel::Display::Status status = qel::Display::Status::Ok;
    // A window's back buffer takes the desktop's format when the wanted depth
    // is none the display knows (the depth check let it pass).
    std::int32_t depth = displayDepth;
    qel::PixelFormat format;
    if (_IsWindowed && !qel::FormatForDepth(depth, format)) depth = qel::DesktopDepth();
    // Stops at the first device made, so two plain failures followed by a success use all 3
    // attempts. An unsupported mode ends the tries at once, and ends the game too when full
    // screen.
    for (int attempt = 0; attempt < DisplayModeAttempts && !device; ++attempt) {
        device = qel::Display::Create(_Ghwnd, displayWidth, displayHeight, depth, &status);
        if (!device && status == qel::Display::Status::UnsupportedMode) {
            if (!_IsWindowed) ModeNotSupported();
            break;
        }
    }
    if (!device) {
        surfacesFailed = true;
        return;
    }
    pDirectDraw = device.get();
    pPrimary = device.get();
    pBackBuffer = &device->BackBuffer();
    pGammaControl = !_IsWindowed && device->HasGammaControl() ? device.get() : nullptr;
}

void CreateClippers() {
    if (pBackBuffer != nullptr) pBackBuffer->SetClipRect(QelRect{0, 0, displayWidth, displayHeight});
}

// currentAssetFolder is set before any check, so it changes even when the call fails.
bool LoadBmpFile(const char* name, qel::PaletteEntries& palette) {
    currentAssetFolder = mapsFolder;
    if (name == nullptr || name[0] == '\0') return false;
    std::FILE* file = std::fopen(qel::NativePath(mapsFolder + String(name)).c_str(), "rb");
    if (file == nullptr) return false;
    constexpr std::size_t FileHeaderSize = 14;
    constexpr std::size_t InfoHeaderSize = 40;
    constexpr std::size_t TableSize = 1024;
    // Room for both BMP headers and a full 256-entry table of four bytes each; the buffer is
    // zero-filled, so bytes past a short read stay 0.
    unsigned char data[FileHeaderSize + InfoHeaderSize + TableSize] = {};
    const std::size_t got = std::fread(data, 1, sizeof data, file);
    std::fclose(file);
    if (got < FileHeaderSize + InfoHeaderSize) return false;

    auto u32 = [&](std::size_t at) { return qel::ByteReader(data + at, 4).U32(); };
    const unsigned char* info = data + FileHeaderSize;
    // Standard BMP fields: the info header's own size, its bits per pixel at offset 14 and its
    // colours-used count at offset 32.
    const std::uint32_t headerSize = u32(FileHeaderSize);
    const std::uint32_t bitCount = qel::ByteReader(info + 14, 2).U16();
    const std::uint32_t colorsUsed = u32(FileHeaderSize + 32);
    std::uint32_t count = 0;
    // Only a 40-byte info header at 8 bits or fewer carries a table. Its size is colours-used, or
    // 2 to the bit count when that is 0, so 8 bits gives 256. In any other case count stays 0 and
    // the palette holds system colours only.
    if (headerSize == InfoHeaderSize && bitCount <= 8) count = colorsUsed != 0 ? colorsUsed : 1u << bitCount;
    if (count > 256) count = 256;
    // A colour table cut short gives no palette rather than invented colours.
    if (got < FileHeaderSize + InfoHeaderSize + 4 * count) return false;

    const unsigned char* table = info + InfoHeaderSize;
    for (int i = 0; i < 256; ++i) palette[i] = qel::PaletteEntry{};
    // Table entries fill slots 10 to 245, at most 236 of them, swapped from the file's
    // blue-green-red order. The cap of 256 above keeps these reads inside data.
    for (std::uint32_t i = 0; i < count && i < 236; ++i) {
        const unsigned char* bgr = table + 4 * i;
        palette[10 + i] = qel::PaletteEntry{bgr[2], bgr[1], bgr[0], qel::PaletteNoCollapse};
    }
    // Slots 0-9 and 246-255 take the platform's system colours; the table never reaches them.
    for (int i = 0; i < 10; ++i) {
        for (int index : {i, 246 + i}) {
            qel::PaletteEntry entry = qel::SystemPaletteEntry(index);
            entry.flags = qel::PaletteNoCollapse;
            palette[index] = entry;
        }
    }
    return true;
}

void SetDisplayPalette() {
    if (pDirectDraw == nullptr || pPrimary == nullptr || pDirectDraw->BitsPerPixel() != 8) return;
    qel::PaletteEntries palette;
    if (LoadBmpFile(paletteBitmapName, palette)) qel::SetDisplayPalette(palette);
}

void ClearBackBuffer() {
    if (pBackBuffer != nullptr) pBackBuffer->Fill(nullptr, 0);
}

void DrawLoadingText() {
    if (pBackBuffer == nullptr) return;
    static const char text[] = "Loading ...";
    qel::DrawContext context(*pBackBuffer);
    context.FillBlack(QelRect{0, 0, displayWidth, displayHeight});
    context.SelectFont(nullptr);
    context.SetTextColor(0x0000FF);
    context.TextOut(0, 0, text, sizeof text - 1);
}

void RestoreSurfaces() {
    // Presenting under the loading screen may report a loss again; one
    // rebuild at a time.
    if (restoring) return;
    restoring = true;
    // Level bitmaps are released before the device goes and reloaded once the new one exists. A
    // device that cannot be remade ends the game at RequireSurfaces.
    ReleaseLevelSurfaces();
    DropDevice();
    InitDisplayMode();
    CreateSurfaces();
    RequireSurfaces();
    CreateClippers();
    SetDisplayPalette();
    pScreen = new Screen();
    {
        // The guard's screen update presents, which may call back into this function; restoring is
        // still set, so that call returns at once.
        Loading loading;
        ReloadLevelSurfaces();
    }
    restoring = false;
}

// Sound buffers are held off and the window is hidden for the whole rebuild; the cursor shows only
// when windowed.
void ToggleFullScreen() {
    if (!WindowAlive()) return;
    SoundCard::ManageBuffers(false);
    _Ghwnd->Hide();
    _IsWindowed = !_IsWindowed;
    qel::ShowCursor(_IsWindowed);
    ReleaseLevelSurfaces();
    DisplayRelease();
    if (_IsWindowed) {
        _Ghwnd->SetFullScreen(false);
        _Ghwnd->SetClientSize(displayWidth, displayHeight);
        // Centred at the size the player left the window at (the game's own
        // window size until the player resizes it).
        const int width = _Ghwnd->WindowedWidth() + (windowWidth - displayWidth);
        const int height = _Ghwnd->WindowedHeight() + (windowHeight - displayHeight);
        // Example: a 1920 x 1080 screen and a 656 x 519 window give the position (632, 280); a
        // window larger than the screen goes to (0, 0).
        if (screenWidth < width || screenHeight < height)
            _Ghwnd->SetPosition(0, 0);
        else
            _Ghwnd->SetPosition((screenWidth - width) / 2, (screenHeight - height) / 2);
    } else {
        _Ghwnd->SetFullScreen(true);
        _Ghwnd->SetClientSize(displayWidth, displayHeight);
        _Ghwnd->SetPosition(0, 0);
    }
    if (!DisplayInit()) FatalExit("%s", MessageTable[MsgGraphicsFailed]);
    _Ghwnd->Show();
    Loading loading;
    ReloadLevelSurfaces();
    if (pKeyboard != nullptr) pKeyboard->Reset();
    if (pMouse != nullptr) pMouse->ResetKeys();
    // Also restores the sound buffers lost while the display was rebuilt.
    SoundCard::ManageBuffers(true);
}

void PresentBackBuffer() {
    if (pDirectDraw == nullptr) return;
    if (!_IsWindowed && _IsLoading) DrawLoadingText();
    // Only a lost result leads to a rebuild. The second present's result is not checked, so a
    // repeated loss waits for the next frame.
    if (pDirectDraw->Present() != qel::BlitResult::Lost) return;
    RestoreSurfaces();
    if (pDirectDraw == nullptr) return;
    if (!_IsWindowed && _IsLoading) DrawLoadingText();
    pDirectDraw->Present();
}
