// SPDX-License-Identifier: Zlib
// The game as nolt runs it (its hooks, the shared engine, a real window and
// display, frames drawn and presented at 60 fps), driven through the levels
// named on the command line in that order after the Menu: the engine's side
// of the benches that measure the game's own process (level_switch,
// game_idle). Arguments:
//   --no-thp       refuse transparent huge pages to the process, as a system
//                  set to "never" does
//   --frames N     frames to stay in each level (20)
//   --idle N       then N frames in the last level, measured
//   --replays N    then N times in the last level: record a few frames, save
//                  the replay, and load it back as the player's F8 does
//   --slow MS      a frame of the level dearer than this is told of (3)
//   --ran          tell too how long the main thread ran in each frame told
//                  of (RunningTime.h: a timer firing every 0.1 ms of its
//                  running, a few per cent of its CPU), the rest of its CPU
//                  clock being time the host took; -1 without it
//   --plan FILE    write each level's bitmaps and the blits of its last
//                  frame, for the bare-SDL reference (bench/game/SdlLevels.cpp)
//   --all          every level in the order of play after the Menu
//   LEVEL...       the levels to enter
// Prints one line per switch ("switch NAME CPU_MS WALL_MS FAULTS": the whole
// process's CPU and page faults from the left level's exit to the first
// message read after the new level is built, the loading screen included),
// and after it the pass the switch took, from the frame hook that asked for it
// to the next ("pass NAME CPU_MS FAULTS": the same span a replay's load is
// timed over), one per level at its
// last frame ("level NAME RESIDENT_MIB HEAP_IN_USE_MIB HEAP_ARENA_MIB") after
// one with the CPU of its first frame after the switch and of the dearest
// frame after that, the process's and the main thread's, with that one's
// number since the switch and page faults, and with --ran the longest the main
// thread ran in one ("frames NAME FIRST_CPU_MS MOST_CPU_MS MOST_MAIN_CPU_MS
// ITS_FRAME ITS_FAULTS MOST_RAN_MS ITS_FRAME"), one for each frame of a
// level over --slow in the main thread's or the process's CPU ("slow NAME
// FRAME MAIN_CPU_MS RAN_MS PROCESS_CPU_MS WALL_MS USER_MS SYSTEM_MS WAITED_MS
// MINOR_FAULTS MAJOR_FAULTS VOLUNTARY_SWITCHES INVOLUNTARY_SWITCHES AT_S": how
// long the main thread ran (--ran), its CPU split as the kernel samples it,
// the time it was ready but
// had no core, its faults and context switches, and the frame's start on
// CLOCK_MONOTONIC to find it in a trace or beside other processes), and
// with --idle one more ("idle NAME CPU_MS_PER_FRAME FRAME_MS SPREAD_MS
// FARTHEST_MS"), with --replays one per load ("replay NAME CPU_MS WALL_MS FAULTS":
// the frame that loads the replay's starting state and reads its input, the
// level as it was when the recording began, to the next frame's hook).
// Like nolt, it keeps its log, saves and replays in the XDG folders
// ($XDG_STATE_HOME/nolt, $XDG_DATA_HOME/nolt), not in the working directory.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "logic/GameDeclarations.h"
#include <QelEngine/platform/MessageQueue.h>
#include <QelEngine/platform/Resources.h>
#include <QelEngine/platform/UserFolders.h>
#include <QelEngine/runtime/EngineGlobals.h>
#include <QelEngine/runtime/Game.h>
#include <QelEngine/runtime/GameNode.h>
#include <QelEngine/runtime/QelMain.h>
#include <QelEngine/sprites/AnimationElem.h>
#include <QelEngine/sprites/FrameElem.h>
#include <QelEngine/sprites/Sprite.h>
#include <QelEngine/sprites/SpriteList.h>
#include <QelEngine/sound/StreamedSound.h>
#include <QelEngine/world/Map.h>
#include <QelEngine/world/ViewPort.h>

#include "LevelRunOptions.h"
#include "RunningTime.h"

extern const qel::ResourceTable noltResources;

namespace {

using Clock = std::chrono::steady_clock;

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double Ms(const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; }

// What the main thread (the one running the frames) and the process had
// spent at one moment; two of them, a frame apart, tell that frame's cost and
// where it went: work in user space, in the kernel (faults, give-backs), or
// time the thread waited for a core without spending any.
struct Snapshot {
    double mainCpu = 0, processCpu = 0;
    double at = 0;  // CLOCK_MONOTONIC, ms: what perf -k CLOCK_MONOTONIC stamps
    rusage main{};
    double waitedMs = 0;  // runnable but not running, from the scheduler
    double ranMs = -1;    // the main thread's running, counted by a timer; -1 when not counted
};

RunningTime mainRunning;
double mainRan = 0;

double MonotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The second field of the calling thread's schedstat: nanoseconds spent
// waiting on a run queue; 0 when the kernel keeps no such count. The file
// stays open (the frame hook's thread is always the main one) so that a
// frame does not pay for a path lookup.
double WaitedOnRunQueueMs() {
    static const int file = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    char text[96] = {};
    if (file < 0 || pread(file, text, sizeof text - 1, 0) <= 0) return 0;
    char* end = nullptr;
    std::strtoull(text, &end, 10);
    return double(std::strtoull(end, nullptr, 10)) / 1e6;
}

Snapshot TakeSnapshot() {
    Snapshot s;
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    s.mainCpu = double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    s.processCpu = CpuMs();
    s.at = MonotonicMs();
    getrusage(RUSAGE_THREAD, &s.main);
    s.waitedMs = WaitedOnRunQueueMs();
    if (mainRunning.Started()) s.ranMs = mainRan += mainRunning.TakeMs();
    return s;
}

// One frame, from one frame hook to the next.
struct FrameCost {
    double mainCpu, ran, processCpu, wall, user, system, waited;
    long minorFaults, majorFaults, voluntarySwitches, involuntarySwitches;

    FrameCost(const Snapshot& a, const Snapshot& b)
        : mainCpu(b.mainCpu - a.mainCpu),
          ran(b.ranMs < 0 || a.ranMs < 0 ? -1 : b.ranMs - a.ranMs),
          processCpu(b.processCpu - a.processCpu),
          wall(b.at - a.at),
          user(Ms(b.main.ru_utime) - Ms(a.main.ru_utime)),
          system(Ms(b.main.ru_stime) - Ms(a.main.ru_stime)),
          waited(b.waitedMs - a.waitedMs),
          minorFaults(b.main.ru_minflt - a.main.ru_minflt),
          majorFaults(b.main.ru_majflt - a.main.ru_majflt),
          voluntarySwitches(b.main.ru_nvcsw - a.main.ru_nvcsw),
          involuntarySwitches(b.main.ru_nivcsw - a.main.ru_nivcsw) {}
};

double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

levelrun::Options options;

// --- the switch's start: the exit hook of the level left ---

std::map<GameNode*, LevelFunction> gameExitHooks;
double switchCpu = 0;
long switchFaults = 0;
Clock::time_point switchWall;
bool switching = false;

void ExitHook(GameNode* leaving) {
    switchCpu = CpuMs();
    switchFaults = PageFaults();
    switchWall = Clock::now();
    switching = true;
    if (const LevelFunction own = gameExitHooks[leaving]) own(leaving);
}

void HookEveryExit() {
    for (node* n = Game::gameNodeList.Head(); !n->EOList(); n = n->Next()) {
        auto* level = static_cast<GameNode*>(n);
        gameExitHooks[level] = level->OnLevelExitP;
        level->OnLevelExitP = ExitHook;
    }
}

std::vector<std::string> PlayOrderAfterMenu() {
    std::map<int, std::string> byId;
    for (node* n = Game::gameNodeList.Head(); !n->EOList(); n = n->Next())
        byId[static_cast<GameNode*>(n)->Id()] = static_cast<GameNode*>(n)->Name();
    std::vector<std::string> order;
    for (const auto& [id, name] : byId)
        if (name != "Menu") order.push_back(name);
    return order;
}

// --- the plan for the reference: each level's bitmaps and one frame's blits ---

const std::string Art = "Art Assets/";

struct Blit {
    std::size_t file;
    int sx, sy, w, h, dx, dy;
    bool keyed;
    unsigned long key;  // COLORREF, 0x00BBGGRR
};

std::size_t FileIndex(std::vector<std::string>& files, const std::string& path) {
    const auto at = std::find(files.begin(), files.end(), path);
    if (at != files.end()) return std::size_t(at - files.begin());
    files.push_back(path);
    return files.size() - 1;
}

// The map's part in view, as DisplayMap blits it.
void MapBlits(std::vector<std::string>& files, std::vector<Blit>& blits) {
    for (node* n = gNode->Maps().Head(); !n->EOList(); n = n->Next()) {
        auto* map = static_cast<Map*>(n);
        const std::size_t file = FileIndex(files, Art + "Maps/" + map->FileName());
        if (!map->Visible()) continue;
        const bool keyed = map->UseTransparency();
        if (map->Type() == Map::MasterMap) {
            const QelRect view = gNode->GetViewPort().IntWorldRect();
            const int left = std::max(0, view.left), top = std::max(0, view.top);
            const int right = std::min(int(map->Width()), view.right);
            const int bottom = std::min(int(map->Height()), view.bottom);
            if (right > left && bottom > top)
                blits.push_back({file, left, top, right - left, bottom - top, 0, 0, keyed, map->TransparencyColor()});
        } else {
            const int x = int(std::lround(map->ViewPortOffsetX())), y = int(std::lround(map->ViewPortOffsetY()));
            blits.push_back({file, 0, 0, int(map->Width()), int(map->Height()), x, y, keyed, map->TransparencyColor()});
        }
    }
}

// The sprites drawn, in display-list order.
void SpriteBlits(std::vector<std::string>& files, std::vector<Blit>& blits) {
    for (int list = 0; list < GameNode::DisplayListCount; ++list)
        for (node* n = gNode->DisplayList(list).Head(); !n->EOList(); n = n->Next()) {
            auto* sprite = static_cast<Sprite*>(n);
            const FrameElem* frame = sprite->DisplayedFrame();
            if (!sprite->Visible() || !frame || !*static_cast<const char*>(frame->FileName) || !sprite->InViewport())
                continue;
            const std::size_t file = FileIndex(files, Art + "Actors/" + static_cast<const char*>(frame->FileName));
            blits.push_back({file, 0, 0, frame->Width, frame->Height, sprite->ViewportX(), sprite->ViewportY(),
                             frame->UseColorKey, frame->TransparentColor});
        }
}

// Every actor bitmap the level's table holds, loaded at the switch.
void ActorFiles(std::vector<std::string>& files) {
    std::set<std::string> actors;
    for (SpriteElem& slot : SpriteList)
        for (std::int32_t a = 0; slot.Animations && a < slot.AnimationCount; ++a)
            for (std::int32_t f = 0; slot.Animations[a].Frames && f < slot.Animations[a].FrameCount; ++f)
                if (const char* file = slot.Animations[a].Frames[f].FileName) actors.insert(file);
    for (const std::string& a : actors) FileIndex(files, Art + "Actors/" + a);
}

void WritePlan(std::ofstream& out) {
    std::vector<std::string> files;
    std::vector<Blit> blits;
    MapBlits(files, blits);
    ActorFiles(files);
    SpriteBlits(files, blits);
    out << "level " << gNode->Name() << '\n';
    for (node* n = gNode->StreamedSounds().Head(); !n->EOList(); n = n->Next())
        if (auto* music = static_cast<StreamedSound*>(n); music->IsPlaying())
            out << "music " << Art << "Sounds/Music/" << music->FileName() << '\n';
    for (const std::string& f : files) out << "file " << f << '\n';
    for (const Blit& b : blits)
        out << "blit " << b.file << ' ' << b.sx << ' ' << b.sy << ' ' << b.w << ' ' << b.h << ' ' << b.dx << ' ' << b.dy
            << ' ' << (b.keyed ? 1 : 0) << ' ' << b.key << '\n';
    out << "end\n";
}

// --- frames ---

struct Idle {
    int left = 0;
    double cpuStart = 0;
    std::vector<double> lengths;
    Clock::time_point last;

    void Start(int frames) {
        left = frames;
        cpuStart = CpuMs();
        last = Clock::now();
    }
    // Called once a frame; true when done.
    bool Frame() {
        const Clock::time_point now = Clock::now();
        lengths.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        return --left == 0;
    }
    void Report(const char* level) const {
        const double n = double(lengths.size());
        double mean = 0, square = 0, farthest = 0;
        for (double l : lengths) mean += l / n;
        for (double l : lengths) {
            square += (l - mean) * (l - mean);
            farthest = std::max(farthest, std::fabs(l - mean));
        }
        std::printf("idle %s %.4f %.3f %.3f %.3f\n", level, (CpuMs() - cpuStart) / n, mean, std::sqrt(square / n),
                    farthest);
    }
};

// Records a few frames of the level, saves them as a replay and loads it
// back, as many times as asked, timing the frame of each load.
class Replays {
public:
    explicit Replays(int times) : left(times) {}

    bool Wanted() const { return left > 0; }

    // Called once a frame in the last level; true when done.
    bool Frame(double cpuNow) {
        if (loading) {
            const double wall = std::chrono::duration<double, std::milli>(Clock::now() - loadWall).count();
            std::printf("replay %s %.3f %.3f %ld\n", gNode->Name(), cpuNow - loadCpu, wall, PageFaults() - loadFaults);
            loading = false;
            if (--left == 0) return true;
            frame = 0;
            return false;
        }
        // The next recording starts once this replay has played and put the
        // level back as it was.
        if (myGame->ReplayMode()) return false;
        ++frame;
        if (frame == 1) myGame->StartRecording();
        if (frame == RecordedFrames) myGame->SaveReplay(File().c_str());
        if (frame == RecordedFrames + 1) {
            myGame->LoadReplay(File().c_str(), false);
            loadCpu = cpuNow;
            loadFaults = PageFaults();
            loadWall = Clock::now();
            loading = true;
        }
        return false;
    }

    ~Replays() {
        std::remove(File().c_str());
        std::string state = File();
        state.replace(state.size() - 4, 4, ".sar");
        std::remove(state.c_str());
    }

private:
    static constexpr int RecordedFrames = 10;

    // In the game's data folder, where a player's replays go.
    static std::string File() {
        return qel::UserFolderPath(qel::UserFolder::Data) + "/bench_game_levels_" + std::to_string(getpid()) + ".rep";
    }

    int left;
    int frame = 0;
    bool loading = false;
    double loadCpu = 0;
    long loadFaults = 0;
    Clock::time_point loadWall;
};

class Driver {
public:
    void Frame() {
        if (myGame == nullptr || gNode == nullptr || done) return;
        if (!hooked) Begin();
        const Snapshot snapshot = TakeSnapshot();
        const double now = snapshot.processCpu;
        // The last level's idle and replay frames are told of on their own.
        if (inLevel >= 1 && idle.left == 0 && !replaying) Measure(FrameCost(lastHook, snapshot));
        lastHook = snapshot;
        if (switching)
            EndSwitch();
        else if (inLevel < 0 && std::strcmp(gNode->Name(), order[next - 1].c_str()) == 0)
            inLevel = 0;  // entered without an exit hook before it: not timed
        if (replaying) {
            if (replays.Frame(now)) End();
            return;
        }
        if (idle.left > 0) {
            if (idle.Frame()) {
                idle.Report(gNode->Name());
                if (replays.Wanted())
                    replaying = true;
                else
                    End();
            }
            return;
        }
        if (++inLevel < options.frames) return;
        LevelDone();
        if (next == order.size()) {
            if (options.idleFrames > 0 && idle.lengths.empty())
                idle.Start(options.idleFrames);
            else if (replays.Wanted())
                replaying = true;
            else
                End();
            return;
        }
        myGame->LevelName(order[next++].c_str());
        askCpu = now;
        askFaults = PageFaults();
        inLevel = -1'000'000;  // until the switch is seen
    }

private:
    void Begin() {
        hooked = true;
        // Room for every frame of a level: no allocation while it runs.
        slowFrames.reserve(std::size_t(options.frames));
        if (options.ran && !mainRunning.Start())
            std::fprintf(stderr, "--ran: the kernel counts no running time (perf_event_paranoid?)\n");
        HookEveryExit();
        order = options.all ? PlayOrderAfterMenu() : options.levels;
        if (!options.plan.empty()) plan.open(options.plan);
    }

    void EndSwitch() {
        switching = false;
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - switchWall).count();
        const double cpu = CpuMs();
        std::printf("switch %s %.3f %.3f %ld\n", gNode->Name(), cpu - switchCpu, wall, PageFaults() - switchFaults);
        std::printf("pass %s %.3f %ld\n", gNode->Name(), cpu - askCpu, PageFaults() - askFaults);
        inLevel = 0;
    }

    // Frame 1 is the first after the switch's pass; the later ones are the
    // level's ordinary frames.
    void Measure(const FrameCost& cost) {
        if (inLevel == 1) firstFrame = cost.processCpu;
        if (inLevel > 1) dearestFrame = std::max(dearestFrame, cost.processCpu);
        if (inLevel > 1 && cost.mainCpu > dearestMain.cost)
            dearestMain = {cost.mainCpu, inLevel, cost.minorFaults + cost.majorFaults};
        if (inLevel > 1 && cost.ran >= longestRan.ms) longestRan = {cost.ran, inLevel};
        // Told of when the level is done: printing here would fall in the
        // next frame.
        if (cost.mainCpu > options.slowMs || cost.processCpu > options.slowMs)
            slowFrames.push_back({inLevel, lastHook.at, cost});
    }

    void PrintSlowFrames() {
        for (const SlowFrame& s : slowFrames) {
            const FrameCost& c = s.cost;
            std::printf("slow %s %d %.3f %.1f %.3f %.3f %.3f %.3f %.3f %ld %ld %ld %ld %.3f\n", gNode->Name(), s.frame,
                        c.mainCpu, c.ran, c.processCpu, c.wall, c.user, c.system, c.waited, c.minorFaults,
                        c.majorFaults, c.voluntarySwitches, c.involuntarySwitches, s.startMs / 1e3);
        }
        slowFrames.clear();
    }

    void LevelDone() {
        std::printf("frames %s %.3f %.3f %.3f %d %ld %.1f %d\n", gNode->Name(), firstFrame, dearestFrame,
                    dearestMain.cost, dearestMain.frame, dearestMain.faults, longestRan.ms, longestRan.frame);
        longestRan = {};
        firstFrame = dearestFrame = 0;
        dearestMain = {};
        PrintSlowFrames();
        const struct mallinfo2 heap = mallinfo2();
        std::printf("level %s %.3f %.3f %.3f\n", gNode->Name(), ResidentMiB(), double(heap.uordblks) / 1048576.0,
                    double(heap.arena) / 1048576.0);
        if (plan.is_open()) WritePlan(plan);
        std::fflush(stdout);
    }

    void End() {
        done = true;
        std::fflush(stdout);
        myGame->EndGame();
    }

    bool hooked = false;
    bool done = false;
    std::vector<std::string> order;
    std::size_t next = 0;
    int inLevel = 0;
    Snapshot lastHook;
    double firstFrame = 0, dearestFrame = 0;  // the process's CPU ms
    // The main thread's dearest ordinary frame: its CPU ms, its number since
    // the switch, its page faults.
    struct {
        double cost = 0;
        int frame = 0;
        long faults = 0;
    } dearestMain;
    struct {
        double ms = -1;
        int frame = 0;
    } longestRan;
    struct SlowFrame {
        int frame;
        double startMs;
        FrameCost cost;
    };
    std::vector<SlowFrame> slowFrames;
    // When the last switch was asked for.
    double askCpu = 0;
    long askFaults = 0;
    std::ofstream plan;
    Idle idle;
    Replays replays{options.replays};
    bool replaying = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (!levelrun::ReadOptions(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: %s [--no-thp] [--frames N] [--idle N] [--replays N] [--slow MS] [--ran] [--plan FILE] (--all | "
            "LEVEL...)\n",
            argv[0]);
        return 2;
    }
    // As nolt names itself: its log, saves and replays go to its per-user
    // folders, its art is found from the folder it runs in.
    qel::SetGameIdentity("nolt", "org.qelengine.nolt");
    InstallGameHooks();
    Driver driver;
    qel::SetFrameHook([&driver] { driver.Frame(); });
    char commandLine[] = "";
    constexpr int ShowNormal = 1;
    const int result = QelMain(&noltResources, nullptr, commandLine, ShowNormal);
    qel::SetFrameHook({});
    return result;
}
