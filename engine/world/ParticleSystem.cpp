// SPDX-License-Identifier: Zlib
#include "world/ParticleSystem.h"

#include <cmath>
#include <cstring>

#include "display/DisplayInternal.h"
#include "display/Screen.h"
#include "foundation/File.h"
#include "foundation/ClassPool.h"
#include "foundation/FloatToInt.h"
#include "foundation/UserError.h"
#include "logic/CallbackOwner.h"
#include "logic/LogicTables.h"
#include "runtime/EngineGlobals.h"
#include "runtime/GameFileLoadersInternal.h"
#include "runtime/GameNode.h"
#include "world/LevelViewInternal.h"
#include "world/Map.h"
#include "world/ViewPort.h"

namespace {

// The function of that number, or null outside the table.
ParticleSystem::ParticleFunction TableFunction(std::int32_t number) {
    // A negative number (the -1 that CreateObject passes), a number past maxFIndex or a missing
    // table all give null, and callers take null as no function: Init skips the call and Update
    // returns at once.
    if (number < 0 || number > maxFIndex || FArray == nullptr) return nullptr;
    return reinterpret_cast<BehaviorFunction>(FArray[number]);
}

// The level takes the system at the front of its list, counting it.
bool AddToLevel(ParticleSystem* system) { return gNode != nullptr && gNode->Add(system); }

// Load accepts a map reference only when this class name test passes.
bool IsMap(node* p) { return p != nullptr && std::strcmp(p->ClassName(), "Map") == 0; }

}  // namespace

CREATE ParticleSystem::cr("ParticleSystem", ParticleSystem::CreateObject);

void* ParticleSystem::operator new(std::size_t size) { return ClassPool<ParticleSystem>::Alloc(size); }

void ParticleSystem::operator delete(void* p, std::size_t size) { ClassPool<ParticleSystem>::Free(p, size); }

ParticleSystem::ParticleSystem(unsigned int count, int init, int update)
    : particleCount(count), initNumber(init), updateNumber(update) {
    // Both numbers are checked, and only the one past the table is reported; a negative number is
    // left silent and, like a reported one, resolves to null below, so the system is still built.
    for (int number : {init, update})
        if (number > maxFIndex)
            UserError::Report("ParticleSystem::ParticleSystem(unsigned int,int,int)",
                              "The function %d cannot be found.", number);
    // The pointers must be resolved before Init, which calls the init function on each particle.
    ResolveFunctions();
    // The bound of a level file's systems: a count past it (a negative number
    // cast) would take all memory, so the system is made without particles.
    if (count > gamefile::MaxParticles) {
        UserError::Report("ParticleSystem::ParticleSystem(unsigned int,int,int)",
                          "A particle system can hold at most %u particles, not %u.", gamefile::MaxParticles, count);
        // particleCount is kept equal to the vector's size, because Update marks the system dead
        // when its count of dead particles reaches particleCount.
        particleCount = count = 0;
    }
    particles.resize(count);
    // The particles start default-constructed; Init then gives them their owner and runs the init
    // function on each.
    Init();
}

// The resolved function pointers and the alive and pause flags are copied as they stand, so the
// copy runs at once without ResolveFunctions.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : node(other),
      particles(other.particles),
      name(other.name),
      map(other.map),
      mapX(other.mapX),
      mapY(other.mapY),
      gravity(other.gravity),
      alive(other.alive),
      unused(other.unused),
      particleCount(other.particleCount),
      initNumber(other.initNumber),
      updateNumber(other.updateNumber),
      initFunction(other.initFunction),
      updateFunction(other.updateFunction),
      pause(other.pause) {
    // The copied particles must not keep pointing at the original, which may go first.
    for (Particle& p : particles) p.Owner(this);
}

ParticleSystem::~ParticleSystem() = default;

// With -1 as both numbers, neither check in the constructor reports, and the system has no
// particles and no functions until Load fills it.
node* ParticleSystem::CreateObject() { return new ParticleSystem(0, -1, -1); }

node* ParticleSystem::Clone() const { return new ParticleSystem(*this); }

const char* ParticleSystem::ClassName() const { return "ParticleSystem"; }

void ParticleSystem::ResolveFunctions() {
    // Only the numbers are saved, so Load calls this again to rebuild the pointers from the
    // current table.
    initFunction = TableFunction(initNumber);
    updateFunction = TableFunction(updateNumber);
}

void ParticleSystem::Init() {
    for (Particle& p : particles) {
        // The owner is set even without an init function, so every particle points at this system.
        p.Owner(this);
        if (initFunction == nullptr) continue;
        // The particle is the callback owner only while this scope lives, that is, for one call.
        const qel::CallbackOwnerScope particleOwner(&p, nullptr);  // a particle is no engine object
        initFunction(static_cast<void*>(&p));
    }
}

// --- per frame ---

void ParticleSystem::Update() {
    // Without an update function the system is neither moved nor drawn; the unused flag is not
    // tested here.
    if (updateFunction == nullptr || !alive) return;
    if (!pause) {
        std::uint32_t dead = 0;
        for (Particle& p : particles) {
            // dead grows only when Step reports a death, because && short-circuits. With 3
            // particles that all die this frame, dead reaches 3 == particleCount and alive turns
            // false. The loop still finishes the frame for the rest.
            if (p.Step(gravity) && ++dead == particleCount) alive = false;
            p.AfterStep(mapX, mapY);
            if (p.CheckCollisionWithMap()) {
                const float dx = p.DisplacementX(), dy = p.DisplacementY();
                // The sweep length is the straight-line move. For dx 3 and dy 4 that is 5 pixels,
                // which by the rule in ParticleInternal.h gives samples 0.2 apart.
                p.CollisionWithMap(map, std::sqrt(dx * dx + dy * dy));
            }
            const qel::CallbackOwnerScope particleOwner(&p, nullptr);
            updateFunction(static_cast<void*>(&p));
        }
    }
    // A paused system is still drawn.
    Display();
}

void ParticleSystem::Display() {
    if (pScreen == nullptr) return;
    const ViewPort& view = LevelViewPort();
    const float viewX = view.WorldXPos(), viewY = view.WorldYPos();
    // With no map, or on the master map, the map's world offset is zero.
    const bool onMaster = map == nullptr || map->Type() == Map::MasterMap;
    const float mapWorldX = onMaster ? 0.0f : map->WorldPositionX();
    const float mapWorldY = onMaster ? 0.0f : map->WorldPositionY();
    // Start and Stop bracket every SetPixel of the frame.
    pScreen->Start();
    for (const Particle& p : particles) {
        if (p.Dead() || !p.Visible() || p.BirthDelay() != 0) continue;
        // Particle Y is subtracted, so it grows upward from the system's position. On the master
        // map, with mapX 100, PositionX 5 and viewX 40, sx is 65; with mapY 200, PositionY 10 and
        // viewY 50, sy is 140.
        const float sx = onMaster ? p.PositionX() + mapX - viewX : mapWorldX - viewX + p.PositionX() + mapX;
        const float sy = onMaster ? mapY - p.PositionY() - viewY : mapWorldY - viewY - p.PositionY() + mapY;
        // The 64-bit width keeps left + Size from overflowing.
        const std::int64_t left = TruncToInt32(sx), top = TruncToInt32(sy);
        // Only the part of the square on the screen is visited: a huge size
        // must not cost a frame.
        const std::int64_t x0 = std::max<std::int64_t>(left, 0), y0 = std::max<std::int64_t>(top, 0);
        // For example, left -3 and size 8 give columns 0 to 4; when left is past the width, x0 >=
        // x1 and nothing is drawn.
        const std::int64_t x1 = std::min<std::int64_t>(left + p.Size(), displayWidth);
        const std::int64_t y1 = std::min<std::int64_t>(top + p.Size(), displayHeight);
        const COLORREF colour = COLORREF(p.Color());
        for (std::int64_t py = y0; py < y1; ++py)
            for (std::int64_t px = x0; px < x1; ++px) pScreen->SetPixel(int(px), int(py), colour);
    }
    pScreen->Stop();
}

// --- names and positions ---

void ParticleSystem::Name(const char* text) {
    // A null text is reported and leaves the old name.
    if (text == nullptr) {
        UserError::Report("void ParticleSystem::Name(const char *)", "Invalid name.");
        return;
    }
    name = text;
}

// World position = position on the map + the map's world position; with no map, the two are the
// same.
float ParticleSystem::WorldPositionX() { return map != nullptr ? mapX + map->WorldPositionX() : mapX; }

float ParticleSystem::WorldPositionY() { return map != nullptr ? mapY + map->WorldPositionY() : mapY; }

// This is the inverse of the getter, so the value stored is still relative to the map.
void ParticleSystem::WorldPositionX(float x) { mapX = map != nullptr ? x - map->WorldPositionX() : x; }

void ParticleSystem::WorldPositionY(float y) { mapY = map != nullptr ? y - map->WorldPositionY() : y; }

void ParticleSystem::WorldPosition(float x, float y) {
    WorldPositionX(x);
    WorldPositionY(y);
}

// Only the upper side is clamped; a negative d is not held at any lower bound.
void ParticleSystem::MapPositionXInc(float d, float limit) {
    mapX += d;
    if (mapX > limit) mapX = limit;
}

void ParticleSystem::MapPositionXDec(float d, float limit) {
    mapX -= d;
    if (mapX < limit) mapX = limit;
}

void ParticleSystem::MapPositionYInc(float d, float limit) {
    mapY += d;
    if (mapY > limit) mapY = limit;
}

void ParticleSystem::MapPositionYDec(float d, float limit) {
    mapY -= d;
    if (mapY < limit) mapY = limit;
}

void ParticleSystem::WorldPositionXInc(float d, float limit) {
    // The clamp is in world pixels and the result goes back through the map. With the map at world
    // x 100, mapX 20, d 50 and limit 150, x is 170, clamped to 150, so mapX becomes 50.
    float x = WorldPositionX() + d;
    if (x > limit) x = limit;
    WorldPositionX(x);
}

void ParticleSystem::WorldPositionXDec(float d, float limit) {
    float x = WorldPositionX() - d;
    if (x < limit) x = limit;
    WorldPositionX(x);
}

void ParticleSystem::WorldPositionYInc(float d, float limit) {
    float y = WorldPositionY() + d;
    if (y > limit) y = limit;
    WorldPositionY(y);
}

void ParticleSystem::WorldPositionYDec(float d, float limit) {
    float y = WorldPositionY() - d;
    if (y < limit) y = limit;
    WorldPositionY(y);
}

void ParticleSystem::BelongToMap(const char* mapName) {
    Map* found = Map::Search(mapName);
    if (found == map) return;
    if (found == nullptr) {
        UserError::Report("void ParticleSystem::BelongToMap(const char *)",
                          "The map name \"%s\" that the Particle System \"%s\" should belong to, does not exist.",
                          mapName != nullptr ? mapName : "", (const char*)name);
        return;
    }
    // The world position is read under the old map and written under the new one, so it stays put.
    // With the old map at world x 0 and mapX 300, a new map at world x 200 gives mapX 100.
    const float x = WorldPositionX(), y = WorldPositionY();
    map = found;
    WorldPosition(x, y);
}

const char* ParticleSystem::BelongToMap() const { return map != nullptr ? map->Name() : nullptr; }

// --- the level's systems ---

ParticleSystem* ParticleSystem::Search(const char* text) {
    if (gNode != nullptr && text != nullptr) {
        List& systems = gNode->ParticleSystems();
        // The walk goes from the head to EOList, and the first match wins; every entry of this
        // list is treated as a particle system.
        for (node* n = systems.Head(); !n->EOList(); n = n->Next())
            if (std::strcmp(static_cast<ParticleSystem*>(n)->name, text) == 0) return static_cast<ParticleSystem*>(n);
    }
    // This is reached with no level, a null name or no match alike.
    UserError::Report("ParticleSystem* ParticleSystem::Search(char *)", "Particle System %s not found.",
                      text != nullptr ? text : "");
    return nullptr;
}

void ParticleSystem::Use(const char* text) {
    if (gNode != nullptr && text != nullptr) {
        List& systems = gNode->ParticleSystems();
        for (node* n = systems.Head(); !n->EOList(); n = n->Next()) {
            auto* system = static_cast<ParticleSystem*>(n);
            // Systems already in use are skipped, so each Use of the same name takes the next
            // unused one, and reports once none is left.
            if (system->unused && std::strcmp(system->name, text) == 0) {
                system->unused = false;
                return;
            }
        }
    }
    UserError::Report("void ParticleSystem::Use(char *)", "Particle System %s not found.", text != nullptr ? text : "");
}

ParticleSystem* ParticleSystem::CreateParticleSystem() {
    auto* copy = new ParticleSystem(*this);
    // The copy must enter the level first; if the level refuses it, the copy is freed through the
    // pool and null is returned.
    if (!AddToLevel(copy)) {
        delete copy;
        return nullptr;
    }
    // Init runs the init function again on the copied particles, so the copy starts fresh rather
    // than mid-flight.
    copy->Init();
    return copy;
}

// --- record ---

void ParticleSystem::Save(File& file) {
    // Save writes the vector's own size; particleCount is written separately further on. Load must
    // read the fields in exactly this order.
    file.Write(std::int32_t(particles.size()));
    for (const Particle& p : particles) p.Save(file);
    file.Write(static_cast<node*>(map));
    name.Save(file);
    file.Write(mapX);
    file.Write(mapY);
    file.Write(gravity);
    file.Write(alive);
    file.Write(unused);
    file.Write(particleCount);
    file.Write(pause);
    file.Write(initNumber);
    file.Write(updateNumber);
}

void ParticleSystem::Load(File& file) {
    std::int32_t count = 0;
    file.Read(count);
    // Each particle is a fixed record: a count the file cannot hold is corrupt.
    if (count < 0 || count > file.BytesLeft() / Particle::RecordSize) file.SetError();
    if (file.HasError()) return;
    // The particles are read into a temporary, so an error before the swap leaves the current ones
    // untouched.
    std::vector<Particle> read(static_cast<std::size_t>(count));
    for (Particle& p : read) {
        p.Load(file);
        p.Owner(this);
    }
    node* mapRef = nullptr;
    file.Read(mapRef);
    // The map belongs to the level's map list; anything else is refused, and
    // an object made just for this reference, which nobody owns, is freed.
    if (mapRef != nullptr && !IsMap(mapRef)) {
        if (file.Claim(mapRef)) delete mapRef;
        file.SetError();
        return;
    }
    // The particles are replaced only after the map reference has passed its check.
    particles = std::move(read);
    map = static_cast<Map*>(mapRef);
    name.Load(file);
    file.Read(mapX);
    file.Read(mapY);
    file.Read(gravity);
    file.Read(alive);
    file.Read(unused);
    file.Read(particleCount);
    file.Read(pause);
    file.Read(initNumber);
    file.Read(updateNumber);
    // The function numbers just read are turned back into pointers.
    ResolveFunctions();
}
