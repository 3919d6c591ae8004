// SPDX-License-Identifier: Zlib
/// \file
/// One background layer of a level: a bitmap drawn behind or between the sprites
/// (master, standard or wrapped), carrying the level's collision shapes in a grid
/// of square cells, its trigger zones, a behaviour, local data and the texts shown
/// on it.
#pragma once
#include <cstdint>
#include <vector>
#include "../QelExport.h"
#include "../foundation/Array.h"
#include "../foundation/Create.h"
#include "../foundation/List.h"
#include "../foundation/Node.h"
#include "../foundation/Owned.h"
#include "../foundation/String.h"
#include "../foundation/Types.h"
#include "../logic/Behavior.h"

class Alarm;
class CollisionData;
class CollisionCircle;
class CollisionSegment;
class Variable;
class WrappingAlgorithme;
namespace qel {
class Surface;
}

/// One background layer of a level: a bitmap drawn behind or between the sprites, with the level's collision shapes in
/// a grid of square cells, its trigger zones (alarms), a behaviour and the texts shown on it. Build one, then hand it
/// to GameNode::Add, which keeps a copy.
class QEL_API Map : public node {
public:
    /// The kind of map: the level's main layer (its pixel x, y is world point x, y), a layer with its own world
    /// position moved by parallax or speed, or a bitmap repeated inside a screen rectangle.
    enum MapType : std::int32_t { MasterMap = 0, StandardMap = 1, WrappedMap = 2 };

    /// Blit flag: wait for the blitter.
    static constexpr std::uint32_t BlitWait = 0x1000000;
    /// Blit flag: skip pixels of the transparency colour.
    static constexpr std::uint32_t BlitKeySource = 0x8000;
    /// Bounds a loaded record must keep: larger ones are corrupt.
    static constexpr std::uint32_t MaxBitmapSide = 1u << 16;
    /// Enough cells for the largest bitmap at the smallest cell size.
    static constexpr std::int64_t MaxGridCells = std::int64_t(MaxBitmapSide / 64 + 1) * (MaxBitmapSide / 64 + 1);

    Map();
    /// A map of the bitmap file (in "Art Assets/Maps") of the given kind: zOrder orders the maps, worldX, worldY place
    /// a standard map in world pixels, displayRect is the screen rectangle (world rectangle unless fixedToViewport) a
    /// standard or wrapped map is drawn in. A missing or unreadable bitmap, or a master map smaller than the viewport,
    /// ends the program with a message.
    Map(const char* name, const char* file, MapType type, int zOrder, int worldX, int worldY, bool fixedToViewport,
        QelRect displayRect);
    /// A copy with its own grid and one more reference on the shared bitmap.
    Map(const Map& other);
    Map& operator=(const Map&) = delete;
    ~Map() override;

    /// Makes an empty map for the loader; the caller owns it.
    static node* CreateObject();
    /// Registers the class under "Map".
    static CREATE cr;
    node* Clone() const override;
    void Load(File& file) override;
    void Save(File& file) override;
    const char* ClassName() const override { return "Map"; }

    // --- properties ---
    /// The id the level gave the map (1, 2, ... in the order added).
    ///@{
    int Id() const { return id; }
    void Id(int v) { id = v; }
    ///@}
    /// The name Search() finds the map by; a null text is ignored.
    ///@{
    const char* Name() const { return name; }
    void Name(const char* text);
    ///@}
    /// The bitmap's file name.
    const char* FileName() const { return fileName; }
    /// Whether the map is drawn.
    ///@{
    bool Visible() const { return visible; }
    void Visible(bool v) { visible = v; }
    ///@}
    /// Parallax factors applied to the viewport's scroll.
    ///@{
    float ScrollRatioX() const { return scrollRatioX; }
    float ScrollRatioY() const { return scrollRatioY; }
    void ScrollRatioX(float v) { scrollRatioX = v; }
    void ScrollRatioY(float v) { scrollRatioY = v; }
    ///@}
    /// The map's own movement, in pixels per frame.
    ///@{
    float SpeedX() const { return speedX; }
    float SpeedY() const { return speedY; }
    void SpeedX(float v) { speedX = v; }
    void SpeedY(float v) { speedY = v; }
    ///@}
    /// Takes effect at the next LoadMap.
    unsigned long TransparencyColor() const { return transparencyColor; }
    /// The colour key (COLORREF) of the bitmap.
    void TransparencyColor(unsigned long colour) { transparencyColor = std::uint32_t(colour); }
    /// Skips pixels of the transparency colour when drawing.
    ///@{
    bool UseTransparency() const { return (blitFlags & BlitKeySource) != 0; }
    void UseTransparency(bool on) { blitFlags = on ? BlitWait | BlitKeySource : BlitWait; }
    ///@}
    /// A paused map is drawn but neither scrolls nor runs its behaviour.
    ///@{
    bool Pause() const { return pause; }
    void Pause(bool v) { pause = v; }
    ///@}
    /// An unused map is skipped by the frame: no behaviour, no drawing, no sprites.
    ///@{
    bool Unused() const { return unused; }
    void Unused(bool v) { unused = v; }
    ///@}
    /// The most alarms the map takes (values below 1 store 0).
    ///@{
    int AlarmMaximum() const { return alarmMaximum; }
    void AlarmMaximum(int v) { alarmMaximum = v < 1 ? 0 : v; }
    ///@}
    /// Draws the map's collision shapes after its bitmap.
    ///@{
    void ShowMapCollision(bool on) { showCollision = on; }
    bool ShowsMapCollision() const { return showCollision; }
    ///@}
    /// The bitmap's width in pixels.
    unsigned int Width() const { return width; }
    /// The bitmap's height in pixels.
    unsigned int Height() const { return height; }
    /// True for the level's master map.
    bool IsMasterMap() const { return isMasterMap; }
    /// The z-order given at construction.
    int ZOrder() const { return zOrder; }
    /// Alarms added so far.
    int AlarmCount() const { return alarmCount; }
    /// The kind of map.
    MapType Type() const { return mapType; }
    /// The blit flags (BlitWait, and BlitKeySource with transparency).
    std::uint32_t BlitFlags() const { return blitFlags; }
    /// The bitmap's surface (shared by maps of the same file and colour key).
    qel::Surface* Surface() const { return surface; }
    /// The wrapping of a wrapped map, else null.
    const WrappingAlgorithme* Wrapping() const { return wrapping.get(); }

    // --- position ---
    /// A standard map's world position in pixels; 0 for a master map; a wrapped map reports and answers 0.
    ///@{
    float WorldPositionX();
    float WorldPositionY();
    ///@}
    /// Sets a standard map's world position; other kinds ignore it.
    ///@{
    void WorldPositionX(float x);
    void WorldPositionY(float y);
    ///@}
    /// Moves a standard map by d pixels along X, stopping at limit.
    ///@{
    void WorldPositionXInc(float d, float limit);
    void WorldPositionXDec(float d, float limit);
    ///@}
    /// Moves a standard map by d pixels along Y, stopping at limit.
    ///@{
    void WorldPositionYInc(float d, float limit);
    void WorldPositionYDec(float d, float limit);
    ///@}
    /// Where the bitmap's top-left corner lies on the screen, in pixels (nearest, halves toward zero); a wrapped map
    /// reports and answers 0.
    ///@{
    int ViewPortX();
    int ViewPortY();
    ///@}
    /// The viewport offset as stored (no rounding, no report).
    float ViewPortOffsetX() const { return viewportX; }
    /// The viewport offset along Y as stored.
    float ViewPortOffsetY() const { return viewportY; }

    // --- bitmap ---
    /// Loads the bitmap (shared with maps of the same file and colour key); a failure leaves no surface.
    void LoadMap();
    /// Releases the map's reference on its bitmap.
    void FreeMap();

    // --- alarms, local data, texts, behaviour ---
    /// Adds a trigger zone, which the map then owns, with the next alarm id; always true.
    bool Add(Alarm* alarm);
    /// Adds a copy of the trigger zone.
    bool Add(Alarm alarm);
    /// Gives the map a copy of the local-data prototype index; an index without one is reported.
    void AddLocalVariable(unsigned int index);
    /// The map's local-data object (owned by the map).
    node* LocalData() const { return localVariable; }
    /// The local-data prototype index, -1 without one.
    std::int32_t LocalDataIndex() const { return localDataIndex; }
    /// Empties every map's list of texts shown on it.
    static void ClearVariableMapList();
    /// The texts shown on the map (not owned).
    Array<Variable*>& TextVariables() { return textVariables; }
    /// The map's behaviour, run every frame with the map as owner.
    Behavior& GetBehavior() { return behavior; }
    /// The map's trigger zones (owned).
    List& Alarms() { return alarms; }
    /// Every collision shape of the map, newest first (owned).
    List& Shapes() { return shapes; }

    // --- finding and re-using maps of the current level ---
    /// The first map of the current level with that name; reports when there is none and answers null.
    static Map* Search(const char* name);
    /// Marks the unused map of that name in use again; reports when there is none.
    void Use(const char* name);
    /// Adds a copy of this standard or wrapped map to the current level and answers it; null for a master map or when
    /// refused.
    Map* CreateMap();

    // --- collision grid ---
    /// Lays the collision grid out in square cells of size pixels (at least 64, rounded up to even) over the map and
    /// the level's world. Call it before adding shapes: a shape goes only into the cells that exist when it is added.
    void SpacePartitionGridSize(unsigned int size);
    /// The cell size in pixels.
    unsigned int SpacePartitionGridSize() const { return cellSize; }
    /// Makes a new, empty grid of the current cell counts.
    void InitGrid();
    /// Adds a copy of the segment (in map pixels) to the shapes and the cells it touches; a zero-length segment is
    /// ignored. It blocks one side only: see CollisionSegment's constructor.
    /// A map given no grid gets the default one (cells of 128, over the map
    /// and the level's world) with its first shape, so its shapes collide.
    void AddCollisionData(CollisionSegment segment);
    /// Adds a copy of the circle (in map pixels) to the shapes and the cells it touches.
    void AddCollisionData(CollisionCircle circle);
    /// kind 0: segments and circles, 1: segments, 2: circles; others: nothing.
    void RemoveCollisionData(unsigned int id, unsigned int kind);
    /// Refills the cells from the shape list (after loading).
    void InitCollision();
    /// Draws every shape in the COLORREF colour.
    void ShowMapCollision(unsigned long colour);
    /// Cells across the grid.
    int GridColumns() const { return gridColumns; }
    /// Cells down the grid.
    int GridRows() const { return gridRows; }
    /// The map area the grid covers: the larger of the bitmap and the level's
    /// world when the grid was laid out, so a small bitmap under a wide, still
    /// level keeps its floors beyond the bitmap's edge.
    unsigned int CollisionWidth() const { return collisionWidth; }
    /// See CollisionWidth().
    unsigned int CollisionHeight() const { return collisionHeight; }
    /// True once the grid is laid out.
    bool HasGrid() const { return !grid.empty(); }
    /// The shapes of cell (i, j); null outside the grid, when there is none, or when no shape lies in the cell. Read
    /// them only: the map's own functions change its cells, and the collision tests keep an index of them.
    List* Cell(int i, int j);

    /// Called with every shape copy the map destroys while the level runs, so
    /// that whoever still points at it (a sprite's list of map shapes hit) can
    /// drop the pointer first.
    using ShapeDestroyedHook = void (*)(const CollisionData* shape);
    /// Sets the hook called with every shape copy the map destroys (null: none).
    static void SetShapeDestroyedHook(ShapeDestroyedHook hook);

    // --- display ---
    /// Draws the map for this frame, as its kind does; the engine calls it.
    void DisplayMap();
    /// Draws nothing (a map without a kind).
    void DummyDisplay() {}
    /// Draws a master, standard or wrapped map.
    ///@{
    void DisplayMasterMap();
    void DisplayStandardMap();
    void DisplayWrappedMap();
    ///@}
    /// Scrolls a standard or wrapped map for this frame.
    ///@{
    void UpdateStandardMap();
    void UpdateWrappedMap();
    ///@}

private:
    using DisplayRoutine = void (Map::*)();

    void Init();
    void InitMasterMap(const char* name, const char* file, int zOrder);
    void InitStandardMap(const char* name, const char* file, int zOrder, int x, int y, bool fixed, QelRect rect);
    void InitWrappedMap(const char* name, const char* file, int zOrder, int x, int y, bool fixed, QelRect rect);
    void LoadBitmapOrExit(const char* target);
    void ReadSurfaceSize();
    /// Sets the cell size and lays out cells over that map area.
    void LayOutGrid(unsigned int size, std::uint32_t coveredWidth, std::uint32_t coveredHeight);
    void LayOutDefaultGridIfNone();
    /// Every field of the saved record, in file order, for saving, loading and
    /// copying alike (see foundation/FieldWalk.h).
    template <class Walk, class... Self>
    static void Fields(Walk& walk, Self&... self);
    bool ReadGrid(File& file);
    void SetRoutineFromType();
    void DestroyGrid();
    void AddToCells(const CollisionData& shape);
    void Blit(const QelRect& destination, const QelRect& source);

    qel::Surface* surface = nullptr;
    qel::Owned<WrappingAlgorithme> wrapping;
    std::int32_t id = 0;
    String name;
    String fileName;
    bool isMasterMap = false;
    std::uint32_t height = 0, width = 0;
    std::int32_t gridRows = 1, gridColumns = 1;
    std::uint32_t collisionHeight = 0, collisionWidth = 0;
    float worldX = 0, worldY = 0;
    float viewportX = 0, viewportY = 0;
    std::int32_t maxWorldX = 0, maxWorldY = 0;
    std::int32_t zOrder = 0;
    bool visible = true;
    float scrollRatioX = 0, scrollRatioY = 0;
    float speedX = 0, speedY = 0;
    std::uint32_t transparencyColor = 0;
    QelRect bitmapRect{}, placedRect{}, sourceRect{}, destinationRect{}, displayRect{};
    bool fixedToViewport = true;
    bool pause = false;
    std::uint32_t blitFlags = BlitWait;
    MapType mapType = StandardMap;
    std::int32_t localDataIndex = -1;
    bool reserved = false;
    DisplayRoutine display = &Map::DummyDisplay;
    std::int32_t alarmCount = 0;
    std::int32_t alarmMaximum = 512;
    bool showCollision = false;
    std::uint32_t cellSize = 128;
    bool unused = false;
    List alarms;
    List shapes;
    /// grid[i][j]: column i, row j.
    std::vector<std::vector<qel::Owned<List>>> grid;
    bool gridLaidOut = false;  // by the game, a load, or the default
    Array<Variable*> textVariables;
    Behavior behavior;
};
