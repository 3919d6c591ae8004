// SPDX-License-Identifier: Zlib
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include "display/DisplayInternal.h"
#include "display/GeometricsDrawn.h"
#include "display/SurfaceLoading.h"
#include "foundation/AssertInternal.h"
#include "foundation/AssetName.h"
#include "foundation/FieldWalk.h"
#include "foundation/File.h"
#include "foundation/UserError.h"
#include "logic/Alarm.h"
#include "logic/LogicTables.h"
#include "platform/Paths.h"
#include "platform/Surface.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/GameNode.h"
#include "world/CollisionCircle.h"
#include "world/CollisionSegment.h"
#include "world/GeometryInternal.h"
#include "world/LevelViewInternal.h"
#include "world/MapShapeIndexInternal.h"
#include "world/MapManagerInternal.h"
#include "world/ViewPort.h"
#include "world/WrappingAlgorithmeInternal.h"

// Pairs the name "Map" with CreateObject, the factory that makes an empty Map whose fields are
// then filled by Load or the copier.
CREATE Map::cr("Map", Map::CreateObject);

namespace {

// One hook for all maps; null means nobody is told. SetShapeDestroyedHook sets it, and
// DestroyShape calls it for shapes in the master list and in grid cells alike.
Map::ShapeDestroyedHook shapeDestroyedHook = nullptr;

// Format strings for LoadBitmapOrExit: this one when the file cannot be opened, the next when it
// opens but the map manager gives no surface.
const char* const kNotExist = "The bitmap file %s does not exist.";
const char* const kLoadError = "Error loading the %s bitmap file.";

// Any shape whose type is not SegmentKind is read as a circle.
int ShapeId(const CollisionData* shape) {
    if (shape->Type() == CollisionData::SegmentKind) return static_cast<const CollisionSegment*>(shape)->Id();
    return static_cast<const CollisionCircle*>(shape)->Id();
}

// Deletes one shape of a list, telling the hook first.
void DestroyShape(List& list, node* shape) {
    // The hook runs before del, so it still sees a live shape.
    if (shapeDestroyedHook) shapeDestroyedHook(static_cast<const CollisionData*>(shape));
    list.del(shape);
}

// Deletes from the head until the end marker, so each deletion passes through the hook.
void DestroyShapes(List& list) {
    while (!list.Head()->EOList()) DestroyShape(list, list.Head());
}

// Deletes every shape with that id whose kind the filter takes.
void RemoveMatching(List& list, int id, unsigned int kind) {
    // Kind 0 takes any shape, 1 only segments, 2 only circles; any other kind matches nothing.
    node* n = list.Head();
    while (!n->EOList()) {
        // The successor is taken before a possible deletion, because del frees n and its Next
        // could no longer be read.
        node* following = n->Next();
        const auto* shape = static_cast<const CollisionData*>(n);
        const bool kindMatches = kind == 0 || (kind == 1 && shape->Type() == CollisionData::SegmentKind) ||
                                 (kind == 2 && shape->Type() == CollisionData::CircleKind);
        if (kindMatches && ShapeId(shape) == id) DestroyShape(list, n);
        n = following;
    }
}

// Probes by opening for reading, so a file that exists but cannot be opened also counts as
// missing.
bool FileExists(const String& folder, const char* file) {
    const String path = folder + String(file);
    std::ifstream in(qel::NativePath(path));
    return in.good();
}

// The world size comes from the current level node, or from the fallback viewport while there is
// none.
float LevelWorldWidth() { return gNode ? float(gNode->WorldWidth()) : LevelViewPort().WorldWidth(); }

float LevelWorldHeight() { return gNode ? float(gNode->WorldHeight()) : LevelViewPort().WorldHeight(); }

// A world side as a grid extent, within the largest bitmap side.
std::uint32_t WorldSide(float world) {
    // The negated test also sends NaN to 0; 5000.7 gives 5000 when that is below MaxBitmapSide.
    if (!(world > 0)) return 0;
    return world >= float(Map::MaxBitmapSide) ? Map::MaxBitmapSide : std::uint32_t(world);
}

// The largest origin that keeps a bitmap of this size inside the world: world 2000 and size 640
// give 1360. A bitmap as wide as the world or wider gives 0, which UpdateStandardMap reads as no
// motion on that axis.
std::int32_t MaxPosition(float world, std::uint32_t size) {
    const double m = double(world) - double(size);
    return m > 0 ? TruncToInt32(m) : 0;
}

// Cell range [first, last] that may hold a shape spanning [lo, hi] on one axis
// (the squares are closed, so a shape on a border belongs to both sides).
bool CellRange(float lo, float hi, std::uint32_t size, int count, int& first, int& last) {
    // A non-finite bound, or a span wholly left of cell 0 or right of cell count - 1, gives no
    // range and the shape is left out of the grid.
    if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
    // The start is one cell before floor(lo / size), so a shape whose low edge lies on a border
    // also reaches the cell ending there; the exact test in AddToCells drops any cell it does not
    // touch. With size 128, lo 256 and hi 300 give cells 1 to 2.
    const double a = std::floor(double(lo) / size) - 1.0, b = std::floor(double(hi) / size);
    if (b < 0.0 || a > double(count - 1)) return false;
    first = int(std::max(0.0, a));
    last = int(std::min(double(count - 1), b));
    return true;
}

}  // namespace

// --- construction ---

Map::Map() {}

// The Init routine runs before mapType is set; a type outside the three loads no bitmap.
Map::Map(const char* name, const char* file, MapType type, int zOrder, int worldX, int worldY, bool fixedToViewport,
         QelRect displayRect) {
    switch (type) {
        case MasterMap: InitMasterMap(name, file, zOrder); break;
        case StandardMap: InitStandardMap(name, file, zOrder, worldX, worldY, fixedToViewport, displayRect); break;
        case WrappedMap: InitWrappedMap(name, file, zOrder, worldX, worldY, fixedToViewport, displayRect); break;
        default: break;
    }
    mapType = type;
}

// The surface is not among the walked fields: LoadMap acquires the copy's own from the map
// manager, which the destructor's FreeMap releases.
Map::Map(const Map& other) : node() {
    qel::FieldCopier copier;
    Fields(copier, *this, other);
    LoadMap();
}

// Cell shapes and master shapes both go through DestroyShapes, so the hook hears of every clone.
Map::~Map() {
    FreeMap();
    DestroyGrid();
    delete localVariable;
    localVariable = nullptr;
    DestroyShapes(shapes);
}

node* Map::CreateObject() { return new Map(); }

node* Map::Clone() const { return new Map(*this); }

// A null text keeps the old name.
void Map::Name(const char* text) {
    if (text) name = text;
}

// target is the signature quoted in the report. The second report is reached only when the file
// opens but no surface came back.
void Map::LoadBitmapOrExit(const char* target) {
    LoadMap();
    if (surface) return;
    if (!FileExists(mapsFolder, fileName)) UserError::ReportAndExit(target, kNotExist, (const char*)fileName);
    UserError::ReportAndExit(target, kLoadError, (const char*)fileName);
}

// Without a surface both sides are 0; bitmapRect always starts at (0, 0).
void Map::ReadSurfaceSize() {
    width = surface ? std::uint32_t(surface->Width()) : 0;
    height = surface ? std::uint32_t(surface->Height()) : 0;
    bitmapRect = QelRect{0, 0, std::int32_t(width), std::int32_t(height)};
}

// A master map is drawn at minus the view's position and sets the display palette from its own
// bitmap.
void Map::InitMasterMap(const char* name, const char* file, int zOrder) {
    this->zOrder = zOrder;
    isMasterMap = true;
    fileName = file;
    this->name = name;
    paletteBitmapName = file;
    SetDisplayPalette();
    const ViewPort& view = LevelViewPort();
    viewportX = 0.0f - view.WorldXPos();
    viewportY = 0.0f - view.WorldYPos();
    LoadBitmapOrExit("void Map::InitMasterMap(const char *,const char *,int)");
    ReadSurfaceSize();
    // The bitmap must cover the view in both axes: a 640 x 480 view takes a 640 x 480 bitmap but
    // rejects 800 x 400.
    if (TruncToInt32(view.Width()) <= std::int64_t(width) && TruncToInt32(view.Height()) <= std::int64_t(height)) {
        display = &Map::DisplayMasterMap;
        return;
    }
    UserError::ReportAndExit("void Map::InitMasterMap(char *,char *,int)",
                             "For the bitmap file %s to be a master map, its height and width must be greater "
                             "or equal to the height and width of the viewport.",
                             (const char*)fileName);
}

// The screen offset is world position minus view position; maxWorldX and maxWorldY bound later
// scrolling.
void Map::InitStandardMap(const char* name, const char* file, int zOrder, int x, int y, bool fixed, QelRect rect) {
    this->zOrder = zOrder;
    worldX = float(x);
    worldY = float(y);
    const ViewPort& view = LevelViewPort();
    viewportX = worldX - view.WorldXPos();
    viewportY = worldY - view.WorldYPos();
    fileName = file;
    this->name = name;
    LoadBitmapOrExit("void Map::InitStandardMap(char *,char *,int,int,int)");
    ReadSurfaceSize();
    maxWorldX = MaxPosition(LevelWorldWidth(), width);
    maxWorldY = MaxPosition(LevelWorldHeight(), height);
    display = &Map::DisplayStandardMap;
    fixedToViewport = fixed;
    displayRect = rect;
    // A fixed rectangle is moved once, by the truncated view position at set-up: left 100 with the
    // view at x 30.7 becomes 70. A rectangle that is not fixed is moved every frame in
    // UpdateStandardMap instead.
    if (fixed)
        displayRect = OffsetRect(rect, -std::int64_t(TruncToInt32(view.WorldXPos())),
                                 -std::int64_t(TruncToInt32(view.WorldYPos())));
}

void Map::InitWrappedMap(const char* name, const char* file, int zOrder, int x, int y, bool fixed, QelRect rect) {
    this->zOrder = zOrder;
    worldX = float(x);
    worldY = float(y);
    fileName = file;
    this->name = name;
    LoadBitmapOrExit("void Map::InitWrappedMap(char *,char *,int,int,int)");
    ReadSurfaceSize();
    display = &Map::DisplayWrappedMap;
    // The rectangle comes from level files too: any corner, however far out,
    // gives sizes and offsets held within range.
    const QelRect window{0, 0, RectWidth(rect), RectHeight(rect)};
    // Subtracted in int64 so extreme level values cannot overflow; x 50 with rect.left 20 gives
    // 30.
    viewportX = float(std::int64_t(x) - rect.left);
    viewportY = float(std::int64_t(y) - rect.top);
    const ViewPort& view = LevelViewPort();
    // SetUp must come before SetOffset, which places the pieces from the rounded offset.
    wrapping = std::make_unique<WrappingAlgorithme>();
    wrapping->SetUp(bitmapRect, window, fixed, rect.left, rect.top, view.WorldXPos(), view.WorldYPos());
    wrapping->SetOffset(RoundHalfTowardZero(viewportX), RoundHalfTowardZero(viewportY), view.WorldXPos(),
                        view.WorldYPos());
}

// --- position ---

float Map::WorldPositionX() {
    // A wrapped map reports and answers 0; a master map is always at 0.
    if (mapType == WrappedMap) {
        UserError::Report("float Map::WorldPositionX()",
                          "The map's X world position is correct only if the map is not wrapping.");
        return 0.0f;
    }
    return mapType == MasterMap ? 0.0f : worldX;
}

float Map::WorldPositionY() {
    if (mapType == WrappedMap) {
        UserError::Report("float Map::WorldPositionY()",
                          "The map's Y world position is correct only if the map is not wrapping.");
        return 0.0f;
    }
    return mapType == MasterMap ? 0.0f : worldY;
}

// Only a standard map moves; other kinds ignore the call.
void Map::WorldPositionX(float x) {
    if (mapType == StandardMap) worldX = x;
}

void Map::WorldPositionY(float y) {
    if (mapType == StandardMap) worldY = y;
}

// Clamped at limit: worldX 95, d 10 and limit 100 give 100. The Dec forms clamp at a lower limit
// the same way.
void Map::WorldPositionXInc(float d, float limit) {
    if (mapType != StandardMap) return;
    worldX += d;
    if (worldX >= limit) worldX = limit;
}

void Map::WorldPositionXDec(float d, float limit) {
    if (mapType != StandardMap) return;
    worldX -= d;
    if (worldX <= limit) worldX = limit;
}

void Map::WorldPositionYInc(float d, float limit) {
    if (mapType != StandardMap) return;
    worldY += d;
    if (worldY >= limit) worldY = limit;
}

void Map::WorldPositionYDec(float d, float limit) {
    if (mapType != StandardMap) return;
    worldY -= d;
    if (worldY <= limit) worldY = limit;
}

// A master map's offset is read from the view on each call; a standard map's is the value
// UpdateStandardMap last stored. 12.5 gives 12, -12.5 gives -12, 12.6 gives 13.
int Map::ViewPortX() {
    if (mapType == WrappedMap) {
        UserError::Report("int Map::ViewPortX()",
                          "The map's X viewport position is correct only if the map is not wrapping.");
        return 0;
    }
    if (mapType == MasterMap) return RoundHalfTowardZero(-double(LevelViewPort().WorldXPos()));
    return RoundHalfTowardZero(viewportX);
}

int Map::ViewPortY() {
    if (mapType == WrappedMap) {
        UserError::Report("int Map::ViewPortY()",
                          "The map's Y viewport position is correct only if the map is not wrapping.");
        return 0;
    }
    if (mapType == MasterMap) return RoundHalfTowardZero(-double(LevelViewPort().WorldYPos()));
    return RoundHalfTowardZero(viewportY);
}

// --- bitmap ---

void Map::LoadMap() {
    // FreeMap runs first, so a reload gives up the previous reference before taking the new one.
    currentAssetFolder = mapsFolder;
    FreeMap();
    surface = TheMapManager().Acquire(fileName, transparencyColor);
}

void Map::FreeMap() {
    // surface is nulled so a later FreeMap or LoadMap does not release the same reference again.
    TheMapManager().Release(surface);
    surface = nullptr;
}

// --- alarms, local data, texts ---

bool Map::Add(Alarm* alarm) {
    // A null alarm is refused.
    if (alarm == nullptr) return false;
    // An alarm already in a map's list belongs to that map: linking it again
    // would join the two chains.
    if (alarm->Next() != nullptr) {
        UserError::Report("bool Map::Add(Alarm *)", "Alarm %s has already been added.", alarm->Name());
        return false;
    }
    // The count rises first, so on a fresh map ids start at 1 and follow the order of adding.
    ++alarmCount;
    alarm->Id(alarmCount);
    alarms.add(alarm);
    return true;
}

// The by-value form hands a new heap Alarm built from the local copy to the pointer overload.
bool Map::Add(Alarm alarm) { return Add(new Alarm(&alarm)); }

void Map::AddLocalVariable(unsigned int index) {
    // The bound is inclusive and compared in int64, so every unsigned index is checked correctly;
    // NArray and its entry must both exist.
    if (std::int64_t(index) > std::int64_t(maxNIndex) || !NArray || !NArray[index]) {
        UserError::Report("void Map::AddLocalVariable(unsigned int index)", "The local variable %d cannot be found.",
                          int(index));
        return;
    }
    // The previous local data is deleted and replaced by a clone the map owns.
    delete localVariable;
    localVariable = NArray[index]->Clone();
    localDataIndex = std::int32_t(index);
}

// Clears the texts of every map in the current level; with no level it does nothing.
void Map::ClearVariableMapList() {
    if (!gNode) return;
    for (node* n = gNode->Maps().Head(); !n->EOList(); n = n->Next()) static_cast<Map*>(n)->textVariables.Clear();
}

// Answers the first map of that name in the level's list; a null name or no level is reported with
// an empty name.
Map* Map::Search(const char* name) {
    if (gNode && name) {
        for (node* n = gNode->Maps().Head(); !n->EOList(); n = n->Next())
            if (std::strcmp(static_cast<Map*>(n)->name, name) == 0) return static_cast<Map*>(n);
    }
    UserError::Report("Map* Map::Search(char *)", "Map %s not found.", name ? name : "");
    return nullptr;
}

void Map::Use(const char* name) {
    if (gNode && name) {
        for (node* n = gNode->Maps().Head(); !n->EOList(); n = n->Next()) {
            Map* map = static_cast<Map*>(n);
            // Only unused maps match, so each call with the same name takes the next unused one,
            // and reports once none is left.
            if (map->unused && std::strcmp(map->name, name) == 0) {
                map->unused = false;
                return;
            }
        }
    }
    UserError::Report("void Map::Use(char *)", "Map %s not found.", name ? name : "");
}

Map* Map::CreateMap() {
    // Master maps and maps with no level are not copied.
    if ((mapType != StandardMap && mapType != WrappedMap) || !gNode) return nullptr;
    Map* copy = new Map(*this);
    // On success the level node keeps the copy; if it refuses, the copy is deleted here.
    if (gNode->Add(copy)) return copy;
    delete copy;
    return nullptr;
}

// --- collision grid ---

void Map::SetShapeDestroyedHook(ShapeDestroyedHook hook) { shapeDestroyedHook = hook; }

void Map::SpacePartitionGridSize(unsigned int size) {
    // Each axis covers the larger of bitmap and world, so shapes beyond the bitmap but inside the
    // world are indexed: a 640-wide bitmap in a 2000-wide world gives 2000.
    LayOutGrid(size, std::max(width, WorldSide(LevelWorldWidth())), std::max(height, WorldSide(LevelWorldHeight())));
}

void Map::LayOutGrid(unsigned int size, std::uint32_t coveredWidth, std::uint32_t coveredHeight) {
    gridLaidOut = true;
    // Sizes below 64 become 64, odd ones go up by one (101 gives 102), and the result is capped at
    // 1 << 30.
    std::uint64_t s = size < 64 ? 64 : size;
    if (s % 2) ++s;
    cellSize = std::uint32_t(std::min<std::uint64_t>(s, 1u << 30));
    collisionWidth = coveredWidth;
    collisionHeight = coveredHeight;
    // One cell more than the division: width 2000 with cell 128 gives 16 columns, and width 1280
    // gives 11, the last holding shapes on the right border at 1280.
    gridColumns = collisionWidth < cellSize ? 1 : std::int32_t(collisionWidth / cellSize + 1);
    gridRows = collisionHeight < cellSize ? 1 : std::int32_t(collisionHeight / cellSize + 1);
    // InitGrid empties and resizes the cells, then InitCollision refills them from the master
    // list.
    InitGrid();
    // Shapes added before this call go into the new cells rather than vanish.
    InitCollision();
}

// Without a grid a shape lies in no cell and nothing collides with it. The
// placeholder map (no bitmap) stays without one.
void Map::LayOutDefaultGridIfNone() {
    // The current cellSize is used. Once a layout has run, even one that left the grid empty, no
    // default is tried again.
    if (gridLaidOut || HasGrid() || width == 0 || height == 0) return;
    SpacePartitionGridSize(cellSize);
}

void Map::DestroyGrid() {
    // Cell contents change, so whatever MapShapeIndex holds for this map is dropped first.
    world::MapShapeIndex::Forget(*this);
    for (auto& column : grid)
        for (auto& cell : column)
            if (cell) DestroyShapes(*cell);
    grid.clear();
}

void Map::InitGrid() {
    DestroyGrid();
    // Counts are multiplied in int64; a grid over MaxGridCells, or with a count below 1, stays
    // empty, and AddToCells then files nothing.
    if (std::int64_t(gridColumns) * std::int64_t(gridRows) > MaxGridCells || gridColumns < 1 || gridRows < 1) return;
    // A cell's list is made when a shape first lies in it: a grid of a
    // large world is mostly empty cells, each then one null pointer.
    grid.resize(std::size_t(gridColumns));
    for (auto& column : grid) column.resize(std::size_t(gridRows));
}

// Null outside the grid and also for a cell no shape has reached, so callers must handle null.
List* Map::Cell(int i, int j) {
    if (i < 0 || j < 0 || std::size_t(i) >= grid.size() || std::size_t(j) >= grid[std::size_t(i)].size())
        return nullptr;
    return grid[std::size_t(i)][std::size_t(j)].get();
}

// Each axis spans the shape's extent padded by the radius (0 for segments); CellRange gives
// candidate cells, the exact test keeps the touched ones, and each gets its own clone. A circle at
// (200, 100) with radius 30 and cell 128 tries cells 0 to 1 on both axes but lands only in (1, 0)
// and (1, 1).
void Map::AddToCells(const CollisionData& shape) {
    if (grid.empty()) return;
    world::MapShapeIndex::Forget(*this);
    const float size = float(cellSize);
    float x1, y1, x2, y2, radius = 0;
    const bool segment = shape.Type() == CollisionData::SegmentKind;
    if (segment) {
        const auto& s = static_cast<const CollisionSegment&>(shape);
        x1 = s.OriginX();
        y1 = s.OriginY();
        // The far end of a segment is its origin plus direction times magnitude on each axis.
        x2 = s.OriginX() + s.DirectionX() * s.MagnitudeX();
        y2 = s.OriginY() + s.DirectionY() * s.MagnitudeY();
    } else {
        const auto& c = static_cast<const CollisionCircle&>(shape);
        radius = c.Radius();
        x1 = x2 = c.OriginX();
        y1 = y2 = c.OriginY();
    }
    int i0, i1, j0, j1;
    if (!CellRange(std::min(x1, x2) - radius, std::max(x1, x2) + radius, cellSize, gridColumns, i0, i1)) return;
    if (!CellRange(std::min(y1, y2) - radius, std::max(y1, y2) + radius, cellSize, gridRows, j0, j1)) return;
    // CellRange clamps to count - 1, and InitGrid sized the grid by the same counts.
    QEL_ASSERT(std::size_t(i1) < grid.size() && std::size_t(j1) < grid[0].size());
    for (int i = i0; i <= i1; ++i) {
        for (int j = j0; j <= j1; ++j) {
            const float left = float(i) * size, top = float(j) * size;
            const bool touches = segment ? SegmentIntersectsRect(x1, y1, x2, y2, left, top, left + size, top + size)
                                         : CircleIntersectsRect(x1, y1, radius, left, top, left + size, top + size);
            if (!touches) continue;
            qel::Owned<List>& cell = grid[std::size_t(i)][std::size_t(j)];
            if (!cell) cell = std::make_unique<List>();
            cell->add(shape.Clone());
        }
    }
}

void Map::AddCollisionData(CollisionSegment segment) {
    // A segment of zero length is dropped without being stored.
    if (segment.MagnitudeX() == 0.0f && segment.MagnitudeY() == 0.0f) return;
    LayOutDefaultGridIfNone();
    shapes.add(segment.Clone());
    AddToCells(segment);
}

void Map::AddCollisionData(CollisionCircle circle) {
    LayOutDefaultGridIfNone();
    // A circle of any radius, zero included, is stored; the master list and each touched cell hold
    // separate clones.
    shapes.add(circle.Clone());
    AddToCells(circle);
}

void Map::RemoveCollisionData(unsigned int id, unsigned int kind) {
    // With an empty master list or a kind above 2, nothing is removed from cells either.
    if (shapes.Count() == 0 || kind > 2) return;
    RemoveMatching(shapes, int(id), kind);
    world::MapShapeIndex::Forget(*this);
    for (auto& column : grid)
        for (auto& cell : column)
            if (cell) RemoveMatching(*cell, int(id), kind);
}

// Cells are emptied but stay allocated; every master shape is then filed again under the current
// grid.
void Map::InitCollision() {
    world::MapShapeIndex::Forget(*this);
    for (auto& column : grid)
        for (auto& cell : column)
            if (cell) DestroyShapes(*cell);
    for (node* n = shapes.Head(); !n->EOList(); n = n->Next()) AddToCells(*static_cast<const CollisionData*>(n));
}

void Map::ShowMapCollision(unsigned long colour) {
    GeometricsDrawn draw;
    for (node* n = shapes.Head(); !n->EOList(); n = n->Next()) {
        const auto* shape = static_cast<const CollisionData*>(n);
        if (shape->Type() == CollisionData::SegmentKind) {
            const auto* s = static_cast<const CollisionSegment*>(shape);
            // Each shape is drawn shifted by the map's world position, from its origin to origin
            // plus magnitude times direction.
            draw.Line(s->OriginX() + worldX, s->OriginY() + worldY,
                      s->OriginX() + s->MagnitudeX() * s->DirectionX() + worldX,
                      s->OriginY() + s->MagnitudeY() * s->DirectionY() + worldY, colour);
        } else {
            const auto* c = static_cast<const CollisionCircle*>(shape);
            draw.Circle(c->OriginX() + worldX, c->OriginY() + worldY, c->Radius(), colour);
        }
    }
}

// --- display ---

void Map::DisplayMap() {
    (this->*display)();
    // display is the routine chosen for the map's kind; the collision overlay is drawn over the
    // bitmap in white.
    if (showCollision) ShowMapCollision(0xFFFFFFul);
}

void Map::Blit(const QelRect& destination, const QelRect& source) {
    if (!pBackBuffer || !surface) return;
    const std::uint32_t flags = (blitFlags & BlitKeySource) ? qel::BlitSourceKey : qel::BlitNone;
    // Only a lost surface leads to a restore and a single retry; the pointers are checked again
    // after RestoreSurfaces.
    if (pBackBuffer->Blit(destination, *surface, source, flags) != qel::BlitResult::Lost) return;
    RestoreSurfaces();
    if (pBackBuffer && surface) pBackBuffer->Blit(destination, *surface, source, flags);
}

void Map::DisplayMasterMap() {
    const QelRect view = LevelViewPort().IntWorldRect();
    // The part of the bitmap under the view, copied to the screen origin: a 640 x 480 view at
    // (100, 50) over a 2000 x 1000 bitmap copies (100, 50, 740, 530) to (0, 0, 640, 480).
    const QelRect part = IntersectRects(bitmapRect, view);
    if (RectIsEmpty(part) || !visible || _IsSuspended) return;
    Blit(QelRect{0, 0, part.right - part.left, part.bottom - part.top}, part);
}

void Map::UpdateStandardMap() {
    const ViewPort& view = LevelViewPort();
    const ScrollDelta delta = view.CurrentDeltaScroll();
    float dx = 0, dy = 0;
    // Either ratio being non-zero makes the map follow the scroll delta; otherwise it moves at
    // constant speed. An axis whose maxWorld is 0 does not move.
    if (scrollRatioX != 0.0f || scrollRatioY != 0.0f) {
        if (maxWorldX != 0) dx = delta.x * scrollRatioX;
        if (maxWorldY != 0) dy = delta.y * scrollRatioY;
    } else {
        if (maxWorldX != 0) dx = speedX;
        if (maxWorldY != 0) dy = speedY;
    }
    if (maxWorldX != 0) {
        // The move is cut to stay within 0 and maxWorld: maxWorldX 1360, worldX 1350 and dx 20
        // give dx 10.
        if (worldX + dx < 0)
            dx = -worldX;
        else if (worldX + dx >= float(maxWorldX))
            dx = float(maxWorldX) - worldX;
    }
    if (maxWorldY != 0) {
        if (worldY + dy < 0)
            dy = -worldY;
        else if (worldY + dy >= float(maxWorldY))
            dy = float(maxWorldY) - worldY;
    }
    worldX += dx;
    worldY += dy;
    viewportX = worldX - view.WorldXPos();
    viewportY = worldY - view.WorldYPos();
    const std::int32_t ix = RoundHalfTowardZero(viewportX), iy = RoundHalfTowardZero(viewportY);
    // The bitmap placed at its rounded screen offset, then cut by the display rectangle.
    placedRect = OffsetRect(bitmapRect, ix, iy);
    QelRect clip = displayRect;
    if (!fixedToViewport)
        clip = OffsetRect(clip, -std::int64_t(RoundHalfTowardZero(view.WorldXPos())),
                          -std::int64_t(RoundHalfTowardZero(view.WorldYPos())));
    destinationRect = IntersectRects(placedRect, clip);
    // Moving the destination back by the offset indexes the bitmap: offset -100 and destination
    // left 0 give source left 100. An empty destination keeps the old source, which
    // DisplayStandardMap never uses.
    if (!RectIsEmpty(destinationRect)) sourceRect = OffsetRect(destinationRect, -std::int64_t(ix), -std::int64_t(iy));
}

void Map::DisplayStandardMap() {
    // A paused map keeps its last rectangles and is still drawn.
    if (!pause) UpdateStandardMap();
    if (!visible || _IsSuspended || RectIsEmpty(destinationRect)) return;
    const ViewPort& view = LevelViewPort();
    const QelRect screen{0, 0, TruncToInt32(view.Width()), TruncToInt32(view.Height())};
    // Drawn only when the destination meets the screen from (0, 0) to the truncated view size.
    if (RectsOverlap(destinationRect, screen)) Blit(destinationRect, sourceRect);
}

void Map::UpdateWrappedMap() {
    const ViewPort& view = LevelViewPort();
    const ScrollDelta delta = view.CurrentDeltaScroll();
    // The offset accumulates scroll and speed each frame without bounds; the wrapping object folds
    // it into pieces.
    viewportX += delta.x * scrollRatioX + speedX;
    viewportY += delta.y * scrollRatioY + speedY;
    if (wrapping)
        wrapping->SetOffset(RoundHalfTowardZero(viewportX), RoundHalfTowardZero(viewportY), view.WorldXPos(),
                            view.WorldYPos());
}

void Map::DisplayWrappedMap() {
    if (!pause) UpdateWrappedMap();
    if (!visible || _IsSuspended || !wrapping) return;
    const QelRect* sources = wrapping->SourceList();
    const QelRect* destinations = wrapping->DestinationList();
    // Each source rectangle is copied to its paired destination, PieceCount pairs in all.
    for (std::uint32_t i = 0; i < wrapping->PieceCount(); ++i) Blit(destinations[i], sources[i]);
}

void Map::SetRoutineFromType() {
    switch (mapType) {
        case MasterMap: display = &Map::DisplayMasterMap; break;
        case StandardMap: display = &Map::DisplayStandardMap; break;
        case WrappedMap: display = &Map::DisplayWrappedMap; break;
        // A kind outside the three draws nothing.
        default: display = &Map::DummyDisplay; break;
    }
}

// --- record ---

template <class Walk, class... Self>
void Map::Fields(Walk& walk, Self&... self) {
    // Writer, reader and copier visit the fields in this order, so it is the record layout: adding
    // or moving a field changes the saved format. For the copier self is the destination then the
    // source, and FirstOf is the destination.
    walk(self.behavior...);
    walk(self.id...);
    walk(self.name...);
    walk(self.fileName...);
    // A bitmap outside the maps folder is corrupt data, never opened.
    walk.Corrupt(!IsConfinedAssetName(qel::FirstOf(self...).fileName));
    walk(self.isMasterMap...);
    walk(self.height...);
    walk(self.width...);
    // A side above MaxBitmapSide marks the record corrupt.
    walk.Corrupt(qel::FirstOf(self...).width > MaxBitmapSide || qel::FirstOf(self...).height > MaxBitmapSide);
    walk(self.gridRows...);
    walk(self.gridColumns...);
    walk(self.worldX...);
    walk(self.worldY...);
    walk(self.viewportX...);
    walk(self.viewportY...);
    walk(self.maxWorldX...);
    walk(self.maxWorldY...);
    walk(self.zOrder...);
    walk(self.visible...);
    walk(self.scrollRatioX...);
    walk(self.scrollRatioY...);
    walk(self.speedX...);
    walk(self.speedY...);
    walk(self.transparencyColor...);
    walk(self.bitmapRect...);
    walk(self.placedRect...);
    walk(self.sourceRect...);
    walk(self.destinationRect...);
    walk(self.displayRect...);
    walk(self.fixedToViewport...);
    walk(self.pause...);
    walk(self.blitFlags...);
    // Each Step gives a write, a read and a copy form. This one writes nothing; on reading, the
    // bitmap is loaded once the fields above are in, and the copier leaves it to the copy
    // constructor.
    walk.Step([](File&, Map&) {},
              [](File& f, Map& m) {
                  if (!f.HasError()) m.LoadMap();  // a missing bitmap leaves the map undrawn
                  return true;
              },
              [](Map&, const Map&) {}, self...);
    // The kind is stored as int32; reading it also picks the display routine, and copying takes
    // the routine as it is.
    walk.Step([](File& f, Map& m) { f.Write(std::int32_t(m.mapType)); },
              [](File& f, Map& m) {
                  std::int32_t type = 0;
                  f.Read(type);
                  // A kind the constructor never set up loads as it was saved: drawn by nothing.
                  m.mapType = MapType(type);
                  m.SetRoutineFromType();
                  return true;
              },
              [](Map& to, const Map& from) {
                  to.mapType = from.mapType;
                  to.display = from.display;
              },
              self...);
    walk(self.reserved...);
    walk(self.alarmCount...);
    walk(self.alarmMaximum...);
    walk(self.showCollision...);
    // Reading goes through ReadGrid, which lays the grid out again; copying duplicates each
    // allocated cell's list.
    walk.Step([](File& f, Map& m) { f.Write(m.cellSize); }, [](File& f, Map& m) { return m.ReadGrid(f); },
              [](Map& to, const Map& from) {
                  to.cellSize = from.cellSize;
                  if (!from.HasGrid() || from.cellSize == 0) return;
                  to.grid.resize(from.grid.size());
                  for (std::size_t i = 0; i < to.grid.size(); ++i) {
                      to.grid[i].resize(from.grid[i].size());
                      for (std::size_t j = 0; j < to.grid[i].size(); ++j)
                          if (from.grid[i][j]) to.grid[i][j] = std::make_unique<List>(*from.grid[i][j]);
                  }
              },
              self...);
    walk(self.unused...);
    // This step follows the grid step, so InitCollision finds the cells already laid out. Text
    // variables are never saved and start empty after a load.
    walk.Step(
        [](File& f, Map& m) {
            m.alarms.Save(f);
            m.shapes.Save(f);
        },
        [](File& f, Map& m) {
            // A foreign element is refused while reading: deleting it afterwards
            // would leave the file's id table pointing at freed memory.
            m.alarms.LoadOnly<Alarm>(f);
            m.shapes.LoadOnly<CollisionData>(f);
            if (!f.HasError()) m.InitCollision();
            m.textVariables.Clear();
            return true;
        },
        [](Map& to, const Map& from) {
            to.alarms = from.alarms;
            to.shapes = from.shapes;
            to.textVariables = from.textVariables;
        },
        self...);
    walk.Step(
        [](File& f, Map& m) {
            // A flag, then a fixed-size byte record when there is a wrapping object.
            f.Write(m.wrapping != nullptr);
            if (!m.wrapping) return;
            std::uint8_t bytes[WrappingAlgorithme::kRecordSize];
            m.wrapping->ToBytes(bytes);
            f.Write(bytes, int(sizeof bytes));
        },
        [](File& f, Map& m) {
            bool hasWrapping = false;
            f.Read(hasWrapping);
            m.wrapping.reset();
            if (!hasWrapping) return true;
            std::uint8_t bytes[WrappingAlgorithme::kRecordSize] = {};
            f.Read(bytes, int(sizeof bytes));
            auto loaded = std::make_unique<WrappingAlgorithme>();
            // A record FromBytes refuses marks the file in error and leaves no wrapping object.
            if (loaded->FromBytes(bytes))
                m.wrapping = std::move(loaded);
            else
                f.SetError();
            return true;
        },
        [](Map& to, const Map& from) {
            if (from.wrapping) to.wrapping = std::make_unique<WrappingAlgorithme>(*from.wrapping);
        },
        self...);
    walk.Step(
        [](File& f, Map& m) {
            f.Write(m.localDataIndex);
            f.Write(m.localVariable);
        },
        [](File& f, Map& m) {
            // The index and the node are read before the old local data is freed.
            f.Read(m.localDataIndex);
            node* data = nullptr;
            f.Read(data);
            delete m.localVariable;
            m.localVariable = nullptr;
            // The local data becomes the map's own: one another owner took is refused.
            if (f.Claim(data)) m.localVariable = data;
            return true;
        },
        [](Map& to, const Map& from) {
            to.localVariable = from.localVariable ? from.localVariable->Clone() : nullptr;
            // Without local data the copy's index is -1.
            to.localDataIndex = from.localVariable ? from.localDataIndex : -1;
        },
        self...);
    // Derived from the bitmap when it is laid out, never saved.
    walk.Unsaved(self.collisionHeight...);
    walk.Unsaved(self.collisionWidth...);
}

void Map::Save(File& file) {
    // Writes the fields in the order Fields walks them.
    qel::FieldWriter writer(file);
    Fields(writer, *this);
}

void Map::Load(File& file) {
    // The shapes are about to be replaced, so the index's hold on this map is dropped first.
    world::MapShapeIndex::Forget(*this);
    qel::FieldReader reader(file);
    Fields(reader, *this);
    if (file.HasError()) {
        // A corrupt record leaves a map that draws nothing and collides with nothing.
        display = &Map::DummyDisplay;
        // Grid, shapes and wrapping are all cleared, so the map also collides with nothing.
        DestroyGrid();
        DestroyShapes(shapes);
        wrapping.reset();
    }
}

// The grid comes back as it was saved. A map whose grid was never laid out
// saved the constructor's 1 x 1, which its size need not give: it keeps those
// counts and stays without a grid. Other counts than these two are corrupt.
bool Map::ReadGrid(File& file) {
    // A failed read leaves no grid and cellSize 128; the file already holds the error, which Load
    // then handles.
    std::uint32_t savedCellSize = 0;
    file.Read(savedCellSize);
    if (file.HasError()) {
        DestroyGrid();
        cellSize = 128;
        return true;
    }
    // The counts read earlier in the record, before any layout changes them.
    const std::int32_t savedRows = gridRows, savedColumns = gridColumns;
    // World coverage is tried first: cell 128 with a 2000 x 1000 world gives 16 columns and 8
    // rows.
    SpacePartitionGridSize(savedCellSize);
    // A save from before grids covered the world laid them over the bitmap.
    if (gridRows != savedRows || gridColumns != savedColumns) LayOutGrid(savedCellSize, width, height);
    if (gridRows != savedRows || gridColumns != savedColumns) {
        DestroyGrid();
        gridRows = savedRows;
        gridColumns = savedColumns;
        // Only a 1 x 1 mismatch is accepted; any other marks the file in error, while the function
        // still answers true.
        if (savedRows != 1 || savedColumns != 1) file.SetError();
    }
    return true;
}
