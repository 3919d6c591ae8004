// SPDX-License-Identifier: Zlib
#include "platform/Display.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/Clock.h"
#include "platform/DisplayInternal.h"
#include "platform/Palette.h"
#include "platform/Presentation.h"
#include "platform/PresentPacerInternal.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

namespace qel {

namespace {
// This switch is shared by every display and read on each present. When it is off, PresentMayWait
// answers false and no present waits for the blank.
bool vsyncWanted = true;

// Milliseconds on the steady high-resolution clock, for the display's blanks.
double SteadyMs() { return double(SDL_GetPerformanceCounter()) * 1000.0 / double(SDL_GetPerformanceFrequency()); }
}  // namespace

void SetPresentVsync(bool on) { vsyncWanted = on; }
bool PresentVsync() { return vsyncWanted; }

// Entry i becomes i*255, so 0 maps to 0 and 255 to 65025. SetGammaRamp keeps only the high byte of
// each entry.
GammaRamp GammaRamp::Identity() {
    GammaRamp ramp;
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = std::uint16_t(i * 255);
    return ramp;
}

struct Display::Impl {
    HWND window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::unique_ptr<Surface> backBuffer;
    GammaRamp ramp = GammaRamp::Identity();
    bool gammaIsIdentity = true;
    // These per-channel 8-bit tables come from the ramp's high bytes. Convert uses them only when
    // GammaApplies.
    std::uint8_t lut[3][256] = {};
    std::vector<std::uint32_t> staging;  // the converted frame when it cannot go straight up
    // The count grows on every Present that passes the forced-lost check, even when there is no
    // texture to show.
    std::uint32_t presents = 0;
    bool capture = false;
    std::vector<std::uint32_t> lastFrame;
    SDL_Texture* wholeScaled = nullptr;  // the frame at a whole scale, before the smooth pass
    // This is the scale wholeScaled was made for, and 0 while it does not exist.
    std::int32_t wholeScaledScale = 0;
    PresentPacer pacer;
    bool vsyncOn = false;      // the renderer's state now
    bool vsyncOffered = true;  // false once the renderer refused it
    bool hasDeadline = false;
    std::uint32_t deadline = 0;  // when the frame is due, on TimeGetTime's clock

    // The display is taken out of liveDisplays and out of the window's destroy listeners before
    // its renderer is freed. After that, neither the lookups nor a later window destroy can reach
    // this Impl.
    ~Impl() {
        std::erase(liveDisplays, this);
        RemoveDestroyListener(window, this);
        DropRenderer();
    }

    // The window's destroy listener also calls this. wholeScaled and texture belong to the
    // renderer, so they are freed first. With renderer null afterwards, Show, DrawDisplayFrame and
    // PointerToFrame skip this display.
    void DropRenderer() {
        if (wholeScaled) SDL_DestroyTexture(wholeScaled);
        wholeScaled = nullptr;
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        texture = nullptr;
        renderer = nullptr;
    }

    // In a window the ramp is only stored, and frames go out unchanged.
    bool GammaApplies() const { return !gammaIsIdentity && IsWindow(window) && window->IsFullScreen(); }

    // The back buffer as 0x00RRGGBB in `staging`, through palette and gamma.
    void Convert(bool gamma);
    void Draw();
    bool PresentMayWait();
    void SetRendererVsync(bool on);
    SDL_Texture* ScaledSource(const FrameScaling& scaling);
    bool WholeScaledReady(std::int32_t scale);
    void Show();

    // Every display that exists, for the dialogs drawn over a window's frame.
    static inline std::vector<Impl*> liveDisplays;
};

void Display::Impl::Convert(bool gamma) {
    const Surface& bb = *backBuffer;
    const std::int32_t w = bb.Width(), h = bb.Height();
    staging.resize(std::size_t(w) * std::size_t(h));
    std::uint32_t palette[256];
    // The palette is turned into 0x00RRGGBB once per call rather than once per pixel.
    if (bb.BitsPerPixel() == 8) {
        const PaletteEntries& entries = DisplayPalette();
        for (int i = 0; i < 256; ++i)
            palette[i] = std::uint32_t(entries[i].red) << 16 | std::uint32_t(entries[i].green) << 8 | entries[i].blue;
    }
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = bb.Row(y);
        std::uint32_t* out = staging.data() + std::size_t(y) * std::size_t(w);
        switch (bb.BitsPerPixel()) {
            case 8:
                for (std::int32_t x = 0; x < w; ++x) out[x] = palette[row[x]];
                break;
            case 16:
                for (std::int32_t x = 0; x < w; ++x) {
                    // Each pixel is read little-endian as RGB565 and widened by repeating its top
                    // bits. Red 31 gives (248|7) = 255, green 63 gives (252|3) = 255, and 0 stays
                    // 0.
                    std::uint32_t p = std::uint32_t(row[2 * x]) | std::uint32_t(row[2 * x + 1]) << 8;
                    std::uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
                    out[x] = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
                }
                break;
            case 24:
                // The first byte in memory goes to the low byte, which is blue, so the bytes are
                // taken in B, G, R order.
                for (std::int32_t x = 0; x < w; ++x)
                    out[x] = std::uint32_t(row[3 * x]) | std::uint32_t(row[3 * x + 1]) << 8 |
                             std::uint32_t(row[3 * x + 2]) << 16;
                break;
            default:
                // Clearing the top byte leaves the 0x00RRGGBB form that captures and the gamma
                // pass expect.
                std::memcpy(out, row, std::size_t(w) * 4);
                for (std::int32_t x = 0; x < w; ++x) out[x] &= 0xFFFFFF;
                break;
        }
        // The gamma tables are applied after conversion, so they work the same for every depth.
        if (gamma) {
            for (std::int32_t x = 0; x < w; ++x) {
                std::uint32_t p = out[x];
                out[x] = std::uint32_t(lut[0][(p >> 16) & 0xFF]) << 16 | std::uint32_t(lut[1][(p >> 8) & 0xFF]) << 8 |
                         lut[2][p & 0xFF];
            }
        }
    }
}

void Display::Impl::Show() {
    // After the window is destroyed, or if texture creation failed, nothing is drawn or presented.
    if (!renderer || !texture) return;
    Draw();
    const bool wait = PresentMayWait();
    SetRendererVsync(wait);
    const double start = SteadyMs();
    SDL_RenderPresent(renderer);
    // Only presents allowed to wait are timed, so the pacer learns just from waiting presents.
    if (wait) pacer.NoteWaitingPresent(start, SteadyMs());
}

bool Display::Impl::PresentMayWait() {
    // On the virtual clock the game's time stands still while a present
    // waits: waiting would only slow the run down.
    if (!vsyncWanted || !vsyncOffered || IsVirtualClock()) return false;
    // Without a deadline, 1e9 ms stands for no limit. Taking the difference in 32 bits and reading
    // it as signed survives the clock's wrap: deadline 5 at time 0xFFFFFFFB gives 10. A deadline
    // already past gives a negative slack.
    double slack = 1e9;
    if (hasDeadline) slack = double(std::int32_t(deadline - TimeGetTime()));
    return pacer.MayWait(SteadyMs(), slack);
}

void Display::Impl::SetRendererVsync(bool on) {
    if (on == vsyncOn) return;
    // The renderer is only told when the wanted state changes. A refused enable clears
    // vsyncOffered, so it is never asked again. A refused disable leaves vsyncOn unchanged, so it
    // is tried again on the next present.
    if (SDL_RenderSetVSync(renderer, on ? 1 : 0) == 0)
        vsyncOn = on;
    else if (on)
        vsyncOffered = false;
}

void Display::Impl::Draw() {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    // The frame is fitted into the renderer's current output, so it follows a resized window or a
    // change of screen density.
    FrameScaling scaling = ScaleFrame(outW, outH, backBuffer->Width(), backBuffer->Height());
    // A screen saver's preview fills the pane another program gave it,
    // whatever its shape.
    if (IsWindow(window) && window->IsForeign() && !window->IsFullScreen()) {
        scaling.target = {0, 0, outW, outH};
        scaling.smoothPass = true;
    }
    const FrameRect& fit = scaling.target;
    const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
    // The opaque frame replaces every pixel it covers: only the bars around a
    // letterboxed frame need clearing (a clear of the whole output cost a
    // fill as large as the frame on every present).
    if (target.x != 0 || target.y != 0 || target.w != outW || target.h != outH) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    SDL_RenderCopy(renderer, ScaledSource(scaling), nullptr, &target);
}

// The texture that goes to the target: the frame itself, sampled nearest at a
// whole scale, or the frame enlarged to the whole scale for the smooth pass.
SDL_Texture* Display::Impl::ScaledSource(const FrameScaling& scaling) {
    // For a 320x200 frame in a 1000x625 output, the target is 1000x625 and the whole scale is 3.
    // The frame is first copied with nearest sampling into 960x600, and only the last stretch to
    // 1000x625 is smoothed.
    const bool wholeStage = scaling.smoothPass && scaling.wholeScale > 1 && WholeScaledReady(scaling.wholeScale);
    // Linear sampling is used on the frame itself only when it is smoothed straight to the target.
    SDL_SetTextureScaleMode(texture, scaling.smoothPass && !wholeStage ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    if (!wholeStage) return texture;
    // The caller's render target is put back, so Draw's final copy lands on the output again.
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, wholeScaled);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, previous);
    return wholeScaled;
}

// The texture is remade when the scale changes, for example after a resize. Without render-target
// support this answers false, and Draw smooths straight from the frame.
bool Display::Impl::WholeScaledReady(std::int32_t scale) {
    if (wholeScaled && wholeScaledScale == scale) return true;
    if (wholeScaled) SDL_DestroyTexture(wholeScaled);
    wholeScaled = nullptr;
    wholeScaledScale = 0;
    if (!SDL_RenderTargetSupported(renderer)) return false;
    wholeScaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                    backBuffer->Width() * scale, backBuffer->Height() * scale);
    if (!wholeScaled) return false;
    SDL_SetTextureBlendMode(wholeScaled, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(wholeScaled, SDL_ScaleModeLinear);
    wholeScaledScale = scale;
    return true;
}

// Any non-positive size gives the whole output, clamped at 0. Products use 64 bits against
// overflow. For 1920x1080 with a 320x200 frame, 384000 > 345600, so width = 1080*320/200 = 1728
// and x = 96.
FrameRect LetterboxRect(std::int32_t outputWidth, std::int32_t outputHeight, std::int32_t frameWidth,
                        std::int32_t frameHeight) {
    if (outputWidth <= 0 || outputHeight <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return {0, 0, std::max(0, outputWidth), std::max(0, outputHeight)};
    FrameRect fit{0, 0, outputWidth, outputHeight};
    // The side that limits the scale is filled; the other keeps the aspect.
    if (std::int64_t(outputWidth) * frameHeight <= std::int64_t(outputHeight) * frameWidth)
        fit.height = std::int32_t(std::int64_t(outputWidth) * frameHeight / frameWidth);
    else
        fit.width = std::int32_t(std::int64_t(outputHeight) * frameWidth / frameHeight);
    fit.x = (outputWidth - fit.width) / 2;
    fit.y = (outputHeight - fit.height) / 2;
    return fit;
}

FrameScaling ScaleFrame(std::int32_t outputWidth, std::int32_t outputHeight, std::int32_t frameWidth,
                        std::int32_t frameHeight) {
    FrameScaling scaling;
    scaling.target = LetterboxRect(outputWidth, outputHeight, frameWidth, frameHeight);
    if (frameWidth <= 0 || frameHeight <= 0) return scaling;
    // The scale is at least 1: a 640x480 frame in a 320x240 output gives 0 and is raised to 1.
    scaling.wholeScale = std::max(1, std::min(scaling.target.width / frameWidth, scaling.target.height / frameHeight));
    // A second, smoothing pass is needed whenever the target is not exactly the frame times the
    // whole scale.
    scaling.smoothPass = scaling.target.width != frameWidth * scaling.wholeScale ||
                         scaling.target.height != frameHeight * scaling.wholeScale;
    return scaling;
}

// A window of 960x600 points showing 1920x1200 pixels of a 320x200 frame maps x 480 to pixel 960
// and then to frame column 160. Points over the bars clamp to the nearest edge pixel.
void MapPointerToFrame(std::int32_t x, std::int32_t y, std::int32_t windowWidth, std::int32_t windowHeight,
                       std::int32_t outputWidth, std::int32_t outputHeight, std::int32_t frameWidth,
                       std::int32_t frameHeight, std::int32_t& frameX, std::int32_t& frameY) {
    // Window units to output pixels (more than one a unit on a HiDPI screen).
    const std::int64_t px = windowWidth > 0 ? std::int64_t(x) * outputWidth / windowWidth : x;
    const std::int64_t py = windowHeight > 0 ? std::int64_t(y) * outputHeight / windowHeight : y;
    const FrameRect t = ScaleFrame(outputWidth, outputHeight, frameWidth, frameHeight).target;
    const std::int64_t fx = t.width > 0 ? (px - t.x) * frameWidth / t.width : 0;
    const std::int64_t fy = t.height > 0 ? (py - t.y) * frameHeight / t.height : 0;
    frameX = std::int32_t(std::clamp<std::int64_t>(fx, 0, std::max(0, frameWidth - 1)));
    frameY = std::int32_t(std::clamp<std::int64_t>(fy, 0, std::max(0, frameHeight - 1)));
}

bool PointerToFrame(std::uint32_t systemWindowId, std::int32_t x, std::int32_t y, std::int32_t& frameX,
                    std::int32_t& frameY) {
    // This answers false for an unknown window, for a window with no display holding a renderer,
    // or when the output size cannot be read. The first display of the window is used.
    const HWND window = WindowFromSystemId(systemWindowId);
    if (!window) return false;
    for (Display::Impl* d : Display::Impl::liveDisplays) {
        if (d->window != window || !d->renderer) continue;
        int windowWidth = 0, windowHeight = 0, outputWidth = 0, outputHeight = 0;
        SDL_GetWindowSize(SystemWindow(window), &windowWidth, &windowHeight);
        if (SDL_GetRendererOutputSize(d->renderer, &outputWidth, &outputHeight) != 0) return false;
        MapPointerToFrame(x, y, windowWidth, windowHeight, outputWidth, outputHeight, d->backBuffer->Width(),
                          d->backBuffer->Height(), frameX, frameY);
        return true;
    }
    return false;
}

// The last uploaded frame is drawn onto the renderer without presenting, so whatever the caller
// draws next goes on top of it.
bool DrawDisplayFrame(HWND window) {
    for (Display::Impl* d : Display::Impl::liveDisplays) {
        if (d->window != window || !d->renderer || !d->texture) continue;
        d->Draw();
        return true;
    }
    return false;
}

Display::Display(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Display::~Display() = default;

std::unique_ptr<Display> Display::Create(HWND window, std::int32_t width, std::int32_t height,
                                         std::int32_t bitsPerPixel, Status* status) {
    // Each failure sets status and returns empty, and the partly built Impl is freed when impl
    // goes out of scope.
    auto fail = [status](Status why) {
        if (status) *status = why;
        return std::unique_ptr<Display>();
    };
    SDL_Window* system = SystemWindow(window);
    if (!system) return fail(Status::NoWindow);
    auto impl = std::make_unique<Impl>();
    impl->window = window;
    impl->backBuffer = Surface::Create(width, height, bitsPerPixel);
    if (!impl->backBuffer) return fail(Status::UnsupportedMode);
    impl->backBuffer->SetClipRect({0, 0, width, height});

    // Another program's window cannot be remade for an accelerated renderer.
    if (!window->IsForeign()) impl->renderer = SDL_CreateRenderer(system, -1, 0);
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(system, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) return fail(Status::NoRenderer);
    impl->texture =
        SDL_CreateTexture(impl->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!impl->texture) return fail(Status::NoRenderer);
    SDL_DisplayMode mode{};
    // At 60 Hz the pacer's period is 16.67 ms. Without a known rate, the pacer keeps its own
    // period.
    if (SDL_GetWindowDisplayMode(system, &mode) == 0 && mode.refresh_rate > 0)
        impl->pacer.SetRefreshPeriod(1000.0 / mode.refresh_rate);
    // Copied as it is, never blended with what the output held before.
    SDL_SetTextureBlendMode(impl->texture, SDL_BLENDMODE_NONE);

    // The display is registered only after every step has succeeded. The destroy listener drops
    // the renderer if the window goes away while the Display still exists.
    Impl* raw = impl.get();
    Impl::liveDisplays.push_back(raw);
    AddDestroyListener(window, raw, [raw] { raw->DropRenderer(); });
    if (status) *status = Status::Ok;
    return std::unique_ptr<Display>(new Display(std::move(impl)));
}

std::int32_t Display::Width() const { return impl_->backBuffer->Width(); }
std::int32_t Display::Height() const { return impl_->backBuffer->Height(); }
std::int32_t Display::BitsPerPixel() const { return impl_->backBuffer->BitsPerPixel(); }
HWND Display::Window() const { return impl_->window; }

Surface& Display::BackBuffer() { return *impl_->backBuffer; }

std::unique_ptr<Surface> Display::CreateSurface(std::int32_t width, std::int32_t height, ByteBlock::Fill fill) const {
    return Surface::Create(width, height, BitsPerPixel(), fill);
}

BlitResult Display::Present() {
    // A forced loss returns Lost before any upload, and the present is not counted.
    if (Surface::TakeForcedLost()) return BlitResult::Lost;
    Impl& d = *impl_;
    const Surface& bb = *d.backBuffer;
    const bool gamma = d.GammaApplies();
    // A 32-bit buffer without gamma goes up as it stands, using its own pitch. Every other case
    // goes through staging with a pitch of width times 4.
    const bool direct = bb.BitsPerPixel() == 32 && !gamma;
    // With capture on, conversion also runs on the direct path, so lastFrame always holds
    // 0x00RRGGBB pixels.
    if (!direct || d.capture) d.Convert(gamma);
    if (d.texture) {
        if (direct)
            SDL_UpdateTexture(d.texture, nullptr, bb.Pixels(), bb.Pitch());
        else
            SDL_UpdateTexture(d.texture, nullptr, d.staging.data(), bb.Width() * 4);
        d.Show();
    }
    // The frame is captured even when there is no texture to show it on.
    if (d.capture) d.lastFrame = d.staging;
    ++d.presents;
    return BlitResult::Ok;
}

// The texture already uploaded is shown again without converting the back buffer; FlipToGdiSurface
// does the same.
void Display::Repaint() { impl_->Show(); }

void Display::SetFrameDeadline(std::uint32_t time) {
    // There is no call to clear the deadline: once set, the latest time given keeps limiting the
    // waits.
    impl_->deadline = time;
    impl_->hasDeadline = true;
}

void Display::FlipToGdiSurface() { impl_->Show(); }

// Gamma control exists only while the window is live and full screen.
bool Display::HasGammaControl() const { return IsWindow(impl_->window) && impl_->window->IsFullScreen(); }

bool Display::SetGammaRamp(const GammaRamp& ramp) {
    if (!HasGammaControl()) return false;
    Impl& d = *impl_;
    d.ramp = ramp;
    bool identity = true;
    const std::array<std::uint16_t, 256>* channels[3] = {&ramp.red, &ramp.green, &ramp.blue};
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            // Only the high byte of each 16-bit entry is used, so entries 0x1200 and 0x12FF give
            // the same level.
            d.lut[c][i] = std::uint8_t((*channels[c])[i] >> 8);
            if (d.lut[c][i] != i) identity = false;
        }
    }
    const GammaRamp normal = GammaRamp::Identity();
    // The identity ramp's high bytes are not i (1*255>>8 = 0, 255*255>>8 = 254), so the table
    // check alone would miss it. The direct comparison with Identity catches that case.
    d.gammaIsIdentity = identity || (ramp.red == normal.red && ramp.green == normal.green && ramp.blue == normal.blue);
    return true;
}

const GammaRamp& Display::CurrentGammaRamp() const { return impl_->ramp; }

std::uint32_t Display::PresentCount() const { return impl_->presents; }

void Display::SetFrameCapture(bool on) {
    impl_->capture = on;
    // Turning capture off frees the kept frame. After turning it on, LastFrame stays empty until
    // the next Present.
    if (!on) impl_->lastFrame.clear();
}

const std::vector<std::uint32_t>& Display::LastFrame() const { return impl_->lastFrame; }

}  // namespace qel
