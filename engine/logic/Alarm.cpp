// SPDX-License-Identifier: Zlib
#include "logic/Alarm.h"

#include <cstring>

#include "display/GeometricsDrawn.h"
#include "foundation/File.h"
#include "foundation/UserError.h"
#include "logic/LogicTables.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteLevelInternal.h"
#include "world/CollisionCircle.h"
#include "world/CollisionSegment.h"
#include "world/GeometryInternal.h"
#include "world/Map.h"

// Registers CreateObject as the factory the loader calls for a record that names this class.
CREATE Alarm::cr("Alarm", Alarm::CreateObject);

namespace {

constexpr COLORREF kZoneColour = 0x00C8FF64;  // red 100, green 255, blue 200
const char* const kNotFound = "Alarm %s not found.";

// A segment counts only when it meets the box and the reversed motion has a non-negative dot
// product with its normal. Example: normal (0,-1), box moving down (0,1): -0*0 + -1*-1 = 1, so it
// counts; moving up (0,-1) gives -1, so it is ignored. A still box gives 0 and counts for every
// segment it meets.
bool SegmentCounts(const CollisionSegment& s, const QelRect& box, float dirX, float dirY) {
    if (!SegmentIntersectsRect(s.OriginX(), s.OriginY(), s.EndX(), s.EndY(), float(box.left), float(box.top),
                               float(box.right), float(box.bottom)))
        return false;
    return -dirX * s.NormalX() + -dirY * s.NormalY() >= 0.0f;
}

// Circles count whatever the direction of motion.
bool CircleCounts(const CollisionCircle& c, const QelRect& box) {
    return CircleIntersectsRect(c.OriginX(), c.OriginY(), c.Radius(), float(box.left), float(box.top), float(box.right),
                                float(box.bottom));
}

}  // namespace

node* Alarm::CreateObject() { return new Alarm(); }

Alarm::Alarm() = default;

// A null source leaves a default alarm.
Alarm::Alarm(Alarm* source) {
    if (source) CopyFrom(*source);
}

// Copying goes through operator= and CopyFrom, so construction and assignment share one path.
Alarm::Alarm(const Alarm& other) : node() { *this = other; }

Alarm& Alarm::operator=(const Alarm& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

Alarm::~Alarm() { DropLocalData(); }

node* Alarm::Clone() const { return new Alarm(*this); }

// The trigger sprite is not copied: it only means something while the
// original's behaviour runs, and a copy outliving that sprite would keep a
// dangling pointer into the next save.
void Alarm::CopyFrom(const Alarm& source) {
    behavior = source.behavior;
    id = source.id;
    active = source.active;
    name = source.name;
    shapes = source.shapes;
    triggerSprite = nullptr;
    firedBy = nullptr;
    executeMode = source.executeMode;
    showCollision = source.showCollision;
    // Old local data is dropped first, so copying from an alarm without local data leaves none
    // rather than the old object. A copy's clone is its own, so each alarm deletes only what it
    // made.
    DropLocalData();
    if (source.localVariable) {
        localDataIndex = source.localDataIndex;
        localVariable = source.localVariable->Clone();
    }
}

void Alarm::DropLocalData() {
    delete localVariable;
    localVariable = nullptr;
    localDataIndex = -1;
}

void Alarm::Name(const char* text) {
    if (text) name = text;
}

void Alarm::ExecuteOnce(bool once) {
    // Switching mode also re-arms a Fired alarm and forgets its firer.
    executeMode = once ? Armed : EveryFrame;
    firedBy = nullptr;
}

void Alarm::AddCollisionData(CollisionSegment segment) {
    // A zero-length segment could never be crossed. The list owns the heap clone.
    if (segment.MagnitudeX() == 0.0f && segment.MagnitudeY() == 0.0f) return;
    shapes.add(segment.Clone());
}

void Alarm::AddCollisionData(CollisionCircle circle) { shapes.add(circle.Clone()); }

void Alarm::ShowAlarmCollision(Map* map) {
    if (!map) return;
    const float wx = map->WorldPositionX();
    const float wy = map->WorldPositionY();
    GeometricsDrawn draw;
    // Walks until the list's end marker. The world position shifts map coordinates into the drawn
    // frame, and a segment's end is origin plus direction times magnitude on each axis.
    for (node* n = shapes.Head(); !n->EOList(); n = n->Next()) {
        const auto* shape = static_cast<const CollisionData*>(n);
        if (shape->Type() == CollisionData::SegmentKind) {
            const auto* s = static_cast<const CollisionSegment*>(shape);
            draw.Line(s->OriginX() + wx, s->OriginY() + wy, s->OriginX() + s->DirectionX() * s->MagnitudeX() + wx,
                      s->OriginY() + s->DirectionY() * s->MagnitudeY() + wy, kZoneColour);
        } else if (shape->Type() == CollisionData::CircleKind) {
            const auto* c = static_cast<const CollisionCircle*>(shape);
            draw.Circle(c->OriginX() + wx, c->OriginY() + wy, c->Radius(), kZoneColour);
        }
    }
}

void Alarm::AddLocalVariable(unsigned int index) {
    // On a bad index the alarm keeps its current local data.
    if (!WithinBound(index, maxNIndex) || !NArray || !NArray[index]) {
        UserError::Report("void Alarm::AddLocalVariable(unsigned int index)", "The local variable %d cannot be found.",
                          static_cast<int>(index));
        return;
    }
    // The old object is freed before the new clone takes its place.
    DropLocalData();
    localDataIndex = static_cast<std::int32_t>(index);
    localVariable = NArray[index]->Clone();
}

Alarm* Alarm::Search(const char* text) {
    Alarm* found = nullptr;
    if (text) {
        // Returning true stops the walk, so with duplicate names the first alarm met wins.
        sprites::ForEachSprite([&](Sprite* s) {
            for (unsigned int i = 0; i < s->alarms.Size(); ++i) {
                Alarm* a = s->alarms[i];
                if (a && std::strcmp(a->Name(), text) == 0) {
                    found = a;
                    return true;
                }
            }
            return false;
        });
    }
    // A null name is reported as "(null)" so the format never receives a null string.
    if (!found) UserError::Report("Alarm * Alarm::Search(const char *)", kNotFound, text ? text : "(null)");
    return found;
}

Alarm* Alarm::Search(const char* text, const char* spriteName) {
    Sprite* sprite = Sprite::Search(spriteName);
    // An unknown sprite gives null without a report from this function.
    if (!sprite) return nullptr;
    if (text) {
        for (unsigned int i = 0; i < sprite->alarms.Size(); ++i) {
            Alarm* a = sprite->alarms[i];
            if (a && std::strcmp(a->Name(), text) == 0) return a;
        }
    }
    UserError::Report("Alarm* Alarm::Search(const char *,const char *)", kNotFound, text ? text : "(null)");
    return nullptr;
}

// --- the per-frame test ---

bool Alarm::Touches(const QelRect& box, float dirX, float dirY) const {
    // Any shape that is not a segment is tested as a circle.
    for (node* n = shapes.Head(); !n->EOList(); n = n->Next()) {
        const auto* shape = static_cast<const CollisionData*>(n);
        if (shape->Type() == CollisionData::SegmentKind) {
            if (SegmentCounts(*static_cast<const CollisionSegment*>(shape), box, dirX, dirY)) return true;
        } else if (CircleCounts(*static_cast<const CollisionCircle*>(shape), box)) {
            return true;
        }
    }
    return false;
}

void Alarm::Watch(Sprite* sprite, const QelRect& box, float dirX, float dirY) {
    // Cleared on every test, so it names a sprite only in the frame that sprite fired the alarm.
    triggerSprite = nullptr;
    // Returning before the re-arm step keeps a fired alarm fired while it is inactive or has no
    // shapes.
    if (!active || shapes.Count() == 0) return;
    if (Touches(box, dirX, dirY)) {
        Fire(sprite);
        return;
    }
    // An every-frame alarm has no state to re-arm.
    if (executeMode == EveryFrame) return;
    // Only the sprite that fired it re-arms it by leaving; a fired alarm with no
    // known firer (loaded, copied, or its sprite gone) re-arms at once.
    if (firedBy == nullptr || firedBy == sprite) {
        executeMode = Armed;
        firedBy = nullptr;
    }
}

void Alarm::Fire(Sprite* sprite) {
    // Armed runs once and records the firer. Fired runs nothing, but adopts the first touching
    // sprite when the firer is unknown. Example: sprite A fires it, then sprite B is tested clear;
    // firedBy is A, so it stays Fired until A is clear.
    switch (executeMode) {
        case EveryFrame:
            triggerSprite = sprite;
            behavior.Update(*this);
            break;
        case Armed:
            executeMode = Fired;
            firedBy = sprite;
            triggerSprite = sprite;
            behavior.Update(*this);
            break;
        default:
            if (firedBy == nullptr) firedBy = sprite;
            break;
    }
}

// With firedBy null, the next sprite tested clear re-arms the alarm.
void Alarm::ForgetSprite(const Sprite* sprite) {
    if (sprite == nullptr) return;
    if (triggerSprite == sprite) triggerSprite = nullptr;
    if (firedBy == sprite) firedBy = nullptr;
}

// --- record ---

void Alarm::Save(File& file) {
    // Fields are written in the order Load reads them back.
    behavior.Save(file);
    file.Write(static_cast<int>(id));
    name.Save(file);
    file.Write(active);
    shapes.Save(file);
    file.Write(static_cast<node*>(triggerSprite));
    file.Write(static_cast<int>(executeMode));
    file.Write(showCollision);
    file.Write(static_cast<int>(localDataIndex));
    file.Write(localVariable);
}

void Alarm::Load(File& file) {
    behavior.Load(file);
    int i32 = 0;
    file.Read(i32);
    id = i32;
    name.Load(file);
    file.Read(active);
    // Emptied first, so loading into a used alarm replaces its shapes instead of adding to them.
    shapes.del();
    shapes.LoadOnly<CollisionData>(file);
    node* trigger = nullptr;
    file.Read(trigger);
    // Sprites are owned by their level's lists; a wrong class means corruption.
    if (trigger && std::strcmp(trigger->ClassName(), "Sprite") != 0) file.SetError();
    triggerSprite = file.HasError() ? nullptr : static_cast<Sprite*>(trigger);
    firedBy = nullptr;
    i32 = 0;
    file.Read(i32);
    // Out-of-range values are stored anyway; the error makes ClearAfterBadLoad replace them.
    if (i32 < EveryFrame || i32 > Fired) file.SetError();
    executeMode = i32;
    file.Read(showCollision);
    i32 = -1;
    file.Read(i32);
    // The old local data goes even if the record has none, so a load never keeps stale data.
    DropLocalData();
    node* data = nullptr;
    file.Read(data);
    // The local data becomes the alarm's own: the alarm itself, its map or an
    // object another owner took would end up deleted twice.
    if (file.Claim(data)) {
        localDataIndex = i32;
        localVariable = data;
    }
    // Any error set along the way, by the file or by the checks above, disables the whole alarm.
    if (file.HasError()) ClearAfterBadLoad();
}

// A corrupt record leaves an alarm that never fires and points at nothing.
void Alarm::ClearAfterBadLoad() {
    shapes.del();
    triggerSprite = nullptr;
    firedBy = nullptr;
    // An unknown mode becomes EveryFrame, so Mode() and Fire() only ever see the three known
    // values.
    if (executeMode < EveryFrame || executeMode > Fired) executeMode = EveryFrame;
    active = false;
}
