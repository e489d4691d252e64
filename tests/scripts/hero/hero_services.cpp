// The hero's short tracks and services in a kit room: drinking from a life
// source through the use button until full life, the second weapon's
// charge, the ledge hop, the run-off, the knock-back on a slippery slope
// and at a ledge edge, and the search for a ledge below.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroAliases.h"
#include "contentkit/ReservoirWriter.h"
#include "scripts/encounters/objects/PowerReservoirProcs.h"
#include "ai/functions/AIFtime.h"
#include "collision/DYNdynamics.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroStage.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;
using herotest::Segment;

namespace
{
using herotest::kNoKey;
constexpr uint32_t kUseTrack = 0x057ccc10u, kOrientTrack = 0xbb000014u,
                   kChargeTrack = 0x057ccbbcu, kHopTrack = 0x330007ecu, kRunOffTrack = 0x057cc994u,
                   kCombatTrack = 0x057ccb4du, kSourceModel = 0x0d00f201u, kClimbTrack = 0x057ccad7u,
                   kHangTrack = 0xbb000019u, kCornerTrack = 0xbb00002au;
/// The game camera, the object a full charge copies and the second weapon
/// (the setup takes the object of its key; plain objects of their own models).
constexpr uint32_t kCameraKey = 0xcc000403u, kCameraModel = 0x0d00f202u, kChargeCopyKey = 0x057ccbb3u,
                   kChargeCopyModel = 0x0d00f203u, kWeaponKey = 0x057cc800u, kWeaponModel = 0x0d00f204u;

/// The game camera, its messages kept for the test to read.
HeroWorld::WordObject Camera()
{
    HeroWorld::WordObject o{kCameraKey, kCameraModel, {}};
    o.identity = OBJ_C_IdentityFlag_Msg;
    return o;
}

/// The messages of id 2 with event number 207 in the object's box.
int EndEvents(OBJ_tdst_GameObject* o)
{
    int n = 0;
    for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(o, i);
        if (m->l_Id == 2 && m->l_Int1 == 207) ++n;
    }
    return n;
}

/// The stage with its collision steps.
struct Room : herotest::HeroStage
{
    /// As a script binding a behaviour: the action, then the track.
    void Bind(uint32_t key, int32_t action)
    {
        AI2C_ScopedTarget scope(w->hero);
        AI_EvalFunc_ACTSetAction_C(w->hero, action);
        AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(key));
    }
};

/// The hero at the origin on a floor (of the material flags), facing -y,
/// with the words; extra boxes besides the floor.
Room Make(const std::map<uint32_t, uint32_t>& words, std::vector<HeroWorld::RoomBox> boxes = {},
          std::vector<contentkit::HeroAction> actions = {}, uint32_t floorFlags = 0,
          std::vector<HeroWorld::WordObject> others = {})
{
    contentkit::HeroModel m;
    for (uint32_t k : {kUseTrack, kOrientTrack, kChargeTrack, kHopTrack, kRunOffTrack, kCombatTrack, kClimbTrack,
                       kHangTrack, kCornerTrack})
        m.functionKeys.push_back(k);
    for (const auto& a : actions) m.actions.push_back(a);
    m.freeRoot = true;
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = kNoKey;
    for (const auto& [offset, word] : words) m.initWords[offset] = word;
    Room r{{std::make_unique<HeroWorld>(m), true}};
    // The body sphere sinks 5 cm into the floor: a ground report.
    HeroWorld::RoomBox floor{{0, 0, 0}, {-5, -5, -0.2f, 5, 5, 0.05f}};
    floor.materialFlags = floorFlags;
    r.w->room = {floor};
    for (const auto& b : boxes) r.w->room.push_back(b);
    for (const auto& o : others) r.w->wordObjects.push_back(o);
    r.w->Load();
    r.Frames(2);
    return r;
}

/// The hero hurt down to the life (no reaction played).
void HurtTo(Room& r, int32_t life)
{
    int32_t died = 0;
    Kaelor_fn_bApplyHurt(r.w->hero, &died, float(r.V().Get(mi_Life) - life), -2, -2);
    ASSERT_EQ(r.V().Get(mi_Life), life);
}

/// A source 1 m ahead of the hero (it faces -y): a box whose line event of
/// flags 0x200000 runs across at 0.5 m, its normal toward the hero; a power
/// reservoir of the kind (kind 0 holds 50).
HeroWorld::RoomBox Source(int32_t kind = 1)
{
    HeroWorld::RoomBox b{{0, -0.9f, 0}, {-0.5f, -0.2f, 0, 0.5f, 0.2f, 1.0f}};
    b.modelKey = kSourceModel;
    const contentkit::EnemyModel m = contentkit::PowerReservoirModel(kind);
    b.vars = contentkit::EnemyVariables(m);
    b.functionKeys = m.functionKeys;
    b.lineEvents = {Segment({-0.5f, 0.2f, 0.5f}, {0.5f, 0.2f, 0.5f}, 0x200000, {0, 1, 0})};
    return b;
}

TEST(HeroLifeSource, TheUseButtonDrinksOnlyBelowMaximumLifeAndNotFromAnEmptyReserve)
{
    const struct
    {
        uint32_t life;
        int32_t kind;
        float drawn;  ///< taken from the reservoir before (kind 0 holds 50)
        bool drinks;
    } cases[] = {{40, 1, 0, true}, {100, 1, 0, false}, {40, 0, 50, false}, {40, 0, 30, true}};
    for (const auto& c : cases)
    {
        Room r = Make({}, {Source(c.kind)});
        HurtTo(r, int32_t(c.life));
        if (c.drawn > 0.0f)
        {
            EXPECT_EQ(IO_fnv_TakeReserve(r.w->room.back().object, c.drawn), c.drawn);
        }
        r.w->pad.Button(5, true);
        r.Frames(1);
        Vars v = r.V();
        EXPECT_EQ(v.Object(mo_HeldObject) != nullptr, c.drinks) << c.life << " " << c.kind << " " << c.drawn;
        EXPECT_EQ(Slot2(*r.w) == kOrientTrack, c.drinks) << c.life;
        if (!c.drinks) continue;
        EXPECT_EQ(v.Object(mo_HeldObject), r.w->room.back().object);
        EXPECT_EQ(v.Get(mi_LifeUseActions), 375);
        EXPECT_EQ(v.Get(mi_UseLoopAction), 376);
        EXPECT_EQ(v.Get(mi_UseEndAction), 377);
        EXPECT_EQ(v.Get(mb_SwordDrawn), 0);
    }
}

TEST(HeroLifeSource, DrinkingGoesOnWhileTheButtonIsHeldAndEndsAtFullLifeTellingTheCamera)
{
    // The drink's actions as a kit gives them: the start hands over (flag 4),
    // each loop takes 30 life (flag 1), the end lets go (flag 8).
    Room r = Make({}, {Source()}, {{375, 6, 4, 0, false}, {376, 6, 1, 0, false}, {377, 6, 8, 0, false}}, 0,
                  {Camera()});
    OBJ_tdst_GameObject* camera = r.w->Other(kCameraKey);
    ASSERT_NE(camera, nullptr);
    HurtTo(r, 40);
    r.w->pad.Button(5, true);
    int32_t endAt = -1;
    for (int i = 0; i < 240 && endAt < 0; ++i)
    {
        r.Frames(1);
        if (r.Action() == 377) endAt = i;
        else EXPECT_EQ(EndEvents(camera), 0) << "frame " << i;
    }
    EXPECT_EQ(EndEvents(camera), 1) << "the camera is told in the frame the drink ends";
    Vars v = r.V();
    ASSERT_GE(endAt, 0) << "the drink never ended: action " << r.Action() << " track " << std::hex << Slot2(*r.w)
                        << " state bit " << AI_EvalFunc_ACTGetStateBit_C(r.w->hero) << " flags "
                        << AI_EvalFunc_ACTGetItemFlags_C(r.w->hero);
    EXPECT_EQ(v.Get(mi_Life), 100) << "40 + 30 + 30, then capped at the maximum";
    r.Frames(12);
    EXPECT_EQ(v.Object(mo_HeldObject), nullptr) << "the source is let go at the end action";
    EXPECT_EQ(Slot2(*r.w), 0xbb000013u) << "back to the ground movement";
}

TEST(HeroLifeSource, LettingGoOfTheButtonStopsTheDrinkBeforeFullLife)
{
    Room r = Make({}, {Source()}, {{375, 6, 4, 0, false}, {376, 6, 1, 0, false}, {377, 6, 8, 0, false}}, 0,
                  {Camera()});
    OBJ_tdst_GameObject* camera = r.w->Other(kCameraKey);
    HurtTo(r, 10);
    r.w->pad.Button(5, true);
    for (int i = 0; i < 120 && r.Action() != 376; ++i) r.Frames(1);
    ASSERT_EQ(r.Action(), 376);
    r.w->pad.Button(5, false);
    for (int i = 0; i < 30 && r.Action() == 376; ++i)
    {
        EXPECT_EQ(EndEvents(camera), 0);
        r.Frames(1);
    }
    EXPECT_EQ(r.Action(), 377);
    EXPECT_EQ(EndEvents(camera), 1) << "the camera is told";
    EXPECT_EQ(r.V().Get(mi_Life), 40) << "the one loop played gave 30";
}

/// The objects of the world's table, in their order.
std::vector<OBJ_tdst_GameObject*> WorldObjects(HeroWorld& w)
{
    std::vector<OBJ_tdst_GameObject*> all;
    const auto& t = w.world.st_AllWorldObjects;
    for (const ARR_tdst_PtrValueEntry* e = t.p_Base; e && e < t.p_End; ++e)
        if (!ARR_IsFreeEntry(e->p)) all.push_back(static_cast<OBJ_tdst_GameObject*>(e->p));
    return all;
}

// A release before 0.7 s goes back to the fight with action 450 and spends
// nothing; a full charge plays 458, spends two units (when it has more than
// one) and scales the second weapon up three times. 0.35 s after the full
// charge the hero throws it: a copy of the charge object 0.35 m to his right
// and 0.92 m ahead of him, and back to the fight.
TEST(HeroWeaponCharge, AnEarlyReleaseSpendsNothingAndAFullChargeThrowsACopyAfterAPause)
{
    for (const auto& [frames, units, action, sub, left] :
         std::vector<std::tuple<int, uint32_t, int32_t, int32_t, int32_t>>{
             {30, 4, 450, 1106, 4}, {48, 4, 458, 1142, 2}, {48, 1, 458, 1142, 1}})
    {
        SCOPED_TRACE(testing::Message() << frames << " frames, " << units << " units");
        Room r = Make({}, {}, {{450}, {458}}, 0,
                      {{kWeaponKey, kWeaponModel, {}}, {kChargeCopyKey, kChargeCopyModel, {}}});
        OBJ_tdst_GameObject* weapon = r.w->Other(kWeaponKey);
        ASSERT_EQ(r.V().Object(mo_SecondWeapon), weapon);
        {
            AI2C_ScopedTarget scope(r.w->hero);
            // The units the pick-ups gave and the charge the combat started.
            r.V().Set(mi_PowerUnits, int32_t(units));
            r.V().Set(mi_BhvSubState, 1141);
            r.V().Set(mf_ChargeTime, AI_EvalFunc_TIMEGet_C());
        }
        r.w->pad.Button(3, true);
        r.Bind(kChargeTrack, 1);
        r.Frames(frames);
        EXPECT_EQ(r.V().Get(mi_BhvSubState), 1141) << "charging while held";
        r.w->pad.Button(3, false);
        r.Frames(1);
        Vars v = r.V();
        EXPECT_EQ(r.Action(), action);
        EXPECT_EQ(v.Get(mi_BhvSubState), sub);
        EXPECT_EQ(v.Get(mi_PowerUnits), left);
        EXPECT_EQ(Slot2(*r.w), sub == 1106 ? kCombatTrack : kChargeTrack);
        MATH_tdst_Vector scale{};
        MATH_GetMatrixScale(&scale, weapon->pst_Matrices);
        EXPECT_FLOAT_EQ(scale.x, sub == 1106 ? 1.0f : 3.0f) << "the weapon's scale";
        EXPECT_FLOAT_EQ(scale.z, sub == 1106 ? 1.0f : 3.0f);
        if (sub == 1106) continue;
        // The throw: not before 0.35 s after the full charge.
        const float chargedAt = v.Get(mf_ChargeTime);
        const std::vector<OBJ_tdst_GameObject*> before = WorldObjects(*r.w);
        int waited = 0;
        while (Slot2(*r.w) == kChargeTrack && waited < 60)
        {
            EXPECT_EQ(WorldObjects(*r.w).size(), before.size()) << "no copy yet";
            r.Frames(1);
            ++waited;
        }
        EXPECT_EQ(Slot2(*r.w), kCombatTrack) << "back to the fight";
        EXPECT_GE(AI_EvalFunc_TIMEGet_C() - chargedAt, 0.35f - 1e-4f);
        EXPECT_LT(AI_EvalFunc_TIMEGet_C() - chargedAt, 0.35f + 1.5f * herotest::kFrame);
        std::vector<OBJ_tdst_GameObject*> copies;
        for (OBJ_tdst_GameObject* o : WorldObjects(*r.w))
            if (std::find(before.begin(), before.end(), o) == before.end()) copies.push_back(o);
        ASSERT_EQ(copies.size(), 1u) << "one copy";
        EXPECT_EQ(AI_EvalFunc_AIHasModel_C(copies[0], AI_InstanceOfObject(r.w->Other(kChargeCopyKey))->pst_Model), 1)
            << "a copy of the charge object";
        // The hero faces -y: 0.92 m ahead is -y, 0.35 m to his right -x.
        MATH_tdst_Vector hero{}, at{};
        AI_EvalFunc_OBJGetPos_C(r.w->hero, &hero);
        AI_EvalFunc_OBJGetPos_C(copies[0], &at);
        EXPECT_NEAR(at.x, hero.x - 0.35f, 1e-5f);
        EXPECT_NEAR(at.y, hero.y - 0.92f, 1e-5f);
        EXPECT_NEAR(at.z, hero.z, 1e-5f);
    }
}

TEST(HeroShortTracks, TheHopLandsWith207Or208AndOnlyThenReturnsToTheLedge)
{
    for (uint32_t alt : {0u, 1u})
    {
        Room r = Make({{mb_LedgeHopAlt.offset, alt}}, {},
                      {{206, 6, 0, 0, false}, {207, 6, 0, 0, false}, {208, 6, 0, 0, false}, {197}});
        r.Bind(kHopTrack, 206);
        for (int i = 0; i < 20 && r.Action() == 206; ++i) r.Frames(1);
        const int32_t landing = alt ? 208 : 207;
        EXPECT_EQ(r.Action(), landing) << alt;
        EXPECT_EQ(r.V().Get(mb_LedgeHopAlt), 0);
        EXPECT_EQ(Slot2(*r.w), kHopTrack) << "still hopping while the landing plays";
        for (int i = 0; i < 20 && r.Action() == landing; ++i) r.Frames(1);
        EXPECT_EQ(r.Action(), 197) << alt;
        EXPECT_EQ(Slot2(*r.w), 0u) << "handed to the narrow ledge's track (not in this model)";
    }
}

TEST(HeroShortTracks, TheRunOffRunsAlongOrAgainstTheSightIntoTheGroundMovement)
{
    float along[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
    {
        const float stickY = k ? 1.0f : -1.0f;
        Room r = Make({}, {}, {{4}, {162}, {163}, {300, 6, 0, 0, false}});
        r.w->pad.Stick(0, stickY);
        r.Bind(kRunOffTrack, 300);
        for (int i = 0; i < 20 && Slot2(*r.w) == kRunOffTrack; ++i) r.Frames(1);
        Vars v = r.V();
        EXPECT_EQ(v.Get(mi_BhvState), 3) << stickY;
        EXPECT_EQ(v.Get(mi_BhvSubState), 1031);
        EXPECT_EQ(v.Get(mi_Gait), 2);
        EXPECT_EQ(Slot2(*r.w), 0xbb000013u);
        const MATH_tdst_Vector facing = v.Get(mv_Facing), sight = SightOf(r.w->hero);
        along[k] = MATH_f_DotProduct(&facing, &sight);
        EXPECT_NEAR(std::fabs(along[k]), 1.0f, 1e-3f) << stickY << ": along or against the sight";
    }
}

TEST(HeroServiceFalls, ASlipperySlopeKnocksTheHeroBackAnOrdinaryFloorDoesNot)
{
    for (uint32_t flags : {0x80000u, 0u})
    {
        Room r = Make({}, {}, {{73}, {74}, {399}}, flags);
        int32_t out = -1;
        Kaelor_fn_KnockBackOnSlope(r.w->hero, &out);
        EXPECT_EQ(out, flags ? 1 : 0) << std::hex << flags << " ground " << AI_EvalFunc_COLReportExists_C(r.w->hero, 64)
                                      << " found " << AI_EvalFunc_COLReportFindByMaterial_C(r.w->hero, 64, 0x80000);
        Vars v = r.V();
        EXPECT_EQ(v.Get(mf_ImpactTime) > 0.0f, flags != 0);
        if (!flags) continue;
        EXPECT_EQ(v.Get(i_State), 4) << "falling";
        const MATH_tdst_Vector sight = SightOf(r.w->hero);
        EXPECT_NEAR(sight.z, 1.0f, 1e-3f) << "laid back: the sight up";
    }
}

TEST(HeroServiceFalls, ALedgeBelowIsFoundFacingTheHeroAndItsPointStored)
{
    // The hero 3 m above the floor; a step's edge ahead, 1.5 m below it,
    // runs across at y = -0.1, normal toward the hero (+y); flags 0x1 or none.
    for (uint32_t flags : {0x1u, 0u})
    {
        HeroWorld::RoomBox step{{0, 0, 0}, {-2, -3, -3, 2, -0.1f, -1.5f}};
        if (flags) step.lineEvents = {Segment({-2, -0.1f, -1.5f}, {2, -0.1f, -1.5f}, flags, {0, 1, 0})};
        step.at = {0, 0, 3.0f};
        Room r = Make({}, {step});
        const MATH_tdst_Vector above{0, 0, 3.0f};
        AI_EvalFunc_OBJSetPos_C(r.w->hero, &above);
        int32_t out = -1;
        Kaelor_fn_FindLedgeBelow(r.w->hero, &out);
        EXPECT_EQ(out, int32_t(flags)) << flags << " listed " << AI_EvalFunc_COLGetLineEventCount_C(0) << " sight "
                                        << SightOf(r.w->hero).y << " side " << SideOf(r.w->hero).x;
        const MATH_tdst_Vector p = r.V().Get(mv_HangPoint);
        if (flags)
        {
            EXPECT_NEAR(p.z, 1.5f, 1e-3f);
            EXPECT_NEAR(p.y, -0.1f, 1e-3f);
        }
        else
        {
            EXPECT_EQ(p.x, kNoPoint.x);
        }
    }
}
/// The climb cycle's actions, each of one item of flag 1 played once.
std::vector<contentkit::HeroAction> ClimbActions()
{
    std::vector<contentkit::HeroAction> actions;
    for (uint16_t a : {152, 348, 349, 350, 351, 352, 353, 354, 355}) actions.push_back({a, 6, 1, 0, false});
    actions.push_back({59});
    return actions;
}

/// The content's initial words of the climb: no jump pending.
std::map<uint32_t, uint32_t> NoClimbJump()
{
    return {{mi_ClimbJumpItem.offset, 0xFFFFFFFFu}};
}

/// The actions the climb cycle plays from the start, in order, over n frames.
std::vector<int32_t> ClimbSequence(Room& r, int32_t start, int n = 60)
{
    r.Bind(kClimbTrack, start);
    std::vector<int32_t> seen{r.Action()};
    for (int i = 0; i < n; ++i)
    {
        r.Frames(1);
        if (r.Action() != seen.back()) seen.push_back(r.Action());
    }
    return seen;
}

TEST(HeroShortTracks, TheClimbCycleChainsItsActionsByWhetherInput3IsHeld)
{
    struct Case
    {
        int32_t start;
        bool hold;
        std::vector<int32_t> actions;
    };
    const Case cases[] = {
        {348, false, {348, 351, 352, 152}},
        {349, false, {349, 350, 348, 351, 352, 152}},
        {355, false, {355, 348, 351, 352, 152}},
        {354, false, {354, 152}},
        {152, true, {152, 349, 350, 348}},
        {353, true, {353, 349, 350, 348}},
        {351, true, {351, 350, 348}},
    };
    for (const Case& c : cases)
    {
        Room r = Make(NoClimbJump(), {}, ClimbActions());
        r.w->pad.Button(3, c.hold);
        EXPECT_EQ(ClimbSequence(r, c.start), c.actions) << c.start << " " << c.hold;
        EXPECT_EQ(Slot2(*r.w), kClimbTrack) << c.start;
    }
}

TEST(HeroShortTracks, AJumpPressInAPlainClimbItemLetsGoIntoAFall)
{
    for (const bool press : {true, false})
    {
        // The body's kept place far below, as content holds it: the let-go
        // hands the dynamics 1000 x frame time x the body's way from there.
        std::map<uint32_t, uint32_t> words = NoClimbJump();
        const float keptZ = -100.0f;
        words[mv_Bone3Pos.offset + 8] = std::bit_cast<uint32_t>(keptZ);
        Room r = Make(words, {}, ClimbActions());
        r.Bind(kClimbTrack, 349);
        r.Frames(1);
        const OBJ_tdst_GameObject* body = r.V().Object(mo_Bone3);
        MATH_tdst_Vector from{0, 0, 0};
        if (body) AI_EvalFunc_OBJGetPos_C(const_cast<OBJ_tdst_GameObject*>(body), &from);
        if (press) r.Press(0);
        else r.Frames(1);
        EXPECT_EQ(r.Action() == 59, press) << press;
        EXPECT_EQ(r.V().Get(i_State) == 4, press) << press << ": falling";
        const MATH_tdst_Vector kept = r.V().Get(mv_Bone3Pos);
        const MATH_tdst_Vector way{from.x - kept.x, from.y - kept.y, from.z - kept.z};
        const float drive = press ? 1000.0f * AI_EvalFunc_TIMEGetFrameTime_C() * MATH_f_NormVector(&way) : 0.0f;
        EXPECT_NEAR(DYN_GetObjectDynamics(r.w->hero)->f_DriveValue, drive, 1e-3f * drive) << press;
    }
}

/// A slab inside the floor carrying one line event across the hero's feet,
/// its normal (+y) toward where a wall ahead would push the hero.
HeroWorld::RoomBox EdgeAhead(uint32_t flags)
{
    HeroWorld::RoomBox b{{0, 0, 0}, {-1, -0.5f, -0.45f, 1, 0.5f, -0.3f}};
    b.lineEvents = {Segment({-1, 0, 0}, {1, 0, 0}, flags, {0, 1, 0})};
    return b;
}

TEST(HeroServiceFalls, AtALedgeTheHeroIsKnockedBackUnlessAWallFacesLikeTheEdge)
{
    struct Case
    {
        const char* name;
        uint32_t flags;  ///< of the edge; 0 none
        bool wall, knocked;
    };
    const Case cases[] = {
        {"an edge in the open", 0x1, false, true},
        {"an edge along a wall", 0x1, true, false},
        {"a wall's own edge along the wall", 0x2, true, true},
        {"an edge of other flags", 0x100000, false, false},
        {"no edge", 0, false, false},
    };
    for (const Case& c : cases)
    {
        std::vector<HeroWorld::RoomBox> boxes;
        if (c.flags) boxes.push_back(EdgeAhead(c.flags));
        // A wall whose face (normal +y) touches the hero's body.
        if (c.wall) boxes.push_back({{0, 0, 0}, {-2, -1.0f, 0.0f, 2, -0.2f, 2.5f}});
        Room r = Make({}, boxes, {{73}, {74}, {399}});
        r.collide = true;
        r.Frames(1);
        ASSERT_EQ(AI_EvalFunc_COLReportExists_C(r.w->hero, 128) != 0, c.wall) << c.name;
        int32_t out = -1;
        Kaelor_fn_KnockBackAtLedge(r.w->hero, &out);
        EXPECT_EQ(out, c.knocked ? 1 : 0) << c.name;
        Vars v = r.V();
        EXPECT_EQ(v.Get(mf_ImpactTime) > 0.0f, c.knocked) << c.name;
        if (!c.knocked) continue;
        // The knock-back 399 is led in by its transition to 73.
        EXPECT_EQ(AI_EvalFunc_ACTGetTargetAction_C(r.w->hero), 399) << c.name;
        EXPECT_EQ(r.Action(), 73) << c.name;
        const MATH_tdst_Vector sight = SightOf(r.w->hero), up = UpOf(r.w->hero), move = v.Get(mv_MoveDir);
        EXPECT_NEAR(sight.z, 1.0f, 1e-3f) << c.name << ": laid back";
        EXPECT_NEAR(up.y, -1.0f, 1e-3f) << c.name << ": the head away from the edge's normal";
        EXPECT_EQ(MATH_f_NormVector(&move), 0.0f) << c.name;
    }
}

TEST(HeroShortTracks, TheCornerProbeFindsTheGroundToTheStickSideAndBehindUnlessSomethingIsInTheWay)
{
    struct Case
    {
        const char* name;
        float stickX;
        bool walls, offTheFloor, found;
    };
    const Case cases[] = {
        {"to the right", 1.0f, false, false, true},
        {"to the left", -1.0f, false, false, true},
        {"a wall at the side", 1.0f, true, false, false},
        {"no floor there", 1.0f, false, true, false},
    };
    for (const Case& c : cases)
    {
        // Walls 0.6 m to either side of the hero, as high as its head.
        std::vector<HeroWorld::RoomBox> walls;
        if (c.walls)
            for (float x : {-0.6f, 0.6f}) walls.push_back({{x, 0, 0}, {-0.1f, -0.5f, 0, 0.1f, 0.5f, 2.0f}});
        Room r = Make({}, walls, {{1}});
        // The probe as the track: no movement takes the stick.
        r.Bind(kCornerTrack, 1);
        // The input track keeps the pad's stick negated: a push to the right
        // probes toward the hero's local -x.
        const float k = c.stickX > 0 ? -1.0f : 1.0f;
        const MATH_tdst_Vector local{k, 0, 0}, back{0, -0.5f, 0};
        const MATH_tdst_Vector side = AI_EvalFunc_MATHLocalToWorldVector_C(r.w->hero, &local);
        const MATH_tdst_Vector behind = AI_EvalFunc_MATHLocalToWorldVector_C(r.w->hero, &back);
        if (c.offTheFloor)
        {
            // 4.6 m from the origin toward that side: the probe ends past the floor's edge.
            const MATH_tdst_Vector at{4.6f * side.x, 4.6f * side.y, 0};
            AI_EvalFunc_OBJSetPos_C(r.w->hero, &at);
        }
        r.w->pad.Stick(c.stickX, 0);
        r.Frames(2);
        ASSERT_EQ(r.V().Get(mv_StickRaw).x > 0, k > 0) << c.name;
        const MATH_tdst_Vector p = r.V().Get(mv_CornerGroundPoint), at = PosOf(r.w->hero);
        if (!c.found)
        {
            EXPECT_EQ(MATH_f_NormVector(&p), 0.0f) << c.name;
            continue;
        }
        EXPECT_NEAR(p.x, at.x + side.x + behind.x, 1e-3f) << c.name;
        EXPECT_NEAR(p.y, at.y + side.y + behind.y, 1e-3f) << c.name;
        EXPECT_NEAR(p.z, 0.05f, 1e-3f) << c.name << ": on the floor";
    }
}
}  // namespace
