// SPDX-License-Identifier: Zlib
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/DialogModalInternal.h"
#include "platform/DialogFontsInternal.h"
#include "platform/DialogRendererInternal.h"
#include "platform/DisplayInternal.h"
#include "platform/EventsInternal.h"
#include "platform/GamePadsInternal.h"
#include "platform/QuitSignalsInternal.h"
#include "platform/WindowInternal.h"

namespace qel {

namespace {

bool headlessAllowed = false;
DialogFrameHook frameHook;

constexpr Uint32 FrameWaitMs = 15;
constexpr float FontPixels = 15.0f;

SDL_Renderer* RendererOf(HWND owner) {
    SDL_Window* window = SystemWindow(owner);
    return window ? SDL_GetRenderer(window) : nullptr;
}

// The interface's own state while a dialog is up, put back when it closes.
class ImGuiSession {
public:
    ImGuiSession(SDL_Window* window, SDL_Renderer* renderer) : sdlRenderer_(renderer) {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        // The window's own cursor stays; the dialog only makes sure it is seen.
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NoMouseCursorChange;
        fonts_.Take(" ");
        fonts_.Build(*io.Fonts);
        ImGui::StyleColorsLight();
        ImGui_ImplSDL2_InitForSDLRenderer(window);
        renderer_.emplace(renderer);
        cursorShown_ = SDL_ShowCursor(SDL_QUERY);
        SDL_ShowCursor(SDL_ENABLE);
        textInput_ = SDL_IsTextInputActive();
        if (!textInput_) SDL_StartTextInput();
    }
    ~ImGuiSession() {
        if (!textInput_) SDL_StopTextInput();
        SDL_ShowCursor(cursorShown_);
        renderer_.reset();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context_);
    }
    ImGuiSession(const ImGuiSession&) = delete;
    ImGuiSession& operator=(const ImGuiSession&) = delete;

    // The frame about to be drawn shows this text: characters new to the
    // fonts are rendered into them, and the atlas is uploaded again.
    void Cover(const std::string& text) {
        if (!fonts_.Take(text)) return;
        renderer_.reset();
        fonts_.Build(*ImGui::GetIO().Fonts);
        renderer_.emplace(sdlRenderer_);
    }
    const DialogRenderer& Renderer() const { return *renderer_; }

private:
    DialogFonts fonts_{FontPixels};
    SDL_Renderer* sdlRenderer_;
    ImGuiContext* context_ = nullptr;
    std::optional<DialogRenderer> renderer_;
    int cursorShown_ = SDL_ENABLE;
    SDL_bool textInput_ = SDL_TRUE;
};

enum class DialogKey { None, Enter, Escape };

bool IsPadEvent(const SDL_Event& e) {
    return e.type >= SDL_CONTROLLERAXISMOTION && e.type <= SDL_CONTROLLERDEVICEREMAPPED;
}

// The interface walks its lists and fields with the arrow keys. It reads keys
// as held or not at each frame's start: a key given by a pad is held for one
// frame and let go at the next read.
SDL_Keycode interfaceKeyHeld = SDLK_UNKNOWN;

void InterfaceKey(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    ImGui_ImplSDL2_ProcessEvent(&e);
}

void GiveInterfaceKey(SDL_Keycode key) {
    if (interfaceKeyHeld != SDLK_UNKNOWN) InterfaceKey(interfaceKeyHeld, false);
    InterfaceKey(key, true);
    interfaceKeyHeld = key;
}

void LetGoInterfaceKey() {
    if (interfaceKeyHeld == SDLK_UNKNOWN) return;
    InterfaceKey(interfaceKeyHeld, false);
    interfaceKeyHeld = SDLK_UNKNOWN;
}

// A pad in a dialog acts as the game's Menu layer maps it: Enter confirms,
// Esc cancels, Up and Down walk.
DialogKey PadDialogKey(const SDL_Event& e) {
    constexpr std::uint8_t Enter = 0x1C, Escape = 0x01, Up = 0xC8, Down = 0xD0;
    for (const std::uint8_t key : RouteDialogPadEvent(e)) {
        if (key == Enter) return DialogKey::Enter;
        if (key == Escape) return DialogKey::Escape;
        if (key == Up) GiveInterfaceKey(SDLK_UP);
        if (key == Down) GiveInterfaceKey(SDLK_DOWN);
    }
    return DialogKey::None;
}

bool IsRelease(const SDL_Event& e) { return e.type == SDL_KEYUP; }

// Reads this frame's events: input goes to the dialog, window events are kept
// for the game. A key released after a press of the same frame waits for the
// next frame, so that the interface sees the press.
DialogKey ReadEvents(HWND owner, std::vector<SDL_Event>& kept) {
    // A signal asked the game to end: the game reads the request once the
    // dialog is gone.
    if (QuitSignalled()) return DialogKey::Escape;
    // Peeked and taken without SDL_PollEvent, whose end-of-poll marker would
    // hold back the events handed back to the game.
    SDL_PumpEvents();
    LetGoInterfaceKey();
    bool pressed = false;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        if (pressed && IsRelease(e)) break;
        SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (e.type == SDL_QUIT) {
            kept.push_back(e);
            return DialogKey::Escape;
        }
        if (e.type == SDL_WINDOWEVENT) {
            kept.push_back(e);
            if (e.window.event == SDL_WINDOWEVENT_CLOSE && WindowFromSystemId(e.window.windowID) == owner)
                return DialogKey::Escape;
            ImGui_ImplSDL2_ProcessEvent(&e);
            continue;
        }
        if (IsPadEvent(e)) {
            const DialogKey key = PadDialogKey(e);
            if (key != DialogKey::None) return key;
            continue;
        }
        if (e.type == SDL_KEYDOWN) {
            const SDL_Keycode key = e.key.keysym.sym;
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return DialogKey::Enter;
            if (key == SDLK_ESCAPE) return DialogKey::Escape;
            pressed = true;
        }
        ImGui_ImplSDL2_ProcessEvent(&e);
    }
    return DialogKey::None;
}

void DrawDialogWindow(ModalDialog& dialog) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;
    const char* title = dialog.Title();
    if (title == nullptr) flags |= ImGuiWindowFlags_NoTitleBar;
    const std::string id = std::string(title ? title : "") + "###QelDialog";
    if (ImGui::Begin(id.c_str(), nullptr, flags)) dialog.DrawControls();
    ImGui::End();
}

void PresentFrame(HWND owner, SDL_Renderer* renderer, const DialogRenderer& dialogRenderer) {
    ImGui::Render();
    if (!DrawDisplayFrame(owner)) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    dialogRenderer.Draw(ImGui::GetDrawData());
    SDL_RenderPresent(renderer);
}

}  // namespace

namespace {

// Where a line may end before `limit`: after the last space, or else after
// the last slash, or else nowhere (0).
std::size_t BreakBefore(std::string_view line, std::size_t limit) {
    const std::size_t space = line.rfind(' ', limit);
    if (space != std::string_view::npos && space > 0) return space;
    const std::size_t slash = line.find_last_of("/\\", limit - 1);
    if (slash != std::string_view::npos && slash + 1 < limit) return slash + 1;
    return 0;
}

// One line of the text (no '\n' in it) broken into lines that fit.
void WrapLine(std::string_view line, float width, const std::function<float(std::string_view)>& measure,
              std::vector<std::string_view>& lines) {
    while (!line.empty()) {
        // The longest head that fits: at least one character, so a window
        // narrower than a letter still ends; never half of a UTF-8 letter.
        std::size_t fits = 1, over = line.size() + 1;
        while (fits + 1 < over) {
            const std::size_t mid = (fits + over) / 2;
            (measure(line.substr(0, mid)) <= width ? fits : over) = mid;
        }
        while (fits > 1 && fits < line.size() && (static_cast<unsigned char>(line[fits]) & 0xC0) == 0x80) --fits;
        if (fits == line.size()) {
            lines.push_back(line);
            return;
        }
        const std::size_t at = BreakBefore(line, fits);
        const std::size_t end = at == 0 ? fits : at;
        lines.push_back(line.substr(0, end));
        line.remove_prefix(end);
        if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
}

}  // namespace

std::string WrapText(std::string_view text, float width, int maxLines,
                     const std::function<float(std::string_view)>& measure) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (line.empty()) lines.push_back(line);
        WrapLine(line, width, measure, lines);
        start = end + 1;
    }
    const std::size_t kept = std::min(lines.size(), std::size_t(std::max(maxLines, 1)));
    std::string wrapped;
    for (std::size_t i = 0; i < kept; ++i) {
        if (i > 0) wrapped += '\n';
        if (i + 1 == kept && kept < lines.size()) {
            // The last line kept says that more was cut.
            std::string_view last = lines[i];
            while (!last.empty() && measure(std::string(last) + "...") > width) last.remove_suffix(1);
            wrapped.append(last).append("...");
        } else {
            wrapped.append(lines[i]);
        }
    }
    return wrapped;
}

void DrawWrappedText(const std::string& text, float reservedHeight) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 room = ImGui::GetIO().DisplaySize;
    // The box's frame, padding and title bar stand between the text and the window's edges.
    const float width = room.x - 2.0f * (style.WindowPadding.x + style.DisplaySafeAreaPadding.x) - 2.0f;
    const float height = room.y - 2.0f * (style.WindowPadding.y + style.DisplaySafeAreaPadding.y) -
                         ImGui::GetFrameHeight() - reservedHeight;
    const int lines = int(height / ImGui::GetTextLineHeightWithSpacing());
    const std::string wrapped = WrapText(text, width, lines, [](std::string_view piece) {
        return ImGui::CalcTextSize(piece.data(), piece.data() + piece.size()).x;
    });
    ImGui::TextUnformatted(wrapped.c_str());
}

bool CanShowDialogs(HWND owner) {
    if (!IsUiThread() || !(HasRealDisplay() || (headlessAllowed && EnsureVideo()))) return false;
    return RendererOf(owner) != nullptr;
}

bool RunModalDialog(HWND owner, ModalDialog& dialog) {
    if (!CanShowDialogs(owner)) return false;
    SDL_Renderer* renderer = RendererOf(owner);
    std::vector<SDL_Event> kept;
    {
        // The game stands still behind a dialog, and so does its sound: without
        // the game's frames no streamed music is refilled, and it would repeat.
        AudioHold heldSound;
        ImGuiSession session(SystemWindow(owner), renderer);
        interfaceKeyHeld = SDLK_UNKNOWN;
        for (int frame = 0; !dialog.Closed(); ++frame) {
            if (frameHook && !frameHook(frame)) {
                dialog.OnEscape();
                break;
            }
            const DialogKey key = ReadEvents(owner, kept);
            session.Cover(std::string(dialog.Title() ? dialog.Title() : "") + dialog.TextShown());
            ImGui_ImplSDL2_NewFrame();
            ImGui::NewFrame();
            DrawDialogWindow(dialog);
            PresentFrame(owner, renderer, session.Renderer());
            // The keys act after the frame, which took the text typed before them.
            if (key == DialogKey::Enter) dialog.OnEnter();
            if (key == DialogKey::Escape) dialog.OnEscape();
            if (!dialog.Closed() && !frameHook) SDL_WaitEventTimeout(nullptr, FrameWaitMs);
        }
    }
    // The dialog leaves no trace; the game sees the window's events afterwards.
    if (DrawDisplayFrame(owner)) SDL_RenderPresent(renderer);
    for (SDL_Event& e : kept) SDL_PushEvent(&e);
    return true;
}

void ShowDialogsWithoutRealDisplayForTests(bool on) { headlessAllowed = on; }

void SetDialogFrameHookForTests(DialogFrameHook hook) { frameHook = std::move(hook); }

}  // namespace qel
