// SPDX-License-Identifier: Zlib
// The level file's second part: the level's settings, then its cursor, sounds,
// named variables, maps with their alarms, sprites, texts and particle
// systems, each made with the setters a game program would call.
#include <memory>

#include "foundation/ByteReaderInternal.h"
#include "foundation/Console.h"
#include "foundation/File.h"
#include "foundation/UserError.h"
#include "foundation/Variable.h"
#include "input/QelCursor.h"
#include "logic/Alarm.h"
#include "runtime/EngineGlobals.h"
#include "runtime/Game.h"
#include "runtime/GameFileLoadersInternal.h"
#include "runtime/GameNode.h"
#include "sound/LevelSounds.h"
#include "sound/MidiFile.h"
#include "sound/MidiFilePTR.h"
#include "sound/StreamedSound.h"
#include "sound/StreamedSoundPTR.h"
#include "sprites/Sprite.h"
#include "world/GeometryInternal.h"
#include "world/Map.h"
#include "world/ParticleSystem.h"
#include "world/ViewPort.h"

namespace gamefile {

namespace {

using namespace stored;

// The smallest stored size of each record: every choice takes its shortest
// branch, every text and list is empty.
// A sound of a kind other than 0 has no value.
constexpr long SoundBytes = Int + 2 * EmptyText + Bool;
// Its value is a text, and that text is empty.
constexpr long VariableBytes = EmptyText + Bool + EmptyText + EmptyBehaviour;
// A map of an unknown kind is its kind alone.
constexpr long MapBytes = Int;
// Follows ReadAlarms: the name, three flags, the behaviour, the shapes and the local variable,
// with the text, behaviour and shapes empty.
constexpr long AlarmBytes = EmptyText + 3 * Bool + EmptyBehaviour + EmptyShapes + LocalVariable;
// The shortest path through ReadSprite, ReadSpritePaths and ReadSpriteMotion: no path state
// machine, the angle branch of the direction, an alarm count of zero and no movement pattern. A
// change to those readers changes this total.
constexpr long SpriteBytes = EmptyText + 4 * Bool + Bool + EmptyText     // name, flags, network player, map
                             + 4 * Int + Bool + 2 * Float                // z-order, actor, animation, frame, peg, x, y
                             + Bool + Int + Float + 5 * Bool             // collision settings
                             + EmptyBehaviour + Bool                     // no path state machine
                             + Bool + 2 * Float                          // direction by angle
                             + 6 * Bool + Float + Int + 2 * Bool         // motion
                             + Int + Bool                                // no alarms, no movement pattern
                             + Bool + 2 * Float + Bool + LocalVariable;  // gravity, pause
// Each sprite alarm is stored as its name alone.
constexpr long AlarmNameBytes = EmptyText;
// Follows ReadTextLook, ReadTextPlace, ReadTextLayout and the tail of ReadText. The letter-sound
// flag is false, and the content is taken from a file, which the comments count as the shorter
// branch.
constexpr long TextBytes = EmptyText + 2 * Bool + EmptyText + Int + Float + 2 * Int + 3 * Bool + Rect + Bool +
                           Int                     // name and look
                           + Bool + 2 * Bool       // not in the world, neither on a map nor centred
                           + Int                   // a display type without scroll fields
                           + 4 * Int + Bool        // margins and spacing
                           + Int + 2 * Int + Bool  // effect, delays, no letter sound
                           + Bool + EmptyText      // from a text file with an empty name
                           + 2 * Bool + EmptyBehaviour + LocalVariable;
// A particle system has no optional parts, so its smallest record is the full record with both
// texts empty.
constexpr long ParticleSystemBytes = 3 * Int + 2 * EmptyText + 3 * Float + 2 * Bool;

// Every setting is read into locals first and applied only when all reads succeeded, so a
// truncated header changes neither the level nor the console colour.
void ReadHeader(Reader& r, GameNode& level) {
    r.Section("level settings");
    const std::uint32_t consoleColour = r.UInt();
    const std::uint32_t port = r.UInt(), disconnect = r.UInt(), required = r.UInt(), maximum = r.UInt();
    const bool network = r.Bool();
    _GUID guid;
    std::uint8_t raw[16] = {};
    // The sixteen stored GUID bytes are split by ByteReader into a 32-bit field, two 16-bit fields
    // and eight single bytes, in that order.
    r.Raw(raw, 16);
    qel::ByteReader fields(raw, sizeof raw);
    guid.Data1 = fields.U32();
    guid.Data2 = fields.U16();
    guid.Data3 = fields.U16();
    fields.Bytes(guid.Data4, 8);
    const std::uint32_t worldWidth = r.UInt(), worldHeight = r.UInt(), rate = r.UInt();
    const bool quitOnEscape = r.Bool(), showBox = r.Bool();
    // The box and the inflate limits are stored as four floats each. The inflate values go to
    // left, top, right and bottom in that order.
    float box[4], inflate[4];
    for (float& v : box) v = r.Float();
    const float worldX = r.Float(), worldY = r.Float();
    for (float& v : inflate) v = r.Float();
    const float viewWidth = r.Float(), viewHeight = r.Float();
    const std::vector<BehaviourEntry> behaviour = r.Behaviour();
    const String palette = r.FileName();
    // Only read here; it is applied at the end, after every setting has been set.
    const std::int32_t local = r.LocalVariable();
    if (!r.Ok()) return;
    if (pConsole != nullptr) pConsole->Color(consoleColour);
    level.NetworkPort = port;
    level.DisconnectLevel = disconnect;
    level.RequiredPlayers = required;
    level.MaximumPlayers = maximum;
    level.NetworkLevel = network;
    level.ApplicationGUID = guid;
    level.WorldWidth(worldWidth);
    level.WorldHeight(worldHeight);
    level.FPStoMS(rate);
    level.QuitOnEscape(quitOnEscape);
    level.ShowScrollingBoundingBox(showBox);
    ViewPort& view = level.GetViewPort();
    view.ViewPortScrollingBB(box[0], box[1], box[2], box[3]);
    view.WorldXPos(worldX);
    view.WorldYPos(worldY);
    view.MaxInflateBBLeft(inflate[0]);
    view.MaxInflateBBTop(inflate[1]);
    view.MaxInflateBBRight(inflate[2]);
    view.MaxInflateBBBottom(inflate[3]);
    view.ViewPortWidth(viewWidth);
    view.ViewPortHeight(viewHeight);
    Apply(behaviour, level.GetBehavior());
    level.PaletteName(palette);
    ApplyLocalVariable(local, level);
}

// A false first flag means the file has no cursor and the current one stays. Otherwise the old
// cursor is replaced only after the whole record has been read.
void ReadCursor(Reader& r) {
    r.Section("cursor");
    if (!r.Bool()) return;
    const std::uint32_t actor = r.UInt(), animation = r.UInt(), frame = r.UInt();
    const bool collisionType = r.Bool();
    const bool atMouse = r.Bool();
    float x = 0, y = 0;
    // A cursor that follows the mouse has no stored position, so neither the x nor the y float is
    // in the record.
    if (!atMouse) {
        x = r.Float();
        y = r.Float();
    }
    const std::vector<BehaviourEntry> behaviour = r.Behaviour();
    const bool shown = r.Bool();
    const std::int32_t local = r.LocalVariable();
    if (!r.Ok()) return;
    // The cursor of an earlier level file is replaced, not leaked.
    delete pQelCursor;
    pQelCursor = NewQelCursor();
    pQelCursor->AddSpriteCursor(actor, animation, frame, collisionType);
    if (!atMouse)
        pQelCursor->ViewportPosition(static_cast<unsigned int>(TruncToInt32(x)),
                                     static_cast<unsigned int>(TruncToInt32(y)), false);
    Apply(behaviour, pQelCursor->GetBehavior());
    // Whether the cursor is shown is applied only when a game exists; otherwise the value is read
    // and dropped.
    if (myGame != nullptr) myGame->ShowCursor(shown);
    ApplyLocalVariable(local, *pQelCursor);
}

// Kind 0 is a sound effect with an extra int, kind 1 is music, and every other kind, for example 2
// or 9, is a MIDI file. Only kind 0 has the extra field.
void ReadSounds(Reader& r, GameNode& level) {
    r.Section("sounds");
    const std::int32_t count = r.Count("sounds", SoundBytes);
    for (std::int32_t i = 0; i < count && r.Ok(); ++i) {
        const std::int32_t kind = r.Int();
        const String name = r.Text(), file = r.FileName();
        const bool flag = r.Bool();
        const std::int32_t value = kind == 0 ? r.Int() : 0;
        // A faulty record is not added, and no further sounds are read.
        if (!r.Ok()) return;
        if (kind == 0)
            sound::AddSFX(level, name, file, flag, value);
        else if (kind == 1)
            sound::AddMusic(level, name, file, flag);
        else
            sound::AddMidiFile(level, name, file, flag);
    }
}

// A number or a text, as named variables and texts store their value.
void ReadValue(Reader& r, Variable& v) {
    if (r.Bool()) {
        const String text = r.Text();
        if (r.Ok()) v = static_cast<const char*>(text);
    } else {
        const double value = r.Double();
        if (r.Ok()) v = value;
    }
}

// Each variable is built locally from its name, value and behaviour, then added to the level. A
// fault stops the list before the faulty variable is added.
void ReadVariables(Reader& r, GameNode& level) {
    r.Section("variables");
    const std::int32_t count = r.Count("variables", VariableBytes);
    for (std::int32_t i = 0; i < count && r.Ok(); ++i) {
        Variable v;
        v.Name(r.Text());
        ReadValue(r, v);
        const std::vector<BehaviourEntry> behaviour = r.Behaviour();
        if (!r.Ok()) return;
        Apply(behaviour, v.GetBehavior());
        level.Add(v);
    }
}

// Two checks are needed because the behaviour is applied before the shapes are read into the
// alarm. An alarm is added to the map only when its shapes and local variable were read too.
void ReadAlarms(Reader& r, Map& map) {
    const std::int32_t count = r.Count("alarms", AlarmBytes);
    for (std::int32_t i = 0; i < count && r.Ok(); ++i) {
        Alarm alarm;
        alarm.Name(r.Text());
        alarm.Active(r.Bool());
        alarm.ShowCollision(r.Bool());
        alarm.ExecuteOnce(r.Bool());
        const std::vector<BehaviourEntry> behaviour = r.Behaviour();
        if (!r.Ok()) return;
        Apply(behaviour, alarm.GetBehavior());
        r.Shapes(alarm);
        const std::int32_t local = r.LocalVariable();
        if (!r.Ok()) return;
        ApplyLocalVariable(local, alarm);
        map.Add(alarm);
    }
}

// Kind 0 means no music and no name follows. Kind 1 plays a streamed sound, and any other kind
// plays a MIDI file, each by name and at once.
void PlayMapMusic(Reader& r) {
    const std::int32_t kind = r.Int();
    if (kind == 0) return;
    const String name = r.Text();
    if (!r.Ok()) return;
    if (kind == 1)
        StreamedSoundPTR(static_cast<const char*>(name))->Play();
    else
        MidiFilePTR(static_cast<const char*>(name))->Play();
}

// The layout depends on the kind. A master map has no position, relative flag, area or scroll
// ratios, and it uses x = y = 0, relative true and zrect. A wrapped map has no grid size,
// collision flag, alarms or shapes, and it uses a grid size of 128. For example, a wrapped map
// reads x, y, the relative flag, the area and both ratios, then moves from its behaviour straight
// to its local variable.
void ReadMap(Reader& r, GameNode& level, std::int32_t kind) {
    const String name = r.Text(), bitmap = r.FileName();
    const std::int32_t z = r.Int();
    std::int32_t x = 0, y = 0;
    bool relative = true;
    QelRect area = zrect;
    if (kind != Map::MasterMap) {
        x = r.Int();
        y = r.Int();
        relative = r.Bool();
        area = r.Rect();
    }
    const float speedX = r.Float(), speedY = r.Float();
    const float ratioX = kind != Map::MasterMap ? r.Float() : 0.0f;
    const float ratioY = kind != Map::MasterMap ? r.Float() : 0.0f;
    const bool transparent = r.Bool();
    const std::uint32_t colour = r.UInt();
    const bool visible = r.Bool(), pause = r.Bool(), unused = r.Bool();
    std::uint32_t gridSize = 128;
    bool showCollision = false;
    if (kind != Map::WrappedMap) {
        gridSize = static_cast<std::uint32_t>(r.Int());
        showCollision = r.Bool();
    }
    const std::vector<BehaviourEntry> behaviour = r.Behaviour();
    // The bitmap is set up only for a map whose settings are all there.
    if (!r.Ok()) return;
    Map map(name, bitmap, static_cast<Map::MapType>(kind), z, x, y, relative, area);
    map.SpeedX(speedX);
    map.SpeedY(speedY);
    // A master map reads no ratios, so the zero placeholders are not applied.
    if (kind != Map::MasterMap) {
        map.ScrollRatioX(ratioX);
        map.ScrollRatioY(ratioY);
    }
    map.UseTransparency(transparent);
    map.TransparencyColor(colour);
    map.Visible(visible);
    map.Pause(pause);
    map.Unused(unused);
    map.SpacePartitionGridSize(gridSize);
    map.ShowMapCollision(showCollision);
    Apply(behaviour, map.GetBehavior());
    // The alarms and shapes come after the map's settings in the file and are read into the map
    // object, so the map must be built first.
    if (kind != Map::WrappedMap) {
        ReadAlarms(r, map);
        r.Shapes(map);
    }
    const std::int32_t local = r.LocalVariable();
    if (!r.Ok()) return;
    ApplyLocalVariable(local, map);
    level.Add(map);
    // Only a master map's record is followed by a music record, read after the map has been added.
    if (kind == Map::MasterMap) PlayMapMusic(r);
}

// A kind outside MasterMap to WrappedMap is skipped after its kind field alone, so the next record
// is read from the following int. This is why MapBytes is a single Int.
void ReadMaps(Reader& r, GameNode& level) {
    r.Section("maps");
    const std::int32_t count = r.Count("maps", MapBytes);
    for (std::int32_t i = 0; i < count && r.Ok(); ++i) {
        const std::int32_t kind = r.Int();
        if (r.Ok() && kind >= Map::MasterMap && kind <= Map::WrappedMap) ReadMap(r, level, kind);
    }
}

// If present, the path state machine is stored as machine, state, the show flag and an optional
// route station. The direction follows it, either as a vector (dx, dy and an integer smoothing) or
// as an angle with a float smoothing.
void ReadSpritePaths(Reader& r, Sprite& s) {
    if (r.Bool()) {
        const std::uint32_t machine = r.UInt(), state = r.UInt();
        const bool show = r.Bool();
        const bool hasRoute = r.Bool();
        const std::uint32_t station = hasRoute ? r.UInt() : 0;
        if (!r.Ok()) return;
        s.ApplyPathStateMachine(machine);
        s.ChangePathState(state);
        s.ShowPath(show);
        if (hasRoute) s.ShortestPath(station);
    }
    if (r.Bool()) {
        const float dx = r.Float(), dy = r.Float();
        const std::uint32_t smooth = r.UInt();
        if (r.Ok()) s.VectorDirection(dx, dy, smooth);
    } else {
        const float angle = r.Float(), smooth = r.Float();
        if (r.Ok()) s.VectorAngle(angle, smooth);
    }
}

// The first six flags are set as they are read. The remaining settings are applied only once they
// pass the MaxLocalVariables limit and all reads succeed. The alarm names and the movement pattern
// come next, then gravity and pause.
void ReadSpriteMotion(Reader& r, Sprite& s) {
    s.Canned(r.Bool());
    s.CannedHDirection(r.Bool());
    s.CannedVDirection(r.Bool());
    s.DoNotCutDirection(r.Bool());
    s.ShowVectorOfTranslation(r.Bool());
    s.CollisionType(r.Bool());
    const float speed = r.Float();
    const std::int32_t variables = r.Int();
    const bool showBox = r.Bool(), showCollision = r.Bool();
    if (variables > Sprite::MaxLocalVariables)
        r.Fail("a sprite has %d local variables, more than %d", variables, Sprite::MaxLocalVariables);
    if (!r.Ok()) return;
    s.Speed(speed);
    s.VariableNumber(variables);
    s.ShowSpriteBoundingBox(showBox);
    s.ShowSpriteCollision(showCollision);
    const std::int32_t alarms = r.Count("sprite alarms", AlarmNameBytes);
    for (std::int32_t i = 0; i < alarms && r.Ok(); ++i) {
        const String alarm = r.Text();
        if (r.Ok()) s.AddAlarm(alarm);
    }
    if (r.Bool()) {
        const std::int32_t pattern = r.Int();
        const bool start = r.Bool();
        bool loop = false, backToStart = false;
        // The loop and back-to-start flags are stored only for a pattern that starts at once, so
        // they are absent otherwise.
        if (start) {
            loop = r.Bool();
            backToStart = r.Bool();
        }
        const bool show = r.Bool();
        if (!r.Ok()) return;
        s.ApplyMovementPattern(pattern);
        if (start) s.StartMovementPattern(loop, backToStart);
        s.ShowMovementPattern(show);
    }
    const bool gravity = r.Bool();
    const float gravityPercent = r.Float(), gravityFriction = r.Float();
    const bool pause = r.Bool();
    if (!r.Ok()) return;
    s.Gravity(gravity, gravityPercent);
    s.GravityFriction(gravityFriction);
    s.Pause(pause);
}

// The sprite is read in stages, with setters applied between the Ok checks. It is added to the
// level only if every stage, including the paths, motion and local variable, was read without a
// fault.
void ReadSprite(Reader& r, GameNode& level) {
    Sprite s;
    s.Name(r.Text());
    s.Visible(r.Bool());
    const bool unused = r.Bool();
    s.Reflection(r.Bool());
    s.MainCharacter(r.Bool());
    s.networkPlayer = r.Bool();
    const String map = r.Text();
    const std::uint32_t z = r.UInt();
    const std::int32_t actor = r.Int(), animation = r.Int(), frame = r.Int();
    const bool peg = r.Bool();
    const float x = r.Float(), y = r.Float();
    if (!r.Ok()) return;
    s.Unused(unused);
    s.BelongToMap(map);
    s.ZOrder(z);
    s.ActorIndex(actor);
    s.Animation(animation);
    s.Frame(frame);
    s.PegRegistered(peg);
    s.MapPositionX(x, false);
    s.MapPositionY(y, false);
    s.CheckCollisionWithMap(r.Bool());
    s.DisplayListNumber(r.Int());
    const float friction = r.Float();
    if (!r.Ok()) return;
    s.Friction(friction);
    s.ActivateCollisionWithSprite(r.Bool());
    s.CheckCollisionWithSprite(r.Bool());
    s.CheckSameDisplayList(r.Bool());
    s.GhostCollisionWithSprite(r.Bool());
    s.GhostCollisionWithMap(r.Bool());
    const std::vector<BehaviourEntry> behaviour = r.Behaviour();
    if (!r.Ok()) return;
    Apply(behaviour, s.behavior);
    ReadSpritePaths(r, s);
    // Motion is read only after the paths succeed, so a path fault leaves the reader at the place
    // where it failed.
    if (r.Ok()) ReadSpriteMotion(r, s);
    const std::int32_t local = r.LocalVariable();
    if (!r.Ok()) return;
    ApplyLocalVariable(local, s);
    level.Add(s);
}

void ReadSprites(Reader& r, GameNode& level) {
    r.Section("sprites");
    const std::int32_t count = r.Count("sprites", SpriteBytes);
    for (std::int32_t i = 0; i < count && r.Ok(); ++i) ReadSprite(r, level);
}

// Both axes store the same four fields. The first key is the left or up key, the second is the
// right or down key, then the scroll step and the triggered flag.
void ReadScrollKeys(Reader& r, Variable& v, bool horizontal) {
    const std::int32_t first = r.Int(), second = r.Int();
    const std::uint32_t delta = r.UInt();
    const bool triggered = r.Bool();
    if (horizontal) {
        v.HScrollLeftKey(first);
        v.HScrollRightKey(second);
        v.HDeltaScroll(delta);
        v.HScrollTriggered(triggered);
    } else {
        v.VScrollUpKey(first);
        v.VScrollDownKey(second);
        v.VDeltaScroll(delta);
        v.VScrollTriggered(triggered);
    }
}

// The name and visibility flags are set as they are read. The font and frame fields are applied
// only when all of them were read.
void ReadTextLook(Reader& r, Variable& v) {
    v.Name(r.Text());
    v.Visible(r.Bool());
    v.Unused(r.Bool());
    const String font = r.Text();
    const std::uint32_t width = r.UInt();
    const float height = r.Float();
    const std::uint32_t weight = r.UInt(), colour = r.UInt();
    const bool italic = r.Bool(), strikeOut = r.Bool(), underline = r.Bool();
    const QelRect frame = r.Rect();
    const bool showFrame = r.Bool();
    const std::uint32_t frameColour = r.UInt();
    if (!r.Ok()) return;
    v.FontName(font);
    v.Width(width);
    v.Height(height);
    v.Weight(weight);
    v.Color(colour);
    v.Italic(italic);
    v.StrikeOut(strikeOut);
    v.Underline(underline);
    v.Frame(frame);
    v.ShowFrame(showFrame);
    v.FrameColor(frameColour);
}

// The out-of-viewport flag exists only for a text placed in the world. A true map flag is followed
// by the map name and a top-most flag; otherwise one more flag says whether to centre the text.
// For example, a text that is not in the world, on no map and centred is stored as false, false,
// true.
void ReadTextPlace(Reader& r, Variable& v) {
    const bool inWorld = r.Bool();
    v.InWorld(inWorld);
    if (inWorld) v.ActivateOutOfViewport(r.Bool());
    if (r.Bool()) {
        const String map = r.Text();
        const bool topMost = r.Bool();
        if (!r.Ok()) return;
        v.BelongToMap(map);
        v.TopMost(topMost);
    } else if (r.Bool()) {
        if (r.Ok()) v.CenterViewport();
    }
}

void ReadTextLayout(Reader& r, Variable& v) {
    const std::int32_t type = r.Int();
    if (!r.Ok()) return;
    // A type outside the known range is not applied and has no scroll fields, but the margins and
    // everything after them are still read.
    if (type >= Variable::RespectingWords && type <= Variable::HVScrolling) {
        v.DisplayType(static_cast<Variable::DisplayTypes>(type));
        if (type == Variable::HorizontalScrolling || type == Variable::HVScrolling) ReadScrollKeys(r, v, true);
        if (type == Variable::VerticalScrolling || type == Variable::HVScrolling) ReadScrollKeys(r, v, false);
        // Treats every type from HorizontalScrolling up to HVScrolling as scrolling, so each of
        // those stores an arrow size and colour after its keys.
        if (type >= Variable::HorizontalScrolling) {
            v.ArrowsSize(r.UInt());
            v.ArrowsColor(r.UInt());
        }
    }
    v.TopMargin(static_cast<unsigned int>(r.Int()));
    v.LeftMargin(static_cast<unsigned int>(r.Int()));
    v.LineSpacing(static_cast<unsigned int>(r.Int()));
    v.LetterSpacing(static_cast<unsigned int>(r.Int()));
    v.LeadingSpaces(r.Bool());
    const std::int32_t effect = r.Int();
    const std::uint32_t firstDelay = r.UInt(), secondDelay = r.UInt();
    if (!r.Ok()) return;
    // An effect outside the range is ignored, while the two delays are still applied.
    if (effect >= Variable::NoEffect && effect <= Variable::SequentialDecoding)
        v.Effect(static_cast<Variable::EffectType>(effect));
    v.Delay(firstDelay, secondDelay);
}

void ReadText(Reader& r, GameNode& level) {
    Variable v;
    ReadTextLook(r, v);
    if (r.Ok()) ReadTextPlace(r, v);
    if (r.Ok()) ReadTextLayout(r, v);
    // The Ok test comes first, so once a fault has happened the letter-sound and content flags are
    // never read.
    if (r.Ok() && r.Bool()) {
        const String sound = r.Text();
        if (r.Ok()) v.LetterSound(sound);
    }
    // The content comes either from a text file or from a stored number or text, never both.
    if (r.Ok() && r.Bool()) {
        const String file = r.FileName();
        if (r.Ok()) v.LoadTextFile(file);
    } else if (r.Ok()) {
        ReadValue(r, v);
    }
    const bool integerPart = r.Bool(), pause = r.Bool();
    const std::vector<BehaviourEntry> behaviour = r.Behaviour();
    const std::int32_t local = r.LocalVariable();
    if (!r.Ok()) return;
    v.OnlyIntegerPart(integerPart);
    v.Pause(pause);
    Apply(behaviour, v.GetBehavior());
    ApplyLocalVariable(local, v);
    level.Add(v);
}

void ReadTexts(Reader& r, GameNode& level) {
    r.Section("texts");
    const std::int32_t count = r.Count("texts", TextBytes);
    for (std::int32_t i = 0; i < count && r.Ok(); ++i) ReadText(r, level);
}

// The level takes the system at the front of its list and counts it.
void AddParticleSystem(GameNode& level, ParticleSystem* system) {
    // The particle system id counter goes up by one for every system added.
    level.IdCounter(GameNode::ParticleSystemIds, level.IdCounter(GameNode::ParticleSystemIds) + 1);
    level.ParticleSystems().add(system);
}

// Each record is read in full, and its particle count is checked against MaxParticles before the
// system is allocated. The level's list takes the new system.
void ReadParticleSystems(Reader& r, GameNode& level) {
    r.Section("particle systems");
    const std::int32_t count = r.Count("particle systems", ParticleSystemBytes);
    for (std::int32_t i = 0; i < count && r.Ok(); ++i) {
        const std::uint32_t particles = r.UInt();
        const std::int32_t init = r.Int(), update = r.Int();
        const String name = r.Text(), map = r.Text();
        const float gravity = r.Float(), x = r.Float(), y = r.Float();
        const bool unused = r.Bool(), pause = r.Bool();
        if (!r.Ok()) return;
        if (particles > MaxParticles) {
            r.Fail("particle system %s has %u particles, more than %u", static_cast<const char*>(name), particles,
                   MaxParticles);
            return;
        }
        auto* system = new ParticleSystem(particles, init, update);
        system->Name(name);
        system->BelongToMap(map);
        system->Gravity(gravity);
        system->MapPositionX(x);
        system->MapPositionY(y);
        system->Unused(unused);
        system->Pause(pause);
        AddParticleSystem(level, system);
    }
}

}  // namespace

// The header always goes to the level passed in; the sections after it go to gNode when one is
// set. Each section runs only if everything before it succeeded, so the first fault ends the part,
// and ReadLevelPart reports it as fatal.
bool ReadLevel(Reader& r, GameNode& level) {
    ReadHeader(r, level);
    // The contents go to the level being built, which is the current one.
    GameNode& current = gNode != nullptr ? *gNode : level;
    if (r.Ok()) ReadCursor(r);
    if (r.Ok()) ReadSounds(r, current);
    if (r.Ok()) ReadVariables(r, current);
    if (r.Ok()) ReadMaps(r, current);
    if (r.Ok()) ReadSprites(r, current);
    if (r.Ok()) ReadTexts(r, current);
    if (r.Ok()) ReadParticleSystems(r, current);
    return r.Ok();
}

}  // namespace gamefile

// The signature text names this entry point if the level or the level file is missing.
void GenerateLevel(GameNode* level) {
    gamefile::ReadLevelPart("void GenerateLevel(GameNode *)", level, gamefile::ReadLevel);
}
