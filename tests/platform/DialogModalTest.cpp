// SPDX-License-Identifier: Zlib
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../support/VirtualPad.h"
#include "platform/DialogModalInternal.h"
#include "platform/DialogNetwork.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/FileDialogBox.h"
#include "platform/GamePads.h"
#include "platform/InputDevices.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/QuitSignalsInternal.h"
#include "platform/Window.h"

namespace {

namespace fs = std::filesystem;

// What the player does, by frame: typed text, a key pressed, a key released.
struct Input {
    // CloseWindow goes through the window's simulated events instead of the SDL queue, as the Push
    // switch shows.
    enum Kind { Text, KeyDown, KeyUp, CloseWindow } kind;
    std::string text;
    SDL_Keycode key = SDLK_UNKNOWN;
};
// Text input carries no key, so the key stays SDLK_UNKNOWN.
Input Type(std::string text) { return {Input::Text, std::move(text)}; }
Input Press(SDL_Keycode key) { return {Input::KeyDown, "", key}; }
Input Release(SDL_Keycode key) { return {Input::KeyUp, "", key}; }
Input Close() { return {Input::CloseWindow, ""}; }

// Dialogs run over a window with a display as they do in the game, with the
// dummy video driver; a dialog still open after MaxFrames is cancelled.
class ModalDialogFixture : public testing::Test {
protected:
    // Tests check that their frame count stays below this, proving the dialog closed on the
    // scripted input and not at the cap.
    static constexpr int MaxFrames = 40;

    void SetUp() override {
        window = qel::Window::Create({"dialogs", 320, 240, false, true});
        ASSERT_NE(window, nullptr);
        display = qel::Display::Create(window, 320, 240, 32);
        ASSERT_NE(display, nullptr);
        // Without this the dummy video driver counts as no display and dialogs return at once
        // without drawing, as the headless test shows.
        qel::ShowDialogsWithoutRealDisplayForTests(true);
        folder = fs::temp_directory_path() / ("qel-dialog-modal-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Gives every listing exactly two rows, "[..]" and beta.sav, which the keyboard and pad
        // scripts count on.
        std::ofstream(folder / "beta.sav") << "x";
    }
    void TearDown() override {
        // Order matters: the hook is cleared before the display and window go, and the display is
        // released before the window it was created on is destroyed.
        qel::ForgetQuitSignalForTests();
        qel::SetDialogFrameHookForTests({});
        qel::ShowDialogsWithoutRealDisplayForTests(false);
        display.reset();
        qel::DestroyWindow(window);
        // Drops window messages, such as a close request, that a test left for the game.
        qel::ClearMessageQueue();
        fs::remove_all(folder);
    }

    // The player's inputs, pushed as system events at the start of their frames.
    void Play(std::multimap<int, Input> script) {
        // frames counts how many dialog frames ran: the hook sets it to the last frame index plus
        // one.
        frames = 0;
        // The script is copied into the hook by value, so it lives as long as the hook does, after
        // Play returns.
        qel::SetDialogFrameHookForTests([this, script](int frame) {
            frames = frame + 1;
            // A multimap keeps inputs with the same frame in insertion order, so text typed and a
            // key pressed in one frame arrive in that order.
            auto [from, to] = script.equal_range(frame);
            for (auto it = from; it != to; ++it) Push(it->second);
            // Returning false after frame MaxFrames is what cancels a dialog the script never
            // closes.
            return frame < MaxFrames;
        });
    }

    void Push(const Input& input) {
        SDL_Event e{};
        switch (input.kind) {
            case Input::Text:
                e.type = SDL_TEXTINPUT;
                // SDL_strlcpy cuts the text to the event's fixed buffer and always ends it with a
                // null byte.
                SDL_strlcpy(e.text.text, input.text.c_str(), sizeof e.text.text);
                break;
            case Input::KeyDown:
            case Input::KeyUp:
                e.type = input.kind == Input::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.state = input.kind == Input::KeyDown ? SDL_PRESSED : SDL_RELEASED;
                e.key.keysym.sym = input.key;
                // The scancode is derived from the keycode, so the dialog sees the same key
                // whichever of the two it reads.
                e.key.keysym.scancode = SDL_GetScancodeFromKey(input.key);
                break;
            // Returns before SDL_PushEvent, so no zeroed event is queued for a close.
            case Input::CloseWindow: qel::SimulateWindowEvent(window, qel::SimulatedEvent::CloseRequested); return;
        }
        SDL_PushEvent(&e);
    }

    qel::FileDialogOptions SaveGame() const {
        return {true, {{"Saved Files (*.sav)", "*.sav"}}, "sav", folder.string()};
    }
    qel::FileDialogOptions LoadGame() const {
        return {false, {{"Load Files (*.sav)", "*.sav"}}, "sav", folder.string()};
    }

    HWND window = nullptr;
    std::unique_ptr<qel::Display> display;
    fs::path folder;
    int frames = 0;
};

// Each case checks the returned flag, that the name is the full path in the fixture folder or is
// cleared from "old" on a cancel, and that the dialog closed before the frame cap.
TEST_F(ModalDialogFixture, FileDialogAnswersTheKeyboard) {
    struct Case {
        const char* what;
        bool save;
        std::multimap<int, Input> script;
        bool chosen;
        std::string name;
    };
    // Release events between presses make each Down a fresh key-down. In the second Down case the
    // typed "x" is replaced, since the result is beta.sav.
    const std::vector<Case> cases = {
        {"typed name and Enter", true, {{2, Type("run")}, {4, Press(SDLK_RETURN)}}, true, "run.sav"},
        {"keypad Enter", false, {{2, Type("beta")}, {3, Press(SDLK_KP_ENTER)}}, true, "beta.sav"},
        {"text typed in the frame of Enter",
         true,
         {{2, Type("a")}, {2, Type("b")}, {2, Press(SDLK_RETURN)}},
         true,
         "ab.sav"},
        {"Escape", true, {{2, Type("run")}, {3, Press(SDLK_ESCAPE)}}, false, ""},
        // The listing is [..], then beta.sav: Down walks it, Up goes back.
        {"the listed file reached with Down",
         false,
         {{2, Press(SDLK_DOWN)},
          {3, Release(SDLK_DOWN)},
          {4, Press(SDLK_DOWN)},
          {5, Release(SDLK_DOWN)},
          {6, Press(SDLK_DOWN)},
          {7, Release(SDLK_DOWN)},
          {8, Press(SDLK_RETURN)}},
         true,
         "beta.sav"},
        {"Down past the file and Up again",
         false,
         {{2, Type("x")},
          {3, Press(SDLK_DOWN)},
          {4, Release(SDLK_DOWN)},
          {5, Press(SDLK_DOWN)},
          {6, Release(SDLK_DOWN)},
          {7, Press(SDLK_UP)},
          {8, Release(SDLK_UP)},
          {9, Press(SDLK_DOWN)},
          {10, Release(SDLK_DOWN)},
          {11, Press(SDLK_RETURN)}},
         true,
         "beta.sav"},
        {"the window closing", false, {{2, Close()}}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play(c.script);
        std::string name = "old";
        EXPECT_EQ(qel::ShowFileDialog(window, c.save ? SaveGame() : LoadGame(), name), c.chosen);
        EXPECT_EQ(name, c.chosen ? (folder / c.name).string() : "");
        EXPECT_LT(frames, ModalDialogFixture::MaxFrames);
        // Each dialog may leave window messages behind; clearing them keeps one case from
        // affecting the next.
        qel::ClearMessageQueue();
    }
}

// The characters of a UTF-8 text beyond ASCII that the dialogs' font has no glyph for.
std::string WithoutGlyphs(const std::string& utf8) {
    // The builder marks each code point that appears in the text, so the loop below visits only
    // characters the dialog actually has to draw.
    ImFontGlyphRangesBuilder text;
    text.AddText(utf8.c_str());
    // Reads the current ImGui context's first font, so this only works while a dialog frame is
    // live, which is why it is called from the frame hook.
    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    std::string missing;
    // Code points below 0x80 are skipped; each marked one without a real glyph (the fallback glyph
    // does not count) adds " U+" and its number in decimal.
    for (int c = 0x80; c <= IM_UNICODE_CODEPOINT_MAX; ++c)
        if (text.GetBit(std::size_t(c)) && font->FindGlyphNoFallback(ImWchar(c)) == nullptr)
            missing += " U+" + std::to_string(c);
    return missing;
}

// The folder names use Cyrillic, Greek and CJK letters; the test checks that the font can draw
// each of them and that a typed non-ASCII name both enters a folder and opens a file.
TEST_F(ModalDialogFixture, FileDialogDrawsNamesInAnyScriptAndOpensThem) {
    const std::string folders[] = {"Изображения", "Εικόνες", "图片"};
    for (const std::string& name : folders) fs::create_directories(folder / name);
    std::ofstream(folder / "图片" / "存档.sav") << "x";
    const std::multimap<int, Input> script = {
        {2, Type("图片")}, {3, Press(SDLK_RETURN)}, {6, Type("存档")}, {7, Press(SDLK_RETURN)}};
    std::string missingInListing, missingInFolder;
    qel::SetDialogFrameHookForTests([&](int frame) {
        frames = frame + 1;
        // Frame 2 shows the top folder's listing with all three non-ASCII folder names.
        if (frame == 2) missingInListing = WithoutGlyphs(folders[0] + folders[1] + folders[2]);
        // By frame 6 the Enter on frame 3 has moved into the CJK folder, whose listing and typed
        // name must still draw.
        if (frame == 6) missingInFolder = WithoutGlyphs("图片存档");
        auto [from, to] = script.equal_range(frame);
        for (auto it = from; it != to; ++it) Push(it->second);
        return frame < MaxFrames;
    });
    std::string name;
    EXPECT_TRUE(qel::ShowFileDialog(window, LoadGame(), name));
    EXPECT_EQ(name, (folder / "图片" / "存档.sav").string());
    EXPECT_EQ(missingInListing, "");
    EXPECT_EQ(missingInFolder, "");
}

// A pad acts in a dialog as the game's Menu layer maps it.
TEST_F(ModalDialogFixture, FileDialogAnswersAPad) {
    using C = qel::PadControl;
    constexpr qel::PadLayer Menu = qel::PadLayer::Menu;
    padtest::VirtualPad pad;
    ASSERT_TRUE(qel::StartInputSystem());
    // Only the Menu layer is mapped, with the three controls the cases press; the mapping is
    // emptied again after the cases.
    qel::SetPadMapping({{Menu, C::DpadDown, 0xD0}, {Menu, C::South, 0x1C}, {Menu, C::East, 0x01}});
    struct Case {
        const char* what;
        std::vector<SDL_GameControllerButton> pressedInFrames;  // from frame 2, pressed and let go the next
        bool chosen;
        std::string name;
    };
    const Case cases[] = {
        {"the D-pad walks to the file, south confirms",
         {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
          SDL_CONTROLLER_BUTTON_A},
         true,
         "beta.sav"},
        {"east cancels", {SDL_CONTROLLER_BUTTON_B}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frames = 0;
        qel::SetDialogFrameHookForTests([&](int frame) {
            frames = frame + 1;
            const int step = frame - 2;
            // Each button takes two frames from frame 2 on: pressed on the even step, released on
            // the odd one, so button k goes down on frame 2 + 2k.
            if (step >= 0 && step / 2 < int(c.pressedInFrames.size()))
                pad.Button(c.pressedInFrames[std::size_t(step / 2)], step % 2 == 0);
            return frame < MaxFrames;
        });
        std::string name = "old";
        // SDL's A and B are the south and east face buttons, matching the South and East controls
        // in the mapping.
        EXPECT_EQ(qel::ShowFileDialog(window, LoadGame(), name), c.chosen);
        EXPECT_EQ(name, c.chosen ? (folder / c.name).string() : "");
        EXPECT_LT(frames, ModalDialogFixture::MaxFrames);
        qel::ClearMessageQueue();
    }
    qel::SetPadMapping({});
    qel::StopInputSystem();
}

TEST_F(ModalDialogFixture, FileDialogStaysOpenAfterARefusedName) {
    // "missing" is refused; the player then types the rest of a real name.
    Play({{2, Type("missing")}, {3, Press(SDLK_RETURN)}, {6, Press(SDLK_ESCAPE)}});
    std::string name;
    EXPECT_FALSE(qel::ShowFileDialog(window, LoadGame(), name));
    // The hook ran frames 0 to 6, so the refused Enter on frame 3 left the dialog open until the
    // Escape.
    EXPECT_EQ(frames, 7);  // closed by the Escape, not by the Enter
}

// The box is drawn inside the game's window, where the keyboard is, whoever
// owns it, and closed with Enter or Escape.
TEST_F(ModalDialogFixture, MessageBoxIsShownOverTheWindowAndClosedByAKey) {
    // A null owner still shows the box in the game's window rather than in some other place.
    for (HWND owner : {window, static_cast<HWND>(nullptr)}) {
        for (SDL_Keycode key : {SDLK_RETURN, SDLK_ESCAPE}) {
            SCOPED_TRACE(testing::Message() << "owner " << owner << ", key " << key);
            Play({{2, Press(key)}});
            // Capturing standard error proves the message was drawn as a box and not printed as
            // the fallback.
            testing::internal::CaptureStderr();
            qel::ShowMessageBox(owner, "Error loading file.", "Error", qel::MessageBoxIcon::Error);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            // The key pushed at frame 2 closes the box in that frame, so exactly three frames ran.
            EXPECT_EQ(frames, 3);
            qel::ClearMessageQueue();
        }
    }
}

// Nobody sees a box drawn in a hidden window: the message goes where the
// system shows it (here, without a display, standard error).
TEST_F(ModalDialogFixture, QuestionIsAnsweredByTheKeyboardAndNoComesFirst) {
    // No is selected first, so Enter at once and Escape give No; Left selects Yes and Right moves
    // back, while Y and N answer directly.
    const struct {
        const char* name;
        std::multimap<int, Input> script;
        bool yes;
    } cases[] = {
        {"Enter at once", {{2, Press(SDLK_RETURN)}}, false},
        {"Left to Yes, Enter", {{2, Press(SDLK_LEFT)}, {3, Release(SDLK_LEFT)}, {5, Press(SDLK_RETURN)}}, true},
        {"Left, Right back to No, Enter",
         {{2, Press(SDLK_LEFT)},
          {3, Release(SDLK_LEFT)},
          {4, Press(SDLK_RIGHT)},
          {5, Release(SDLK_RIGHT)},
          {7, Press(SDLK_RETURN)}},
         false},
        {"Y", {{2, Press(SDLK_y)}}, true},
        {"N", {{2, Press(SDLK_n)}}, false},
        {"Escape", {{2, Press(SDLK_LEFT)}, {3, Release(SDLK_LEFT)}, {5, Press(SDLK_ESCAPE)}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Play(c.script);
        EXPECT_EQ(qel::AskYesNo(window, "Start a new game? Your saved game will be replaced.", "nolt"), c.yes);
        EXPECT_LT(frames, ModalDialogFixture::MaxFrames) << "answered, not left open";
    }
}

TEST_F(ModalDialogFixture, QuestionWithoutAWindowIsAnsweredNo) {
    // With the dummy driver no longer counted as a display, the question goes to standard error
    // prefixed by its title and is answered No.
    qel::ShowDialogsWithoutRealDisplayForTests(false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(qel::AskYesNo(window, "Replace it?", "Question"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Question: Replace it? (answered No)\n");
}

TEST_F(ModalDialogFixture, MessageBoxIsNotDrawnInAHiddenWindow) {
    // A hidden window shows no box: the message goes to standard error and the frame hook is never
    // called.
    window->Hide();
    Play({});
    testing::internal::CaptureStderr();
    qel::ShowMessageBox(window, "Error loading file.", "Error", qel::MessageBoxIcon::Error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Error loading file.\n");
    EXPECT_EQ(frames, 0);
}

// SIGTERM and SIGINT ask the game to end as closing its window does: the open
// dialog closes, the window is asked to close once the game reads its
// messages again, and neither a later box nor a pause holds the end up.
TEST_F(ModalDialogFixture, ASignalClosesTheDialogAndAsksTheWindowToClose) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // The current handler is read without replacing it, to check the engine installed its own;
        // with the default one the raise below would end the test process.
        struct sigaction installed {};
        ASSERT_EQ(sigaction(signal, nullptr, &installed), 0);
        ASSERT_NE(installed.sa_handler, SIG_DFL) << "the engine's handler comes with the video services";
        qel::SetDialogFrameHookForTests([this, signal](int frame) {
            frames = frame + 1;
            // The signal comes inside frame 2, and the dialog closes at the end of that frame, so
            // frames is 3.
            if (frame == 2) raise(signal);
            return frame < MaxFrames;
        });
        std::string name;
        EXPECT_FALSE(qel::ShowFileDialog(window, SaveGame(), name));
        EXPECT_EQ(frames, 3);

        testing::internal::CaptureStderr();
        qel::ShowMessageBox(window, "Error saving file.", "Error", qel::MessageBoxIcon::Error);
        // Once a quit is signalled, a box goes straight to standard error without drawing any
        // frame.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Error saving file.\n");
        EXPECT_EQ(frames, 3) << "no frame of a box";
        const auto pauseStart = std::chrono::steady_clock::now();
        // A long pause must return well within the 10-second limit checked below once a quit is
        // signalled.
        qel::Sleep(20000);
        EXPECT_LT(std::chrono::steady_clock::now() - pauseStart, std::chrono::seconds(10));

        int closes = 0;
        qel::Message message;
        while (qel::PeekMessage(message)) closes += message.window == window && message.message == qel::Msg::Close;
        EXPECT_EQ(closes, 1);
        // Clears the recorded signal so the next signal in the loop starts from no quit.
        qel::ForgetQuitSignalForTests();
    }
}

// The game's pause (a second at start-up) sleeps through: each wake-up costs
// the process CPU time. A signal that comes during it still ends it.
TEST_F(ModalDialogFixture, APauseWakesOnceYetASignalDuringItEndsIt) {
    auto switches = [] {
        rusage use{};
        // ru_nvcsw counts the voluntary context switches of this thread alone, so each time it
        // went to sleep adds one.
        getrusage(RUSAGE_THREAD, &use);
        return use.ru_nvcsw;
    };
    const long before = switches();
    qel::Sleep(300);
    // A 300 ms pause that polled in short sleeps would add many switches; at most 3 means it slept
    // through.
    EXPECT_LE(switches() - before, 3) << "times the pausing thread went to sleep";

    // The other thread sends SIGTERM to the whole process 100 ms into the long pause below.
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(::getpid(), SIGTERM);
    });
    const auto pauseStart = std::chrono::steady_clock::now();
    qel::Sleep(20000);
    EXPECT_LT(std::chrono::steady_clock::now() - pauseStart, std::chrono::seconds(10));
    signaller.join();
    EXPECT_TRUE(qel::QuitSignalled());
    qel::Message message;
    // Drains the close message the signal queued, so it does not reach later tests.
    while (qel::PeekMessage(message)) {
    }
}

TEST_F(ModalDialogFixture, TheWindowsEventsReachTheGameAfterTheDialog) {
    // The close arrives at frame 1 and ends the dialog; its close message must still be left in
    // the queue for the game.
    Play({{1, Close()}});
    std::string name;
    EXPECT_FALSE(qel::ShowFileDialog(window, SaveGame(), name));
    qel::Message message;
    bool closeSeen = false;
    while (qel::PeekMessage(message)) {
        closeSeen |= message.window == window && message.message == qel::Msg::Close;
    }
    EXPECT_TRUE(closeSeen);
}

TEST_F(ModalDialogFixture, TheCursorIsShownDuringTheDialogAndPutBackAfter) {
    SDL_ShowCursor(SDL_DISABLE);
    int shownDuring = -1;
    qel::SetDialogFrameHookForTests([&](int frame) {
        // Records the cursor state while the dialog is drawing; returning false after frame 2
        // closes the dialog.
        shownDuring = SDL_ShowCursor(SDL_QUERY);
        return frame < 2;
    });
    std::string name;
    EXPECT_FALSE(qel::ShowFileDialog(window, SaveGame(), name));
    EXPECT_EQ(shownDuring, SDL_ENABLE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // Shows the cursor again so later tests start from the default state.
    SDL_ShowCursor(SDL_ENABLE);
}

TEST_F(ModalDialogFixture, SessionDialogFillsItsFieldsFromTheKeyboard) {
    // Tab moves from the host field to the name field; the UTF-8 name is stored in Windows-1252.
    Play({{2, Type("myhost")},
          {3, Press(SDLK_TAB)},
          {4, Release(SDLK_TAB)},
          {6, Type("Ren\xC3\xA9")},
          {8, Press(SDLK_RETURN)}});
    qel::SessionFields fields;
    fields.port = 1111;
    EXPECT_EQ(qel::SessionDialog(window, true, fields), qel::ButtonOk);
    EXPECT_EQ(fields.first, "myhost");
    EXPECT_EQ(fields.second, "Ren\xE9");
    EXPECT_EQ(fields.port, 1111u);  // the preset port, untouched

    Play({{2, Type("lost")}, {3, Press(SDLK_ESCAPE)}});
    qel::SessionFields cancelled;
    EXPECT_EQ(qel::SessionDialog(window, false, cancelled), qel::ButtonCancel);
    // Text typed before an Escape is not written back to the fields.
    EXPECT_EQ(cancelled.first, "");
}

TEST_F(ModalDialogFixture, NetworkDialogsAnswerEnterAndEscape) {
    const std::vector<std::string> names = {"Player1", "Player2"};
    int selected = -1;
    Play({{2, Press(SDLK_RETURN)}});
    EXPECT_EQ(qel::SelectPlayerDialog(window, names, selected), qel::ButtonOk);
    EXPECT_EQ(selected, 0);
    Play({{2, Press(SDLK_ESCAPE)}});
    EXPECT_EQ(qel::SelectPlayerDialog(window, names, selected), qel::ButtonCancel);
    // A choice its session no longer wants closes by itself, the frame it learns so.
    int looked = 0;
    Play({});
    // The callback is asked once a frame; it answers true the third time, and the dialog cancels
    // right then.
    EXPECT_EQ(qel::SelectPlayerDialog(window, names, selected, [&] { return ++looked == 3; }), qel::ButtonCancel);
    EXPECT_EQ(looked, 3);

    Play({{2, Press(SDLK_ESCAPE)}});
    EXPECT_EQ(qel::NetworkOptionDialog(window), qel::ButtonCancel);
    Play({{2, Press(SDLK_RETURN)}});  // no default choice: Enter does nothing
    EXPECT_EQ(qel::NetworkOptionDialog(window), qel::ButtonCancel);
    // Enter leaves the dialog open until the frame hook ends it at frame MaxFrames, so frames is
    // one more than the cap.
    EXPECT_EQ(frames, ModalDialogFixture::MaxFrames + 1);

    // The wait ends by itself once the players are there, or by resigning.
    int asked = 0;
    Play({});
    // The predicate is polled each frame; when it first returns true, on its third call, the wait
    // ends with Ok.
    EXPECT_EQ(qel::WaitDialog(
                  window, [&] { return ++asked == 3; }, 0),
              qel::ButtonOk);
    EXPECT_EQ(asked, 3);
    Play({{2, Press(SDLK_ESCAPE)}});
    EXPECT_EQ(qel::WaitDialog(
                  window, [] { return false; }, 0),
              qel::ButtonCancel);
}

TEST_F(ModalDialogFixture, HeadlessRunsAndTestAnswersShowNoDialog) {
    qel::ShowDialogsWithoutRealDisplayForTests(false);  // the dummy driver is no display to show dialogs on
    Play({});
    std::string name = "old";
    // Even when shown nothing, the file dialog clears the name from "old", and SelectPlayerDialog
    // resets the selection to 0.
    EXPECT_FALSE(qel::ShowFileDialog(window, SaveGame(), name));
    EXPECT_EQ(name, "");
    EXPECT_EQ(qel::NetworkOptionDialog(window), qel::ButtonCancel);
    qel::SessionFields fields;
    EXPECT_EQ(qel::SessionDialog(window, false, fields), qel::ButtonCancel);
    int selected = 5;
    EXPECT_EQ(qel::SelectPlayerDialog(window, {"A"}, selected), qel::ButtonCancel);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(qel::WaitDialog(
                  window, [] { return true; }, 250),
              qel::ButtonCancel);
    // No frame ran: none of these dialogs drew or called the frame hook.
    EXPECT_EQ(frames, 0);

    // A window without a display has nothing to draw a dialog with.
    qel::ShowDialogsWithoutRealDisplayForTests(true);
    display.reset();
    EXPECT_FALSE(qel::CanShowDialogs(window));
    // Both a window whose display was released and a null window are refused.
    EXPECT_FALSE(qel::CanShowDialogs(nullptr));

    // Answers given by a test take the place of the player, with any display.
    display = qel::Display::Create(window, 320, 240, 32);
    qel::DialogResponder answers;
    answers.option = [] { return int(qel::ButtonJoin); };
    qel::SetDialogResponderForTests(answers);
    EXPECT_EQ(qel::NetworkOptionDialog(window), qel::ButtonJoin);
    // The responder sets only the option answer, so the session dialog, with no answer, cancels.
    EXPECT_EQ(qel::SessionDialog(window, true, fields), qel::ButtonCancel);  // unanswered parts cancel
    qel::SetDialogResponderForTests({});
    EXPECT_EQ(frames, 0);
}

}  // namespace

// A box's text is broken to the window's width: at spaces, after a path's
// slashes, inside a word only where nothing else fits; what the window
// cannot hold is cut with "...". One unit a byte here.
TEST(DialogText, WrapsAtSpacesThenSlashesAndCutsWhatDoesNotFit) {
    const struct {
        const char* text;
        float width;
        int maxLines;
        const char* wrapped;
    } cases[] = {
        {"the quick brown fox", 10, 9, "the quick\nbrown fox"},
        {"written: /home/someone/.local/share/nolt/nolt.sav", 16, 9,
         "written:\n/home/someone/\n.local/share/\nnolt/nolt.sav"},
        {"abcdefghij", 4, 9, "abcd\nefgh\nij"},
        {"aa bb cc dd ee ff", 5, 2, "aa bb\ncc..."},
        {"one\ntwo", 10, 9, "one\ntwo"},
        {"fits whole", 10, 1, "fits whole"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 3, 9, "\xC3\xA9\n\xC3\xA9\n\xC3\xA9"},  // never half a letter
    };
    const auto bytes = [](std::string_view piece) { return float(piece.size()); };
    // Measuring each piece by its byte count makes widths exact, e.g. "the quick" is 9 units and
    // fits in 10, while adding " brown" does not, so the break falls after "quick".
    for (const auto& c : cases) EXPECT_EQ(qel::WrapText(c.text, c.width, c.maxLines, bytes), c.wrapped) << c.text;
}

// A long message shows whole inside the window and sits in its middle.
TEST_F(ModalDialogFixture, ALongMessageIsWrappedInsideTheWindowAndCentred) {
    ImVec2 position, size;
    qel::SetDialogFrameHookForTests([&](int frame) {
        // Frames 0 to 2 let ImGui settle the box's size and position before it is measured on
        // frame 3.
        if (frame < 3) return true;
        // The text before "###" is the shown title; the part after it is the window's ID, so the
        // lookup finds the same box whatever its title.
        if (ImGuiWindow* box = ImGui::FindWindowByName("Error###QelDialog")) {
            position = box->Pos;
            size = box->Size;
        }
        return false;
    });
    const std::string text =
        "The game cannot be written: the game's folder "
        "/home/a-player-with-a-long-name/.local/share/nolt/saves/slot-one/nolt.sav "
        "is read-only.";
    qel::ShowMessageBox(window, text.c_str(), "Error", qel::MessageBoxIcon::Error);
    ASSERT_GT(size.x, 0.0f) << "the box was drawn";
    EXPECT_GE(position.x, 0.0f);
    EXPECT_GE(position.y, 0.0f);
    EXPECT_LE(position.x + size.x, 320.0f);
    EXPECT_LE(position.y + size.y, 240.0f);
    // Centred within one unit of the middle of the 320 x 240 window.
    EXPECT_NEAR(position.x + size.x / 2, 160.0f, 1.0f);
    EXPECT_NEAR(position.y + size.y / 2, 120.0f, 1.0f);
    qel::ClearMessageQueue();
}
