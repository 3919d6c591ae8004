// SPDX-License-Identifier: Zlib
/// \file
/// The engine's game object: an instance of an actor placed on a map of the
/// current level, with its animation, position, motion, collision state,
/// behaviour, local variables and saved record.
#pragma once
#include <cstddef>
#include <cstdint>
#include "../QelExport.h"
#include "../foundation/Array.h"
#include "../foundation/Create.h"
#include "../foundation/List.h"
#include "../foundation/Node.h"
#include "../foundation/String.h"
#include "../foundation/Types.h"
#include "../foundation/Variable.h"
#include "../input/KeyState.h"
#include "../logic/Behavior.h"
#include "HitNames.h"
#include "RemoteKeys.h"
#include "../world/CollisionSegment.h"

class Alarm;
class CollisionData;
class FrameElem;
class AnimationElem;
class Map;
class MovementPattern;
class PathStateMachineTraverser;

/// A queued network input record: type (8 frame marker, 9 keys, 10 mouse),
/// size of the data in bytes and the data, owned by the queue.
struct QEL_API _NETMSGQ {
    std::uint8_t type = 0;         ///< 8 frame marker, 9 keys, 10 mouse
    std::uint32_t size = 0;        ///< bytes of data
    std::uint8_t* data = nullptr;  ///< owned by the queue
};

/// The engine's game object: an instance of an actor (from the actor table SpriteList) placed on a map of the current
/// level, with its animation, position, motion, collision, behaviour and local variables. Build one, then hand it to
/// GameNode::Add, which keeps a copy. Positions are in pixels: map positions on the sprite's map (y down), world
/// positions add the map's world position; speeds are in pixels per frame, angles in degrees.
class QEL_API Sprite : public node {
public:
    /// The z-order of the engine's cursor sprite.
    static constexpr std::uint32_t CursorZOrder = 17381;
    /// Number of display lists.
    static constexpr int DisplayListCount = 16;
    /// Number of actor slots (actor indexes 0 to 1000).
    static constexpr int ActorCount = 1001;
    /// Number of hot points per frame.
    static constexpr int HotSpotCount = 5;
    /// Local variables a sprite read from a file may have; real sprites have a
    /// handful, and each one costs a whole Variable.
    static constexpr std::int32_t MaxLocalVariables = 1024;

    /// @name Making, copying and saving
    /// A sprite is built, then handed to GameNode::Add, which keeps a copy.
    /// @{

    Sprite();
    /// A copy of every setting, in no list; the copy's own behaviour, local variables and alarms.
    Sprite(const Sprite& other);
    /// The same as the copy constructor.
    explicit Sprite(Sprite* other);
    ~Sprite() override;
    /// Copies every setting of the source.
    Sprite& operator=(const Sprite& source);

    /// Takes the memory from the sprites' pool.
    static void* operator new(std::size_t size);
    /// Gives the memory back to the pool.
    static void operator delete(void* p, std::size_t size);
    /// Makes an empty sprite for the loader; the caller owns it.
    static node* CreateObject();
    /// Registers the class under "Sprite".
    static CREATE cr;

    node* Clone() const override;
    void Load(File& file) override;
    void Save(File& file) override;
    const char* ClassName() const override { return "Sprite"; }

    /// A copy added to the current level (not a main character); null when
    /// the level refuses it.
    Sprite* CreateSprite();

    /// @}

    /// @name Finding sprites
    /// @{

    /// The first sprite of the current level with that name; reports when there is none and answers null.
    static Sprite* Search(const char* name);
    /// The sprite of the current level with that id; reports when there is none and answers null.
    static Sprite* Search(const int id);
    /// Marks the unused sprite of that name in use again; reports when there is none.
    void Use(const char* name);

    /// @}

    /// @name Local variables and data
    /// @{

    /// The number of local variables the sprite holds (at most MaxLocalVariables;
    /// more is reported, a negative number ignored).
    void VariableNumber(int n);
    /// \copydoc VariableNumber(int n)
    int VariableNumber() const { return variableNumber; }
    /// Gives the sprite a copy of the local-data prototype index; an index without one is reported.
    void AddLocalVariable(unsigned int index);
    /// The sprite's local-data object (owned by the sprite).
    node* LocalData() const { return localVariable; }
    /// The local-data prototype index, -1 without one.
    std::int32_t LocalDataIndex() const { return localDataIndex; }

    /// @}

    /// @name A remote player's keys and mouse (network play)
    /// Another player's input, read from the sprite that player drives.
    /// @{

    /// Network thread: appends the record; the queue takes over its data.
    void AddToQ(_NETMSGQ& message);
    /// Main thread, once a frame: applies and frees the queued records, then
    /// advances the key and button states.
    void HandleQ();
    /// Drops every queued record.
    void ClearQ();
    /// True for a remote player's sprite that takes part in the session.
    bool IsActiveNetworkPlayer() const { return networkPlayer && networkActive; }
    /// Releases every key of the remote player.
    void Keyboard_Reset();
    /// Releases every mouse button of the remote player.
    void Mouse_Reset();
    /// The remote player's key (a scan code) is held down, is up, went down this frame, or did not.
    bool Keyboard_IsPressed(unsigned char key) const;
    /// \copydoc Keyboard_IsPressed(unsigned char key) const
    bool Keyboard_IsNotPressed(unsigned char key) const;
    /// \copydoc Keyboard_IsPressed(unsigned char key) const
    bool Keyboard_IsTriggered(unsigned char key) const;
    /// \copydoc Keyboard_IsPressed(unsigned char key) const
    bool Keyboard_IsNotTriggered(unsigned char key) const;
    /// Presses of the key counted so far; reading restarts the count.
    unsigned int Keyboard_TapCounter(unsigned char key);
    /// Frames the key has been held.
    unsigned int Keyboard_HoldCounter(unsigned char key) const;
    /// No key held, or some key held.
    bool Keyboard_Nothing() const;
    /// \copydoc Keyboard_Nothing() const
    bool Keyboard_Any() const;
    /// The first key held; false when none.
    bool Keyboard_GetKey(unsigned char& key) const;
    /// Buttons 0 to 2; any other button is never pressed nor triggered.
    bool Mouse_IsPressed(unsigned char button) const;
    /// The button is up, went down this frame, did not, or was double-clicked.
    bool Mouse_IsNotPressed(unsigned char button) const;
    /// \copydoc Mouse_IsNotPressed(unsigned char button) const
    bool Mouse_IsTriggered(unsigned char button) const;
    /// \copydoc Mouse_IsNotPressed(unsigned char button) const
    bool Mouse_IsNotTriggered(unsigned char button) const;
    /// \copydoc Mouse_IsNotPressed(unsigned char button) const
    bool Mouse_IsDoubleClicked(unsigned char button) const;
    /// Clicks of the button counted so far; reading restarts the count.
    unsigned int Mouse_TapCounter(unsigned char button);
    /// Frames the button has been held.
    unsigned int Mouse_HoldCounter(unsigned char button) const;
    /// No button held, or some button held.
    bool Mouse_Nothing() const;
    /// \copydoc Mouse_Nothing() const
    bool Mouse_Any() const;
    /// The first button held; false when none.
    bool Mouse_GetKey(unsigned char& button) const;
    /// True when the remote mouse moved this frame.
    bool Mouse_IsMoving() const;
    /// The remote mouse's movement this frame, in pixels.
    int Mouse_RelX() const;
    /// \copydoc Mouse_RelX() const
    int Mouse_RelY() const;
    /// The remote mouse wheel's movement this frame.
    int Mouse_Wheel() const;
    /// The remote mouse's position on the screen, in pixels.
    int Mouse_ViewportX() const { return mouseX; }
    /// \copydoc Mouse_ViewportX() const
    int Mouse_ViewportY() const { return mouseY; }
    /// The remote mouse's position in world pixels.
    int Mouse_WorldX() const { return mouseWorldX; }
    /// \copydoc Mouse_WorldX() const
    int Mouse_WorldY() const { return mouseWorldY; }
    /// True when the remote mouse lies in the rectangle (screen pixels).
    bool Mouse_InRect(QelRect* r) const;
    /// Records kept for a sprite whose queue is not being handled (a paused
    /// or parked player); beyond it the oldest go.
    static constexpr std::size_t MaxQueuedRecords = 1024;

    /// @}

    /// @name Name, visibility, speed, z-order, pause, display list
    /// @{

    /// A reference, so that look-ups by name compare in place.
    const String& Name() const { return name; }
    /// Sets the name Search() finds the sprite by; a null text is ignored.
    void Name(const char* text);
    /// The id the level gave the sprite.
    int Id() const { return id; }
    /// \copydoc Id() const
    void Id(int n) { id = n; }
    /// Whether the sprite is drawn; an invisible sprite still moves and collides.
    bool Visible() const { return visible; }
    /// \copydoc Visible() const
    void Visible(bool on) { visible = on; }
    /// Shows or hides the sprite of that name; reports when there is none.
    void Visible(const char* spriteName, bool on);
    /// Marks the sprite for removal at the end of the frame.
    bool DeleteFlag() const { return deleteFlag; }
    /// \copydoc DeleteFlag() const
    void DeleteFlag(bool on) { deleteFlag = on; }
    /// The speed in pixels per frame.
    float Speed() const { return speed; }
    /// Sets the speed in pixels per frame; a negative speed is reported and changes nothing.
    void Speed(float v);
    /// This frame's move, in pixels.
    float TranslationX() const { return translationX; }
    /// \copydoc TranslationX() const
    float TranslationY() const { return translationY; }
    /// Scale factors, stored and saved; drawing ignores them.
    float ScaleX() const { return scaleX; }
    /// \copydoc ScaleX() const
    void ScaleX(float v) { scaleX = v; }
    /// \copydoc ScaleX() const
    float ScaleY() const { return scaleY; }
    /// \copydoc ScaleX() const
    void ScaleY(float v) { scaleY = v; }
    /// The z-order within the display list: higher draws later; the list is re-sorted at the end of the frame.
    unsigned int ZOrder() const { return zOrder; }
    /// \copydoc ZOrder() const
    void ZOrder(unsigned int z) { zOrder = z; }
    /// The z-order the display list is sorted by.
    unsigned int SortedZOrder() const { return sortedZOrder; }
    /// \copydoc SortedZOrder() const
    void SortedZOrder(unsigned int z) { sortedZOrder = z; }
    /// The sprite follows its frames' canned steps instead of its direction.
    bool Canned() const { return canned; }
    /// \copydoc Canned() const
    void Canned(bool on) { canned = on; }
    /// A paused sprite is drawn but runs nothing else.
    bool Pause() const { return pause; }
    /// \copydoc Pause() const
    void Pause(bool on) { pause = on; }
    /// The sprite whose box scrolls the viewport.
    bool MainCharacter() const { return mainCharacter; }
    /// \copydoc MainCharacter() const
    void MainCharacter(bool on) { mainCharacter = on; }
    /// An unused sprite is parked: not run, not drawn.
    bool Unused() const { return unused; }
    /// Parks the sprite, or brings it back (a main character then becomes the level's).
    void Unused(bool on);
    /// The display list (0 to 15, default 0) that GameNode::Add puts the sprite in; Add refuses others. Set it
    /// before Add: changing it later does not move the sprite to that list.
    int DisplayListNumber() const { return displayListNumber; }
    /// \copydoc DisplayListNumber() const
    void DisplayListNumber(int n) { displayListNumber = n; }
    /// The sprite hit its map this frame.
    bool CollisionWithMap() const { return collisionWithMap; }
    /// \copydoc CollisionWithMap() const
    void CollisionWithMap(bool on) { collisionWithMap = on; }
    /// Clears CollisionWithMap().
    void ResetMapCollisionFlag() { collisionWithMap = false; }
    /// The most alarms the sprite takes (values below 1 store 0); nothing enforces it.
    int AlarmMaximum() const { return alarmMaximum; }
    /// \copydoc AlarmMaximum() const
    void AlarmMaximum(int n) { alarmMaximum = n > 0 ? n : 0; }
    /// Alarms adopted so far.
    int AlarmCount() const { return alarmCount; }

    /// @}

    /// @name Position: placing and moving the sprite
    /// @{

    /// The stored map position of the frame's top-left corner, without peg registration.
    float LeftPosition() const { return mapX; }
    /// \copydoc LeftPosition() const
    float TopPosition() const { return mapY; }
    /// The map position, in pixels (the registration point when peg-registered).
    float MapPositionX() const;
    /// \copydoc MapPositionX() const
    float MapPositionY() const;
    /// The world position, in pixels: the map position plus the map's world position.
    float WorldPositionX() const;
    /// \copydoc WorldPositionX() const
    float WorldPositionY() const;
    /// The position on the screen, in pixels.
    int ViewportX() const;
    /// \copydoc ViewportX() const
    int ViewportY() const;
    /// Places the sprite on its map, in pixels; with displacement true it moves there over the next frame, through
    /// collision.
    void MapPositionX(float x, bool displacement);
    /// \copydoc MapPositionX(float x, bool displacement)
    void MapPositionY(float y, bool displacement);
    /// \copydoc MapPositionX(float x, bool displacement)
    void MapPosition(float x, float y, bool displacement);
    /// Places the sprite in world pixels; with displacement true it moves there over the next frame, through collision.
    void WorldPositionX(float x, bool displacement);
    /// \copydoc WorldPositionX(float x, bool displacement)
    void WorldPositionY(float y, bool displacement);
    /// \copydoc WorldPositionX(float x, bool displacement)
    void WorldPosition(float x, float y, bool displacement);
    /// Moves the map position by dx or dy pixels, stopping at limit; with displacement true over the next frame.
    void MapPositionXInc(float dx, float limit, bool displacement);
    /// \copydoc MapPositionXInc(float dx, float limit, bool displacement)
    void MapPositionXDec(float dx, float limit, bool displacement);
    /// \copydoc MapPositionXInc(float dx, float limit, bool displacement)
    void MapPositionYInc(float dy, float limit, bool displacement);
    /// \copydoc MapPositionXInc(float dx, float limit, bool displacement)
    void MapPositionYDec(float dy, float limit, bool displacement);
    /// Moves the world position by dx or dy pixels, stopping at limit; with displacement true over the next frame.
    void WorldPositionXInc(float dx, float limit, bool displacement);
    /// \copydoc WorldPositionXInc(float dx, float limit, bool displacement)
    void WorldPositionXDec(float dx, float limit, bool displacement);
    /// \copydoc WorldPositionXInc(float dx, float limit, bool displacement)
    void WorldPositionYInc(float dy, float limit, bool displacement);
    /// \copydoc WorldPositionXInc(float dx, float limit, bool displacement)
    void WorldPositionYDec(float dy, float limit, bool displacement);
    /// Moves the main character to world pixels x, y within the world, scrolling the viewport along; other sprites
    /// ignore it.
    void MainCharWorldPosition(float x, float y);

    /// @}

    /// @name Its map and alarms
    /// @{

    /// The name of the sprite's map, or null without one.
    const char* BelongToMap() const;
    /// Binds the sprite to the master or standard map of that name, dropping its alarms; another kind or a missing map
    /// is reported.
    void BelongToMap(const char* mapName);
    /// The sprite's map (not owned).
    Map* BelongToMapPtr() const { return map; }
    /// Binds the sprite to the map (no kind check, alarms kept); null is reported.
    void BelongToMapPtr(Map* m);
    /// Adopts the alarm of that name from the sprite's map; false without a map or such an alarm.
    bool AddAlarm(const char* alarmName);
    /// Sets the path state machine's current state to n, ending a shortest route.
    void ChangePathState(unsigned int n);
    /// The index of the station nearest to the sprite (its traverser's answer, or by its hot point 0); 0 without
    /// stations.
    unsigned int NearestStationNumber(bool useTraverser);

    /// @}

    /// @name Movement patterns
    /// @{

    /// Binds movement pattern i of the game's table (not started); an index outside the table is reported.
    void ApplyMovementPattern(int i);
    /// Starts the bound pattern from the sprite's place; loop repeats it, backToStart returns to the start between
    /// loops.
    void StartMovementPattern(bool loop, bool backToStart);
    /// The same, keeping the back-to-start setting.
    void StartMovementPattern(bool loop);
    /// Stops the pattern.
    void StopMovementPattern();
    /// True while a pattern runs.
    bool ApplyingMovementPattern() const { return patternStep != -1; }
    /// True within one frame's travel of the pattern's end.
    bool EndOfMovementPattern() const;
    /// The bound pattern's name, or null.
    const char* MovementPatternName() const;
    /// Repeats the pattern.
    void MovementPatternLoop(bool on) { movementPatternLoop = on; }
    /// \copydoc MovementPatternLoop(bool on)
    bool MovementPatternLoop() const { return movementPatternLoop; }
    /// Draws the pattern each frame.
    void ShowMovementPattern(bool on) { showMovementPattern = on; }
    /// \copydoc ShowMovementPattern(bool on)
    bool ShowMovementPattern() const { return showMovementPattern; }
    /// Runs the pattern for this frame; the engine calls it.
    void UpdateMovementPattern();
    /// Draws the pattern in the COLORREF colour.
    void DisplayPattern(bool, unsigned long colour);

    /// @}

    /// @name Path state machines
    /// @{

    /// Puts the sprite on path state machine i of the game's table; an index outside the table is reported.
    void ApplyPathStateMachine(unsigned int i);
    /// Starts the shortest route to the station; a station outside the machine is reported.
    void ShortestPath(unsigned int station);
    /// Ends the shortest route.
    void StopShortestPath();
    /// True when the shortest route has arrived (false without a machine).
    bool EndOfShortestPath();
    /// Lets the sprite step along its path.
    void EnablePath(bool on);
    /// \copydoc EnablePath(bool on)
    bool EnablePath() const;
    /// Draws the path each frame.
    void ShowPath(bool on) { showPath = on; }
    /// \copydoc ShowPath(bool on)
    bool ShowPath() const { return showPath; }
    /// Draws the path in the COLORREF colour when show is true.
    void DisplayPath(bool show, unsigned long colour);
    /// True once a gate has switched the path state.
    bool CollisionWithPath() const { return collisionWithPath; }
    /// Steps the path state machine for this frame; the engine calls it.
    void UpdatePSM();
    /// Tests the path's gates against the sprite; true when one switched the state.
    bool TestPSMCollision();
    /// The sprite's path traverser, or null (owned by the sprite).
    PathStateMachineTraverser* Traverser() const { return traverser; }

    /// @}

    /// @name Rays and path following
    /// @{

    /// Where a ray from screen pixel x, y in direction dx, dy leaves the viewport.
    static QelPoint RayViewportDest(float x, float y, float dx, float dy);
    /// The nearest sprite whose shape of that id a ray from the hot point in direction dx, dy hits, or null; show draws
    /// the ray in the colour.
    Sprite* SpriteToSpriteRay(unsigned int hotPoint, float dx, float dy, unsigned int id, bool show, COLORREF colour);
    /// True when a ray from the hot point in direction dx, dy hits the map's segment of that id; show draws the ray in
    /// the colour.
    bool SpriteToMapRay(unsigned int hotPoint, float dx, float dy, unsigned int id, bool show, COLORREF colour);
    /// Keeps the sprite on the map's path segment of that id, found by a ray (RayDirection code) from the hot point;
    /// show draws the ray in the colour.
    void FollowPathRight(unsigned int id, unsigned int ray, unsigned int hotPoint, bool show, COLORREF colour);
    /// \copydoc FollowPathRight(unsigned int id, unsigned int ray, unsigned int hotPoint, bool show, COLORREF colour)
    void FollowPathLeft(unsigned int id, unsigned int ray, unsigned int hotPoint, bool show, COLORREF colour);
    /// \copydoc FollowPathRight(unsigned int id, unsigned int ray, unsigned int hotPoint, bool show, COLORREF colour)
    void FollowPathUp(unsigned int id, unsigned int ray, unsigned int hotPoint, bool show, COLORREF colour);
    /// \copydoc FollowPathRight(unsigned int id, unsigned int ray, unsigned int hotPoint, bool show, COLORREF colour)
    void FollowPathDown(unsigned int id, unsigned int ray, unsigned int hotPoint, bool show, COLORREF colour);

    /// @}

    /// @name Animation and its sounds
    /// @{

    /// Steps the animation for this frame; the engine calls it.
    void UpdateAnimation();
    /// Switches to animation n at the next animation step; a negative n or one the actor lacks is reported.
    void Animation(int n);
    /// The animation shown.
    int Animation() const { return displayedAnimation < 0 ? 0 : displayedAnimation; }
    /// Shows frame n of the animation with its delay; a negative n or one the animation lacks is reported.
    void Frame(int n);
    /// The frame shown.
    int Frame() const { return currentFrame; }
    /// Makes the sprite an instance of actor n (0 to 1000), from animation 0, frame 0; others are reported.
    void ActorIndex(int n);
    /// The actor index.
    int ActorIndex() const { return actorIndex; }
    /// True during the last step of the last frame of animation n before it wraps; a bad n is reported and answers
    /// false.
    bool EndOfAnimation(int n);
    /// The actor's number of animations.
    int TotalAnimations() const;
    /// The animation's number of frames.
    int TotalFrames() const;
    /// Frames left before the next frame.
    unsigned int Delay() const { return delayCount; }
    /// \copydoc Delay() const
    void Delay(unsigned int d) { delayCount = d; }
    /// The animation asked for.
    int RequestedAnimation() const { return requestedAnimation; }
    /// Sets the sound of animation n (in the actor, for every sprite of it) to the level's sound of that name; a bad n
    /// or name is reported.
    void ChangeSFX(int n, const char* soundName);
    /// Removes animation n's sound.
    void DeleteSFX(int n);
    /// Plays animation n's sound again each time it loops.
    void AnimationLoopSFX(int n, bool loop);
    /// Turns animation n's sound on or off.
    void AnimationSoundStatus(int n, bool on);

    /// @}

    /// @name Mirrored frames
    /// @{

    /// Asks for the frame mirrored left to right (or top to bottom), when the frame has that variant.
    void HFlip(bool on) { requestedHFlip = on; }
    /// \copydoc HFlip(bool on)
    void VFlip(bool on) { requestedVFlip = on; }
    /// 1 when the frame shown is mirrored, else 0.
    int HFlip() const { return currentHFlip ? 1 : 0; }
    /// \copydoc HFlip() const
    int VFlip() const { return currentVFlip ? 1 : 0; }
    /// Mirrors the frame by the direction of motion (default true).
    void AutoFlip(bool on) { autoFlip = on; }
    /// \copydoc AutoFlip(bool on)
    bool AutoFlip() const { return autoFlip; }
    /// True when the other sprite is mirrored the same way; null is reported and answers false.
    bool SameHFlip(Sprite* other);
    /// \copydoc SameHFlip(Sprite* other)
    bool SameVFlip(Sprite* other);
    /// Chooses the flips for this frame; the engine calls it.
    void FlipSet();
    /// Remembers this frame's flips.
    void HandleLastFlipPR();

    /// @}

    /// @name Peg registration
    /// @{

    /// Positions refer to the frame's registration point, so the sprite stays pegged when frames change size; switching
    /// keeps the reported position.
    void PegRegistered(bool on);
    /// \copydoc PegRegistered(bool on)
    bool PegRegistered() const { return pegRegistered; }
    /// The per-frame peg step; the engine calls it.
    void PegRegistered(int);
    /// Stores the map position as given, without the peg adjustment.
    void MapPositionForPGX(float x);
    /// \copydoc MapPositionForPGX(float x)
    void MapPositionForPGY(float y);

    /// @}

    /// @name Drawing and frame geometry
    /// @{

    /// Draws the sprite for this frame; the engine calls it.
    void DisplaySprite();
    /// Draws the frame's collision shapes in the COLORREF colour.
    void ShowSpriteCollision(unsigned long colour);
    /// Draws the collision shapes each frame (green).
    void ShowSpriteCollision(bool on) { showSpriteCollision = on; }
    /// Draws the frame's bounding box in the COLORREF colour.
    void ShowSpriteBoundingBox(unsigned long colour);
    /// Draws the bounding box each frame (white).
    void ShowSpriteBoundingBox(bool on) { showSpriteBoundingBox = on; }
    /// Draws the direction vector in the COLORREF colour.
    void ShowVectorOfTranslation(unsigned long colour);
    /// Draws the direction vector each frame.
    void ShowVectorOfTranslation(bool on) { showVectorOfTranslation = on; }
    /// True when the frame overlaps the viewport.
    bool InViewport() const;
    /// True when the frame overlaps the level's world.
    bool InWorld() const;
    /// The frame's size in pixels.
    int Width() const;
    /// \copydoc Width() const
    int Height() const;
    /// The frame's registration point, in pixels from its top-left corner.
    int FrameCenterX() const;
    /// \copydoc FrameCenterX() const
    int FrameCenterY() const;
    /// Hot point n (0 to 4) of the frame shown, in pixels from the frame's corner (from the registration point when
    /// peg-registered); others are reported and answer 0.
    float HotSpotX(int n);
    /// \copydoc HotSpotX(int n)
    float HotSpotY(int n);
    /// Hot point n as a point; n above 4 is reported and answers (0, 0).
    QelPoint HotSpot(unsigned int n);

    /// @}

    /// @name Motion: direction, gravity, friction, bounces
    /// @{

    /// Points the sprite along dx, dy; smooth (0 to 10) turns gradually over calls. Ignored while canned.
    void VectorDirection(float dx, float dy, unsigned int smooth);
    /// The direction as an angle in degrees, counter-clockwise on screen (0 to 360).
    float VectorAngle() const;
    /// Points the sprite at the angle (0 to 359 degrees), turning by at most smooth degrees (0 to 180) per call; others
    /// are reported.
    void VectorAngle(float angle, float smooth);
    /// The direction's unit vector, in map axes (y down).
    float DirectionX() const { return directionX; }
    /// \copydoc DirectionX() const
    float DirectionY() const { return directionY; }
    /// The canned direction code, 0 to 4 (0 when not canned); others are reported.
    unsigned int CannedDirection() const;
    /// \copydoc CannedDirection() const
    void CannedDirection(unsigned int d);
    /// Canned motion follows the frames' horizontal steps.
    bool CannedHDirection() const { return cannedHDirection; }
    /// \copydoc CannedHDirection() const
    void CannedHDirection(bool on) { cannedHDirection = on; }
    /// Canned motion follows the frames' vertical steps.
    bool CannedVDirection() const { return cannedVDirection; }
    /// \copydoc CannedVDirection() const
    void CannedVDirection(bool on) { cannedVDirection = on; }
    /// A canned direction change waits for the animation's first frame.
    bool DoNotCutDirection() const { return doNotCutDirection; }
    /// \copydoc DoNotCutDirection() const
    void DoNotCutDirection(bool on) { doNotCutDirection = on; }
    /// True while the sprite flies an arc under gravity.
    bool Gravity() const { return gravity; }
    /// Starts (or ends) an arc from the current place, speed and direction, with gravity percent (0 to 100) of a pixel
    /// per frame per frame; others are reported.
    void Gravity(bool on, float percent);
    /// The share of speed lost at each bounce, 0 to 100 (clamped).
    float GravityFriction() const { return gravityFriction; }
    /// \copydoc GravityFriction() const
    void GravityFriction(float percent);
    /// Speed lost each frame: set as a percentage (0 to 100, others are reported) of
    /// a pixel per frame, read in pixels per frame.
    void Friction(float percent);
    /// \copydoc Friction(float percent)
    float Friction() const { return friction; }
    /// Bounces off map shapes instead of stopping.
    bool Reflection() const { return reflection; }
    /// \copydoc Reflection() const
    void Reflection(bool on) { reflection = on; }
    /// Collides by its frame's bounding box (true, the default) or by its collision shapes; two sprites use
    /// their shapes only when both choose them.
    bool CollisionType() const { return collisionType; }
    /// \copydoc CollisionType() const
    void CollisionType(bool byBox) { collisionType = byBox; }
    /// The share of this frame's move left after a hit (above 1: no hit yet).
    float CollisionFactor() const { return collisionFactor; }
    /// \copydoc CollisionFactor() const
    void CollisionFactor(float f) { collisionFactor = f; }
    /// The map segment last hit.
    const CollisionSegment& LastHitSegment() const { return lastHitSegment; }
    /// \copydoc LastHitSegment() const
    void LastHitSegment(const CollisionSegment& s) { lastHitSegment = s; }

    /// Steps of one frame, in the frame step's order.
    void GetTranslation();
    /// Slows the sprite by its friction.
    void FrictionFactor();
    /// Moves the sprite along its arc.
    void GravityFactor();
    /// Applies the frame's canned steps.
    void CannedFactor();
    /// Shortens the move after a hit.
    void UpdateTranslation();
    /// Moves the sprite by this frame's translation, scrolling the viewport for the main character.
    void UpdateSprite();
    /// Sends the sprite off along the mirror of its direction about the unit normal nx, ny.
    void reflect(float nx, float ny);

    /// @}

    /// @name Steering, and where the other sprites are
    /// @{

    /// Adds d to the speed, stopping at max.
    void SpeedInc(float d, float max);
    /// Subtracts d from the speed, stopping at min (a negative min counts as 0).
    void SpeedDec(float d, float min);
    /// Compares the speed with v.
    bool SpeedGreater(float v) const { return speed > v; }
    /// \copydoc SpeedGreater(float v) const
    bool SpeedGreaterEqual(float v) const { return speed >= v; }
    /// \copydoc SpeedGreater(float v) const
    bool SpeedLess(float v) const { return speed < v; }
    /// \copydoc SpeedGreater(float v) const
    bool SpeedLessEqual(float v) const { return speed <= v; }
    /// The speed (one speed serves both axes).
    float SpeedX() const { return speed; }
    /// \copydoc SpeedX() const
    float SpeedY() const { return speed; }
    /// \copydoc SpeedX() const
    void SpeedX(float v) { Speed(v); }
    /// \copydoc SpeedX() const
    void SpeedY(float v) { Speed(v); }
    /// SpeedInc() and SpeedDec() under the names of one axis.
    void SpeedXInc(float d, float max) { SpeedInc(d, max); }
    /// \copydoc SpeedXInc(float d, float max)
    void SpeedYInc(float d, float max) { SpeedInc(d, max); }
    /// \copydoc SpeedXInc(float d, float max)
    void SpeedXDec(float d, float min) { SpeedDec(d, min); }
    /// \copydoc SpeedXInc(float d, float max)
    void SpeedYDec(float d, float min) { SpeedDec(d, min); }
    /// Steers toward hot point targetHot of the target from hot point myHot (0 to 4), turning by smooth (0 to 10); a
    /// null target or bad value is reported.
    void Follow(Sprite* target, unsigned int myHot, unsigned int targetHot, unsigned int smooth);
    /// The same with the target's name.
    void Follow(const String targetName, unsigned int myHot, unsigned int targetHot, unsigned int smooth);
    /// The distance in pixels between the two sprites' registration points; a null sprite is reported.
    float Distance(Sprite* other);
    /// The distance along one axis, in pixels (never negative).
    float DistanceX(Sprite* other);
    /// \copydoc DistanceX(Sprite* other)
    float DistanceY(Sprite* other);
    /// The other's position minus this one's along one axis, in pixels.
    float DifferenceX(Sprite* other);
    /// \copydoc DifferenceX(Sprite* other)
    float DifferenceY(Sprite* other);
    /// True when the other sprite lies to that side of this one; a null sprite is reported.
    bool Left(Sprite* other);
    /// \copydoc Left(Sprite* other)
    bool Right(Sprite* other);
    /// \copydoc Left(Sprite* other)
    bool Up(Sprite* other);
    /// \copydoc Left(Sprite* other)
    bool Down(Sprite* other);

    /// @}

    /// @name Collision: what was hit, and look-ahead probes
    /// The answers of this frame's tests against the map and the other sprites, and probes that ask whether a move
    /// would hit without making it.
    /// @{

    /// Fires the alarms the sprite adopted and now touches; the engine calls it.
    void HandleAlarms();
    /// Tests this frame's move against the map's shapes; the engine calls it.
    void CheckMapCollision(Map* map);
    /// Tests this frame's move against one other sprite; the engine calls it.
    void CheckSpriteCollision(Sprite* other);
    /// See the functions of the same names in sprites/SpriteCollision.h, which these call with this sprite.
    bool CollisionWithMap(int id);
    /// \copydoc CollisionWithMap(int id)
    bool Collision(int id);
    /// \copydoc CollisionWithMap(int id)
    bool OwnerCollisionDataFlagBit(unsigned int n);
    /// \copydoc CollisionWithMap(int id)
    bool SpriteCollisionDataFlagBit(unsigned int n);
    /// \copydoc CollisionWithMap(int id)
    bool MapCollisionDataFlagBit(unsigned int n);
    /// \copydoc CollisionWithMap(int id)
    bool CollisionWithSprite(const char* name);
    /// \copydoc CollisionWithMap(int id)
    Sprite* CollisionWithSpritePtr(const char* name);
    /// \copydoc CollisionWithMap(int id)
    bool CollisionWithSprite(int id);
    /// \copydoc CollisionWithMap(int id)
    bool LookAheadCollisionWithMap(unsigned int direction, unsigned int distance, int id);
    /// \copydoc CollisionWithMap(int id)
    Sprite* LookAheadCollisionWithSprite(unsigned int direction, unsigned int distance, const char* name);
    /// \copydoc CollisionWithMap(int id)
    bool LookAheadCollision(unsigned int direction, unsigned int distance, unsigned int what);
    /// \copydoc CollisionWithMap(int id)
    bool TempCheckCollisionWithMap(float dx, float dy, float vx, float vy);
    /// \copydoc CollisionWithMap(int id)
    bool TempCheckCollisionWithMap(float dx, float dy, float vx, float vy, int id);
    /// \copydoc CollisionWithMap(int id)
    Sprite* TempCheckCollisionWithSprite(float dx, float dy, float vx, float vy, const char* name);

    /// @}

    /// @name Collision: taking part
    /// Sprite-to-sprite collision is off by default. The sprite that moves and asks (a player) needs
    /// CheckCollisionWithSprite(true) and ActivateCollisionWithSprite(true); the sprites it meets (a coin, an enemy)
    /// need ActivateCollisionWithSprite(true), on the mover's map and not Unused(). The mover tests every display list
    /// but its own unless CheckSameDisplayList(true), and every sprite is in list 0 unless DisplayListNumber() chose
    /// another. A hit is recorded on both sprites (CollisionWithSprite()) and stops the mover unless either is a ghost.
    /// The example examples/pickup does all of it.
    /// @{

    /// Tests the sprite's moves against its map.
    bool CheckCollisionWithMap() const { return checkCollisionWithMap; }
    /// \copydoc CheckCollisionWithMap() const
    void CheckCollisionWithMap(bool on) { checkCollisionWithMap = on; }
    /// The sprite tests its moves against the other sprites (default false). It also needs
    /// ActivateCollisionWithSprite(true): a sprite that others cannot meet tests nobody.
    bool CheckCollisionWithSprite() const { return checkCollisionWithSprite; }
    /// \copydoc CheckCollisionWithSprite() const
    void CheckCollisionWithSprite(bool on) { checkCollisionWithSprite = on; }
    /// The sprite takes part in sprite collision (default false): the other sprites' tests meet it, and its own
    /// test runs only with it. Every sprite of a pair needs it.
    bool ActivateCollisionWithSprite() const { return activateCollisionWithSprite; }
    /// \copydoc ActivateCollisionWithSprite() const
    void ActivateCollisionWithSprite(bool on);
    /// true adds the sprite's own display list to the ones its test looks in; false (the default) tests every
    /// display list but its own. Every sprite is in list 0 unless DisplayListNumber() chose another.
    bool CheckSameDisplayList() const { return checkSameDisplayList; }
    /// \copydoc CheckSameDisplayList() const
    void CheckSameDisplayList(bool on) { checkSameDisplayList = on; }
    /// Hits with sprites are recorded without stopping the move (a pickup); on either sprite of a pair.
    bool GhostCollisionWithSprite() const { return ghostCollisionWithSprite; }
    /// \copydoc GhostCollisionWithSprite() const
    void GhostCollisionWithSprite(bool on) { ghostCollisionWithSprite = on; }
    /// Records hits with the map without stopping the move.
    bool GhostCollisionWithMap() const { return ghostCollisionWithMap; }
    /// \copydoc GhostCollisionWithMap() const
    void GhostCollisionWithMap(bool on) { ghostCollisionWithMap = on; }
    /// Both ghost switches at once; true when either is set.
    bool GhostCollision() const { return ghostCollisionWithMap || ghostCollisionWithSprite; }
    /// Sets both ghost switches.
    void GhostCollision(bool on) { ghostCollisionWithMap = ghostCollisionWithSprite = on; }
    /// Another name for the same-display-list switch, stored once.
    bool CheckSameType() const { return checkSameDisplayList; }
    /// See CheckSameType().
    void CheckSameType(bool on) { checkSameDisplayList = on; }

    /// @}

    /// @name What the frame step uses
    /// Called by the engine's frame step; a game rarely needs them.
    /// @{

    /// The viewport position from the map position (parked and paused sprites).
    void UpdateViewportPosition();
    /// The per-frame collision state back to "nothing hit"; the hit lists only
    /// when hitLists is set (the cursor keeps them after its first map).
    void ResetCollisionState(bool hitLists);
    /// After drawing: a pending one-frame displacement ends.
    void EndDisplacement();
    /// A one-frame displacement waits for the next move.
    bool DisplacementPending() const { return displacementPending; }
    /// Removes the sprite from the level's list that holds it and destroys it,
    /// after clearing every pointer to it that the level keeps (alarm
    /// triggers, other sprites' hit lists, the main character). Answers the
    /// node that followed it.
    node* RemoveFrom(List& displayList);
    /// Nulls every pointer to this sprite held by the level's other sprites
    /// and by the engine.
    void ForgetReferences();

    /// The frame shown (displayed animation) and the frame asked for
    /// (requested animation), or null when the actor has no such frame.
    const FrameElem* DisplayedFrame() const;
    /// See DisplayedFrame().
    const FrameElem* RequestedFrame() const;

    /// The sprite's behaviour, as the other behaving classes give it; the
    /// public member below stays for code that names it.
    Behavior& GetBehavior() { return behavior; }

    /// @}

    // --- fields read and written by the game program and the engine's
    // behaviours, patterns and collision code; those every frame reads come
    // first, so that a frame's walk over many sprites touches few cache lines ---
    /// See CollisionFactor().
    float collisionFactor = 1.5f;
    /// See CollisionWithMap().
    bool collisionWithMap = false;
    /// See CollisionWithPath().
    bool collisionWithPath = false;

    /// Motion.
    /// The stored map position, in pixels.
    ///@{
    float mapX = 0, mapY = 0;
    ///@}
    /// The position on the screen, in pixels.
    ///@{
    std::int32_t viewportX = 0, viewportY = 0;
    ///@}
    /// This frame's move, in pixels.
    ///@{
    float translationX = 0, translationY = 0;
    ///@}
    /// The speed, in pixels per frame.
    float speed = 0;
    /// The direction's unit vector.
    ///@{
    float directionX = 0, directionY = 0;
    ///@}

    // What every frame tests before it runs paths, patterns and remote input:
    // kept with the fields above rather than with the rest of each below.
    /// The path state machine's traverser (owned), or null.
    PathStateMachineTraverser* traverser = nullptr;
    /// The bound movement pattern (one of the game's table), or null.
    MovementPattern* pattern = nullptr;
    /// Remote-player input.
    bool networkPlayer = false;
    /// The remote player takes part in the session.
    bool networkActive = false;

    /// The sprite's entry in the collision grid (SpriteBroadPhase), -1 before
    /// the grid first lists it; the engine's own, never copied or saved.
    std::int32_t broadPhaseSlot = -1;
    /// The map position the grid placed the sprite at; the engine's own.
    ///@{
    float broadPhaseX = 0, broadPhaseY = 0;
    ///@}
    /// The sprite's entry among those the engine put in a sprites-hit list or
    /// whose list it filled (the hit links of Sprite.cpp), -1 outside; the
    /// engine's own.
    std::int32_t hitHolderSlot = -1;

private:
    friend class SpritePTR;
    struct Geometry;
    void DefaultFields();
    void CopyFrom(const Sprite& source);
    void ClearInputQueue();
    void ClearRemoteInput();
    void ReleaseLoadedShapes();
    const FrameElem* FrameOf(int animation) const;
    const AnimationElem* AnimationOf(int animation) const;
    bool CheckAnimationIndex(int n, const char* target);
    float MapWorldX() const;
    float MapWorldY() const;
    void RecomputeViewportX();
    void RecomputeViewportY();
    void PendDisplacement(float dx, float dy);
    void StoreX(float x, bool displacement);
    void StoreY(float y, bool displacement);
    void ClampedMove(float& stored, float& pending, float d, float limit, bool displacement, bool increase,
                     float offset);
    void ClampedX(float dx, float limit, bool displacement, bool increase, float offset);
    void ClampedY(float dy, float limit, bool displacement, bool increase, float offset);
    void MoveForPegFlip(bool withTranslation);
    void ScrollAsMainCharacter();
    void Bounce();
    void PlayAnimationSound(const AnimationElem& animation);
    QelPoint HotPoint(int n, const char* target) const;
    bool RelativePoints(Sprite* other, const char* message, const char* target, float& dx, float& dy);
    void FollowReporting(Sprite* target, unsigned int myHot, unsigned int targetHot, unsigned int smooth,
                         const char* where);
    void DrawFrame(const FrameElem& frame);
    /// InViewport() for a frame of the given size (null: none).
    bool InViewport(const FrameElem* frame) const;
    /// Every field of the saved record, in file order, for saving, loading and
    /// copying alike (see foundation/FieldWalk.h).
    template <class Walk, class... Self>
    static void Fields(Walk& walk, Self&... self);
    void SaveShapes(File& file, Array<CollisionData*>& shapes);
    bool LoadShapes(File& file, Array<CollisionData*>& shapes);
    bool LoadChecked(File& file);
    // After a record read on its own: the level's map and alarms of the
    // record's names, no followed segment (see Load).
    void TakeTheLevelsObjects(Map* mapBefore);
    /// The shared body of the four path followers.
    struct Follower;
    void FollowPath(const Follower& how, unsigned int id, unsigned int ray, unsigned int hotPoint, bool show,
                    COLORREF colour);
    /// The ray's start: hot point n of the requested frame at the stored map position.
    bool RayStart(unsigned int n, float& hx, float& hy) const;

    // Read by every frame's step.
    Map* map = nullptr;
    std::uint32_t zOrder = 0;
    std::uint32_t sortedZOrder = 0;
    std::int32_t actorIndex = 0;
    std::int32_t requestedAnimation = 0;
    std::int32_t displayedAnimation = 0;
    std::int32_t currentFrame = 0;
    std::uint32_t delayCount = 0;
    float friction = 0;
    bool visible = true;
    bool mainCharacter = false;
    bool deleteFlag = false;
    bool unused = false;
    bool pause = false;
    bool currentHFlip = false, currentVFlip = false;
    bool requestedHFlip = false, requestedVFlip = false;
    bool lastHFlip = false, lastVFlip = false;
    bool autoFlip = true;
    bool pegRegistered = false;
    bool soundOnce = true;
    bool showSpriteCollision = false;
    bool showSpriteBoundingBox = false;
    bool showVectorOfTranslation = false;
    bool showPath = false;
    bool showMovementPattern = false;
    bool canned = false;
    bool gravity = false;
    bool displacementPending = false;
    bool checkCollisionWithMap = false;
    bool checkCollisionWithSprite = false;
    bool activateCollisionWithSprite = false;
    bool checkSameDisplayList = false;
    bool ghostCollisionWithSprite = false;
    bool ghostCollisionWithMap = false;

public:
    /// Per-frame collision state.
    HitNames spriteNamesHit;
    /// The sprites hit this frame.
    Array<Sprite*> spritesHit;
    /// The sprite's own shapes that hit this frame.
    Array<CollisionData*> ownShapesHit;
    /// The map's shapes hit this frame.
    Array<CollisionData*> mapShapesHit;
    /// The other sprites' shapes hit this frame.
    Array<CollisionData*> otherShapesHit;
    /// See LastHitSegment().
    CollisionSegment lastHitSegment;
    /// The sprite's behaviour, run every frame with the sprite as owner.
    Behavior behavior;
    /// The sprite's local variables.
    Array<Variable> localVariables;
    /// The alarms the sprite adopted (owned by their map).
    Array<Alarm*> alarms;

private:
    // Read only when a switch above asks for them, or by calls.
    std::int32_t id = 0;
    String name;
    float scaleX = 1.0f, scaleY = 1.0f;
    float collisionFloat = 0;
    std::int32_t displayListNumber = 0;
    std::int32_t previousAnimation = 0;
    bool flipCodeReady = false;
    std::int32_t lastFlipCode = 0, newFlipCode = 0;
    std::int32_t lastPegFrame = -1;

    float cannedFactorX = 1.0f, cannedFactorY = 1.0f;
    bool cannedHDirection = true, cannedVDirection = true;
    bool doNotCutDirection = false;
    bool reflection = false;
    float g = 0.928f;
    float arcStartSpeed = 0, arcStartX = 0, arcStartY = 0;
    float arcStartDirectionX = 0, arcStartDirectionY = 0;
    std::int32_t arcFrameCount = 0;
    float impactSpeed = 0;
    float gravityFriction = 0;
    float savedSpeed = 0, displacementX = 0, displacementY = 0;

    bool collisionType = true;
    std::int32_t alarmCount = 0;
    std::int32_t alarmMaximum = 512;

    std::int32_t variableNumber = 0;
    std::int32_t localDataIndex = -1;

public:
    // --- fields of paths, patterns and remote players, after the ones every
    // frame reads: a frame's walk over many sprites touches fewer cache lines ---
    /// Path following and path state machines.
    node* followedSegment = nullptr;
    /// The direction along the followed path segment.
    std::int32_t followDirection = -1;
    /// Waiting at a gate of the path.
    bool gateWait = false;
    /// Frames on the path state machine.
    std::int32_t psmCounter = 0;

    /// Movement pattern.
    std::int32_t patternIndex = -1;
    /// The pattern's working values.
    float patternValues[4] = {0, 0, 0, 0};
    /// Distance travelled along the pattern's current vector, in pixels.
    float patternDistance = 0;
    /// The pattern's current vector, -1 when not running.
    std::int32_t patternStep = -1;
    /// See MovementPatternLoop().
    bool movementPatternLoop = false;
    /// Returns to the start between loops.
    bool patternBackToStart = false;
    /// Where the pattern started, in world pixels.
    ///@{
    float patternStartX = 0;
    float patternStartY = 0;
    ///@}

    /// The remote player's key states, by scan code (held only once used).
    RemoteKeys keys;
    /// The remote player's button states.
    KeyState mouseButtons[3];
    /// The remote mouse's position: screen and world pixels.
    ///@{
    std::int32_t mouseX = 0, mouseY = 0, mouseWorldX = 0, mouseWorldY = 0;
    ///@}
    /// The remote mouse's movement and wheel this frame.
    ///@{
    std::int32_t mouseRelX = 0, mouseRelY = 0, mouseWheel = 0;
    ///@}
    bool remoteFlags[3] = {false, false, false};  ///< moved in x, moved in y, wheel moved
    /// The remote buttons double-clicked this frame.
    bool doubleClicked[3] = {false, false, false};
    /// Frames handled for the remote player.
    std::uint32_t remoteFrameCounter = 0;
    std::uint32_t lastClick[3] = {0, 0, 0};  ///< frame of a first click, 0 = none
    /// The queued remote input records (owned), oldest first; it takes no memory
    /// while empty, as it is on every sprite no remote player drives.
    std::vector<_NETMSGQ> inputQueue;
};
