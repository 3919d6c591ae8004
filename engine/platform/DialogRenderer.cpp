// SPDX-License-Identifier: Zlib
#include <SDL.h>
#include <imgui.h>

#include "platform/DialogRendererInternal.h"

namespace qel {

namespace {

// What Draw changes on the renderer, put back when it is done, so that the
// game's next frame draws as if no dialog had been there.
class RendererStateKeeper {
public:
    explicit RendererStateKeeper(SDL_Renderer* renderer) : renderer_(renderer) {
        SDL_RenderGetScale(renderer, &scaleX_, &scaleY_);
        clipped_ = SDL_RenderIsClipEnabled(renderer);
        SDL_RenderGetClipRect(renderer, &clip_);
        SDL_GetRenderDrawBlendMode(renderer, &blend_);
    }
    ~RendererStateKeeper() {
        SDL_RenderSetScale(renderer_, scaleX_, scaleY_);
        SDL_RenderSetClipRect(renderer_, clipped_ ? &clip_ : nullptr);
        SDL_SetRenderDrawBlendMode(renderer_, blend_);
    }
    RendererStateKeeper(const RendererStateKeeper&) = delete;
    RendererStateKeeper& operator=(const RendererStateKeeper&) = delete;

private:
    SDL_Renderer* renderer_;
    float scaleX_ = 1, scaleY_ = 1;
    SDL_Rect clip_{};
    SDL_bool clipped_ = SDL_FALSE;
    SDL_BlendMode blend_ = SDL_BLENDMODE_NONE;
};

// A command's clip rectangle within the display, in whole pixels; empty when
// nothing of it is visible.
SDL_Rect VisiblePart(const ImVec4& clip, const ImVec2& displaySize) {
    const float left = clip.x > 0 ? clip.x : 0, top = clip.y > 0 ? clip.y : 0;
    const float right = clip.z < displaySize.x ? clip.z : displaySize.x;
    const float bottom = clip.w < displaySize.y ? clip.w : displaySize.y;
    if (right <= left || bottom <= top) return {0, 0, 0, 0};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

void DrawList(SDL_Renderer* renderer, const ImDrawList& list, const ImVec2& displaySize) {
    const ImDrawVert* vertices = list.VtxBuffer.Data;
    const ImDrawIdx* indices = list.IdxBuffer.Data;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.UserCallback) {
            if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(&list, &cmd);
            continue;
        }
        const SDL_Rect clip = VisiblePart(cmd.ClipRect, displaySize);
        if (clip.w <= 0 || clip.h <= 0) continue;
        SDL_RenderSetClipRect(renderer, &clip);
        const ImDrawVert* first = vertices + cmd.VtxOffset;
        SDL_RenderGeometryRaw(renderer, static_cast<SDL_Texture*>(cmd.GetTexID()), &first->pos.x, sizeof(ImDrawVert),
                              reinterpret_cast<const SDL_Color*>(&first->col), sizeof(ImDrawVert), &first->uv.x,
                              sizeof(ImDrawVert), list.VtxBuffer.Size - int(cmd.VtxOffset), indices + cmd.IdxOffset,
                              int(cmd.ElemCount), sizeof(ImDrawIdx));
    }
}

}  // namespace

DialogRenderer::DialogRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "qel";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    // The atlas's bytes are R, G, B, A in memory: ABGR8888 on this byte order.
    fontAtlas_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (fontAtlas_) {
        SDL_UpdateTexture(fontAtlas_, nullptr, pixels, width * 4);
        SDL_SetTextureBlendMode(fontAtlas_, SDL_BLENDMODE_BLEND);
    }
    io.Fonts->SetTexID(fontAtlas_);
}

DialogRenderer::~DialogRenderer() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->SetTexID(nullptr);
    io.BackendRendererName = nullptr;
    io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
    if (fontAtlas_) SDL_DestroyTexture(fontAtlas_);
}

void DialogRenderer::Draw(const ImDrawData* data) const {
    if (!data || data->DisplaySize.x <= 0 || data->DisplaySize.y <= 0) return;
    RendererStateKeeper kept(renderer_);
    // Window coordinates onto the renderer's pixels (more than one a point on
    // a high-density screen).
    SDL_RenderSetScale(renderer_, data->FramebufferScale.x, data->FramebufferScale.y);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (int n = 0; n < data->CmdListsCount; ++n) DrawList(renderer_, *data->CmdLists[n], data->DisplaySize);
}

}  // namespace qel
