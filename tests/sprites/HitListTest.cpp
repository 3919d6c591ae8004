// SPDX-License-Identifier: Zlib
// The sprites-hit lists as a game programmer meets them: copies of a sprite
// that was hit (kept, temporary, assigned onto a sprite it touches) and a
// single record loaded leave no pointer to a sprite that went, no list past
// its cap and no sprite in its own list; a game saved afterwards loads back
// and plays on.
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

#include "../support/ScratchFolder.h"
#include "SpriteFixture.h"
#include "foundation/File.h"
#include "runtime/SpriteStepInternal.h"
#include "sprites/SpriteCollision.h"

namespace {

std::filesystem::path TempFile(const char* name) { return ProgramScratch().File(name); }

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

// Random makes, copies (into the level and kept outside it), assignments,
// removals, deletions, moves, record loads and hit tests, each followed by a
// comparison of every list with what the plain rules give: a hit between two
// sprites whose boxes overlap, tested pair by pair, recorded both ways within
// the cap; a copy lists what its source lists (itself as an empty entry) and
// is added to the lists it names; a sprite that goes leaves an empty entry
// wherever it was; a loaded record keeps no sprite of its file.
TEST_F(HitList, RandomSequencesKeepWhatThePlainRulesGive) {
    constexpr unsigned Cap = 10;
    constexpr int Step = 20, Side = 6;  // 32-pixel boxes on a 20-pixel lattice: neighbours overlap
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        struct Live {
            Sprite* sprite;
            bool inLevel;
        };
        std::vector<Live> live;
        std::map<const Sprite*, std::vector<const Sprite*>> model;
        auto place = [&](Sprite* s) {
            s->MapPosition(float(Step * int(random() % Side)), float(Step * int(random() % Side)), false);
        };
        auto overlap = [](const Sprite* a, const Sprite* b) {
            return std::abs(a->mapX - b->mapX) < 32 && std::abs(a->mapY - b->mapY) < 32;
        };
        auto copied = [&](Sprite* to, const Sprite* from) {
            std::vector<const Sprite*> list;
            for (const Sprite* h : model[from]) list.push_back(h == to ? nullptr : h);
            model[to] = list;
            for (const Sprite* h : list)
                if (h && model[h].size() < Cap) model[h].push_back(to);
        };
        auto gone = [&](const Sprite* s) {
            model.erase(s);
            for (auto& [holder, list] : model)
                std::replace(list.begin(), list.end(), s, static_cast<const Sprite*>(nullptr));
        };
        auto make = [&] {
            Sprite* s = Add(("s" + std::to_string(live.size())).c_str());
            s->CollisionType(true);
            place(s);
            live.push_back({s, true});
            model[s] = {};
        };
        for (int i = 0; i < 8; ++i) make();
        int nulled = 0, held = 0;  // what the comparisons saw, so that they are known to compare something
        for (int op = 0; op < 400; ++op) {
            const std::size_t pick = random() % live.size();
            Sprite* a = live[pick].sprite;
            Sprite* b = live[random() % live.size()].sprite;
            switch (random() % 9) {
                case 0: make(); break;
                case 1: {
                    Sprite* copy = a->CreateSprite();
                    live.push_back({copy, true});
                    copied(copy, a);
                    break;
                }
                case 2: {
                    Sprite* copy = new Sprite(*a);
                    live.push_back({copy, false});
                    copied(copy, a);
                    break;
                }
                case 3:
                    if (a != b) {
                        *a = *b;
                        copied(a, b);
                    }
                    break;
                case 4:
                    if (live.size() > 4) {
                        if (live[pick].inLevel)
                            a->RemoveFrom(level.DisplayList(a->DisplayListNumber()));
                        else
                            delete a;
                        live.erase(live.begin() + std::ptrdiff_t(pick));
                        gone(a);
                    }
                    break;
                case 5: place(a); break;
                case 6: {
                    {
                        File out(TempFile("random.sav").c_str(), File::Writing);
                        b->Save(out);
                        ASSERT_TRUE(out.Close());
                    }
                    File in(TempFile("random.sav").c_str(), File::Reading);
                    a->Load(in);
                    ASSERT_FALSE(in.HasError());
                    model[a].assign(std::min<std::size_t>(model[b].size(), Cap), nullptr);
                    break;
                }
                default: {
                    a->ResetCollisionState(true);
                    model[a].clear();
                    for (const Live& other : live) {
                        a->CheckSpriteCollision(other.sprite);
                        if (other.sprite == a || !overlap(a, other.sprite)) continue;
                        if (model[a].size() < Cap) model[a].push_back(other.sprite);
                        if (model[other.sprite].size() < Cap) model[other.sprite].push_back(a);
                    }
                    break;
                }
            }
            for (const Live& l : live) {
                const Sprite* s = l.sprite;
                std::vector<const Sprite*> engine(s->spritesHit.Size());
                for (unsigned i = 0; i < s->spritesHit.Size(); ++i) engine[i] = s->spritesHit[i];
                ASSERT_EQ(engine, model[s]) << "seed " << seed << " step " << op << " sprite " << s->Name();
                nulled += int(std::count(engine.begin(), engine.end(), nullptr));
                held += int(engine.size());
            }
        }
        EXPECT_GT(nulled, 1000) << "seed " << seed;
        EXPECT_GT(held - nulled, 1000) << "seed " << seed;
        for (const Live& l : live)
            if (!l.inLevel) delete l.sprite;
        for (int n = 0; n < GameNode::DisplayListCount; ++n) level.DisplayList(n).del();
    }
}

}  // namespace
