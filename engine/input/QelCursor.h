// SPDX-License-Identifier: Zlib
/// \file
/// The mouse cursor of a level, drawn as a sprite: places the cursor sprite
/// into the current level, keeps it and the mouse in step, and answers whether
/// a button went down while the cursor touches a sprite or a map shape.
#pragma once
#include <cstdint>

#include "../QelExport.h"
#include "../foundation/Create.h"
#include "../foundation/Node.h"
#include "../foundation/String.h"
#include "../foundation/Types.h"
#include "../logic/Behavior.h"

class Sprite;

/// The game's mouse cursor, drawn as a sprite: it keeps the cursor sprite and the mouse in step and tells what the
/// cursor touches. The engine makes the one pQelCursor; Game::ShowCursor shows it.
class QEL_API QelCursor : public node {
public:
    /// The actor slot of the built-in cursor picture, and the actor number
    /// that selects it.
    static constexpr unsigned int BuiltInActor = 1000;
    /// The actor number that selects the built-in cursor picture.
    static constexpr unsigned int BuiltInActorSelector = 2000;

    /// At the display's centre, with the built-in actor made.
    QelCursor();
    ~QelCursor() override;
    QelCursor(const QelCursor&) = delete;
    QelCursor& operator=(const QelCursor&) = delete;

    void Load(File& file) override;
    void Save(File& file) override;
    const char* ClassName() const override { return "QelCursor"; }
    /// Makes a cursor for the loader; the caller owns it.
    static node* CreateObject();
    /// Registers the class under "QelCursor".
    static CREATE cr;

    /// Makes actor slot 1000 the built-in cursor picture ("TEXTSCURSOR").
    static void DefaultActor();

    /// The cursor sprite's name.
    const char* Name() const { return name; }
    /// Adds the cursor sprite to the current level (hidden until the game shows
    /// the cursor) and makes this the current cursor.
    void AddSpriteCursor(unsigned int actor, unsigned int animation, unsigned int frame, bool collisionType);
    /// The cursor sprite while it is still in the current level, else null.
    Sprite* CursorSprite() const;

    /// Sets the cursor sprite's animation, frame and frames left (as Sprite).
    ///@{
    void Animation(unsigned int n);
    void Frame(unsigned int n);
    void Delay(unsigned int d);
    ///@}
    /// The cursor sprite's animation, frame and frames left.
    ///@{
    int Animation() const;
    int Frame() const;
    unsigned int Delay() const;
    ///@}
    /// True when the cursor touches the sprite of that name.
    bool CollisionWithSprite(const char* spriteName) const;
    /// True when the cursor touches a shape of the map.
    bool CollisionWithMap() const;
    /// True when the cursor touches the map's shape of that id.
    bool CollisionWithMap(int id) const;
    /// Draws the cursor's collision shapes.
    void ShowCollisionData(bool on);
    /// Draws the cursor's bounding box.
    void ShowBoundingBox(bool on);
    /// True when the button went down this frame with the cursor on the sprite of that name.
    bool IsTriggeredOnSprite(const char* spriteName, unsigned char button) const;
    /// True while the button is held with the cursor on the sprite of that name.
    bool IsPressedOnSprite(const char* spriteName, unsigned char button) const;
    /// True when the button went down this frame with the cursor on the map's shape of that id.
    bool IsTriggeredOnMap(int id, unsigned char button) const;
    /// True while the button is held with the cursor on the map's shape of that id.
    bool IsPressedOnMap(int id, unsigned char button) const;
    /// True when the cursor lies in the rectangle (screen pixels).
    bool InRect(QelRect r) const;

    /// Places the cursor at a viewport position (kept within the viewport) and
    /// asks the mouse to go there; the sprite takes the position as given.
    void ViewportPositionX(unsigned int x, bool displacement);
    /// See ViewportPositionX().
    void ViewportPositionY(unsigned int y, bool displacement);
    /// Both at once.
    void ViewportPosition(unsigned int x, unsigned int y, bool displacement);
    /// The cursor's position on the screen, in pixels.
    ///@{
    unsigned int ViewportPositionX() const { return viewportX; }
    unsigned int ViewportPositionY() const { return viewportY; }
    ///@}
    /// Once per frame: the cursor sprite goes to the mouse.
    void __InternalCursorFct();

    /// Gives the cursor a copy of the local-data prototype index; an index without one is reported.
    void AddLocalVariable(unsigned int index);
    /// The cursor's local-data object (owned).
    node* LocalData() const { return localVariable; }
    /// The cursor's behaviour, run every frame with the cursor as owner.
    Behavior& GetBehavior() { return behavior; }
    /// Collides by its bounding box (true) or by its shapes.
    bool CollisionType() const { return collisionType; }
    /// The cursor's actor index.
    unsigned int ActorIndex() const { return actorIndex; }

    /// Makes a loaded cursor the current one: it takes the cursor sprite
    /// already in the current level, else adds a new one. Loading alone
    /// changes nothing outside the cursor, so a refused save touches nothing.
    void AdoptOrAddSpriteCursor();

private:
    void PlaceX(unsigned int x, bool displacement);
    void PlaceY(unsigned int y, bool displacement);
    void LocateMouse() const;

    String name;
    Sprite* cursorSprite = nullptr;
    std::uint32_t viewportX = 0;
    std::uint32_t viewportY = 0;
    bool collisionType = false;
    std::uint32_t actorIndex = BuiltInActor;
    std::int32_t localDataIndex = -1;
    Behavior behavior;
};

/// A new default cursor; the caller stores it in pQelCursor.
QEL_API QelCursor* NewQelCursor();
