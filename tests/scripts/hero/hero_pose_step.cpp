// The skeleton's pose step on the kit hero with its skeleton: the pose pass
// plays the action players where they stand when the animation step left the
// bones' keys out (the hero was switched out of the display and back on in
// between, as a script does), the secondary action over the main one, and
// bends each chain by its bone's modifier before the bone matrices are taken.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "anim/ANIplayer.h"
#include "contentkit/HeroWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ModifierTypes.h"

using namespace hero;
using herotest::HeroWorld;
namespace bone = contentkit::herobone;

namespace posestep
{
using V = MATH_tdst_Vector;
constexpr int32_t kStand = 1, kLifted = 70;
constexpr float kLift = 0.25f;

V Pos(OBJ_tdst_GameObject* o)
{
    V p{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

/// The kit hero with its skeleton standing on a floor, after a few frames as
/// the engine runs them and a pose pass; action 70 holds the body 0.25 m up.
struct PosedHero
{
    herotest::ModifierTypes types;
    std::unique_ptr<HeroWorld> w = std::make_unique<HeroWorld>();

    PosedHero()
    {
        w->room = {HeroWorld::Floor()};
        w->model.freeRoot = true;
        w->model.initWords[mb_Active.offset] = 1;
        w->model.initWords[mk_FactoryKey.offset] = herotest::kNoKey;
        contentkit::HeroAction lifted{uint16_t(kLifted)};
        lifted.bodyLift = kLift;
        w->model.actions.push_back(lifted);
        w->WithSkeleton();
        w->Load();
        for (int i = 0; i < 3; ++i)
        {
            w->Animate();
            w->Frame();
            w->Collide();
        }
        OBJ_World_PosePass(&w->world);
    }
    /// The body's height above the hero.
    float Body() const { return Pos(w->Bone(bone::Body)).z - Pos(w->hero).z; }
    /// The hero's script switches it out of the display, the animation step
    /// runs, then the script switches it back on before the pose pass.
    template <typename Fn>
    void OffForAStep(Fn whileOff)
    {
        AI_EvalFunc_OBJSetInactive_C(w->hero, 1);
        ASSERT_FALSE(OBJ_b_IsLinked(w->hero));
        whileOff();
        w->Animate();
        AI_EvalFunc_OBJSetInactive_C(w->hero, 0);
        ASSERT_TRUE(OBJ_b_IsLinked(w->hero));
    }
};

TEST(HeroPoseStep, APoseThatTheAnimationStepLeftOutIsTakenInThePosePassWithTheHeroLeftInPlace)
{
    const struct
    {
        int32_t from, main, secondary;
        float lift;
    } cases[] = {
        {kStand, kLifted, -1, kLift},      // the main action's pose
        {kStand, kStand, kLifted, kLift},  // the secondary action over the main one
        {kLifted, kStand, -1, 0.0f},       // back to the main action alone
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("from " + std::to_string(c.from) + " to " + std::to_string(c.main) + " secondary " +
                     std::to_string(c.secondary));
        PosedHero h;
        ASSERT_NEAR(h.Body(), 1.0f, 1e-4f) << "standing";
        const float before = c.from == kLifted ? 1.0f + kLift : 1.0f;
        if (c.from != kStand)
        {
            AI_EvalFunc_ACTSetAction_C(h.w->hero, c.from);
            h.w->Animate();
            OBJ_World_PosePass(&h.w->world);
            ASSERT_NEAR(h.Body(), before, 1e-4f) << "shown in the first action";
        }
        h.OffForAStep([&] {
            AI_EvalFunc_ACTSetAction_C(h.w->hero, c.main);
            if (c.secondary >= 0) AI_EvalFunc_ANISetSecondaryAction_C(h.w->hero, c.secondary);
        });
        EXPECT_NEAR(h.Body(), before, 1e-4f) << "the bones' keys were left out";
        const V at = Pos(h.w->hero);
        OBJ_World_PosePass(&h.w->world);
        EXPECT_NEAR(h.Body(), 1.0f + c.lift, 1e-4f) << "posed";
        const V now = Pos(h.w->hero);
        EXPECT_EQ(now.x, at.x);
        EXPECT_EQ(now.y, at.y);
        EXPECT_EQ(now.z, at.z);
        // Once on the bones the pose holds: a later pass changes nothing.
        OBJ_World_PosePass(&h.w->world);
        EXPECT_NEAR(h.Body(), 1.0f + c.lift, 1e-4f) << "again";
    }
}

TEST(HeroPoseStep, ThePosePassBendsEachLimbByItsChainBeforeItsMatrixIsTaken)
{
    PosedHero h;
    const struct
    {
        int32_t root, middle;
    } limbs[] = {{bone::ThighA, bone::ShinA},
                 {bone::ThighB, bone::ShinB},
                 {bone::UpperArmA, bone::ForearmA},
                 {bone::UpperArmB, bone::ForearmB}};
    // The animation holds every bone unturned; the chain (the modifier of the
    // limb's end bone) aims the limb's first bone at its middle joint.
    h.w->Animate();
    for (const auto& l : limbs)
    {
        const MATH_tdst_Matrix* m = h.w->Bone(l.root)->pst_Matrices;
        EXPECT_NEAR(m->I.x, 1.0f, 1e-5f) << l.root << " as the keys hold it";
    }
    OBJ_World_PosePass(&h.w->world);
    for (const auto& l : limbs)
    {
        const V from = Pos(h.w->Bone(l.root)), to = Pos(h.w->Bone(l.middle));
        V along{to.x - from.x, to.y - from.y, to.z - from.z};
        const float n = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
        ASSERT_GT(n, 0.1f);
        const MATH_tdst_Matrix* m = h.w->Bone(l.root)->pst_Matrices;
        EXPECT_NEAR(m->I.x, along.x / n, 1e-4f) << l.root;
        EXPECT_NEAR(m->I.y, along.y / n, 1e-4f) << l.root;
        EXPECT_NEAR(m->I.z, along.z / n, 1e-4f) << l.root;
    }
}
}  // namespace posestep
