// SPDX-License-Identifier: Zlib
#include "runtime/Game.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>
#include <system_error>

#include "foundation/FloatToInt.h"
#include "foundation/MessageTable.h"
#include "foundation/UserError.h"
#include "input/EngineInputSessionInternal.h"
#include "input/Mouse.h"
#include "input/QelCursor.h"
#include "network/NetSession.h"
#include "platform/Sync.h"
#include "platform/Window.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/GameFilesInternal.h"
#include "runtime/GameNode.h"
#include "runtime/WholeFileInternal.h"
#include "sprites/Sprite.h"
#include "sprites/SpritePTR.h"

List Game::gameNodeList;

// The mutex guards the thread list, because threads can be added from a thread other than the one
// that reaps them.
struct Game::Workers {
    std::mutex lock;
    std::vector<std::unique_ptr<qel::WorkerThread>> threads;
};

namespace {

// Indexes into MessageTable for the texts of the two level-lookup reports.
constexpr int MsgLevelNumber = 21;
constexpr int MsgLevelName = 22;

}  // namespace

Game::Game() : workers(new Workers) { UseEngineInputSession(); }

Game::~Game() {
    delete localVariable;
    localVariable = nullptr;
    RemoveFileOfThisRun(gamefiles::StartRecordingState());
    RemoveFileOfThisRun(gamefiles::WhenReplayState());
    LevelHistory.Free();
    CloseNetworkSession();
    // Worker threads still running are joined by their own destruction,
    // outside the lock, which a finishing worker may still want.
    std::vector<std::unique_ptr<qel::WorkerThread>> remaining;
    {
        std::lock_guard<std::mutex> hold(workers->lock);
        // The list is emptied under the lock, but its threads are destroyed below, after the lock
        // is released.
        remaining.swap(workers->threads);
    }
    remaining.clear();
}

// --- levels ---

void Game::Add(GameNode* level) {
    // A null level is ignored. Levels are matched by Id only, so a second level with a listed Id
    // is never added, whatever its name.
    if (level == nullptr) return;
    for (node* n = gameNodeList.Head(); !n->EOList(); n = n->Next())
        if (static_cast<GameNode*>(n)->Id() == level->Id()) return;
    gameNodeList.add(level);
}

void Game::Add(const GameNode& level) {
    for (node* n = gameNodeList.Head(); !n->EOList(); n = n->Next())
        if (static_cast<GameNode*>(n)->Id() == level.Id()) return;
    // The copy is made only after no duplicate is found, so a refused level leaves nothing behind.
    gameNodeList.add(new GameNode(level));
}

GameNode* Game::Search(int n) {
    for (node* p = gameNodeList.Head(); !p->EOList(); p = p->Next()) {
        GameNode* level = static_cast<GameNode*>(p);
        // Ids count from 1 while n counts from 0, so n = 0 finds Id 1. Widening to long long keeps
        // n + 1 from overflowing at INT_MAX.
        if (static_cast<long long>(level->Id()) == static_cast<long long>(n) + 1) return level;
    }
    return nullptr;
}

node* Game::Search(const char* text) {
    if (text == nullptr) return nullptr;
    // The empty text answers the Game itself, which is why the result is a node* and not a
    // GameNode*.
    if (text[0] == '\0') return myGame;
    for (node* p = gameNodeList.Head(); !p->EOList(); p = p->Next()) {
        GameNode* level = static_cast<GameNode*>(p);
        // The list holds the newest level first, so when two levels share a name the newest one is
        // found.
        if (level->Name() == String(text)) return level;
    }
    return nullptr;
}

// --- level-change requests ---

void Game::LevelNumber(int n) {
    previousLevelNumber = levelNumber;
    if (Search(n) == nullptr) {
        UserError::Report("void Game::LevelNumber(int)", MessageTable[MsgLevelNumber], n);
        return;
    }
    levelNumber = n;
    changePending = true;
    // The flag is set before the callback runs, so a callback that requests a level again does not
    // call it a second time.
    if (gNode != nullptr && gNode->OnLevelChangeP != nullptr && !gNode->LevelChangeCalled()) {
        gNode->LevelChangeCalled(true);
        gNode->OnLevelChangeP(gNode);
    }
}

void Game::LevelName(const char* text) {
    // A level without a name cannot be asked for by name (the empty text
    // stands for the game itself).
    GameNode* level = text != nullptr && text[0] != '\0' ? static_cast<GameNode*>(Search(text)) : nullptr;
    if (level == nullptr) {
        UserError::Report("void Game::LevelName(const char *)", MessageTable[MsgLevelName], text ? text : "");
        return;
    }
    // The Id counts from 1, and LevelNumber takes a number counted from 0.
    LevelNumber(level->Id() - 1);
}

const char* Game::LevelName() const { return gNode != nullptr ? gNode->Name() : ""; }

// Next, previous and restart take the current level's own Id, so levels
// without names (or sharing one) are found all the same.
void Game::NextLevel() {
    // Passing Id k asks for Id k + 1. For example, at Id 2 of 3 levels, LevelNumber(2) selects Id
    // 3. At the last Id (Id == Count) nothing is asked.
    if (gNode != nullptr && gNode->Id() < gameNodeList.Count()) LevelNumber(gNode->Id());
}

void Game::PreviousLevel() {
    // At Id 3, LevelNumber(1) selects Id 2. At Id 1 nothing is asked.
    if (gNode != nullptr && gNode->Id() > 1) LevelNumber(gNode->Id() - 2);
}

void Game::RestartLevel() {
    // Id − 1 names the current level itself, so the same level is requested again.
    if (gNode != nullptr) LevelNumber(gNode->Id() - 1);
}

void Game::BackwardLevel() {
    if (historyIndex <= 0) return;
    // navigating tells RecordSwitchInHistory not to push this switch as a new entry.
    navigating = true;
    LevelNumber(LevelHistory[historyIndex - 1]);
    --historyIndex;
}

void Game::ForwardLevel() {
    // Size is cast to signed so the comparison with historyIndex is signed. With an index of −1
    // and an empty history, 0 >= 0 returns at once.
    if (historyIndex + 1 >= static_cast<std::int32_t>(LevelHistory.Size())) return;
    navigating = true;
    LevelNumber(LevelHistory[historyIndex + 1]);
    ++historyIndex;
}

void Game::EndGame() { _IsQuitting = true; }

void Game::DropForwardHistory() {
    // The 64-bit count cannot overflow. For example, with index 1 and four entries, keep is 2 and
    // entries 0 and 1 remain.
    const std::int64_t keep = std::int64_t(historyIndex) + 1;
    if (std::int64_t(LevelHistory.Size()) <= keep) return;
    Array<std::int32_t> kept;
    for (std::int64_t i = 0; i < keep; ++i) kept.Add(LevelHistory[static_cast<unsigned int>(i)]);
    LevelHistory = kept;
}

void Game::RecordSwitchInHistory() {
    if (!navigating) {
        DropForwardHistory();
        // Restarting the same level adds no entry. For example, history [0, 1] at index 1,
        // switching to level 3, becomes [0, 1, 3] at index 2.
        if (levelNumber != previousLevelNumber) {
            LevelHistory.Add(levelNumber);
            ++historyIndex;
        }
    }
    // The flag lasts for one switch only.
    navigating = false;
}

// --- the game and the current level ---

void Game::Name(const char* text) {
    // A null text keeps the current name.
    if (text != nullptr) name = text;
}

void Game::Title(const char* text) {
    // The title is set only while the window exists; a null text becomes the empty title.
    if (_Ghwnd != nullptr && qel::IsWindow(_Ghwnd)) _Ghwnd->SetTitle(text != nullptr ? text : "");
}

bool Game::IsFullScreen() const { return !_IsWindowed; }

void Game::ShowCursor(bool show) {
    cursorShown = show;
    SpritePTR cursor("QEL_CURSOR_ROSRUC_");
    // The cursor sprite of that name is hidden by marking it unused, not by removing it.
    cursor->Unused(!show);
    // The mouse is moved to the cursor sprite's viewport position.
    if (pQelCursor != nullptr && pMouse != nullptr)
        pMouse->Locate(pQelCursor->ViewportPositionX(), pQelCursor->ViewportPositionY());
}

Behavior* Game::GetCurrentLevelBehavior() { return gNode != nullptr ? &gNode->GetBehavior() : nullptr; }

unsigned int Game::WorldWidth() const { return gNode != nullptr ? gNode->WorldWidth() : 0; }

unsigned int Game::WorldHeight() const { return gNode != nullptr ? gNode->WorldHeight() : 0; }

int Game::ViewportWidth() const { return gNode != nullptr ? TruncToInt32(gNode->GetViewPort().Width()) : 0; }

int Game::ViewportHeight() const { return gNode != nullptr ? TruncToInt32(gNode->GetViewPort().Height()) : 0; }

int Game::ViewPortPositionX() const { return gNode != nullptr ? TruncToInt32(gNode->GetViewPort().WorldXPos()) : 0; }

int Game::ViewPortPositionY() const { return gNode != nullptr ? TruncToInt32(gNode->GetViewPort().WorldYPos()) : 0; }

void Game::ViewPortPosition(unsigned int x, unsigned int y, bool moveMainCharacter) {
    if (gNode != nullptr) gNode->ViewPortPosition(x, y, moveMainCharacter);
}

void Game::AddLocalVariable(unsigned int index) {
    AttachLocalData(index, "void Game::AddLocalVariable(unsigned int index)", localVariable, localVariableIndex);
}

// --- network ---

int Game::HostNetworkSession(_GUID application, unsigned long port, const char* session, const char* player) {
    return net::Host(application, port, session, player);
}

int Game::JoinNetworkSession(_GUID application, const char* host, unsigned long port, const char* player) {
    return net::Join(application, host, port, player);
}

void Game::CloseNetworkSession() { net::Close(); }

void Game::AddToQOut(unsigned char type, unsigned char* data, unsigned int size) { net::AddToQOut(type, data, size); }

void Game::SendQOut() { net::SendQOut(); }

void Game::ClearQOut() { net::ClearQOut(); }

void Game::ReceivedFromPlayers(bool received) {
    // Both accessors take NetQueueLock, so a read and a write from different threads do not
    // overlap.
    std::lock_guard<qel::CriticalSection> lock(NetQueueLock);
    receivedFromPlayers = received;
}

bool Game::ReceivedFromPlayers() {
    std::lock_guard<qel::CriticalSection> lock(NetQueueLock);
    return receivedFromPlayers;
}

void Game::AddThread(qel::Owned<qel::WorkerThread> thread) {
    // An empty owner is ignored. Ownership passes to the unique_ptr while the lock is held.
    if (!thread) return;
    std::lock_guard<std::mutex> hold(workers->lock);
    workers->threads.emplace_back(thread.release());
}

void Game::ReapFinishedThreads() {
    std::lock_guard<std::mutex> hold(workers->lock);
    // Threads whose CloseIfFinished returns true are dropped; running threads stay in the list for
    // a later frame.
    std::erase_if(workers->threads, [](const std::unique_ptr<qel::WorkerThread>& t) { return t->CloseIfFinished(); });
}

std::size_t Game::ThreadCount() const {
    // The count can change as soon as the lock is released.
    std::lock_guard<std::mutex> hold(workers->lock);
    return workers->threads.size();
}
