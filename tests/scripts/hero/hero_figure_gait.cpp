// The figure's walk played by the engine on the kit hero's skeleton: the
// action's item carries the hero forward by its root motion (1.5 m a second,
// as the demo's walk does) and its bones play the figure's walk; while a foot
// is flat on the ground it stays where it struck, though the hero moves on.
// The hero's scripts do not run: the test plays the action itself.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/HeroWriter.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "pc/TIMframe.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ModifierTypes.h"

namespace figuregait
{
using herotest::HeroWorld;
namespace bone = contentkit::herobone;
using V = MATH_tdst_Vector;

V Pos(OBJ_tdst_GameObject* o)
{
    V p{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

TEST(HeroFigureGait, WhileAFootIsFlatOnTheGroundItStaysWhereItStruckAsTheHeroWalksOn)
{
    herotest::ModifierTypes types;  // the bones' modifiers: the feet and hands end chains
    HeroWorld w;
    w.room = {HeroWorld::Floor()};
    w.model.skeleton = true;
    w.model.initWords[hero::mk_FactoryKey.offset] = herotest::kNoKey;
    contentkit::HeroAction walk{3};
    walk.rootTravel = {0, -1.5f, 0};
    walk.clip = contentkit::FigureClip{contentkit::FigureMotion::Walk, 1, 1.5f};
    w.model.actions = {{0}, {1}, walk};
    for (const auto& file : contentkit::HeroSkeletonFiles()) w.extraFiles.push_back(file);
    w.Load();
    AI_EvalFunc_ACTSetAction_C(w.hero, 3);
    // Foot A strikes at the cycle's start and lies flat from 15 % to 55 % of
    // its stance (60 % of the cycle): frames 6 to 19 of the 60.
    constexpr float kStep = 1.0f / 60.0f;
    std::vector<V> foot, other, hero;
    for (int frame = 0; frame < 24; ++frame)
    {
        TIM_gf_FrameTime = kStep;
        w.Animate();
        w.Collide();
        OBJ_World_PosePass(&w.world);
        foot.push_back(Pos(w.Bone(bone::FootA)));
        other.push_back(Pos(w.Bone(bone::FootB)));
        hero.push_back(Pos(w.hero));
    }
    const V& struck = foot[7];
    for (int frame = 7; frame <= 19; ++frame)
    {
        EXPECT_NEAR(foot[size_t(frame)].x, struck.x, 0.01f) << frame;
        EXPECT_NEAR(foot[size_t(frame)].y, struck.y, 0.01f) << frame;
        EXPECT_NEAR(foot[size_t(frame)].z, struck.z, 0.01f) << frame;
    }
    EXPECT_LT(hero[19].y - hero[7].y, -0.25f) << "the hero walked on along his sight";
    // Foot B swings through meanwhile, ahead along the sight.
    EXPECT_LT(other[19].y - other[7].y, -0.4f);
}
}  // namespace figuregait
