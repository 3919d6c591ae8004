// SPDX-License-Identifier: Zlib
// The sprites-hit lists as a game programmer meets them: copies of a sprite
// that was hit (kept, temporary, assigned onto a sprite it touches) and a
// single record loaded leave no pointer to a sprite that went, no list past
// its cap and no sprite in its own list; a game saved afterwards loads back
// and plays on.
#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "SpriteFixture.h"
#include "foundation/File.h"
#include "runtime/SpriteStepInternal.h"
#include "sprites/SpriteCollision.h"

namespace {

std::filesystem::path TempFile(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("qel-hits-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

class HitList : public SpriteTest {
protected:
    // Two sprites of the level that touch, each in the other's list.
    std::pair<Sprite*, Sprite*> Touching(const char* a, const char* b) {
        Sprite* first = Add(a);
        Sprite* second = Add(b);
        for (Sprite* s : {first, second}) {
            s->ActivateCollisionWithSprite(true);
            s->CheckCollisionWithSprite(true);
            s->CheckSameDisplayList(true);
        }
        first->MapPosition(100, 100, false);
        second->MapPosition(110, 100, false);
        first->CheckSpriteCollision(second);
        EXPECT_EQ(first->CollisionWithSpritePtr(b), second);
        EXPECT_EQ(second->CollisionWithSpritePtr(a), first);
        return {first, second};
    }

    // Every entry of every sprite's list in the level is a sprite of the
    // level or null, no list is past its cap, and none lists itself.
    void ExpectSoundLists() {
        std::vector<Sprite*> live;
        for (int n = 0; n < GameNode::DisplayListCount; ++n)
            for (node* p = gNode->DisplayList(n).Head(); !p->EOList(); p = p->Next())
                live.push_back(static_cast<Sprite*>(p));
        for (Sprite* s : live) {
            EXPECT_LE(s->spritesHit.Size(), 10u) << s->Name();
            for (unsigned i = 0; i < s->spritesHit.Size(); ++i) {
                Sprite* hit = s->spritesHit[i];
                EXPECT_NE(hit, s) << s->Name();
                if (hit) {
                    EXPECT_NE(std::find(live.begin(), live.end(), hit), live.end()) << s->Name() << " entry " << i;
                }
            }
        }
    }

    // The level's sprites saved, loaded back into another level, and two
    // frames played there.
    void SaveLoadAndPlay() {
        {
            File out(TempFile("level.sav").c_str(), File::Writing);
            for (int n = 0; n < GameNode::DisplayListCount; ++n) level.DisplayList(n).Save(out);
            ASSERT_TRUE(out.Close());
        }
        GameNode back;
        {
            File in(TempFile("level.sav").c_str(), File::Reading);
            for (int n = 0; n < GameNode::DisplayListCount; ++n) back.DisplayList(n).Load(in);
            ASSERT_FALSE(in.HasError());
        }
        gNode = &back;
        bool cursorSeen = false;
        RunSpriteStep(nullptr, cursorSeen);
        RunSpriteStep(nullptr, cursorSeen);
        ExpectSoundLists();
        for (int n = 0; n < GameNode::DisplayListCount; ++n) back.DisplayList(n).del();
        gNode = &level;
    }
};

TEST_F(HitList, CopiesOfAHitSpriteLeaveNothingBehind) {
    auto [a, b] = Touching("a", "b");
    {
        Sprite copy(*a);
        EXPECT_EQ(b->CollisionWithSpritePtr(nullptr), a);
        level.Add(copy);
    }
    delete new Sprite(*a);
    for (int i = 0; i < 30; ++i) a->CreateSprite();
    for (int i = 0; i < 30; ++i) Sprite kept(*a);
    // The copy the level holds is in b's list, those that went are not.
    EXPECT_EQ(b->spritesHit.Size(), 10u);
    ExpectSoundLists();
    SaveLoadAndPlay();
}

TEST_F(HitList, AssigningSpritesThatTouchEnds) {
    auto [v, w] = Touching("v", "w");
    *v = *w;  // w hit v: v would list itself
    EXPECT_EQ(v->spritesHit.Size(), 1u);
    EXPECT_EQ(v->spritesHit[0], nullptr);
    *w = *w;
    ExpectSoundLists();
    SaveLoadAndPlay();
}

TEST_F(HitList, ASingleRecordLoadedKeepsNoSpriteItDoesNotOwn) {
    auto [a, b] = Touching("a", "b");
    Sprite* plain = Add("plain");
    for (Sprite* source : {a, plain}) {
        {
            File out(TempFile("record.sav").c_str(), File::Writing);
            source->Save(out);
            ASSERT_TRUE(out.Close());
        }
        Sprite* target = Add("target");
        {
            File in(TempFile("record.sav").c_str(), File::Reading);
            target->Load(in);
            EXPECT_FALSE(in.HasError());
        }
        // The sprite b of the record was the file's own, gone with it.
        for (unsigned i = 0; i < target->spritesHit.Size(); ++i) EXPECT_EQ(target->spritesHit[i], nullptr);
        EXPECT_EQ(target->CollisionWithSpritePtr(nullptr), nullptr);
        ExpectSoundLists();
        SaveLoadAndPlay();
    }
    (void)b;
}

}  // namespace
