// SPDX-License-Identifier: Zlib
// The real program entering every level of the game in play order, round
// after round: whatever a level holds must be given back when it is left, so
// the heap in use, the open files and the threads at the end of a round are
// what they were at the end of the one before; and back in a small level after
// the largest ones, the process holds about what it held on its first visit.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GameRunFolder.h"
#include "../support/SanitizedBuild.h"
#include "logic/GameDeclarations.h"
#include "platform/AudioBuffer.h"
#include "platform/AudioDevice.h"
#include "platform/ByteBlock.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "runtime/EngineGlobals.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "runtime/QelMain.h"
#include "testing/TestHooks.h"

extern const qel::ResourceTable noltResources;

namespace {

struct Holdings {
    std::size_t heapBytes = 0;
    int files = 0;
    int threads = 0;
};

Holdings Now() {
    Holdings h;
    h.heapBytes = mallinfo2().uordblks;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) (void)entry, ++h.files;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) h.threads = std::atoi(line.c_str() + 8);
    return h;
}

class LevelSwitchLeak : public gametest::GameRunFolder {};

// A child forked while the sound device's thread runs may inherit the
// mixer's lock taken for good, and hang at its first sound: the device is
// closed across the fork and opened again, as the sound card opens it, once
// the child has gone.
class SoundDeviceClosedAcrossFork {
public:
    SoundDeviceClosedAcrossFork() {
        if (wasOpen) qel::CloseAudioDevice();
    }
    ~SoundDeviceClosedAcrossFork() {
        if (wasOpen) qel::OpenAudioDevice(44100, 16, 2);
    }
    SoundDeviceClosedAcrossFork(const SoundDeviceClosedAcrossFork&) = delete;
    SoundDeviceClosedAcrossFork& operator=(const SoundDeviceClosedAcrossFork&) = delete;

private:
    const bool wasOpen = qel::IsAudioDeviceOpen();
};

double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The resident memory of a fresh run of the program (a child process) that
// enters `levels` in turn after the Menu, a few frames each, taken at the
// last one's last frame; 0 when the run failed.
double ResidentAtTheEndOf(const std::vector<std::string>& levels, bool refuseHugePages) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    const SoundDeviceClosedAcrossFork closed;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (refuseHugePages) prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
        constexpr int FramesPerLevel = 4;
        std::size_t next = 0;
        int frame = 0, enteredAt = 0;
        double resident = 0;
        InstallGameHooks();
        SetDataPathP = gametest::AssetsInTheRunFolder;
        qel::SetFrameHook([&] {
            ++frame;
            gametest::MixOneFrame(60);
            if (myGame == nullptr || gNode == nullptr || frame - enteredAt < FramesPerLevel || resident > 0) return;
            if (next == levels.size()) {
                resident = ResidentMiB();
                myGame->EndGame();
                return;
            }
            myGame->LevelName(levels[next++].c_str());
            enteredAt = frame;
        });
        std::string line;
        QelMain(&noltResources, nullptr, line.data(), 1);
        (void)!write(fds[1], &resident, sizeof resident);
        _exit(0);
    }
    close(fds[1]);
    double resident = 0;
    if (read(fds[0], &resident, sizeof resident) != ssize_t(sizeof resident)) resident = 0;
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return resident;
}

TEST_F(LevelSwitchLeak, EveryRoundOfTheGameEndsHoldingWhatTheRoundBeforeHeld) {
    constexpr int Rounds = 4, FramesPerLevel = 4;
    std::vector<std::string> order;  // the order of play, after the Menu
    std::vector<Holdings> afterRound;
    std::size_t next = 0;
    int frame = 0, enteredAt = 0;
    InstallGameHooks();
    SetDataPathP = gametest::AssetsInTheRunFolder;
    qel::SetFrameHook([&] {
        ++frame;
        gametest::MixOneFrame(60);
        if (myGame == nullptr || gNode == nullptr || frame - enteredAt < FramesPerLevel) return;
        if (order.empty()) {
            std::map<int, std::string> byId;
            for (node* n = Game::gameNodeList.Head(); !n->EOList(); n = n->Next())
                byId[static_cast<GameNode*>(n)->Id()] = static_cast<GameNode*>(n)->Name();
            for (const auto& [id, name] : byId)
                if (name != "Menu") order.push_back(name);
        }
        if (next == order.size()) {
            afterRound.push_back(Now());
            next = 0;
            if (int(afterRound.size()) == Rounds) {
                myGame->EndGame();
                return;
            }
        }
        myGame->LevelName(order[next++].c_str());
        enteredAt = frame;
    });
    std::string line;
    EXPECT_EQ(QelMain(&noltResources, nullptr, line.data(), 1), 0);
    qel::SetFrameHook({});

    ASSERT_EQ(afterRound.size(), std::size_t(Rounds));
    EXPECT_GE(order.size(), 38u);
    // The first round grows the heap to the game's largest levels; from the
    // second on, a round may only add its entries to the level history
    // (4 bytes a switch) and what rounding gives or takes.
    const std::size_t allowed = 16 * 1024;
    for (int r = 2; r < Rounds; ++r) {
        SCOPED_TRACE("round " + std::to_string(r + 1));
        EXPECT_LE(afterRound[r].heapBytes, afterRound[1].heapBytes + allowed)
            << "heap in use " << afterRound[1].heapBytes << " after the second round";
        EXPECT_EQ(afterRound[r].files, afterRound[1].files);
        EXPECT_EQ(afterRound[r].threads, afterRound[1].threads);
    }
}

}  // namespace

namespace {

// The largest levels (Level_31 and Level_32, 7,000 pixels wide) leave the heap
// full of freed blocks between the ones still in use. Without huge pages
// (refused, or a system that gives none), 8 MB of Level_32's map stay
// resident for its next visit (ByteBlock::KeptThroughGiveBack): fresh small
// pages for all 13 MB would cost its switch about 30 ms. Those are held on purpose, whatever a visit of Level_1 alone
// holds (about 17 MiB): beyond them the process holds at most a fifth more,
// and what the saves written beside their frames leave in the heap.
TEST_F(LevelSwitchLeak, BackInLevel1AfterTheLargestLevelsTheProcessHoldsAboutWhatItsFirstVisitHeld) {
    if (SanitizedBuild) GTEST_SKIP() << "the sanitizers keep freed memory for their own checks";
    const std::vector<std::string> rounds = {"Level_1",  "Level_31", "Level_32", "Level_1",  "Level_31",
                                             "Level_32", "Level_1",  "Level_31", "Level_32", "Level_1"};
    for (const bool refuseHugePages : {false, true}) {
        SCOPED_TRACE(refuseHugePages ? "huge pages refused" : "huge pages as the system gives them");
        const double once = ResidentAtTheEndOf({"Level_1"}, refuseHugePages);
        const double after = ResidentAtTheEndOf(rounds, refuseHugePages);
        ASSERT_GT(once, 0);
        ASSERT_GT(after, 0);
        const bool hugePages = !refuseHugePages && qel::ByteBlock::HugePages();
        const double kept = hugePages ? 0 : double(qel::ByteBlock::KeptThroughGiveBack) / (1 << 20);
        // A save written beside its frame leaves more of the heap in use
        // after the largest levels' saves than one written within it did
        // (0.6 MiB in the run order that found it).
        const double savesBesideFrames = 1.0;
        EXPECT_LE(after, 1.2 * once + kept + savesBesideFrames)
            << after << " MiB after three rounds, " << once << " MiB after one visit, " << kept << " MiB kept";
    }
}

}  // namespace

namespace {

constexpr int KeptReadings = 6;

// The MiB of freed large blocks kept (ByteBlock::KeptBytes) at each of the
// first frames of Level_1 in a fresh run of the program (a child process),
// once `drive` (called each frame with the level's name until it answers
// true) has taken the run there; empty when the run failed.
std::vector<double> KeptInLevel1Once(const std::function<bool(const std::string&)>& drive) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const SoundDeviceClosedAcrossFork closed;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::vector<double> kept;
        bool reading = false;
        InstallGameHooks();
        SetDataPathP = gametest::AssetsInTheRunFolder;
        qel::SetFrameHook([&] {
            gametest::MixOneFrame(60);
            if (myGame == nullptr || gNode == nullptr) return;
            const std::string level = gNode->Name();
            if (!reading) reading = drive(level) && level == "Level_1";
            if (!reading) return;
            kept.push_back(double(qel::ByteBlock::KeptBytes()) / 1048576.0);
            if (int(kept.size()) == KeptReadings) myGame->EndGame();
        });
        std::string line;
        QelMain(&noltResources, nullptr, line.data(), 1);
        kept.resize(KeptReadings, -1);
        (void)!write(fds[1], kept.data(), kept.size() * sizeof(double));
        _exit(0);
    }
    close(fds[1]);
    std::vector<double> kept(KeptReadings);
    const auto bytes = ssize_t(kept.size() * sizeof(double));
    if (read(fds[0], kept.data(), std::size_t(bytes)) != bytes) kept.clear();
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return kept;
}

// The memory the level left freed is kept through the switch, for the new
// level to reuse, and given back to the system once the new level runs: a
// switch neither gives back what the next level would fault in again nor
// pays for giving it back.
TEST_F(LevelSwitchLeak, TheLevelLeftsMemoryIsGivenBackOnceTheNewLevelRunsNotInTheSwitch) {
    if (!qel::ByteBlock::HugePages()) GTEST_SKIP() << "no huge pages here: the give-back keeps part of the map";
    bool left32 = false;
    const std::vector<double> kept = KeptInLevel1Once([&](const std::string& level) {
        if (level == "Menu") myGame->LevelName("Level_32");
        if (level == "Level_32" && !left32) {
            left32 = true;
            myGame->LevelName("Level_1");
        }
        return left32;
    });
    ASSERT_EQ(kept.size(), std::size_t(KeptReadings));
    // Level_32's map, 7,000 x 480 pixels of 4 bytes, in whole huge pages.
    EXPECT_GE(kept[0], 12.0) << "MiB kept as Level_1 starts";
    EXPECT_EQ(kept[5], 0.0) << "MiB kept once Level_1 has run";
}

// A loaded game gives back what the level it replaced held once the loaded
// level runs, as a switch does, not inside the load: the load does not pay
// for the give-back, and the next load or switch reuses what was freed.
TEST_F(LevelSwitchLeak, TheMemoryALoadedGameReplacedIsGivenBackOnceTheLevelRunsNotInTheLoad) {
    if (!qel::ByteBlock::HugePages()) GTEST_SKIP() << "no huge pages here: the give-back keeps part of the map";
    const std::string save = (folder / "level1.sav").string();
    int framesIn32 = 0;
    bool saved = false, loaded = false;
    const std::vector<double> kept = KeptInLevel1Once([&](const std::string& level) {
        if (level == "Menu") myGame->LevelName("Level_1");
        if (level == "Level_1" && !saved) {
            saved = true;
            myGame->SaveGame(save.c_str());
        } else if (level == "Level_1" && !loaded) {
            myGame->LevelName("Level_32");
        }
        // Past Level_32's own give-back, so that only the load's is seen.
        if (level == "Level_32" && ++framesIn32 == 6) {
            loaded = true;
            myGame->LoadGame(save.c_str());
        }
        return loaded;
    });
    ASSERT_EQ(kept.size(), std::size_t(KeptReadings));
    EXPECT_GE(kept[0], 12.0) << "MiB kept after the load's frame";
    EXPECT_EQ(kept[5], 0.0) << "MiB kept once the loaded level has run";
}

}  // namespace
