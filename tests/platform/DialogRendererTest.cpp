// SPDX-License-Identifier: Zlib
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

#include "platform/DialogRendererInternal.h"

namespace {

constexpr Uint32 Backdrop = 0xFF204060;

// An ImGui frame drawn by the dialogs' renderer on a software renderer over a
// plain surface, whose pixels the tests read back.
class DialogRendererFixture : public testing::Test {
protected:
    void SetUp() override {
        context = ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;  // the test leaves no imgui.ini behind
    }
    void TearDown() override {
        FreeFrame();
        ImGui::DestroyContext(context);
    }
    void FreeFrame() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        renderer = nullptr;
        surface = nullptr;
    }

    // Draws one frame of `width` x `height` window points at `scale` pixels a point.
    void DrawFrame(int width, int height, float scale, const std::function<void(ImDrawList&)>& shapes) {
        FreeFrame();
        surface =
            SDL_CreateRGBSurfaceWithFormat(0, int(width * scale), int(height * scale), 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        SDL_FillRect(surface, nullptr, Backdrop);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
        qel::DialogRenderer dialogRenderer(renderer);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(width), float(height));
        io.DisplayFramebufferScale = ImVec2(scale, scale);
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        shapes(*ImGui::GetBackgroundDrawList());
        ImGui::Render();
        dialogRenderer.Draw(ImGui::GetDrawData());
        SDL_RenderPresent(renderer);
    }

    Uint32 Pixel(int x, int y) const {
        return static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x];
    }

    ImGuiContext* context = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
};

constexpr ImU32 DialogRed = IM_COL32(255, 0, 0, 255);

TEST_F(DialogRendererFixture, FilledShapesLandOnTheirPixelsWithinTheirClipRectangle) {
    struct Case {
        const char* what;
        float scale;
        ImVec2 clipMin, clipMax;  // window points
        int inX, inY;             // pixels that take the colour
        int outX, outY;           // pixels that keep the backdrop
    };
    // The rectangle covers points 4..12 x 4..12 of a 16 x 16 window.
    const Case cases[] = {
        {"unclipped", 1, {0, 0}, {16, 16}, 4, 4, 12, 12},
        {"unclipped, right edge", 1, {0, 0}, {16, 16}, 11, 11, 3, 3},
        {"clipped to its left half", 1, {0, 0}, {8, 16}, 7, 6, 8, 6},
        {"clip outside the window", 1, {20, 20}, {30, 30}, -1, -1, 6, 6},
        {"two pixels a point", 2, {0, 0}, {16, 16}, 23, 23, 24, 24},
        {"two pixels a point, clipped", 2, {0, 0}, {8, 16}, 15, 10, 16, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawFrame(16, 16, c.scale, [&](ImDrawList& list) {
            list.PushClipRect(c.clipMin, c.clipMax);
            list.AddRectFilled(ImVec2(4, 4), ImVec2(12, 12), DialogRed);
            list.PopClipRect();
        });
        if (c.inX >= 0) {
            EXPECT_EQ(Pixel(c.inX, c.inY), 0xFFFF0000u);
        }
        EXPECT_EQ(Pixel(c.outX, c.outY), Backdrop);
    }
}

TEST_F(DialogRendererFixture, TextDrawsFromTheFontAtlas) {
    DrawFrame(64, 24, 1, [](ImDrawList& list) { list.AddText(ImVec2(2, 2), IM_COL32(255, 255, 255, 255), "HH"); });
    int lit = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 64; ++x) lit += Pixel(x, y) == 0xFFFFFFFFu;
    // Two capital H of the default 13-pixel font: a few dozen full pixels.
    EXPECT_GT(lit, 20);
}

TEST_F(DialogRendererFixture, TheRenderersClipScaleAndBlendModeArePutBack) {
    DrawFrame(16, 16, 2, [](ImDrawList& list) {
        list.PushClipRect(ImVec2(2, 2), ImVec2(6, 6));
        list.AddRectFilled(ImVec2(0, 0), ImVec2(16, 16), DialogRed);
        list.PopClipRect();
    });
    EXPECT_FALSE(SDL_RenderIsClipEnabled(renderer));
    float scaleX = 0, scaleY = 0;
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    EXPECT_EQ(scaleX, 1.0f);
    EXPECT_EQ(scaleY, 1.0f);
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetRenderDrawBlendMode(renderer, &blend);
    EXPECT_EQ(blend, SDL_BLENDMODE_NONE);
}

}  // namespace
