// SPDX-License-Identifier: Zlib
#include "runtime/FileDialogInternal.h"

#include <utility>

#include "platform/FileDialogBox.h"
#include "platform/UserFolders.h"
#include "runtime/EngineGlobals.h"

namespace {

// When this holds a function, ChooseFileName passes every request to it instead of showing a
// dialog; it is empty until SetFileDialogAnswerForTests sets it.
FileDialogAnswer testAnswer;

// Null description or pattern pointers become empty strings, so no null pointer is turned into a
// std::string; the folder is passed on unchanged, and an empty folder stays empty.
qel::FileDialogOptions OptionsOf(const FileDialogRequest& request) {
    qel::FileDialogOptions options;
    options.save = request.save;
    for (const FileFilter& filter : request.filters)
        options.filters.push_back({filter.description ? filter.description : "", filter.pattern ? filter.pattern : ""});
    options.defaultExtension = request.defaultExtension ? request.defaultExtension : "";
    options.folder = request.folder;
    return options;
}

}  // namespace

std::string SaveDialogFolder() {
    // A game with no name gets the empty folder, which the dialog takes as the current directory.
    if (qel::GameName().empty()) return {};
    // The data folder is created first so that the dialog can open in it.
    qel::CreateUserFolder(qel::UserFolder::Data);
    return qel::UserFolderPath(qel::UserFolder::Data);
}

std::string ScreenShotDialogFolder() {
    if (qel::GameName().empty()) return {};
    std::string pictures = qel::PicturesFolder();
    // When no pictures folder is found, screenshots fall back to the save folder.
    return pictures.empty() ? SaveDialogFolder() : pictures;
}

bool ChooseFileName(const FileDialogRequest& request, std::string& name) {
    // Whichever path answers, it starts with an empty name.
    name.clear();
    if (testAnswer) return testAnswer(request, name);
    // Without a display that can show the dialog the question counts as cancelled.
    return qel::ShowFileDialog(_Ghwnd, OptionsOf(request), name);
}

// Moving an empty function in removes the hook, because an empty std::function tests false in
// ChooseFileName.
void SetFileDialogAnswerForTests(FileDialogAnswer answer) { testAnswer = std::move(answer); }
