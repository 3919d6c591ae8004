// SPDX-License-Identifier: Zlib
#include "world/ParticleInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/File.h"
#include "foundation/FloatToInt.h"
#include "world/CollisionCircle.h"
#include "world/CollisionSegment.h"
#include "world/GeometryInternal.h"
#include "world/Map.h"
#include "world/ParticleSystem.h"

namespace {

// The engine's degree conversions use 3.1415 for pi, not the exact value.
constexpr float kRadiansPerDegree = 0.017452778f;
// Both follow from that 3.1415: this is its reciprocal times 180, and the full turn below is twice
// it, so angles in Bounce come back to the degrees Angle was given.
constexpr float kDegreesPerRadian = 57.29747f;
constexpr float kFullTurn = 6.283f;

// The sweep's sample spacing: one pixel of a move of `steps` pixels.
float SweepDt(float steps) { return steps == 0 ? 1.0f : 1.0f / steps; }

// COLORREF keeps red in bits 0–7, green in 8–15 and blue in 16–23; shift picks the byte.
float ChannelOf(COLORREF c, int shift) { return float((c >> shift) & 0xFF); }

// A channel as a byte: at least 0 (NaN too), at most 255.
COLORREF ChannelByte(float v) { return TruncTo<std::uint8_t>(v); }

// Written as !(v > low) so a NaN takes the low bound instead of passing through.
float Clamp(float v, float low, float high) {
    if (!(v > low)) return low;
    return v < high ? v : high;
}

// Little-endian whatever the host's order, so a record reads back the same on any machine.
void PutU32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(v >> (8 * i));
}
std::uint32_t GetU32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(at[i]) << (8 * i);
    return v;
}
void PutF(std::uint8_t* at, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(at, bits);
}
float GetF(const std::uint8_t* at) {
    const std::uint32_t bits = GetU32(at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

}  // namespace

Particle::Particle() = default;

// --- motion ---

void Particle::Angle(float degrees) {
    // Restarts the path at the current position with time 0; the next Step places the particle
    // exactly at (launchX, launchY) before moving it.
    angle = degrees * kRadiansPerDegree;
    cosine = std::cos(angle);
    sine = std::sin(angle);
    launchVelocityX = speed * cosine;
    launchVelocityY = speed * sine;
    time = 0;
    launchX = x;
    launchY = y;
}

void Particle::Velocity(float v) {
    speed = v;
    speedSquared = v * v;
    launchVelocityX = v * cosine;
    launchVelocityY = v * sine;
    time = 0;
    launchX = x;
    launchY = y;
}

// |v(t)|² = vx² + (vy − g·t)² = speed² − 2·g·t·vy + g²t²; a radicand that rounding takes to 0 or
// below answers 0.
float Particle::VelocityT(float t) const {
    const float g = owner != nullptr ? owner->Gravity() : 0.0f;
    const float gt = g * t;
    const float radicand = gt * gt + speedSquared - 2.0f * g * t * launchVelocityY;
    return radicand > 0 ? std::sqrt(radicand) : 0.0f;
}

// With gravity, the x equation is tried first; only a positive time from it is taken.
float Particle::Txy(float px, float py) const {
    const float g = owner != nullptr ? owner->Gravity() : 0.0f;
    const float vx = launchVelocityX, vy = launchVelocityY;
    if (g == 0) {
        const float sum = vx + vy;
        return sum == 0 ? 0.0f : (px + py) / sum;
    }
    const float tx = vx != 0 ? (px - launchX) / vx : -1.0f;
    if (tx > 0) return tx;
    // Solves launchY + vy·t − g·t²/2 = py; d is the discriminant, and a single root gives vy/g,
    // the top of the arc.
    const float d = 2.0f * g * launchY + vy * vy - 2.0f * g * py;
    if (d == 0) {
        const float t = vy / g;
        return t > 0 ? t : 0.0f;
    }
    if (d > 0) {
        const float root = std::sqrt(d);
        const float first = (-vy + root) / -g, second = (-vy - root) / -g;
        // Of two crossings, the one within one frame of the current time is taken; when neither
        // is, the answer is 0.
        if (std::fabs(first - time) <= 1.0f) return first;
        if (std::fabs(second - time) <= 1.0f) return second;
    }
    return 0.0f;
}

void Particle::Position(float px, float py) {
    PositionX(px);
    PositionY(py);
}

void Particle::PositionX(float px) { x = launchX = px; }

void Particle::PositionY(float py) { y = launchY = py; }

// Negative values leave the friction as it was.
void Particle::Friction(float f) {
    if (f >= 0) friction = f;
}

// --- life and look ---

void Particle::MaximumAge(unsigned int n) {
    // A particle is dead when age equals maximumAge, so a new maximum alone would leave a dead
    // one's age past or at the end.
    if (Dead()) {
        age = 0;
        time = 0;
    }
    maximumAge = n;
    // Recomputes the per-frame fade with the new number of frames.
    Color(colour, fadeTo);
}

void Particle::BirthDelay(unsigned int n) {
    birthDelay = n;
    age = 0;
    time = 0;
}

void Particle::Color(unsigned long from, unsigned long to) {
    const COLORREF f = COLORREF(from), t = COLORREF(to);
    // With maximumAge 0, the previous change rates stay. Example: red 0 to 255 over 100 frames
    // gives 2.55 per frame.
    if (maximumAge != 0) {
        const float frames = float(maximumAge);
        redChange = (ChannelOf(t, 0) - ChannelOf(f, 0)) / frames;
        greenChange = (ChannelOf(t, 8) - ChannelOf(f, 8)) / frames;
        blueChange = (ChannelOf(t, 16) - ChannelOf(f, 16)) / frames;
    }
    colour = f;
    fadeTo = t;
    red = ChannelOf(f, 0);
    green = ChannelOf(f, 8);
    blue = ChannelOf(f, 16);
}

void Particle::CheckCollisionWithMap(bool on) {
    checkCollision = on;
    // Clearing the hit lets Step advance time again.
    if (!on) collisionWithMap = false;
}

// --- the system's step ---

bool Particle::Step(float gravity) {
    previousX = x;
    previousY = y;
    // A delayed particle neither ages nor moves, but its previous position still tracks x, y, so
    // AfterStep sees no displacement.
    if (birthDelay != 0) {
        --birthDelay;
        return false;
    }
    if (Dead()) return true;
    x = launchX + launchVelocityX * time;
    // Position comes from time before it is advanced, so the frame after a restart sits at the
    // launch point.
    y = launchY + launchVelocityY * time - 0.5f * gravity * time * time;
    ++age;
    // While the particle rests on the map its path time is frozen, so it stays in place.
    if (!collisionWithMap) time += 1.0f;
    const auto fade = [](float& value, float change) {
        value += change;
        if (value < 0) value = 0;
    };
    fade(red, redChange);
    fade(green, greenChange);
    fade(blue, blueChange);
    // The fade clamps only below 0; ChannelByte caps each channel at 255.
    colour = ChannelByte(red) | ChannelByte(green) << 8 | ChannelByte(blue) << 16;
    return false;
}

void Particle::AfterStep(float systemX, float systemY) {
    displacementX = x - previousX;
    displacementY = y - previousY;
    const float length = std::sqrt(displacementX * displacementX + displacementY * displacementY);
    if (length > 0) {
        unitX = displacementX / length;
        unitY = displacementY / length;
    } else {
        unitX = unitY = 0;
    }
    box.left = x + systemX;
    // Box coordinates are map pixels with y down, so the particle's y-up offset is subtracted from
    // the system's y.
    box.top = systemY - y;
    box.right = box.left + float(size);
    box.bottom = box.top + float(size);
}

// --- collision with the map ---

void Particle::Bounce(float nx, float ny) {
    // (wx, wy) is the reverse of the motion in map coordinates (y down); reflecting it about n
    // gives the outgoing direction, whose y is then flipped back to y up.
    const float wx = -unitX, wy = unitY;
    const float dot = nx * wx + ny * wy;
    const float newX = 2.0f * dot * nx - wx;
    const float newY = -(2.0f * dot * ny - wy);
    // Rounding can take the mirrored unit vector a hair past 1.
    float radians = std::acos(Clamp(newX, -1.0f, 1.0f));
    // acos covers only 0 to pi; a downward direction takes the rest of the turn.
    if (newY < 0) radians = kFullTurn - radians;
    // The speed the path has now, less the friction, at least 0 (NaN included). Angle and then
    // Velocity restart the path from here with it.
    float newSpeed = VelocityT(Txy(x, y));
    if (friction != 0) newSpeed -= friction;
    if (!(newSpeed > 0)) newSpeed = 0;
    Angle(radians * kDegreesPerRadian);
    Velocity(newSpeed);
}

bool Particle::SweepSegment(const CollisionSegment& segment, float worldX, float worldY, float s) {
    // The box is moved by the fraction s of the last displacement, with y negated for the map's
    // y-down axis.
    const float mx = s * displacementX, my = -s * displacementY;
    const float x1 = segment.OriginX() + worldX, y1 = segment.OriginY() + worldY;
    const float x2 = segment.OriginX() + segment.MagnitudeX() * segment.DirectionX() + worldX;
    const float y2 = segment.OriginY() + segment.MagnitudeY() * segment.DirectionY() + worldY;
    if (!SegmentIntersectsRect(x1, y1, x2, y2, box.left + mx, box.top + my, box.right + mx, box.bottom + my)) {
        collisionWithMap = false;
        return false;
    }
    const float nx = segment.NormalX(), ny = segment.NormalY();
    // A motion running with the normal, that is away from the segment's facing side, is no hit.
    if (-unitX * nx + unitY * ny < 0) {
        collisionWithMap = false;
        return false;
    }
    // A resting particle on a segment whose normal does not point up ends the test without moving
    // or being marked as on the map.
    if (displacementX == 0 && displacementY == 0 && ny >= 0) {
        collisionWithMap = false;
        return true;
    }
    collisionWithMap = true;
    // The particle is moved to the sampled point of contact.
    x += s * displacementX;
    y += s * displacementY;
    if (!reflection) {
        Velocity(0);
        return true;
    }
    Bounce(nx, ny);
    // time 1 makes the next Step move one frame along the new path instead of repeating the
    // contact point.
    if (speed != 0) time = 1.0f;
    return true;
}

bool Particle::SweepCircle(const CollisionCircle& circle, float worldX, float worldY, float s, float dt) {
    const float mx = s * displacementX, my = -s * displacementY;
    const float cx = circle.OriginX() + worldX, cy = circle.OriginY() + worldY;
    const float left = box.left + mx, top = box.top + my;
    if (!CircleIntersectsRect(cx, cy, circle.Radius(), left, top, box.right + mx, box.bottom + my)) {
        collisionWithMap = false;
        return false;
    }
    collisionWithMap = true;
    // Steps back one sample from the contact, except at the first, so the particle ends outside
    // the circle. Example: dt 0.25, s 0.5 gives 0.25.
    const float back = s >= dt ? s - dt : s;
    x += back * displacementX;
    y += back * displacementY;
    if (!reflection) {
        Velocity(0);
        return true;
    }
    // The normal runs from the circle's centre to the box's top-left corner.
    const UnitVector n = UnitOf(left - cx, top - cy);
    Bounce(n.x, n.y);
    // A stopped particle pushed upward (n.y < 0 in map coordinates) keeps time 0.
    if (!(speed == 0 && n.y < 0)) time = 1.0f;
    return true;
}

std::int32_t ParticleSweepSamples(float steps) {
    const float dt = SweepDt(steps);
    if (!(dt > 0)) return 0;
    std::int32_t k = 0;
    while (k < SweepSchedule::kMaxSamples && float(k) * dt < 1.0f + dt) ++k;
    return k;
}

void Particle::CollisionWithMap(Map* map, float steps) {
    // Without a grid, or with a zero cell size, there is nothing to test and the division below is
    // avoided.
    if (map == nullptr || !map->HasGrid() || map->SpacePartitionGridSize() == 0) return;
    const float dt = SweepDt(steps);
    const std::int32_t samples = ParticleSweepSamples(steps);
    if (samples == 0) return;
    // The cells under the box, widened by one on each side.
    const float cell = float(map->SpacePartitionGridSize());
    const float width = float(map->CollisionWidth()), height = float(map->CollisionHeight());
    // After clamping, the values are not negative, so the truncation rounds down. Example: cell
    // 32, left 70 gives column 2, then 1.
    const auto first = [cell](float v) { return std::int32_t(v / cell) - 1; };
    const auto last = [cell](float v) { return std::int32_t(v / cell) + 1; };
    const std::int32_t i0 = std::max(first(Clamp(box.left, 0, width)), 0);
    const std::int32_t i1 = std::min(last(Clamp(box.right, 0, width)), map->GridColumns() - 1);
    const std::int32_t j0 = std::max(first(Clamp(box.top, 0, height)), 0);
    const std::int32_t j1 = std::min(last(Clamp(box.bottom, 0, height)), map->GridRows() - 1);
    const float worldX = map->WorldPositionX(), worldY = map->WorldPositionY();
    for (std::int32_t i = i0; i <= i1; ++i) {
        for (std::int32_t j = j0; j <= j1; ++j) {
            List* shapes = map->Cell(i, j);
            if (shapes == nullptr) continue;
            for (node* n = shapes->Head(); !n->EOList(); n = n->Next()) {
                const auto* shape = static_cast<CollisionData*>(n);
                const bool segment = shape->Type() == CollisionData::SegmentKind;
                for (std::int32_t k = 0; k < samples; ++k) {
                    const float s = float(k) * dt;
                    const bool over =
                        segment ? SweepSegment(*static_cast<const CollisionSegment*>(shape), worldX, worldY, s)
                                : SweepCircle(*static_cast<const CollisionCircle*>(shape), worldX, worldY, s, dt);
                    // The first sample that answers true ends the whole sweep, across all cells
                    // and shapes.
                    if (over) return;
                }
            }
        }
    }
}

// --- record ---

void Particle::Encode(std::uint8_t* r) const {
    // Zeroing fills offset 0 and the gaps at 129–131 and 151.
    std::memset(r, 0, RecordSize);
    // Offset 0 held the owner's address; it has no meaning in a file.
    const float floats[] = {launchX,       launchY,       x,     y,     previousX,       previousY,
                            displacementX, displacementY, unitX, unitY, launchVelocityX, launchVelocityY,
                            angle,         cosine,        sine,  speed, speedSquared,    time,
                            friction};
    // 19 floats from offset 4 end at 80, where the integers begin.
    for (std::size_t i = 0; i < std::size(floats); ++i) PutF(r + 4 + 4 * i, floats[i]);
    PutU32(r + 80, size);
    PutU32(r + 84, maximumAge);
    PutU32(r + 88, age);
    PutU32(r + 92, birthDelay);
    PutU32(r + 96, colour);
    PutU32(r + 100, fadeTo);
    const float channels[] = {red, green, blue, redChange, greenChange, blueChange};
    // Six floats from 104 end at 128, the visible flag.
    for (std::size_t i = 0; i < std::size(channels); ++i) PutF(r + 104 + 4 * i, channels[i]);
    r[128] = visible;
    // The box is stored top, left, bottom, right.
    PutF(r + 132, box.top);
    PutF(r + 136, box.left);
    PutF(r + 140, box.bottom);
    PutF(r + 144, box.right);
    r[148] = collisionWithMap;
    r[149] = reflection;
    r[150] = checkCollision;
    // The 20 reserved bytes at 152 end the 172-byte record; they are copied as read, so a load
    // then save keeps them.
    std::memcpy(r + 152, reserved.data(), ReservedSize);
}

void Particle::Decode(const std::uint8_t* r) {
    // The owner is not read; it stays as it was before the load.
    float* floats[] = {&launchX,       &launchY,       &x,     &y,     &previousX,       &previousY,
                       &displacementX, &displacementY, &unitX, &unitY, &launchVelocityX, &launchVelocityY,
                       &angle,         &cosine,        &sine,  &speed, &speedSquared,    &time,
                       &friction};
    for (std::size_t i = 0; i < std::size(floats); ++i) *floats[i] = GetF(r + 4 + 4 * i);
    size = GetU32(r + 80);
    maximumAge = GetU32(r + 84);
    age = GetU32(r + 88);
    birthDelay = GetU32(r + 92);
    colour = GetU32(r + 96);
    fadeTo = GetU32(r + 100);
    float* channels[] = {&red, &green, &blue, &redChange, &greenChange, &blueChange};
    for (std::size_t i = 0; i < std::size(channels); ++i) *channels[i] = GetF(r + 104 + 4 * i);
    visible = r[128] != 0;
    box.top = GetF(r + 132);
    box.left = GetF(r + 136);
    box.bottom = GetF(r + 140);
    box.right = GetF(r + 144);
    collisionWithMap = r[148] != 0;
    reflection = r[149] != 0;
    checkCollision = r[150] != 0;
    std::memcpy(reserved.data(), r + 152, ReservedSize);
}

void Particle::Save(File& file) const {
    std::uint8_t record[RecordSize];
    Encode(record);
    file.Write(record, RecordSize);
}

void Particle::Load(File& file) {
    std::uint8_t record[RecordSize];
    file.Read(record, RecordSize);
    Decode(record);
}
