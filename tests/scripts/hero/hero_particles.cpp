// The particle objects the hero dresses its moves with, each showing a
// generator of its own that the content kit writes and the object loader
// reads: the splashes shown and stopped as the hero wades into and out of
// shallow water, the effect bone's flash an action's event raises, and the
// wet footprints the footfall events leave after the hero has left the water.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/ParticleWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/PGENgenerator.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ModifierTypes.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHquaternion.h"

using namespace hero;
using herotest::HeroWorld;
namespace bone = contentkit::herobone;

namespace heroparticles
{
using V = MATH_tdst_Vector;
using Box = HeroWorld::RoomBox;
constexpr float kTick = 1.0f / 60.0f;
constexpr uint32_t kWaterMaterial = 53;

V Pos(OBJ_tdst_GameObject* o)
{
    V p{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

/// Each component within the tolerance.
testing::AssertionResult Near(const V& got, const V& want, float tolerance)
{
    const float off = std::max({std::fabs(got.x - want.x), std::fabs(got.y - want.y), std::fabs(got.z - want.z)});
    if (off <= tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") for (" << want.x << ", "
                                       << want.y << ", " << want.z << ")";
}

/// A particle object of the key showing a generator that emits (active,
/// emission not stopped), with parameters the scripts change set apart.
HeroWorld::Marker Particles(uint32_t key)
{
    contentkit::ParticleGenerator g;
    g.capacity = 16;
    g.flags = PGEN_Cul_Active;
    g.shapeSize = {9, 9, 9};
    g.floorHeight = -7;
    HeroWorld::Marker m{key};
    m.particles = g;
    return m;
}

PGEN_tdst_Generator& GeneratorOf(OBJ_tdst_GameObject* o)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(o);
    EXPECT_NE(g, nullptr) << "the object shows its generator";
    static PGEN_tdst_Generator none{};
    return g ? *g : none;
}

/// The code of an action's event track: the event of the number with value
/// V sent to the hero itself (MSGSendId2 (2, number, V)), as an animation's
/// frame sends it.
std::vector<contentkit::TrackEvent::Node> EventCode(int32_t number, int32_t value)
{
    constexpr uint8_t kConstant = 0x01, kFunction = 0x03, kEnd = 31;
    constexpr int16_t kInt = 0x21, kSendId2 = 0x1f83;
    return {{2, kInt, 0, kConstant}, {number, kInt, 0, kConstant}, {value, kInt, 0, kConstant},
            {0, kSendId2, 0, kFunction}, {0, 0, 0, kEnd}};
}

/// One frame as the engine runs it: the animation (event tracks, actions),
/// the AI, the collisions (which move the hero by its dynamics).
void Play(HeroWorld& w, int n = 1)
{
    for (int i = 0; i < n; ++i)
    {
        w.Animate();
        w.Frame(kTick);
        w.Collide();
    }
}

// ---------------------------------------------------------------- splashes

constexpr uint32_t kRunningSplash = 0x2e005b8bu, kStandingSplash = 0x2e005b8du;

/// Dry ground south of y = 0, shallow water north of it, both with their
/// tops at z = 0.
std::vector<Box> Shore()
{
    Box dry{{0, 0, 0}, {-5, -5, -0.5f, 5, 0, 0}}, water{{0, 0, 0}, {-5, 0, -0.5f, 5, 5, 0}};
    water.materialId = kWaterMaterial;
    return {dry, water};
}

TEST(HeroSplash, WadingInShowsTheSplashOfTheSpeedAndWadingOutStopsBoth)
{
    HeroWorld w;
    w.model.freeRoot = true;
    w.model.initWords[mb_Active.offset] = 1;
    w.model.initWords[mk_FactoryKey.offset] = herotest::kNoKey;
    w.room = Shore();
    w.markers = {Particles(kRunningSplash), Particles(kStandingSplash)};
    w.Load();
    OBJ_tdst_GameObject* running = w.markers[0].object;
    OBJ_tdst_GameObject* standing = w.markers[1].object;
    const V start{0, -1, 0};
    AI_EvalFunc_OBJSetPos_C(w.hero, &start);
    Play(w, 2);
    const uint32_t stopped = PGEN_Cul_Active | PGEN_Cul_NoEmission, emitting = PGEN_Cul_Active;
    EXPECT_EQ(GeneratorOf(running).ul_Flags, stopped) << "on dry ground";
    EXPECT_EQ(GeneratorOf(standing).ul_Flags, stopped) << "on dry ground";

    // The hero moves north at the speed of each leg; the splashes follow
    // its ground report frame by frame.
    const struct
    {
        const char* name;
        float speed;
        int frames;
        bool wet, runningShown, standingShown;
    } legs[] = {
        {"running into the water", 2.0f, 45, true, true, false},
        {"wading at half a metre a second", 0.5f, 20, true, false, true},
        {"standing in the water", 0.0f, 5, true, false, true},
        {"running again", 3.0f, 5, true, true, false},
        {"running back out", -3.0f, 45, false, false, false},
    };
    for (const auto& leg : legs)
    {
        const V speed{0, leg.speed, 0};
        for (int i = 0; i < leg.frames; ++i)
        {
            AI_EvalFunc_DYNSetSpeed_C(w.hero, &speed);
            Play(w);
        }
        // The leg's last frame is looked at between its AI and its collisions.
        AI_EvalFunc_DYNSetSpeed_C(w.hero, &speed);
        w.Animate();
        w.Frame(kTick);
        const V at = Pos(w.hero);
        ASSERT_EQ(at.y > 0.0f, leg.wet) << leg.name << " at y " << at.y;
        EXPECT_EQ(GeneratorOf(running).ul_Flags, leg.runningShown ? emitting : stopped) << leg.name;
        EXPECT_EQ(GeneratorOf(standing).ul_Flags, leg.standingShown ? emitting : stopped) << leg.name;
        // The splash shown stands 0.4 above the hero.
        if (leg.wet)
        {
            const V splash{at.x, at.y, at.z + 0.4f};
            EXPECT_TRUE(Near(Pos(leg.runningShown ? running : standing), splash, 1e-4f)) << leg.name;
        }
        w.Collide();
    }
}

// ---------------------------------------------------------------- event 269

constexpr uint32_t kBoneFlash = 0x8700536eu;

/// The kit hero with its skeleton on a floor whose top is at z = 0.5, the
/// particle objects and the further actions given in its world.
struct SkeletonHero
{
    herotest::ModifierTypes types;  ///< the bones' modifiers: first in, last out
    HeroWorld w;

    SkeletonHero(std::vector<Box> room, std::vector<HeroWorld::Marker> markers,
                 std::vector<contentkit::HeroAction> actions, const std::map<uint32_t, uint32_t>& words = {})
    {
        w.room = std::move(room);
        w.markers = std::move(markers);
        w.model.freeRoot = true;
        w.model.initWords[mb_Active.offset] = 1;
        w.model.initWords[mk_FactoryKey.offset] = herotest::kNoKey;
        for (const auto& [offset, word] : words) w.model.initWords[offset] = word;
        for (const contentkit::HeroAction& a : actions) w.model.actions.push_back(a);
        w.WithSkeleton();
        w.Load();
    }
};

TEST(HeroBoneFlash, TheActionsEventPutsAFlashSourceAtTheEffectBoneOverAFloorJustAboveTheFeet)
{
    const struct
    {
        int32_t value, entry;
    } cases[] = {{1, bone::EffectA}, {0, bone::EffectB}, {2, bone::EffectA}};
    for (const auto& c : cases)
    {
        contentkit::HeroAction flash{2, 60, 0, 0, false};
        flash.code = EventCode(269, c.value);
        flash.codeFrame = 2;
        SkeletonHero h({{{0, 0, 0}, {-5, -5, 0, 5, 5, 0.5f}}}, {Particles(kBoneFlash)}, {flash});
        HeroWorld& w = h.w;
        const V raised{0, 0, 0.5f};
        AI_EvalFunc_OBJSetPos_C(w.hero, &raised);
        Play(w, 2);
        OBJ_tdst_GameObject* flashObject = w.markers[0].object;
        PGEN_tdst_Generator& g = GeneratorOf(flashObject);
        PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(flashObject);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->l_Count, 1) << "the object's own emitter only";
        AI_EvalFunc_ACTSetAction_C(w.hero, 2);
        Play(w, 4);
        ASSERT_EQ(list->l_Count, 2) << "one source for the event, value " << c.value;
        const V hero = Pos(w.hero);
        EXPECT_NEAR(g.f_FloorHeight, hero.z + 0.3f, 1e-5f) << "the particles' floor 0.3 above the feet";
        EXPECT_EQ(g.af_ShapeSize[0], 0.15f);
        EXPECT_EQ(g.af_ShapeSize[1], 9.0f) << "only parameter 1";
        EXPECT_EQ(g.ul_Flags, PGEN_Cul_Active) << "the flags are left alone";
        const PGEN_tdst_Emitter& e = list->pst_Emitters[1];
        EXPECT_TRUE(Near(e.st_Frame.T, Pos(w.Bone(c.entry)), 1e-4f)) << "the source at the effect bone";
        // Null axes: the source keeps the particle object's own axes.
        const MATH_tdst_Matrix* own = OBJ_pst_GetAbsoluteMatrix(flashObject);
        EXPECT_TRUE(Near(e.st_Frame.I, own->I, 0.0f)) << "axis I";
        EXPECT_TRUE(Near(e.st_Frame.J, own->J, 0.0f)) << "axis J";
        EXPECT_TRUE(Near(e.st_Frame.K, own->K, 0.0f)) << "axis K";
        Play(w, 30);
        EXPECT_EQ(list->l_Count, 2) << "the action's event runs once";
    }
}

// ---------------------------------------------------------------- footprints

constexpr uint32_t kFootprints = 0x3300014au;

/// Water west of x = -2, dry ground east of it, their tops at z = kGround.
constexpr float kGround = 0.25f;
std::vector<Box> Bank()
{
    Box water{{0, 0, 0}, {-8, -5, -0.5f, -2, 5, kGround}}, dry{{0, 0, 0}, {-2, -5, -0.5f, 5, 5, kGround}};
    water.materialId = kWaterMaterial;
    return {water, dry};
}

/// The print a footprint particle records: its place, its extra flags and the
/// rotation of its axes (x, y, z of the quaternion kept in the speed, w in
/// the rotation word).
MATH_tdst_Quaternion Turn(const PGEN_tdst_Particle& p)
{
    MATH_tdst_Quaternion q;
    q.x = p.st_Speed.x, q.y = p.st_Speed.y, q.z = p.st_Speed.z;
    std::memcpy(&q.w, &p.ul_Rotation, 4);
    return q;
}

TEST(HeroFootprints, OutOfTheWaterEachFootfallLeavesAPrintUnderItsOwnFootForTenSeconds)
{
    const struct
    {
        const char* name;
        int32_t event;
        float dryFor;  ///< seconds on dry ground before the footfall; below 0: still in the water
        int32_t foot;  ///< skeleton entry of the print, -1 for none
        uint32_t flags;
    } cases[] = {
        {"foot A a second out", 218, 1.0f, bone::FootA, 0},
        {"foot B a second out", 219, 1.0f, bone::FootB, 0x10},
        {"foot B nine and a half seconds out", 219, 9.5f, bone::FootB, 0x10},
        {"foot A ten and a half seconds out", 218, 10.5f, -1, 0},
        {"foot A in the water", 218, -1.0f, -1, 0},
    };
    for (const auto& c : cases)
    {
        contentkit::HeroAction step{3, 60, 0, 0, false};
        step.code = EventCode(c.event, 0);
        step.codeFrame = 2;
        SkeletonHero h(Bank(), {Particles(kFootprints)}, {step}, {{b_FootIK.offset, 1}});
        HeroWorld& w = h.w;
        const V inWater{-4, 0, kGround}, onBank{0, 0, kGround};
        AI_EvalFunc_OBJSetPos_C(w.hero, &inWater);
        Play(w, 3);
        ASSERT_EQ(w.Vars().Get(mb_SpecialGround), 1) << c.name << ": the water is special ground";
        if (c.dryFor >= 0.0f)
        {
            AI_EvalFunc_OBJSetPos_C(w.hero, &onBank);
            Play(w, int(std::lround(c.dryFor / kTick)) - 2);
        }
        // Back to standing from another action saves where the animation
        // puts the feet; the feet then go on the ground at once.
        AI_EvalFunc_ACTSetAction_C(w.hero, 0);
        Play(w);
        AI_EvalFunc_ACTSetAction_C(w.hero, 1);
        Play(w);
        Kaelor_fnv_SetFootIK(w.hero, 1, -1.0f, 0);
        Play(w);
        OBJ_tdst_GameObject* prints = w.markers[0].object;
        PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(prints);
        ASSERT_NE(list, nullptr);
        const auto count = [&] { return list->pst_Emitters[0].pst_Particles ? list->pst_Emitters[0].uw_Count : 0; };
        ASSERT_EQ(count(), 0) << c.name << ": no print before the footfall";
        // The stepping action's footfall event comes two frames in.
        AI_EvalFunc_ACTSetAction_C(w.hero, 3);
        Play(w, 20);
        if (c.foot < 0)
        {
            EXPECT_EQ(count(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(count(), 1) << c.name << ": one print, in the frame of the footfall";
        const PGEN_tdst_Particle& p = list->pst_Emitters[0].pst_Particles[0];
        OBJ_tdst_GameObject* foot = w.Bone(c.foot);
        // The print goes 0.1 ahead of the foot along its own axes, on the
        // ground's surface raised 5 mm.
        const V ahead{0, 0.1f, 0};
        V want = AI_EvalFunc_MATHLocalToWorldPoint_C(foot, &ahead);
        want.z = kGround + 0.005f;
        EXPECT_TRUE(Near(p.st_Pos, want, 1e-4f)) << c.name;
        EXPECT_EQ(p.ul_Flags & 0x10u, c.flags) << c.name << ": foot B's prints are flagged 0x10";
        EXPECT_TRUE(p.ul_Flags & PGEN_Cul_Placed) << c.name;
        // Its axes: the foot's sight laid on the floor, the side, the floor's normal.
        V sight;
        AI_EvalFunc_OBJGetSight_C(foot, &sight);
        const V up{0, 0, 1}, forward{sight.x, sight.y, 0};
        const V side = AI_EvalFunc_MATHCrossProduct_C(&forward, &up);
        MATH_tdst_Matrix m;
        const V zero{0, 0, 0}, unit{1, 1, 1};
        MATH_MakeMatrix(&m, &forward, &side, &up, &zero, &unit, 6);
        MATH_tdst_Quaternion q;
        MATH_MatrixToQuaternion(&q, &m);
        const MATH_tdst_Quaternion got = Turn(p);
        EXPECT_NEAR(got.x, q.x, 1e-4f) << c.name;
        EXPECT_NEAR(got.y, q.y, 1e-4f) << c.name;
        EXPECT_NEAR(got.z, q.z, 1e-4f) << c.name;
        EXPECT_NEAR(got.w, q.w, 1e-4f) << c.name;
    }
}
}  // namespace heroparticles
