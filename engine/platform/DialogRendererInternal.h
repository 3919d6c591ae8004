// SPDX-License-Identifier: Zlib
// For the platform layer's own modules only: draws the dialogs' Dear ImGui
// draw data on the window's SDL renderer, over the game's last frame.
#pragma once

struct SDL_Renderer;
struct SDL_Texture;
struct ImDrawData;

namespace qel {

// Owns the font atlas texture of the current ImGui context while a dialog is up.
class DialogRenderer {
public:
    // Uploads the current context's font atlas to renderer and names it as the
    // atlas's texture; without it (no memory) text is left out, shapes still draw.
    explicit DialogRenderer(SDL_Renderer* renderer);
    ~DialogRenderer();
    DialogRenderer(const DialogRenderer&) = delete;
    DialogRenderer& operator=(const DialogRenderer&) = delete;

    // Draws every command list of data in window coordinates, each command
    // clipped to its rectangle; the renderer's clip, scale and blend mode are put back.
    void Draw(const ImDrawData* data) const;

private:
    SDL_Renderer* renderer_;
    SDL_Texture* fontAtlas_ = nullptr;
};

}  // namespace qel
