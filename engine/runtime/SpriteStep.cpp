// SPDX-License-Identifier: Zlib
#include "runtime/SpriteStepInternal.h"

#include <mutex>

#include "foundation/List.h"
#include "foundation/Variable.h"
#include "input/QelCursor.h"
#include "logic/Alarm.h"
#include "logic/CallbackOwner.h"
#include "logic/PathStateMachineTraverser.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/GameNode.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteBroadPhaseInternal.h"
#include "sprites/SpriteCollision.h"
#include "world/Map.h"

namespace {

// The cursor is told apart only by its z-order being Sprite::CursorZOrder, so any sprite given
// that z-order is run and skipped as the cursor is.
bool IsCursor(const Sprite& s) { return s.ZOrder() == Sprite::CursorZOrder; }

// A remote player's input, then the behaviours of the sprite's local
// variables, its path state machine, the cursor object's own function, its own
// behaviour and its movement pattern.
void RunBehaviours(Sprite& s, bool cursor, bool firstPass) {
    // A remote player's sprite takes this frame's input before its behaviours ask for it.
    if (s.IsActiveNetworkPlayer()) s.HandleQ();
    for (unsigned int i = 0; i < s.localVariables.Size(); ++i) {
        Variable& v = s.localVariables[i];
        // Each local variable's behaviour runs before the path state machine and the sprite's own
        // behaviour, so those see this frame's variable values.
        v.GetBehavior().Update(v);
    }
    if (PathStateMachineTraverser* t = s.Traverser(); t != nullptr && t->PathEnabled()) {
        // The sprite is the callback owner only while the traverser runs, and the scope ends with
        // this block.
        const qel::CallbackOwnerScope owner(&s, &s);
        t->Go(&s);
    }
    // Only the first pass runs the cursor's own function, so a cursor met on several maps gets it
    // once a frame.
    if (cursor && firstPass && pQelCursor != nullptr) pQelCursor->__InternalCursorFct();
    s.behavior.Update(s);
    s.UpdateMovementPattern();
}

// Animation, motion and collisions of one frame; the position update.
void Move(Sprite& s, Map* map, bool firstPass) {
    // A later pass of the cursor skips animation and the position update, but still takes
    // translation, alarms and collisions on that map.
    if (firstPass) s.UpdateAnimation();
    s.GetTranslation();
    if (firstPass && s.PegRegistered()) s.PegRegistered(1);
    sprites::HandleAlarms(s);
    s.ResetCollisionState(firstPass);
    if (s.CheckCollisionWithMap()) sprites::CheckMapCollision(s, map);
    s.UpdatePSM();
    // A sprite whose z-order changed is queued with its new value; it keeps its place in the list
    // for the rest of this pass.
    if (s.ZOrder() != s.SortedZOrder()) gNode->ZOrders().Push(&s, s.ZOrder());
    sprites::CheckSpriteCollisionsInStep(s, map);
    if (firstPass) {
        s.UpdateTranslation();
        s.UpdateSprite();
    }
}

// The cursor is never displayed here; every sprite that gets here ends its displacement.
void Draw(Sprite& s, bool cursor, bool firstPass) {
    if (!cursor) s.DisplaySprite();
    if (firstPass) s.HandleLastFlipPR();
    s.EndDisplacement();
}

}  // namespace

// Alarms forget the sprite, skipping empty slots, and the z-order queue drops it, before the node
// leaves the list.
node* RemoveSprite(Sprite* sprite, List& displayList) {
    for (unsigned int i = 0; i < sprite->alarms.Size(); ++i)
        if (Alarm* alarm = sprite->alarms[i]) alarm->ForgetSprite(sprite);
    if (gNode != nullptr) gNode->ZOrders().Forget(sprite);
    // Network workers look sprites up and queue input to them under this lock.
    std::lock_guard<qel::CriticalSection> hold(NetQueueLock);
    return sprite->RemoveFrom(displayList);
}

void RunSpriteStep(Map* map, bool& cursorSeen) {
    // The broad phase is told a step began before any sprite of any list is handled.
    sprites::SpriteBroadPhase::StepBegins();
    for (int n = 0; n < GameNode::DisplayListCount; ++n) {
        List& list = gNode->DisplayList(n);
        node* p = list.Head();
        while (!p->EOList()) {
            Sprite& s = *static_cast<Sprite*>(p);
            // The next sprite's pointees and the one after's record are fetched ahead; each is
            // tested against the list's end before the cast.
            if (node* next = p->Next(); !next->EOList()) {
                sprites::FetchStepPointees(*static_cast<const Sprite*>(next));
                if (node* after = next->Next(); !after->EOList())
                    sprites::FetchStepRecord(*static_cast<const Sprite*>(after));
            }
            const bool cursor = IsCursor(s);
            const bool firstPass = !cursor || !cursorSeen;
            // An unused sprite only has its viewport position updated and collisions reset; it is
            // neither run nor drawn.
            if (s.Unused()) {
                s.UpdateViewportPosition();
                s.ResetCollisionState(true);
            } else if (s.BelongToMapPtr() == map || cursor) {
                // A paused sprite is still drawn, but it neither runs nor moves and is not removed
                // even when flagged.
                if (s.Pause()) {
                    s.UpdateViewportPosition();
                } else {
                    if (s.DeleteFlag()) {
                        // RemoveSprite answers the following node, so `continue` skips the
                        // p->Next() below.
                        p = RemoveSprite(&s, list);
                        continue;
                    }
                    RunBehaviours(s, cursor, firstPass);
                    // Behaviours can flag the sprite, so the flag is tested again before it moves.
                    if (s.DeleteFlag()) {
                        p = RemoveSprite(&s, list);
                        continue;
                    }
                    Move(s, map, firstPass);
                }
                Draw(s, cursor, firstPass);
            }
            // This is set whenever the cursor is met, even when unused, paused or on another map.
            if (cursor) cursorSeen = true;
            p = p->Next();
        }
    }
}
