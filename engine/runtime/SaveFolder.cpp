// SPDX-License-Identifier: Zlib
#include "runtime/SaveFolderInternal.h"

#include <cctype>

#include "foundation/Console.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "runtime/EngineGlobalsInternal.h"

namespace {

bool failureSaid = false;

bool IsAbsolute(const char* name) {
    return name[0] == '/' || name[0] == '\\' || (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

}  // namespace

std::string SaveFolder() {
    if (qel::GameName().empty()) return std::string(workingDirectory);
    return qel::UserFolderPath(qel::UserFolder::Data);
}

std::string SavePath(const char* name) {
    if (name == nullptr) return {};
    if (qel::GameName().empty() || name[0] == '\0') return name;
    const std::string path =
        qel::NativePath((IsAbsolute(name) ? std::string(name) : SaveFolder() + "/" + name).c_str());
    // One that cannot be made shows when the file in it cannot be written.
    if (InDataFolder(path)) qel::CreateUserFolder(qel::UserFolder::Data);
    return path;
}

bool InDataFolder(const std::string& path) {
    if (qel::GameName().empty()) return false;
    const std::string folder = qel::UserFolderPath(qel::UserFolder::Data) + "/";
    return path.compare(0, folder.size(), folder) == 0;
}

void DataFolderWriteFailed() {
    if (failureSaid) return;
    failureSaid = true;
    const std::string folder = qel::UserFolderPath(qel::UserFolder::Data);
    const std::string text = "The folder " + folder + " cannot be written: the game is not saved.";
    qel::ShowMessageBox(_Ghwnd, text.c_str(), "Error", qel::MessageBoxIcon::Error);
    // The player has read the box: the log keeps it, and the console stays
    // closed until the player opens it.
    if (pConsole != nullptr) pConsole->WriteToLog((text + "\n").c_str());
}

void DataFolderWritten() { failureSaid = false; }
