// SPDX-License-Identifier: Zlib
// The crowded platform level the collision benches share: a 2048 x 1024 map
// with ledges and walls, a player colliding by shapes and N movers colliding
// by box, all in display list 0. Density d puts d times as many ledges and
// walls across and down, each d times shorter: about d * d times the segments
// (d = 1: ledges every 96 pixels down and 192 across, 160 long; walls every 256).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "display/DisplayInternal.h"
#include "platform/ImageEncoder.h"
#include "platform/Surface.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/GameNode.h"
#include "sprites/AnimationElem.h"
#include "sprites/FrameElem.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteList.h"
#include "world/CollisionSegment.h"
#include "world/LevelViewInternal.h"
#include "world/Map.h"
#include "world/ViewPort.h"

namespace crowded {

constexpr int BoxActor = 1, PlayerActor = 2;
constexpr int MapW = 2048, MapH = 1024;

inline void OneFrameActor(int slot) {
    SpriteElem& s = SpriteList[slot];
    s.AnimationCount = 1;
    s.Animations = new AnimationElem[1];
    s.Animations[0].FrameCount = 1;
    s.Animations[0].Frames = new FrameElem[1];
    s.Animations[0].Frames[0].Width = s.Animations[0].Frames[0].Height = 32;
}

// A 32 x 32 frame's outline as four collision segments, its flipped lists made.
inline void SquareShape(FrameElem& body) {
    body.AddCollisionData(CollisionSegment(0, 31, 31, 31, 1, 0, 0));
    body.AddCollisionData(CollisionSegment(31, 31, 31, 0, 2, 0, 0));
    body.AddCollisionData(CollisionSegment(31, 0, 0, 0, 3, 0, 0));
    body.AddCollisionData(CollisionSegment(0, 0, 0, 31, 2, 0, 0));
    body.hFCollisionList();
    body.vFCollisionList();
    body.hvFCollisionList();
}

struct Level {
    ScratchFolder folder;
    std::unique_ptr<qel::Surface> backBuffer = qel::Surface::Create(64, 48, 32);
    GameNode level;
    std::unique_ptr<Map> map;
    std::vector<Sprite*> walk;  // display list 0, from its head
    std::vector<CollisionSegment> segments;

    // Mover i checks the sprites around it when allCheck, else one in a hundred.
    Level(const char* folderName, int movers, int density, bool allCheck) : folder(folderName) {
        qel::SaveBmp24(*qel::Surface::Create(MapW, MapH, 32), folder.File("level.bmp"));
        displayDepth = 32;
        pBackBuffer = backBuffer.get();
        mapsFolder = (folder.Path().string() + "/").c_str();
        gNode = &level;
        level.WorldWidth(MapW);
        level.WorldHeight(MapH);
        LevelViewPort() = ViewPort(MapW, MapH, 0, 0, 640, 480);
        map = std::make_unique<Map>("level", "level.bmp", Map::StandardMap, 0, 0, 0, false, QelRect{0, 0, 640, 480});
        map->SpacePartitionGridSize(128);
        const float d = float(density);
        for (float y = 96 / d; y < MapH; y += 96 / d)
            for (float x = 0; x < MapW; x += 192 / d) segments.emplace_back(x + 160 / d, y, x, y, 0, 0, 0);
        for (float x = 256 / d; x < MapW; x += 256 / d) segments.emplace_back(x, 0, x, MapH - 1.0f, 1, 0, 0);
        for (const CollisionSegment& s : segments) map->AddCollisionData(s);

        OneFrameActor(BoxActor);
        OneFrameActor(PlayerActor);
        SquareShape(SpriteList[PlayerActor].Animations[0].Frames[0]);

        Add("player", PlayerActor, 300, 40, false, true, 6, 1, 1);
        for (int i = 0; i < movers; ++i)
            Add(("m" + std::to_string(i)).c_str(), BoxActor, float((i * 37) % (MapW - 40)),
                float((i * 53) % (MapH - 40)), true, allCheck || i % 100 == 0, 3.5f, i % 2 ? 1.0f : -1.0f, 0.5f);
        for (node* p = level.DisplayList(0).Head(); !p->EOList(); p = p->Next())
            walk.push_back(static_cast<Sprite*>(p));
    }

    void Add(const char* name, int actor, float x, float y, bool byBox, bool checks, float speed, float dx, float dy) {
        Sprite proto;
        proto.Name(name);
        proto.ActorIndex(actor);
        Sprite* s = proto.CreateSprite();
        s->BelongToMapPtr(map.get());
        s->MapPosition(x, y, false);
        s->CollisionType(byBox);
        s->CheckCollisionWithMap(true);
        s->ActivateCollisionWithSprite(true);
        s->CheckCollisionWithSprite(checks);
        s->CheckSameDisplayList(true);
        s->VectorDirection(dx, dy, 0);
        s->Speed(speed);
    }

    ~Level() {
        for (int n = 0; n < GameNode::DisplayListCount; ++n) level.DisplayList(n).del();
        map.reset();
        SpriteList[BoxActor].Empty();
        SpriteList[PlayerActor].Empty();
        pBackBuffer = nullptr;
        gNode = nullptr;
    }

    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
};

}  // namespace crowded
