// SPDX-License-Identifier: Zlib
/// \file
/// A named trigger zone on a map: segments and circles whose behaviour runs,
/// with the alarm as owner, when a sprite that adopted the alarm touches them.
#pragma once
#include <cstdint>

#include "../QelExport.h"
#include "../foundation/Create.h"
#include "../foundation/List.h"
#include "../foundation/Node.h"
#include "../foundation/String.h"
#include "../foundation/Types.h"
#include "Behavior.h"

class CollisionCircle;
class CollisionSegment;
class Map;
class Sprite;

/// A named trigger zone on a map: segments and circles whose behaviour runs, with the alarm as owner, when a sprite
/// that adopted the alarm (Sprite::AddAlarm) touches them. Add it to a map (Map::Add).
class QEL_API Alarm : public node {
public:
    /// Execute modes: every frame of contact, armed (fires on the next contact),
    /// fired (waits until the sprite that fired it is clear).
    enum ExecuteMode : std::int32_t { EveryFrame = 0, Armed = 1, Fired = 2 };

    Alarm();
    /// The heap copy a map stores; the copy has no trigger sprite.
    explicit Alarm(Alarm* source);
    /// A copy of the settings, shapes and behaviour, without a trigger sprite.
    Alarm(const Alarm& other);
    /// Copies the settings, shapes and behaviour.
    Alarm& operator=(const Alarm& other);
    ~Alarm() override;

    /// Makes an empty alarm for the loader; the caller owns it.
    static node* CreateObject();
    /// Registers the class under "Alarm".
    static CREATE cr;
    node* Clone() const override;
    void Load(File& file) override;
    void Save(File& file) override;
    const char* ClassName() const override { return "Alarm"; }

    /// The name Search() finds the alarm by.
    ///@{
    void Name(const char* text);
    const char* Name() const { return name; }
    ///@}
    /// The id the map gave the alarm.
    ///@{
    void Id(int v) { id = v; }
    int Id() const { return id; }
    ///@}
    /// An inactive alarm never fires.
    ///@{
    void Active(bool on) { active = on; }
    bool Active() const { return active; }
    ///@}
    /// true arms the alarm (once per entry), false runs it every frame of contact.
    void ExecuteOnce(bool once);
    /// True when the alarm fires once per entry.
    bool ExecuteOnce() const { return executeMode != EveryFrame; }
    /// Draws the alarm's shapes each frame.
    ///@{
    void ShowCollision(bool on) { showCollision = on; }
    bool ShowCollision() const { return showCollision; }
    ///@}

    /// A segment with both magnitudes 0 is dropped; shapes go to the front.
    void AddCollisionData(CollisionSegment segment);
    /// Adds a copy of the circle (in map pixels) to the front.
    void AddCollisionData(CollisionCircle circle);
    /// Draws the alarm's shapes on the map.
    void ShowAlarmCollision(Map* map);
    /// Gives the alarm a copy of the local-data prototype index; an index without one is reported.
    void AddLocalVariable(unsigned int index);

    /// Only alarms adopted by a sprite of the current level are found.
    static Alarm* Search(const char* name);
    /// The alarm of that name adopted by the sprite of that name; a missing one is reported and answers null.
    static Alarm* Search(const char* name, const char* spriteName);

    // --- what the sprites' per-frame test and the behaviours use ---
    /// The ExecuteMode.
    std::int32_t Mode() const { return executeMode; }
    /// The sprite that set the alarm off last.
    ///@{
    Sprite* TriggerSprite() const { return triggerSprite; }
    void TriggerSprite(Sprite* sprite) { triggerSprite = sprite; }
    ///@}
    /// The alarm's shapes (owned).
    List& Shapes() { return shapes; }
    /// The alarm's behaviour, run with the alarm as owner when it fires.
    Behavior& GetBehavior() { return behavior; }
    /// The alarm's local-data object (owned).
    node* LocalData() const { return localVariable; }
    /// The local-data prototype index, -1 without one.
    std::int32_t LocalDataIndex() const { return localDataIndex; }

    /// True when a shape counts for a box (map coordinates, edges included)
    /// moving along (dirX, dirY): a segment it crosses whose normal faces the
    /// motion, or a circle it meets.
    bool Touches(const QelRect& box, float dirX, float dirY) const;
    /// One sprite's test of this frame: fires the behaviour as the mode says and
    /// re-arms a fired alarm once the sprite that fired it is clear.
    void Watch(Sprite* sprite, const QelRect& box, float dirX, float dirY);
    /// A sprite about to be destroyed: no pointer to it is kept.
    void ForgetSprite(const Sprite* sprite);

private:
    void CopyFrom(const Alarm& source);
    void DropLocalData();
    void Fire(Sprite* sprite);
    void ClearAfterBadLoad();

    std::int32_t id = 0;
    String name;
    bool active = true;
    std::int32_t executeMode = EveryFrame;
    bool showCollision = false;
    std::int32_t localDataIndex = -1;
    List shapes;
    Sprite* triggerSprite = nullptr;
    /// The sprite whose contact fired a once-only alarm: only its leaving
    /// re-arms it, so a second sprite standing clear cannot make it fire again
    /// for the first one. Not saved: after a load or a copy the first sprite
    /// tested decides (clear, it re-arms the alarm; touching, it becomes the firer).
    Sprite* firedBy = nullptr;
    Behavior behavior;
};
