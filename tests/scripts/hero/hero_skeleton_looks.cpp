// The hero's feet, hands and weapon deformers on a kit hero with a skeleton:
// the feet and hands are the ends of type-25 chains of two bones, the
// animation poses the bones at rest every frame, and going back to standing
// blends from the held pose, which saves the chains' poses (where the
// animation puts the feet).

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/HeroWriter.h"
#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "modifier/MDFik.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFstrands.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ModifierTypes.h"
#include "scripts/support/ViewCamera.h"
#include "hero_lit_power.h"

using namespace hero;
using herotest::HeroWorld;
namespace bone = contentkit::herobone;

namespace skeletonlooks
{
using SkeletonLooksWords = std::map<uint32_t, uint32_t>;
using V = MATH_tdst_Vector;
constexpr float kTick = 1.0f / 60.0f;

uint32_t F(float f)
{
    return std::bit_cast<uint32_t>(f);
}

V Pos(OBJ_tdst_GameObject* o)
{
    V p{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

std::string Str(const V& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

void ExpectNear(const V& got, const V& want, float tolerance, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what << ": " << Str(got) << " for " << Str(want);
    EXPECT_NEAR(got.y, want.y, tolerance) << what << ": " << Str(got) << " for " << Str(want);
    EXPECT_NEAR(got.z, want.z, tolerance) << what << ": " << Str(got) << " for " << Str(want);
}

/// The rest position of a bone in the world of a hero standing at the
/// origin: the offsets of its fathers added up.
V Rest(int32_t entry)
{
    const auto bones = contentkit::HeroSkeletonBones();
    V p{0, 0, 0};
    for (int32_t e = entry; e >= 0; e = bones[size_t(e)].father)
        p = {p.x + bones[size_t(e)].offset[0], p.y + bones[size_t(e)].offset[1], p.z + bones[size_t(e)].offset[2]};
    return p;
}

/// The kit hero with its skeleton standing at the origin on a floor (or in
/// the room given), loaded and activated, after its first frame; words are
/// the model's initial values.
struct SkeletonHero
{
    herotest::ModifierTypes types;  ///< the bones' modifiers: first in, last out
    std::unique_ptr<HeroWorld> w = std::make_unique<HeroWorld>();

    explicit SkeletonHero(const SkeletonLooksWords& words = {}, std::vector<HeroWorld::RoomBox> room = {HeroWorld::Floor()},
                          const std::vector<HeroWorld::WordObject>& others = {})
    {
        w->room = std::move(room);
        w->wordObjects = others;
        w->model.freeRoot = true;
        w->model.initWords[mb_Active.offset] = 1;
        w->model.initWords[mk_FactoryKey.offset] = herotest::kNoKey;
        for (const auto& [offset, word] : words) w->model.initWords[offset] = word;
        w->WithSkeleton();
        w->Load();
        Frame();
    }
    Vars V() const { return w->Vars(); }
    /// One frame as the engine runs it: the animation, the AI, the
    /// collisions.
    void Frame()
    {
        w->Animate();
        w->Frame(kTick);
        w->Collide();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) Frame();
    }
    /// The hero leaves standing and comes back to it, as after any other
    /// action: the return blends from the held pose and saves the chains'
    /// poses.
    void BackToStanding()
    {
        AI_EvalFunc_ACTSetAction_C(w->hero, 0);
        Frame();
        AI_EvalFunc_ACTSetAction_C(w->hero, 1);
        Frame();
    }
};

bool Disabled(OBJ_tdst_GameObject* o, uint32_t type)
{
    MDF_tdst_Modifier* m = o ? MDF_FindModifier(o, type, true, 0) : nullptr;
    return m && (m->ul_Flags & MDF_Cul_Disabled);
}

// ---------------------------------------------------------------- the skeleton

TEST(HeroSkeletonLooks, TheSetupKeepsTheBonesAndTheReturnToStandingSavesWhereTheAnimationPutsTheFeet)
{
    SkeletonHero h;
    const struct
    {
        Var<VarType::Obj> var;
        int32_t entry;
    } kept[] = {{gao_FootA, bone::FootA},       {gao_FootB, bone::FootB},     {gao_Body, bone::Body},
                {gao_SwordHand, bone::HandA},   {gao_OtherHand, bone::HandB}, {mo_Bone21, bone::FlashC},
                {mo_Bone16, bone::FlashA},      {mo_Bone17, bone::FlashB}};
    for (const auto& k : kept)
    {
        ASSERT_NE(h.w->Bone(k.entry), nullptr) << k.entry;
        EXPECT_EQ(h.V().Object(k.var), h.w->Bone(k.entry)) << "entry " << k.entry;
    }
    for (int32_t end : {bone::FootA, bone::FootB, bone::HandA, bone::HandB})
    {
        ASSERT_NE(MDF_FindModifier(h.w->Bone(end), 25, true, 0), nullptr) << end;
        ExpectNear(Pos(h.w->Bone(end)), Rest(end), 1e-4f, "posed at rest " + std::to_string(end));
        ExpectNear(AI_EvalFunc_MDF25GetSavedEndPos_C(h.w->Bone(end)), {0, 0, 0}, 0, "nothing saved yet");
    }
    h.BackToStanding();
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(h.w->hero), 1);
    for (int32_t end : {bone::FootA, bone::FootB, bone::HandA, bone::HandB})
        ExpectNear(AI_EvalFunc_MDF25GetSavedEndPos_C(h.w->Bone(end)), Rest(end), 1e-4f,
                   "saved at the blend " + std::to_string(end));
}

/// The chain (type-25 modifier) whose end is the bone.
const MDF_tdst_IKChain* ChainOf(OBJ_tdst_GameObject* end)
{
    MDF_tdst_Modifier* m = end ? MDF_FindModifier(end, 25, true, 0) : nullptr;
    return m ? static_cast<const MDF_tdst_IKChain*>(m->p_Data) : nullptr;
}

TEST(HeroSkeletonLooks, ThePosePassSavesTheChainPosesEachFrameUnlessTheSkipByteIsSet)
{
    SkeletonHero h;
    ANI_tdst_Anim* anim = ANI_GetAnim(h.w->hero);
    ASSERT_NE(anim, nullptr);
    const struct
    {
        int32_t root, middle, end;
    } chains[] = {{bone::ThighA, bone::ShinA, bone::FootA},
                  {bone::ThighB, bone::ShinB, bone::FootB},
                  {bone::UpperArmA, bone::ForearmA, bone::HandA},
                  {bone::UpperArmB, bone::ForearmB, bone::HandB}};
    // Each chain's three saved matrices stand where the animation holds its
    // bones, the hero standing at x.
    const auto expectSavedAt = [&](float x, const std::string& when) {
        for (const auto& c : chains)
        {
            const MDF_tdst_IKChain* d = ChainOf(h.w->Bone(c.end));
            ASSERT_NE(d, nullptr) << c.end;
            EXPECT_EQ(d->pst_Root, h.w->Bone(c.root)) << c.end;
            EXPECT_EQ(d->pst_Middle, h.w->Bone(c.middle)) << c.end;
            const std::pair<const MATH_tdst_Matrix*, int32_t> saved[] = {
                {&d->st_RootPose, c.root}, {&d->st_MiddlePose, c.middle}, {&d->st_EndPose, c.end}};
            for (const auto& [matrix, entry] : saved)
            {
                const V rest = Rest(entry);
                ExpectNear(matrix->T, {rest.x + x, rest.y, rest.z}, 1e-4f, when + " " + std::to_string(entry));
            }
        }
    };
    OBJ_World_PosePass(&h.w->world);
    expectSavedAt(0, "the first pose");
    EXPECT_EQ(anim->uc_SkipByte, 0);

    // The hero moved 2 m along x: a pose with the skip byte set keeps the
    // poses saved before and clears the byte; the next pose saves again.
    const V along{2, 0, 0};
    AI_EvalFunc_OBJSetPos_C(h.w->hero, &along);
    h.Frame();
    anim->uc_SkipByte = 1;
    OBJ_World_PosePass(&h.w->world);
    expectSavedAt(0, "skipped");
    EXPECT_EQ(anim->uc_SkipByte, 0) << "skipped once";
    ExpectNear(Pos(h.w->Bone(bone::FootA)), {Rest(bone::FootA).x + 2, Rest(bone::FootA).y, Rest(bone::FootA).z},
               1e-4f, "the bones are posed all the same");
    OBJ_World_PosePass(&h.w->world);
    expectSavedAt(2, "the next pose");
}

// ---------------------------------------------------------------- feet

/// The floor under foot A (x above -0.05) with its top at 0, the floor under
/// foot B 0.3 m lower.
std::vector<HeroWorld::RoomBox> Step()
{
    return {{{0, 0, 0}, {-0.05f, -5, -0.2f, 5, 5, 0}}, {{0, 0, 0}, {-5, -5, -0.5f, -0.05f, 5, -0.3f}}};
}

/// The skeleton hero standing on the step with the feet placed, the poses
/// saved by a return to standing.
struct FeetOnAStep : SkeletonHero
{
    // The model starts with the feet fully on the animation (blend 1).
    FeetOnAStep() : SkeletonHero({{b_FootIK.offset, 1}, {f_FootIKBlend.offset, F(1.0f)}}, Step())
    {
        BackToStanding();
        Kaelor_fnv_SetFootIK(w->hero, 1, -1.0f, 0);
    }
    float Hips() const { return V().Get(v_HipOffset).z; }
};

/// The lowering asked for by feet whose ground points are (0.15, y, 0) and
/// (-0.15, y, -0.3): half the vertical share of their normalised difference.
const float kStepLowering = 0.5f * 0.3f / std::sqrt(0.3f * 0.3f + 0.3f * 0.3f);

TEST(HeroSkeletonFeet, OnAStepTheFeetStandOnTheGroundAndTheHipsLowerAtTenPerSecond)
{
    FeetOnAStep h;
    ASSERT_EQ(h.V().Get(f_FootIKBlend), 1.0f) << "an immediate switch";
    const V restA = Rest(bone::FootA), restB = Rest(bone::FootB);
    h.Frame();
    const float first = h.Hips();
    EXPECT_NEAR(first, kStepLowering * 10 * kTick, 1e-4f) << "a sixth of the way in the first frame";
    h.Frame();
    EXPECT_NEAR(h.Hips(), first + (kStepLowering - first) * 10 * kTick, 1e-4f);
    h.Frames(70);
    EXPECT_NEAR(h.Hips(), kStepLowering, 1e-3f);
    // Each foot keeps its height above the ground under it; the body is
    // lowered by the offset from where the animation holds it.
    ExpectNear(Pos(h.w->Bone(bone::FootA)), restA, 1e-3f, "foot A on the high floor");
    ExpectNear(Pos(h.w->Bone(bone::FootB)), {restB.x, restB.y, restB.z - 0.3f}, 1e-3f, "foot B on the low floor");
    ExpectNear(h.V().Get(v_FootBRel), {restB.x, restB.y, restB.z - 0.3f}, 1e-3f, "foot B's target");
    const V body = Pos(h.w->Bone(bone::Body));
    EXPECT_NEAR(body.z, Rest(bone::Body).z - h.Hips(), 1e-3f);
    ExpectNear(h.V().Get(v_BodyRel), body, 1e-4f, "the body relative to the hero at the origin");
    // The chain keeps its bones' lengths while it reaches the lower step.
    const V thigh = Pos(h.w->Bone(bone::ThighB)), knee = Pos(h.w->Bone(bone::ShinB)), foot = Pos(h.w->Bone(bone::FootB));
    const auto length = [](const V& a, const V& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); };
    EXPECT_NEAR(length(thigh, knee), std::hypot(0.05f, 0.42f), 1e-3f);
    EXPECT_NEAR(length(knee, foot), std::hypot(0.05f, 0.42f), 1e-3f);
}

TEST(HeroSkeletonFeet, OnEvenGroundTheHipsComeBackAtTenPerSecond)
{
    FeetOnAStep h;
    h.Frames(60);
    ASSERT_NEAR(h.Hips(), kStepLowering, 1e-3f);
    // Onto the high floor with both feet: the poses saved again where the
    // animation now puts the feet.
    const V along{2, 0, 0};
    AI_EvalFunc_OBJSetPos_C(h.w->hero, &along);
    h.BackToStanding();
    float before = h.Hips();
    ASSERT_GT(before, 0.2f);
    for (int i = 0; i < 5; ++i)
    {
        h.Frame();
        EXPECT_NEAR(h.Hips(), before * (1 - 10 * kTick), 1e-4f) << i;
        before = h.Hips();
    }
    h.Frames(80);
    EXPECT_NEAR(h.Hips(), 0.0f, 1e-3f);
    const V restA = Rest(bone::FootA);
    ExpectNear(Pos(h.w->Bone(bone::FootA)), {restA.x + 2, restA.y, restA.z}, 1e-3f, "foot A where the animation holds it");
}

TEST(HeroSkeletonFeet, BackToTheAnimationTheFeetBlendFromWhereTheyWerePlaced)
{
    FeetOnAStep h;
    h.Frames(60);
    const V placedB = h.V().Get(v_FootBRel), restB = Rest(bone::FootB);
    ASSERT_NEAR(placedB.z, restB.z - 0.3f, 1e-3f);
    Kaelor_fnv_SetFootIK(h.w->hero, 0, 10.0f, 0);
    ExpectNear(h.V().Get(v_FootBRelStart), placedB, 0, "the start vectors take the placed feet");
    EXPECT_EQ(h.V().Get(f_FootIKBlend), 0.0f);
    for (int i = 1; i <= 3; ++i)
    {
        h.Frame();
        const float blend = h.V().Get(f_FootIKBlend);
        EXPECT_NEAR(blend, i / 6.0f, 1e-5f);
        EXPECT_NEAR(Pos(h.w->Bone(bone::FootB)).z, placedB.z + (restB.z - placedB.z) * blend, 1e-3f) << i;
    }
    h.Frames(5);
    EXPECT_EQ(h.V().Get(f_FootIKBlend), 1.0f);
    ExpectNear(Pos(h.w->Bone(bone::FootB)), restB, 1e-4f, "foot B where the animation holds it");
    EXPECT_NEAR(Pos(h.w->Bone(bone::Body)).z, Rest(bone::Body).z, 1e-4f) << "the body no longer lowered";
}

/// The hero with the skeleton on a plank (along y, 0.2 m wide, its top at
/// 0; a floor 0.5 m below), looking along -y: the approach behaviour takes
/// the stick pushed for a frame and puts it onto the beam (state 15) through
/// the orient step to the beam walk, whose stand (323) blends from the held
/// pose; the feet placement allowed, on the animation.
struct OnAPlank : herotest::ModifierTypes
{
    static constexpr uint32_t kApproach = 0x057cc96fu, kOrient = 0xbb000014u, kBeamWalk = 0x057cca46u;
    std::unique_ptr<HeroWorld> w;
    std::unique_ptr<herotest::ViewCamera> camera;  ///< made after the world, whose view 0 it takes
    OnAPlank()
    {
        contentkit::HeroModel m;
        for (uint32_t key : {kApproach, kOrient, kBeamWalk, 0xbb000016u, 0xbb000028u, 0xbb000019u, 0x33000dd2u})
            m.functionKeys.push_back(key);
        m.freeRoot = true;
        m.actions.clear();
        for (uint16_t a : {0, 1, 54, 59, 142, 143, 144, 145, 174, 175, 176, 177, 323, 324, 325, 326, 327, 328, 330,
                           331, 333, 336, 337, 338, 339, 341, 523, 524})
            m.actions.push_back({a});
        m.initWords[mb_Active.offset] = 1;
        m.initWords[mb_InputEnabled.offset] = 1;
        m.initWords[mk_FactoryKey.offset] = herotest::kNoKey;
        m.initWords[b_FootIK.offset] = 1;
        m.initWords[f_FootIKBlend.offset] = F(1.0f);
        w = std::make_unique<HeroWorld>(m);
        w->WithSkeleton();
        for (contentkit::HeroAction& a : w->model.actions) a.transitions.push_back({323, -1, 0x80, 5});
        HeroWorld::RoomBox plank{{0, 0, 0}, {-0.1f, -3, -0.2f, 0.1f, 3, 0}};
        plank.lineEvents = {herotest::Segment({0, 3, 0}, {0, -3, 0}, 0x400, {1, 0, 0})};
        w->room = {plank, {{0, 0, 0}, {-5, -5, -0.7f, 5, 5, -0.5f}}};
        w->Load();
        camera = std::make_unique<herotest::ViewCamera>();
        for (int i = 0; i < 3; ++i) Frame();
        const V at{0, 3.5f, 0}, sight{0, -1, 0};  // half a metre before the beam
        AI_EvalFunc_OBJSetPos_C(w->hero, &at);
        AI_EvalFunc_OBJSetSight_C(w->hero, &sight);
        {
            // As a script binding the behaviour: the action, then the track.
            AI2C_ScopedTarget scope(w->hero);
            AI_EvalFunc_ACTSetAction_C(w->hero, 1);
            AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kApproach));
        }
        w->pad.Stick(0, 1);
        Frame();
        w->pad.Release();
        for (int i = 0; i < 60 && herotest::Slot2(*w) != kBeamWalk; ++i) Frame();
    }
    void Frame()
    {
        w->Animate();
        w->Frame(kTick);
    }
};

TEST(HeroSkeletonFeet, OnABeamTheRaysStartInTheHerosVerticalPlaneSoTheFeetStayAtTheBeamsHeight)
{
    OnAPlank b;
    ASSERT_EQ(herotest::Slot2(*b.w), OnAPlank::kBeamWalk) << "on the beam";
    ASSERT_EQ(b.w->Vars().Get(i_State), 15);
    Kaelor_fnv_SetFootIK(b.w->hero, 1, -1.0f, 0);
    for (int i = 0; i < 5; ++i) b.Frame();
    ASSERT_EQ(b.w->Vars().Get(i_State), 15);
    // The feet stand 0.15 m either side of the beam: straight down from them
    // the floor lies 0.5 m lower, but the rays start over the beam's line.
    const V hero = Pos(b.w->hero);
    for (const auto& [entry, rel] : {std::pair{bone::FootA, v_FootARel}, std::pair{bone::FootB, v_FootBRel}})
    {
        const V saved = AI_EvalFunc_MDF25GetSavedEndPos_C(b.w->Bone(entry));
        ASSERT_GT(saved.z - hero.z, 0.05f) << "a pose saved when the stand started";
        EXPECT_NEAR(b.w->Vars().Get(rel).z, saved.z - hero.z, 1e-3f) << "on the beam's top, foot " << entry;
        EXPECT_NEAR(Pos(b.w->Bone(entry)).z, saved.z, 1e-3f) << entry;
    }
    EXPECT_NEAR(b.w->Vars().Get(v_HipOffset).z, 0.0f, 1e-4f) << "both feet on the beam: no lowering";
}

// ---------------------------------------------------------------- hands

/// Grips 0.2 m ahead of the shoulders at 1.5 m, surfaces facing +x, hands
/// held 1.3 m below the grips' reference.
SkeletonLooksWords Grips(float gripHeight)
{
    SkeletonLooksWords w{{b_HandIK.offset, 1}, {f_GripHeight.offset, F(gripHeight)}, {f_HangHandHeight.offset, F(1.3f)}};
    const float a[3] = {0.25f, 0.2f, 1.5f}, b[3] = {-0.25f, 0.2f, 1.5f}, n[3] = {1, 0, 0};
    for (uint32_t k = 0; k < 3; ++k)
    {
        w[v_GripA.offset + 4 * k] = F(a[k]);
        w[v_GripB.offset + 4 * k] = F(b[k]);
        w[v_GripNormalA.offset + 4 * k] = F(n[k]);
        w[v_GripNormalB.offset + 4 * k] = F(n[k]);
    }
    return w;
}

TEST(HeroSkeletonHands, AnImmediateSwitchPutsTheHandsOnTheGripsTheSameFrameFacingTheSurface)
{
    SkeletonHero h(Grips(0.0f));
    Kaelor_fnv_StartHandTargets(h.w->hero, 1, -1.0f);
    h.Frame();
    // The grip seen from the hero's axes, at the hand's own height moved by
    // the grip's height above the hang height.
    const V local{0, 0.06f, -0.0716f};
    const V offset = AI_EvalFunc_MATHLocalToWorldVector_C(h.w->hero, &local);
    for (const auto& [entry, grip, rel] : {std::tuple{bone::HandA, v_GripA, v_HandAPos},
                                           std::tuple{bone::HandB, v_GripB, v_HandBPos}})
    {
        const V g = h.V().Get(grip), rest = Rest(entry);
        const V want{g.x + offset.x, g.y + offset.y, g.z - 1.3f + rest.z};
        ExpectNear(Pos(h.w->Bone(entry)), want, 1e-3f, "hand " + std::to_string(entry));
        ExpectNear(h.V().Get(rel), want, 1e-3f, "stored hand " + std::to_string(entry));
        V sight;
        AI_EvalFunc_OBJGetSight_C(h.w->Bone(entry), &sight);
        ExpectNear(sight, {-1, 0, 0}, 1e-3f, "turned toward the surface " + std::to_string(entry));
    }
    // Back to the animation at once.
    Kaelor_fnv_StartHandTargets(h.w->hero, 0, 0.0f);
    h.Frame();
    ExpectNear(Pos(h.w->Bone(bone::HandA)), Rest(bone::HandA), 1e-4f, "hand A where the animation holds it");
    ExpectNear(h.V().Get(v_HandAPos), Rest(bone::HandA), 1e-4f, "and stored");
}

TEST(HeroSkeletonHands, WithoutGripsTheProcedureLeavesTheHandsButTheTrackPlacesThem)
{
    SkeletonHero h(Grips(-100000.0f));
    Kaelor_fnv_StartHandTargets(h.w->hero, 1, -1.0f);
    h.Frames(2);
    ExpectNear(Pos(h.w->Bone(bone::HandA)), Rest(bone::HandA), 1e-4f, "the procedure moves nothing");
    ExpectNear(h.V().Get(v_HandAPos), {0, 0, 0}, 0, "and stores nothing");
    // The track has no such exit: its grip height puts the target far above
    // the grip, and the arm reaches straight up toward it.
    {
        AI2C_ScopedTarget scope(h.w->hero);
        EXPECT_EQ(Kaelor_HandTargetsTrack(), AI_Cl_CompiledDone);
    }
    const V hand = Pos(h.w->Bone(bone::HandA)), shoulder = Pos(h.w->Bone(bone::UpperArmA));
    EXPECT_NEAR(hand.z - shoulder.z, 2 * std::hypot(0.1f, 0.28f), 1e-3f);
    ExpectNear(h.V().Get(v_HandAPos), hand, 1e-4f, "stored by the track");
}

// ---------------------------------------------------------------- weapon kinds

constexpr uint32_t kWeaponKeys = 0x3d120000u, kWeaponModels = 0x3d120100u;

/// Weapons of kinds 0 to 5: AI objects whose kind word is at 0x1c.
std::vector<HeroWorld::WordObject> Weapons()
{
    std::vector<HeroWorld::WordObject> weapons;
    for (uint32_t kind = 0; kind < 6; ++kind)
        weapons.push_back({kWeaponKeys + kind, kWeaponModels + kind, {{0x1c, kind}}});
    return weapons;
}

/// The deformer bones 50 to 57 as 0 (enabled) and 1 (disabled).
std::string Deformers(const HeroWorld& w)
{
    std::string row;
    for (int32_t i = 0; i < 8; ++i) row += Disabled(w.Bone(bone::FirstDeformed + i), 0) ? '1' : '0';
    return row;
}

TEST(HeroSkeletonWeapon, EachKindSwitchesItsRowOfDeformersAndTakingOffDisablesThemAll)
{
    SkeletonHero h({}, {HeroWorld::Floor()}, Weapons());
    const struct
    {
        uint32_t kind;
        const char* row;
    } kinds[] = {{1, "00001111"}, {0, "00000001"}, {2, "11001110"}, {3, "11111110"}, {4, "11111110"}};
    for (const auto& k : kinds)
    {
        Kaelor_fnv_EquipWeapon(h.w->hero, h.w->Other(kWeaponKeys + k.kind), 0);
        EXPECT_EQ(h.V().Get(i_WeaponKind), int32_t(k.kind));
        EXPECT_EQ(Deformers(*h.w), k.row) << "kind " << k.kind;
    }
    // Worn: kind 4. Taking off another kind changes nothing.
    Kaelor_fnv_EquipWeapon(h.w->hero, nullptr, 2);
    EXPECT_EQ(Deformers(*h.w), "11111110");
    EXPECT_EQ(h.V().Get(i_WeaponKind), 4);
    Kaelor_fnv_EquipWeapon(h.w->hero, nullptr, 4);
    EXPECT_EQ(Deformers(*h.w), "11111111") << "taken off";
    Kaelor_fnv_EquipWeapon(h.w->hero, h.w->Other(kWeaponKeys + 0), 0);
    Kaelor_fnv_EquipWeapon(h.w->hero, nullptr, -1);
    EXPECT_EQ(Deformers(*h.w), "11111111") << "taken off whatever is worn";
    // Kind 5 is outside the table: the deformers stay as they are.
    Kaelor_fnv_EquipWeapon(h.w->hero, h.w->Other(kWeaponKeys + 2), 0);
    Kaelor_fnv_EquipWeapon(h.w->hero, h.w->Other(kWeaponKeys + 5), 0);
    EXPECT_EQ(h.V().Get(i_WeaponKind), 5);
    EXPECT_EQ(Deformers(*h.w), "11001110");
}

// ---------------------------------------------------------------- the timed power's flash

/// The strands modifier (the flash) of a bone.
MDF_tdst_Strands* Flash(OBJ_tdst_GameObject* o)
{
    MDF_tdst_Modifier* m = o ? MDF_FindModifier(o, 23, false, 0) : nullptr;
    return m ? static_cast<MDF_tdst_Strands*>(m->p_Data) : nullptr;
}

/// The lit power's hero with the skeleton; a weapon of kind 5 waits in the
/// world.
struct LitPower : herotest::ModifierTypes, fighttest::LitPower
{
    static constexpr uint32_t kOddWeapon = 0x3d120005u;
    LitPower()
        : fighttest::LitPower([](HeroWorld& world) {
              world.wordObjects.push_back({kOddWeapon, 0x3d120105u, {{0x1c, 5}}});
              world.WithSkeleton();
          })
    {
    }
    /// The body and the three flash bones.
    std::vector<OBJ_tdst_GameObject*> FlashBones() const
    {
        return {w->Bone(bone::Body), w->Bone(bone::FlashC), w->Bone(bone::FlashA), w->Bone(bone::FlashB)};
    }
};

TEST(HeroSkeletonFlash, TheStrikeLightsTheFourFlashModifiersTheFadeDrivesThemAndLeavingThePowerPutsThemOut)
{
    LitPower a;
    ASSERT_FALSE(testing::Test::HasFailure());
    for (OBJ_tdst_GameObject* o : a.FlashBones())
    {
        ASSERT_NE(Flash(o), nullptr);
        EXPECT_FALSE(Disabled(o, 23)) << "lit";
    }
    a.Frames(3);
    const float flash = a.V().Get(f_Flash);
    ASSERT_GT(flash, 0.0f);
    ASSERT_LT(flash, 1.0f);
    for (OBJ_tdst_GameObject* o : a.FlashBones()) EXPECT_EQ(Flash(o)->af_Params[10], flash) << "the fade's level";
    OBJ_tdst_GameObject* fight = a.w->Other(fighttest::kFightManager);
    EXPECT_EQ(Fight_Manager_fnb_IsFightSuspended(fight), 1) << "the power holds the fight";
    a.Send(2, 1);  // taking control with an attack: the power left
    a.Frames(1);
    EXPECT_EQ(a.V().Get(f_Flash), 0.0f);
    for (OBJ_tdst_GameObject* o : a.FlashBones()) EXPECT_TRUE(Disabled(o, 23)) << "out";
    EXPECT_EQ(Fight_Manager_fnb_IsFightSuspended(fight), 0) << "its fast-forward off: the fight resumes";
    // Outside the timed power nothing happens.
    ASSERT_NE(a.V().Get(i_State), 23);
    Fight_Manager_fnv_SetPowerActive(fight, 1);
    Kaelor_fnv_LeaveState23(a.w->hero, 1);
    EXPECT_EQ(Fight_Manager_fnb_IsFightSuspended(fight), 1);
}

TEST(HeroSkeletonFlash, LeavingThePowerWithAnAttackStartsTheAttackThatEndsIt)
{
    for (const int32_t attack : {0, 1})
    {
        LitPower a;
        ASSERT_FALSE(testing::Test::HasFailure());
        const int32_t before = a.Leading();
        ASSERT_NE(before, 527);
        Kaelor_fnv_LeaveState23(a.w->hero, attack);
        EXPECT_EQ(a.Leading(), attack ? 527 : before) << attack;
        EXPECT_EQ(a.V().Get(f_Flash), 0.0f);
        for (OBJ_tdst_GameObject* o : a.FlashBones()) EXPECT_TRUE(Disabled(o, 23)) << attack;
    }
}

TEST(HeroSkeletonFlash, AWeaponOfKind5PutsTheFlashOutAndLeavesTheDeformers)
{
    LitPower a;
    ASSERT_FALSE(testing::Test::HasFailure());
    const std::string before = Deformers(*a.w);
    Kaelor_fnv_EquipWeapon(a.w->hero, a.w->Other(LitPower::kOddWeapon), 0);
    EXPECT_EQ(a.V().Get(i_WeaponKind), 5);
    for (OBJ_tdst_GameObject* o : a.FlashBones()) EXPECT_TRUE(Disabled(o, 23));
    EXPECT_EQ(Deformers(*a.w), before);
}

// ---------------------------------------------------------------- fade, alpha, sword sparks

TEST(HeroLooksFade, TheFadeRisesOverASecondHoldsHalfASecondAndFallsOverASecond)
{
    SkeletonHero h({{i_FadeState.offset, 1}});
    // The first frame has run: one frame time up.
    EXPECT_NEAR(h.V().Get(f_FadeValue), kTick, 1e-6f);
    int frames = 1;
    for (; frames < 100 && h.V().Get(i_FadeState) == 1; ++frames) h.Frame();
    EXPECT_NEAR(frames, 60, 1) << "a second to rise";
    EXPECT_EQ(h.V().Get(f_FadeValue), 1.0f);
    EXPECT_EQ(h.V().Get(f_FadeHoldTime), AI_EvalFunc_TIMEGet_C());
    const float held = AI_EvalFunc_TIMEGet_C();
    while (h.V().Get(i_FadeState) == 2) h.Frame();
    EXPECT_EQ(h.V().Get(i_FadeState), 3);
    EXPECT_NEAR(AI_EvalFunc_TIMEGet_C() - held, 0.5f, kTick + 1e-4f) << "held half a second";
    EXPECT_EQ(h.V().Get(f_FadeValue), 1.0f) << "nothing falls while held";
    h.Frame();
    EXPECT_NEAR(h.V().Get(f_FadeValue), 1.0f - kTick, 1e-6f);
    frames = 1;
    for (; frames < 100 && h.V().Get(i_FadeState) == 3; ++frames) h.Frame();
    EXPECT_NEAR(frames, 60, 1) << "a second to fall";
    EXPECT_EQ(h.V().Get(i_FadeState), 0);
    EXPECT_EQ(h.V().Get(f_FadeValue), 0.0f);
    h.Frames(5);
    EXPECT_EQ(h.V().Get(f_FadeValue), 0.0f) << "off stays off";
}

TEST(HeroLooksAlpha, TheAlphaMovesAThousandAFrameSecondTowardItsTargetWithinItsBounds)
{
    const struct
    {
        float from, target;
        std::vector<float> after;  ///< f_Alpha after each frame (the first one has run)
    } cases[] = {
        {250.0f, 300.0f, {255, 255, 255}},  // clamped at 255 above a target out of reach
        {10.0f, -5.0f, {0, 0}},              // and at 0
        {0.0f, 30.0f, {1000 * kTick, 2000 * kTick, 1000 * kTick}},  // passes its target, then comes back
        {40.0f, 40.0f, {40, 40}},            // at its target it stays
    };
    for (const auto& c : cases)
    {
        SkeletonHero h({{f_Alpha.offset, F(c.from)}, {f_AlphaTarget.offset, F(c.target)}});
        for (size_t i = 0; i < c.after.size(); ++i)
        {
            if (i) h.Frame();
            EXPECT_NEAR(h.V().Get(f_Alpha), c.after[i], 1e-3f) << c.from << " toward " << c.target << ", frame " << i;
        }
    }
}

TEST(HeroLooksSparks, TheFourSwordParticleObjectsGoToTheSwordsPoint)
{
    constexpr uint32_t kSparks[4] = {0x2e010525u, 0x2e01051bu, 0x2e010528u, 0x2e01051cu};
    herotest::ModifierTypes types;
    fighttest::Arena a({}, {}, nullptr, {}, {}, [&](HeroWorld& world) {
        for (uint32_t key : kSparks) world.markers.push_back({key});
    });
    OBJ_tdst_GameObject* sword = a.V().Object(gao_Sword);
    ASSERT_NE(sword, nullptr);
    const V local{-0.022f, -0.088f, 0.1f};
    const V at = AI_EvalFunc_MATHLocalToWorldPoint_C(sword, &local);
    for (const auto& m : a.w->markers)
    {
        const V p = Pos(m.object);
        if (m.key == kSparks[0])
        {
            ASSERT_GT(std::hypot(p.x - at.x, p.y - at.y, p.z - at.z), 0.01f) << "elsewhere before";
        }
    }
    Kaelor_fnv_EmitSwordSparks(a.w->hero);
    size_t placed = 0;
    for (const auto& m : a.w->markers)
        for (uint32_t key : kSparks)
            if (m.key == key)
            {
                ExpectNear(Pos(m.object), at, 1e-5f, "spark object " + std::to_string(key));
                ++placed;
            }
    EXPECT_EQ(placed, 4u);
}
}  // namespace skeletonlooks
