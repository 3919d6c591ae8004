// SPDX-License-Identifier: Zlib
#include "platform/DialogNetwork.h"

#include <imgui.h>

#include <array>
#include <chrono>
#include <mutex>

#include "platform/DialogFields.h"
#include "platform/DialogModalInternal.h"
#include "platform/Text1252.h"

namespace qel {

namespace {

// Every read and write of responder holds responderLock. Current hands back a copy, so each dialog
// call keeps the responder it started with, even if SetDialogResponderForTests replaces it
// meanwhile.
std::mutex responderLock;
DialogResponder responder;

DialogResponder Current() {
    std::lock_guard<std::mutex> hold(responderLock);
    return responder;
}

// The responder counts as installed when any one of its four parts is set. Then no view is shown
// at all, and any part left unset answers ButtonCancel. Storing an all-empty responder brings the
// real dialogs back.
bool Installed(const DialogResponder& r) { return r.option || r.session || r.selectPlayer || r.wait; }

// This holds up to 254 bytes of UTF-8 plus the terminator. Fill cuts anything longer, and a CP1252
// text may take more bytes once converted.
constexpr std::size_t FieldCapacity = 255;  // each session text, terminator included
constexpr float ButtonWidth = 90.0f;

// A height of 0 lets ImGui size the button to the font, so only the width is fixed.
bool DialogButton(const char* label, float width = ButtonWidth) { return ImGui::Button(label, ImVec2(width, 0.0f)); }

// Runs the dialog; a dialog that cannot be shown answers Cancel.
int Run(HWND owner, ModalDialog& dialog) { return RunModalDialog(owner, dialog) ? dialog.Result() : ButtonCancel; }

// There is no OnEnter here, so Enter does nothing. Only the two buttons, Escape or the window
// closing end this dialog.
class NetworkOptionView : public ModalDialog {
public:
    const char* Title() const override { return "Network Option"; }
    void DrawControls() override {
        ImGui::TextUnformatted("This level requires a network session.");
        ImGui::TextUnformatted("What do you want to do?");
        if (DialogButton("Create New Session", 160.0f)) End(ButtonCreate);
        ImGui::SameLine();
        if (DialogButton("Join Session", 160.0f)) End(ButtonJoin);
    }
    void OnEscape() override { End(ButtonCancel); }
};

class SessionView : public ModalDialog {
public:
    // ImGui edits UTF-8, so the CP1252 fields are converted on the way in. The port is printed in
    // decimal, so a port of 0 shows as "0".
    SessionView(bool join, SessionFields& fields) : join_(join), fields_(fields) {
        Fill(first_, Cp1252ToUtf8(fields.first));
        Fill(second_, Cp1252ToUtf8(fields.second));
        Fill(port_, std::to_string(fields.port));
    }
    const char* Title() const override { return join_ ? "Join Session" : "Create Session"; }
    void DrawControls() override {
        // Focus is requested on the first frame only. Without clearing firstFrame_, the first
        // field would take the keyboard back from the others on every frame.
        if (firstFrame_) ImGui::SetKeyboardFocusHere();
        firstFrame_ = false;
        Field(join_ ? "Host:" : "Session:", "##first", first_);
        Field("Player:", "##second", second_);
        Field("Port:", "##port", port_);
        // The OK button goes through OnEnter, so clicking it and pressing Enter write the fields
        // in the same way.
        if (DialogButton("OK")) OnEnter();
        ImGui::SameLine();
        if (DialogButton("Cancel")) End(ButtonCancel);
        ImGui::SameLine();
        if (DialogButton("Exit Game")) End(ButtonExitGame);
    }
    // This is the only place that writes the caller's fields. Cancel, Exit Game and Escape leave
    // them exactly as they were passed in.
    void OnEnter() override {
        fields_.first = FieldTextCp1252(first_.data());
        fields_.second = FieldTextCp1252(second_.data());
        fields_.port = FieldUnsigned(port_.data());
        End(ButtonOk);
    }
    void OnEscape() override { End(ButtonCancel); }

private:
    using Text = std::array<char, FieldCapacity>;

    // The copy always ends with a terminator. A 300-byte text keeps its first 254 bytes.
    static void Fill(Text& field, const std::string& text) {
        const std::size_t n = std::min(text.size(), field.size() - 1);
        std::copy_n(text.begin(), n, field.begin());
        field[n] = '\0';
    }
    // SameLine(70) starts every input box at the same x, so the three boxes line up whatever each
    // label's width.
    static void Field(const char* label, const char* id, Text& text) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(label);
        ImGui::SameLine(70.0f);
        ImGui::SetNextItemWidth(220.0f);
        ImGui::InputText(id, text.data(), text.size());
    }

    bool join_;
    SessionFields& fields_;
    Text first_{}, second_{}, port_{};
    bool firstFrame_ = true;
};

class SelectPlayerView : public ModalDialog {
public:
    // selected_ and abandoned_ refer to the caller's objects, and both outlive the view because
    // Run returns first. A click writes selected at once, so Cancel keeps the last clicked line.
    SelectPlayerView(const std::vector<std::string>& names, int& selected, const std::function<bool()>& abandoned)
        : selected_(selected), abandoned_(abandoned) {
        for (const std::string& name : names) labels_.push_back(Cp1252ToUtf8(name));
    }
    const char* Title() const override { return "Select a Player"; }
    void DrawControls() override {
        // The session it chooses for has ended: nothing is left to choose.
        if (abandoned_ && abandoned_()) {
            End(ButtonCancel);
            return;
        }
        ImGui::TextUnformatted("Select a player from the list below:");
        if (ImGui::BeginListBox("##players", ImVec2(260.0f, 120.0f))) {
            for (int i = 0; i < int(labels_.size()); ++i) {
                // Each line gets its own ID from its index, so two players with the same name stay
                // separate entries.
                ImGui::PushID(i);
                if (ImGui::Selectable(labels_[std::size_t(i)].c_str(), selected_ == i)) selected_ = i;
                ImGui::PopID();
            }
            ImGui::EndListBox();
        }
        if (DialogButton("OK")) End(ButtonOk);
        ImGui::SameLine();
        if (DialogButton("Cancel")) End(ButtonCancel);
    }
    void OnEnter() override { End(ButtonOk); }
    void OnEscape() override { End(ButtonCancel); }

private:
    std::vector<std::string> labels_;
    int& selected_;
    const std::function<bool()>& abandoned_;
};

class WaitView : public ModalDialog {
public:
    // done_ refers to the caller's function, which stays alive because WaitDialog returns only
    // after the run.
    WaitView(const std::function<bool()>& done, std::uint32_t pollMs) : done_(done), poll_(pollMs) {}
    const char* Title() const override { return nullptr; }
    void DrawControls() override {
        // Asked at once, then every poll period.
        const auto now = std::chrono::steady_clock::now();
        // With pollMs 500, done is asked on the first frame and then on the first frame at least
        // 500 ms later. With pollMs 0 it is asked on every frame.
        if (!asked_ || now - lastAsked_ >= poll_) {
            asked_ = true;
            lastAsked_ = now;
            // An empty done ends the wait at once with ButtonOk.
            if (!done_ || done_()) {
                End(ButtonOk);
                return;
            }
        }
        ImGui::TextUnformatted("Waiting for other players to join ...");
        if (DialogButton("Resign")) End(ButtonCancel);
    }
    void OnEscape() override { End(ButtonCancel); }

private:
    const std::function<bool()>& done_;
    std::chrono::milliseconds poll_;
    std::chrono::steady_clock::time_point lastAsked_{};
    bool asked_ = false;
};

}  // namespace

void SetDialogResponderForTests(DialogResponder answers) {
    std::lock_guard<std::mutex> hold(responderLock);
    responder = std::move(answers);
}

int NetworkOptionDialog(HWND owner) {
    const DialogResponder r = Current();
    // If only other parts are set, this answers ButtonCancel without showing anything.
    if (Installed(r)) return r.option ? r.option() : ButtonCancel;
    NetworkOptionView view;
    return Run(owner, view);
}

int SessionDialog(HWND owner, bool join, SessionFields& fields) {
    const DialogResponder r = Current();
    // The responder receives the caller's fields and fills them directly, just as OK would.
    if (Installed(r)) return r.session ? r.session(join, fields) : ButtonCancel;
    SessionView view(join, fields);
    return Run(owner, view);
}

int SelectPlayerDialog(HWND owner, const std::vector<std::string>& names, int& selected) {
    return SelectPlayerDialog(owner, names, selected, {});
}

int SelectPlayerDialog(HWND owner, const std::vector<std::string>& names, int& selected,
                       const std::function<bool()>& abandoned) {
    selected = names.empty() ? -1 : 0;
    const DialogResponder r = Current();
    if (Installed(r)) return r.selectPlayer ? r.selectPlayer(names, selected) : ButtonCancel;
    SelectPlayerView view(names, selected, abandoned);
    return Run(owner, view);
}

int WaitDialog(HWND owner, const std::function<bool()>& done, std::uint32_t pollMs) {
    const DialogResponder r = Current();
    if (Installed(r)) return r.wait ? r.wait(done) : ButtonCancel;
    // With no responder installed, the view calls done itself on its own poll period.
    WaitView view(done, pollMs);
    return Run(owner, view);
}

}  // namespace qel
