// SPDX-License-Identifier: Zlib
// The subsystems that the main loop and the frame step drive, run through the
// engine's own loop: screen transitions holding a level switch, particle
// systems that die, texts around the sprites, the cursor sprite, and sprites
// steered by a path state machine and by a movement pattern.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/BmpWriter.h"
#include "EngineRun.h"
#include "display/DisplayInternal.h"
#include "display/RandomDissolve.h"
#include "foundation/Variable.h"
#include "input/Mouse.h"
#include "input/QelCursor.h"
#include "logic/Edge.h"
#include "logic/LogicTables.h"
#include "logic/MovementPattern.h"
#include "logic/PathStateMachine.h"
#include "logic/PathStateMachineTraverser.h"
#include "logic/PathTables.h"
#include "logic/State.h"
#include "platform/Display.h"
#include "runtime/EngineGlobals.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "sprites/AnimationElem.h"
#include "sprites/FrameElem.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteList.h"
#include "world/Map.h"
#include "world/Particle.h"
#include "world/ParticleSystem.h"
#include "world/ViewPort.h"

namespace {

// Screen, world and view port all get this size in RunLevel, so one captured frame covers the
// whole map and Pixel(x, y) reads map point (x, y).
constexpr int WiredScreenW = 64, WiredScreenH = 48;
// The three colours differ from each other and from the text colours, so a single pixel shows
// which layer was drawn last there.
constexpr std::uint32_t MapColour = 0x102030;
constexpr std::uint32_t SpriteColour = 0xA00001;
constexpr std::uint32_t CursorColour = 0x00C0E0;
// Solid and Pointer are slots in SpriteList that OneFrameActor fills.
constexpr int Solid = 1;    // actor: one opaque 4 x 3 frame
constexpr int Pointer = 2;  // actor: the cursor's opaque 4 x 3 frame
// A bitmap of one colour (0x00RRGGBB).
void WriteBmp(const std::filesystem::path& path, int w, int h, std::uint32_t colour) {
    // A failed write stops the calling test, because ASSERT_TRUE returns from this void function.
    ASSERT_TRUE(bmp24::WriteSolid(path.string(), w, h, colour)) << path;
}

// Fills one SpriteList slot with one animation of one 4 x 3 frame, so a sprite of that actor shows
// the same picture on every frame.
void OneFrameActor(int actor, const char* file) {
    SpriteElem& slot = SpriteList[actor];
    slot.AnimationCount = 1;
    slot.Animations = new AnimationElem[1];
    slot.Animations[0].FrameCount = 1;
    slot.Animations[0].Frames = new FrameElem[1];
    FrameElem& frame = slot.Animations[0].Frames[0];
    frame.FileName = file;
    frame.Width = 4;
    frame.Height = 3;
    // All four boxes get the same rectangle, so every variant of the frame has the same box.
    frame.Box = frame.hFBox = frame.vFBox = frame.hvFBox = tagRECT{0, 0, 3, 2};
    // Without a colour key every pixel is drawn: a visible 4 x 3 frame puts 12 pixels of its
    // colour on screen, the count the cursor test expects.
    frame.UseColorKey = false;
    frame.Delay = 1;
}

// Gives a sprite of the Solid actor on the master map to the level, then looks it up by name, so
// the pointer returned is the level's sprite and not the local s, which ends here; names must
// therefore be unique.
Sprite* AddSprite(GameNode* level, const char* name, float x, float y) {
    Sprite s;
    s.Name(name);
    s.ActorIndex(Solid);
    s.BelongToMap("master");
    s.MapPosition(x, y, false);
    level->Add(s);
    return Sprite::Search(name);
}

// Row-major read of the last captured frame; for example (12, 10) is index 10 * 64 + 12 = 652.
// Capture is on only from pass 1 of RunLevel's script.
std::uint32_t Pixel(int x, int y) { return pDirectDraw->LastFrame()[std::size_t(y * WiredScreenW + x)]; }

// Counts exact matches over all 64 * 48 = 3072 pixels of the last captured frame.
int CountColour(std::uint32_t colour) {
    int n = 0;
    for (std::uint32_t p : pDirectDraw->LastFrame()) n += p == colour;
    return n;
}

// A 64 x 48 level with one master map of one colour and the two actors.
class WiredLevelTest : public EngineRunTest {
protected:
    // Writes the map and both actor bitmaps into the test folder, then points the run at that
    // folder with a 64 x 48, 32-bit mode and level 1 only.
    void SetUp() override {
        EngineRunTest::SetUp();
        const std::filesystem::path art = std::filesystem::path(folder) / "Art Assets";
        std::filesystem::create_directories(art / "Actors");
        std::filesystem::create_directories(art / "Maps");
        WriteBmp(art / "Maps" / "master.bmp", WiredScreenW, WiredScreenH, MapColour);
        WriteBmp(art / "Actors" / "solid.bmp", 4, 3, SpriteColour);
        WriteBmp(art / "Actors" / "pointer.bmp", 4, 3, CursorColour);
        // Captures this, so the fixture and its folder must outlive EngineRun::Run.
        EngineRun::setDataPath = [this] { ArtAssetsPath = folder.c_str(); };
        EngineRun::mode = [] { SetMode(WiredScreenW, WiredScreenH, 32); };
        EngineRun::levels = [] { EngineRun::AddLevels({1}); };
    }

    // Runs the level that `build` fills; `check` sees every pass (frames
    // done = pass - 1) until it answers true.
    void RunLevel(std::function<void(GameNode*)> build, std::function<bool(int frames)> check) {
        // The actors are filled before the master map is added and before build runs, so build can
        // place sprites of either actor at once.
        EngineRun::buildLevel = [build](GameNode* level) {
            OneFrameActor(Solid, "solid.bmp");
            OneFrameActor(Pointer, "pointer.bmp");
            level->WorldWidth(WiredScreenW);
            level->WorldHeight(WiredScreenH);
            level->GetViewPort().ViewPortWidth(WiredScreenW);
            level->GetViewPort().ViewPortHeight(WiredScreenH);
            level->AddMap("master", "master.bmp", Map::MasterMap);
            build(level);
        };
        // Pass 1 only turns on capture, so check first sees frames = 1. Once check answers true,
        // done stops further calls and EndGame is asked for once; check returning true at frames
        // 12 leaves 12 calls in all.
        EngineRun::script = [check, done = false](int pass) mutable {
            if (pass == 1) pDirectDraw->SetFrameCapture(true);
            if (pass == 1 || done) return;
            done = check(pass - 1);
            if (done) myGame->EndGame();
        };
        // The run must end cleanly, through EndGame, with status 0.
        EXPECT_EQ(EngineRun::Run(), 0);
    }
};

// --- screen transitions ---

TEST_F(EngineRunTest, ARunningTransitionHoldsTheLevelSwitchAndIsStillPresented) {
    // The dissolve and the level request both come on this pass.
    constexpr int Request = 5;
    struct Pass {
        bool running;         // the dissolve, as the previous frame left it
        bool switched;        // level 2 has been built
        std::uint32_t shown;  // frames presented so far
    };
    std::vector<Pass> passes;
    EngineRun::script = [&](int pass) {
        // Thirty passes, 5 to 34, are recorded. Each entry is taken before this pass's own
        // actions, so passes[0] shows the state before the dissolve started and passes[i] shows it
        // after i frames.
        if (pass >= Request && pass < Request + 30)
            passes.push_back(
                {Effect_RandomDissolve->IsRunning(), EngineRun::Count("build:2") == 1, pDirectDraw->PresentCount()});
        // The dissolve is started before the level is requested, so the switch finds a running
        // transition in its way.
        if (pass == Request) {
            Effect_RandomDissolve->OneColor(0x0000FF, 6, 2);
            myGame->LevelNumber(1);
        }
        // Ends on the pass after the last one recorded, so exactly 30 entries exist.
        if (pass == Request + 30) myGame->EndGame();
    };
    ASSERT_EQ(EngineRun::Run(), 0);
    ASSERT_EQ(passes.size(), 30u);
    // The frame step advances the dissolve once per frame until it ends; the
    // level is switched only on the pass after.
    std::size_t end = 1;
    while (end < passes.size() && passes[end].running) ++end;
    // The dissolve must have ended within the 30 recorded passes; end is the first entry after 0
    // that shows it stopped.
    ASSERT_LT(end, passes.size());
    // With these arguments the dissolve runs from 6 to 12 frames.
    EXPECT_GE(end, 6u);
    EXPECT_LE(end, 12u);
    // Level 2 must not be built while the dissolve still runs, and must be built on the first pass
    // that finds it ended.
    for (std::size_t i = 0; i < end; ++i) EXPECT_FALSE(passes[i].switched) << "pass " << i;
    EXPECT_TRUE(passes[end].switched);
    // Level 2 is built only once, however long the request waited.
    EXPECT_EQ(EngineRun::Count("build:2"), 1);
    // While the switch waits behind the running dissolve, every frame is presented.
    for (std::size_t i = 1; i < end; ++i) EXPECT_EQ(passes[i].shown - passes[i - 1].shown, 1u) << "pass " << i;
}

// --- particle systems ---

void AgeLimit(Particle* p) { p->MaximumAge(3); }
// Drift does nothing, so AgeLimit's maximum age of 3 is the only rule that can end a particle.
void Drift(Particle*) {}

TEST_F(WiredLevelTest, AParticleSystemThatDiesIsRemovedAndUncounted) {
    struct Seen {
        int systems;
        std::int32_t counter;
        bool sparks, idle;
    };
    std::vector<Seen> seen;
    // Walks the level's particle-system list from Head until EOList and matches by name.
    auto has = [](const char* name) {
        for (node* n = gNode->ParticleSystems().Head(); !n->EOList(); n = n->Next())
            if (std::string(static_cast<ParticleSystem*>(n)->Name()) == name) return true;
        return false;
    };
    RunLevel(
        [](GameNode*) {
            // Two function pointers; maxFIndex holds the highest valid index, 1, not the count.
            FArray = NewVoidPointers(2);
            FArray[0] = reinterpret_cast<void*>(&AgeLimit);
            FArray[1] = reinterpret_cast<void*>(&Drift);
            maxFIndex = 1;
            for (const char* name : {"sparks", "idle"}) {
                ParticleSystem prototype(4, 0, 1);
                prototype.Name(name);
                prototype.BelongToMap("master");
                // The live system is the one the level runs; prototype only configures it and ends
                // with each loop step.
                ParticleSystem* live = prototype.CreateParticleSystem();
                ASSERT_NE(live, nullptr);
                // An unused system is not run, so it never ages.
                live->Unused(std::string(name) == "idle");
            }
        },
        [&](int frames) {
            // Records, every frame, the list length beside the id counter the level keeps for
            // particle systems, so the two can be compared frame by frame.
            seen.push_back({int(gNode->ParticleSystems().Count()), gNode->IdCounter(GameNode::ParticleSystemIds),
                            has("sparks"), has("idle")});
            return frames == 12;
        });
    // Twelve frames: "sparks" must have died and been removed by the last one, while the unused
    // "idle" survives.
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen.front().systems, 2);
    EXPECT_EQ(seen.front().counter, 2);
    EXPECT_TRUE(seen.front().sparks);
    const Seen& last = seen.back();
    EXPECT_EQ(last.systems, 1);
    EXPECT_EQ(last.counter, 1);
    EXPECT_FALSE(last.sparks);
    EXPECT_TRUE(last.idle);
    // On every frame the counter equals the list length, so a removal lowers the counter in the
    // same frame.
    for (const Seen& s : seen) EXPECT_EQ(s.systems, s.counter);
}

// --- texts ---

TEST_F(WiredLevelTest, MapTextsGoUnderOrOverTheSpritesAndTextsWithoutAMapOverAll) {
    constexpr std::uint32_t Under = 0x808080, Over = 0xC0C0C0, Screen = 0x404040;
    // Adds an empty text whose frame border is drawn in the given colour; a map ties it to map
    // coordinates, and no map leaves it unattached.
    auto text = [](GameNode* level, QelRect frame, std::uint32_t colour, const char* map, bool topMost) {
        auto* v = new Variable("");
        level->Add(v);
        v->DisplayType(Variable::RespectingWords);
        v->Frame(frame);
        v->ShowFrame(true);
        v->FrameColor(colour);
        v->TopMost(topMost);
        if (map != nullptr) v->BelongToMap(map);
    };
    std::uint32_t under = 0, over = 0, screen = 0, free = 0;
    RunLevel(
        [&](GameNode* level) {
            // Each frame's top edge runs over a sprite's top row.
            AddSprite(level, "a", 10, 10);
            AddSprite(level, "b", 10, 30);
            AddSprite(level, "c", 40, 10);
            // Not top-most, so sprite a is drawn over this frame at (12, 10).
            text(level, QelRect{11, 10, 30, 20}, Under, "master", false);
            // Top-most, so this frame is drawn over sprite b at (12, 30).
            text(level, QelRect{11, 30, 30, 40}, Over, "master", true);
            // Without a map this frame is drawn over sprite c even though it is not top-most.
            text(level, QelRect{41, 10, 60, 20}, Screen, nullptr, false);
        },
        [&](int frames) {
            under = Pixel(12, 10);
            over = Pixel(12, 30);
            screen = Pixel(42, 10);
            free = Pixel(20, 10);
            // Samples are refreshed each frame, and the values from frame 3 are the ones checked.
            return frames == 3;
        });
    EXPECT_EQ(under, SpriteColour);
    EXPECT_EQ(over, Over);
    EXPECT_EQ(screen, Screen);
    // The part of the frame that no sprite covers still shows its colour.
    EXPECT_EQ(free, Under);  // the frame that the sprite does not cover is drawn
}

// --- cursor ---

TEST_F(WiredLevelTest, ShowCursorShowsTheCursorSpriteWhereTheCursorIsAndHidesItAgain) {
    struct Seen {
        int cursorPixels;
        std::uint32_t atCursor;
        int mouseX, mouseY;
    };
    std::vector<Seen> seen;
    unsigned int cursorX = 0, cursorY = 0;
    RunLevel(
        [&](GameNode*) {
            // The cursor's position is read at build time, and the test later expects the mouse to
            // be moved there.
            QelCursor* cursor = NewQelCursor();
            cursor->AddSpriteCursor(Pointer, 0, 0, false);
            cursorX = cursor->ViewportPositionX();
            cursorY = cursor->ViewportPositionY();
        },
        [&](int frames) {
            // atCursor samples one pixel inside the cursor's 4 x 3 sprite, one right and one down
            // from its corner.
            seen.push_back({CountColour(CursorColour), Pixel(int(cursorX) + 1, int(cursorY) + 1), pMouse->ViewportX(),
                            pMouse->ViewportY()});
            // The mouse is moved while the cursor is hidden, so a later match with cursorX,
            // cursorY shows that showing the cursor moved the mouse back.
            if (frames == 2) pMouse->Locate(0, 0);  // the hidden cursor stays where it is
            // Shown at frame 3 and hidden at frame 6; frames 4 and 7 are not checked, and the
            // effect is expected from frames 5 and 8.
            if (frames == 3) myGame->ShowCursor(true);
            if (frames == 6) myGame->ShowCursor(false);
            return frames == 9;
        });
    ASSERT_EQ(seen.size(), 9u);
    // Frame 3 is recorded before ShowCursor runs in the same call, so it still shows no cursor.
    for (int frames : {1, 2, 3}) EXPECT_EQ(seen[frames - 1].cursorPixels, 0) << frames;
    // Shown: the mouse goes to the cursor, which is drawn there, whole.
    EXPECT_EQ(seen[4].mouseX, int(cursorX));
    EXPECT_EQ(seen[4].mouseY, int(cursorY));
    for (int frames : {5, 6}) {
        // 12 pixels is the whole opaque 4 x 3 frame, so no part of the cursor is clipped or
        // covered.
        EXPECT_EQ(seen[frames - 1].cursorPixels, 12) << frames;
        EXPECT_EQ(seen[frames - 1].atCursor, CursorColour) << frames;
    }
    for (int frames : {8, 9}) EXPECT_EQ(seen[frames - 1].cursorPixels, 0) << frames;
}

// --- path state machines and movement patterns ---

constexpr unsigned char NoKey = 0xFF;
State Station(bool stop) { return State(nullptr, 0, NoKey, -1, stop, 0); }
State Leg(int target) { return State(nullptr, 0, NoKey, target, false, 1); }
Edge Reached(int station) { return Edge(station, nullptr, false, false, NoKey, 0, -1, 0); }
Edge LeaveFor(int leg, int station) { return Edge(leg, nullptr, false, false, NoKey, 2, station, 1); }

// Stations 0 to 5 ten pixels apart on the line y = 20, from x = 4; legs
// 0 -> 2 -> 5 (states 6 and 7); station 5 stops the sprite.
void BuildLine() {
    // One machine; maxPSMIndex holds the highest index, 0.
    PSMArray = NewPathStateMachines(1);
    maxPSMIndex = 0;
    PathStateMachine m(6);
    // Station i is at x = 4 + 10i, so station 5 lies at 54, where the walker must stop.
    for (int i = 0; i < 6; ++i) m.AddStation({4.0f + 10.0f * i, 20});
    // States 0 to 5 are the stations in order and only station 5 stops, so the legs added next are
    // states 6 and 7.
    for (int i = 0; i < 6; ++i) m.AddState(Station(i == 5));
    m.AddState(Leg(2));
    m.AddState(Leg(5));
    // Route: station 0 leaves by leg 6 for station 2, and station 2 leaves by leg 7 for station 5.
    m.States()[0].AddEdge(LeaveFor(6, 2));
    m.States()[6].AddEdge(Reached(2));
    m.States()[2].AddEdge(LeaveFor(7, 5));
    m.States()[7].AddEdge(Reached(5));
    // Only the two links on the route get weights, and ComputeShortestPath must run after them for
    // ShortestPath(5) to find the route.
    m.LinkWeight(0, 2, m.Distance(0, 2));
    m.LinkWeight(2, 5, m.Distance(2, 5));
    m.ComputeShortestPath();
    // The finished machine is stored in slot 0, the index ApplyPathStateMachine uses.
    PSMArray[0] = m;
}

// Ten pixels right, then six down.
void BuildRightThenDown() {
    // One pattern of two vectors, (10, 0) then (0, 6); maxMPIndex holds the highest index, 0.
    MPArray = NewMovementPatterns(1);
    maxMPIndex = 0;
    MPArray[0].NumberOfVectors(2);
    MPArray[0].CalculateVectorPattern(0, 10, 0);
    MPArray[0].CalculateVectorPattern(1, 0, 6);
}

TEST_F(WiredLevelTest, SpritesFollowTheirPathStateMachineAndTheirMovementPatternFrameByFrame) {
    struct Point {
        float x, y;
    };
    std::vector<Point> walker, patrol;
    std::vector<bool> patrolling;
    int walkerState = -1;
    bool routeEnded = false;
    RunLevel(
        [](GameNode* level) {
            BuildLine();
            BuildRightThenDown();
            // The walker starts on station 0 at (4, 20).
            Sprite* w = AddSprite(level, "walker", 4, 20);
            w->Speed(2);
            w->ApplyPathStateMachine(0);
            w->ShortestPath(5);
            // The patrol starts at (30, 2), clear of the walker's line at y = 20.
            Sprite* p = AddSprite(level, "patrol", 30, 2);
            p->Speed(2);
            p->ApplyMovementPattern(0);
            p->StartMovementPattern(false, false);
        },
        [&](int frames) {
            Sprite* w = Sprite::Search("walker");
            Sprite* p = Sprite::Search("patrol");
            walker.push_back({w->MapPositionX(), w->MapPositionY()});
            patrol.push_back({p->MapPositionX(), p->MapPositionY()});
            patrolling.push_back(p->ApplyingMovementPattern());
            if (frames == 40) {
                // Reads the traverser's state and the end-of-route flag on the last frame only.
                walkerState = w->Traverser()->GetCurrentState();
                routeEnded = w->EndOfShortestPath();
            }
            return frames == 40;
        });
    ASSERT_EQ(walker.size(), 40u);
    // The walker went along its route to station 5 and stopped there.
    EXPECT_EQ(walkerState, 5);
    EXPECT_TRUE(routeEnded);
    EXPECT_NEAR(walker.back().x, 54.0f, 1.0f);
    // The route lies on y = 20, so y never changes.
    for (const Point& p : walker) EXPECT_EQ(p.y, 20.0f);
    EXPECT_EQ(walker[30].x, walker.back().x);
    EXPECT_LT(walker[5].x, walker[10].x);

    // The patrol went right at its speed, then turned down at the leg's end.
    std::size_t turn = 1;
    // Until y first changes, each frame adds exactly the speed, 2, to x; turn ends as the index of
    // the first step down.
    while (turn < patrol.size() && patrol[turn].y == patrol[0].y) {
        EXPECT_FLOAT_EQ(patrol[turn].x - patrol[turn - 1].x, 2.0f) << turn;
        ++turn;
    }
    ASSERT_LT(turn + 2, patrol.size());
    // The distance covered across may pass 10 by up to one step's extra pixels, hence the range 10
    // to 12.
    const float across = patrol[turn - 1].x - 30.0f;
    EXPECT_GE(across, 10.0f);
    EXPECT_LE(across, 12.0f);
    // For the two frames after the turn, x holds still while y grows by 2 each frame.
    for (std::size_t i = turn; i < turn + 2; ++i) {
        EXPECT_EQ(patrol[i].x, patrol[turn - 1].x) << i;
        EXPECT_FLOAT_EQ(patrol[i].y - patrol[i - 1].y, 2.0f) << i;
    }
    // The pattern is running at the start and has finished by frame 40.
    EXPECT_TRUE(patrolling.front());
    EXPECT_FALSE(patrolling.back());
}

}  // namespace
