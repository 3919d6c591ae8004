// SPDX-License-Identifier: Zlib
/// \file
/// A circle collision shape with the sweep tests that move it against another
/// shape over one frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include "../QelExport.h"
#include "../foundation/Create.h"
#include "CollisionData.h"

class CollisionSegment;

/// A circle collision shape, in the pixels of what carries it, with the sweep tests of one frame's move.
class QEL_API CollisionCircle : public CollisionData {
public:
    /// Contact value of a target that was not hit.
    static constexpr float kNoContact = 200.0f;
    /// Hit time of a move that hit nothing.
    static constexpr float kNoHit = 1.5f;

    /// A circle around x, y of the radius in pixels; type holds the attribute bits (bit 0: recorded, never stops a
    /// move).
    CollisionCircle(float x, float y, float radius, int id, unsigned char type);
    /// Copies the shape's values only, never the list links.
    CollisionCircle(const CollisionCircle& other) : CollisionData(), d(other.d) {}
    /// Copies the shape's values only, never the list links.
    CollisionCircle& operator=(const CollisionCircle& other) {
        d = other.d;
        return *this;
    }
    ~CollisionCircle() override;

    /// Pooled allocation.
    ///@{
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
    ///@}
    /// Makes a zero circle for the loader; the caller owns it.
    static node* CreateObject();
    /// Registers the class under "CollisionCircle".
    static CREATE cr;

    node* Clone() const override;
    void Load(File& file) override;
    void Save(File& file) override;
    const char* ClassName() const override { return "CollisionCircle"; }
    int Type() const override { return CircleKind; }

    /// The centre, in pixels.
    ///@{
    float OriginX() const { return d.originX; }
    float OriginY() const { return d.originY; }
    ///@}
    /// The radius in pixels.
    float Radius() const { return d.radius; }
    /// The id RemoveCollisionData and collision reports name the circle by.
    ///@{
    int Id() const { return d.id; }
    void Id(int v) { d.id = v; }
    ///@}

    /// What the sweep tests write: contact values (200.0 = none) when this circle
    /// was the target, hit time (1.5 = none) when it moved.
    float ContactX() const { return d.contactX; }
    /// The contact point's values.
    ///@{
    float ContactY() const { return d.contactY; }
    void ContactX(float v) { d.contactX = v; }
    void ContactY(float v) { d.contactY = v; }
    ///@}
    /// The hit time: the fraction of the move done at contact (1.5: none).
    ///@{
    float HitTime() const { return d.hitTime; }
    void HitTime(float v) { d.hitTime = v; }
    ///@}
    /// The attribute bits given at construction.
    unsigned char TypeByte() const { return d.type; }

    /// This circle, drawn at (x, y), moves by (vx, vy); the other shape is drawn at
    /// (ox, oy). True on contact; the hit time is written into this circle.
    bool DetectCollision(CollisionSegment* other, float x, float y, float ox, float oy, float vx, float vy,
                         float steps);
    /// The same against another circle.
    bool DetectCollision(CollisionCircle* other, float x, float y, float ox, float oy, float vx, float vy, float steps);

private:
    struct Values {
        float originX = 0, originY = 0;
        float radius = 0;
        std::int32_t id = 0;
        float contactX = kNoContact, contactY = kNoContact;
        float hitTime = kNoHit;
        std::uint8_t type = 0;
    } d;
};
