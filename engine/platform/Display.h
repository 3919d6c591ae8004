// SPDX-License-Identifier: Zlib
/// \file
/// The display: a back buffer in the display's format shown in the game window
/// through the system's renderer, converting from the back buffer's format (the
/// shared palette at 8 bits) and applying the gamma ramp while full screen.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>
#include "../QelExport.h"
#include "GammaRampTable.h"
#include "Handles.h"
#include "Surface.h"

namespace qel {

class QEL_API Display {
public:
    /// Why a display could not be made.
    enum class Status { Ok, UnsupportedMode, NoWindow, NoRenderer };

    /// A display of width x height at 8, 16, 24 or 32 bits in the window (one
    /// display per window at a time: release the old one first).
    /// Null with the reason in *status when it cannot be made.
    static std::unique_ptr<Display> Create(HWND window, std::int32_t width, std::int32_t height,
                                           std::int32_t bitsPerPixel, Status* status = nullptr);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    /// The display's size in pixels.
    ///@{
    std::int32_t Width() const;
    std::int32_t Height() const;
    ///@}
    /// Bits per pixel: 8, 16, 24 or 32.
    std::int32_t BitsPerPixel() const;
    /// The window the display shows in.
    HWND Window() const;

    /// The back buffer: display size and format, clip rectangle (0, 0, w, h).
    /// Its content stays as it is after presenting.
    Surface& BackBuffer();
    /// An off-screen surface in the display's format, zero-filled unless the
    /// caller overwrites every pixel (Fill::Overwritten).
    std::unique_ptr<Surface> CreateSurface(std::int32_t width, std::int32_t height,
                                           ByteBlock::Fill fill = ByteBlock::Fill::Zeroed) const;

    /// Shows the back buffer in the window, scaled to fill it with its aspect
    /// kept (whole scales sampled nearest, then smoothed to the size), in
    /// step with the display's blank where that keeps the frame's deadline.
    /// Ok also when the window is gone (nothing shown). Lost only by test hook.
    BlitResult Present();
    /// When the frame being made is due (TimeGetTime's clock): a present waits
    /// for the display's blank only if the blank comes before then.
    void SetFrameDeadline(std::uint32_t time);
    /// Shows the last presented frame again (the window was exposed).
    void Repaint();
    /// Lets a modal window (message box, dialog) appear over the last frame.
    void FlipToGdiSurface();

    /// The gamma control exists only while the window is full screen.
    bool HasGammaControl() const;
    /// The ramp used at presentation while full screen: a channel value v is
    /// shown as ramp[v] >> 8 (not applied while the ramp is the identity).
    /// A new display starts at identity. False without a gamma control.
    bool SetGammaRamp(const GammaRamp& ramp);
    /// The ramp set (the identity at first).
    const GammaRamp& CurrentGammaRamp() const;

    /// Test hooks.
    std::uint32_t PresentCount() const;
    /// Keep a copy of every presented frame (off by default; it costs a copy).
    void SetFrameCapture(bool on);
    /// The last presented frame as 0x00RRGGBB, row after row, after palette and
    /// gamma; empty unless frame capture was on.
    const std::vector<std::uint32_t>& LastFrame() const;

    struct Impl;

private:
    explicit Display(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace qel
