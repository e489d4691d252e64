// The hero's orient-to-object transitions on a kit-built hero standing on a
// floor: steps that only wait, two turning steps in a row, a step of no time
// and a step index outside the table.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFobjorient.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;

namespace
{
using herotest::kNoKey;
using herotest::kFrame;
constexpr MATH_tdst_Vector kKeep{100000, 100000, 100000}, kUp{0, 0, 1};

/// The hero standing on a floor of the design flags (1: a carrier); with
/// freeRoot its actions leave it where the game puts it.
std::unique_ptr<HeroWorld> Standing(uint16_t floorFlags = 0, bool freeRoot = false)
{
    auto w = std::make_unique<HeroWorld>();
    w->model.freeRoot = freeRoot;
    w->model.functionKeys.push_back(0xbb000014u);  // the model lists the orient behaviour
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    w->room = {{{0, 0, 0}, {-5, -5, -0.2f, 5, 5, 0}}};
    w->room[0].designFlags = floorFlags;
    w->Load();
    w->Frame();
    return w;
}

MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

MATH_tdst_Vector Sight(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector s;
    AI_EvalFunc_OBJGetSight_C(o, &s);
    return s;
}

/// The ground movement behaviour's reference, bound after the steps.
uint32_t Ground()
{
    return AI_ResolveKey('\'', 0xbb000013u);
}

TEST(HeroOrient, AStepOfKeepValuesOnlyWaitsAndPlaysItsEndAction)
{
    auto w = Standing();
    const MATH_tdst_Vector start = Pos(w->hero);
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(w->hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(w->hero, 0, &kKeep, &kKeep, &kKeep, 0.5f, -2, 0, Ground(), 3);
    Kaelor_fnv_StartBhv_OrientToObject(w->hero, 1, 0);
    EXPECT_EQ(Slot2(*w), 0xbb000014u);
    for (int i = 0; i < 20; ++i) w->Frame(kFrame);
    EXPECT_EQ(Slot2(*w), 0xbb000014u) << "still waiting";
    const MATH_tdst_Vector p = Pos(w->hero);
    EXPECT_EQ(p.x, start.x);
    EXPECT_EQ(p.y, start.y);
    for (int i = 0; i < 20; ++i) w->Frame(kFrame);
    EXPECT_EQ(Slot2(*w), 0xbb000013u) << "the next behaviour";
    EXPECT_EQ(w->Vars().Get(mi_TransIndex), 1);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 3);
}

TEST(HeroOrient, TwoStepsChainAndTheHeroTurnsToTheLastSight)
{
    auto w = Standing();
    const MATH_tdst_Vector side{1, 0, 0}, back{0, 1, 0};
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(w->hero, 2);
    Kaelor_fn_TransitionToBhv_OrientToObject(w->hero, 0, &kKeep, &side, &kUp, 0.2f, -2, 0, 0, -2);
    Kaelor_fn_TransitionToBhv_OrientToObject(w->hero, 1, &kKeep, &back, &kUp, 0.2f, -2, 0, Ground(), 3);
    Kaelor_fnv_StartBhv_OrientToObject(w->hero, 1, 1);
    for (int i = 0; i < 6; ++i) w->Frame(kFrame);
    MATH_tdst_Vector s = Sight(w->hero);
    EXPECT_GT(s.x, 0.2f) << "turning through the first step";
    EXPECT_LT(s.y, -0.2f);
    for (int i = 0; i < 8; ++i) w->Frame(kFrame);
    EXPECT_EQ(w->Vars().Get(mi_TransIndex), 1) << "the second step";
    EXPECT_EQ(Slot2(*w), 0xbb000014u);
    s = Sight(w->hero);
    EXPECT_GT(s.x, 0.5f) << "the first step's sight reached";
    for (int i = 0; i < 14; ++i) w->Frame(kFrame);
    s = Sight(w->hero);
    EXPECT_NEAR(s.x, 0.0f, 1e-4f);
    EXPECT_NEAR(s.y, 1.0f, 1e-4f);
    EXPECT_EQ(Slot2(*w), 0xbb000013u);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 3) << "the last step's end action";
}

TEST(HeroOrient, AStepOfNoTimeEndsAtOnceAndAStepOutsideTheTableIsNotStored)
{
    auto w = Standing();
    const MATH_tdst_Vector side{1, 0, 0};
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(w->hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(w->hero, 0, &kKeep, &side, &kUp, 0.0f, -2, 0, Ground(), -2);
    Kaelor_fn_TransitionToBhv_OrientToObject(w->hero, 2, &kKeep, &kKeep, &kKeep, 1.0f, -2, 0, 0, -2);
    EXPECT_EQ(w->Vars().Get(maf_TransTime[0]), 0.0f);
    Kaelor_fnv_StartBhv_OrientToObject(w->hero, 1, 0);
    w->Frame(kFrame);
    EXPECT_NEAR(Sight(w->hero).x, 1.0f, 1e-5f);
    EXPECT_EQ(Slot2(*w), 0xbb000013u);
}

TEST(HeroOrient, AStepOnACarrierTurningAQuarterArrivesWhereTheCarrierTookTheTarget)
{
    // The hero stands at the origin on a carrier whose origin is (2, 0, 0);
    // a step of 0.5 s to (1, 0, 0) looking along +x. Halfway the carrier
    // turns by the angle about z: the target and the sight turn with it.
    const struct
    {
        const char* name;
        float turn;
    } cases[] = {{"still", 0.0f}, {"a quarter turn", 1.570796f}, {"a quarter turn back", -1.570796f}};
    for (const auto& c : cases)
    {
        auto w = Standing(1, true);
        OBJ_tdst_GameObject* carrier = w->room[0].object;
        const MATH_tdst_Vector base{2, 0, 0};
        AI_EvalFunc_OBJSetPos_C(carrier, &base);
        Kaelor_fnv_AttachToCarrier(w->hero, carrier);
        ASSERT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(w->hero), carrier) << c.name;
        const MATH_tdst_Vector to{1, 0, 0}, look{1, 0, 0};
        Kaelor_fn_SetNbBhv_OrientToObjectTransitions(w->hero, 1);
        Kaelor_fn_TransitionToBhv_OrientToObject(w->hero, 0, &to, &look, &kUp, 0.5f, -2, 0, Ground(), -2);
        Kaelor_fnv_StartBhv_OrientToObject(w->hero, 1, 1);
        for (int i = 0; i < 15; ++i) w->Frame(kFrame);
        ASSERT_EQ(Slot2(*w), 0xbb000014u) << c.name << ": halfway";
        const MATH_tdst_Vector s0 = Sight(carrier);
        const float cs = std::cos(c.turn), sn = std::sin(c.turn);
        const auto turned = [&](const MATH_tdst_Vector& a) {
            return MATH_tdst_Vector{cs * a.x - sn * a.y, sn * a.x + cs * a.y, a.z};
        };
        const MATH_tdst_Vector s1 = turned(s0);
        AI_EvalFunc_OBJSetSightUp_C(carrier, &s1, &kUp);
        for (int i = 0; i < 30 && Slot2(*w) == 0xbb000014u; ++i) w->Frame(kFrame);
        ASSERT_EQ(Slot2(*w), 0xbb000013u) << c.name;
        // (1, 0, 0) is (-1, 0, 0) from the carrier, turned with it.
        const MATH_tdst_Vector rel = turned({-1, 0, 0}), p = Pos(w->hero), s = Sight(w->hero), want = turned(look);
        EXPECT_NEAR(p.x, base.x + rel.x, 1e-3f) << c.name;
        EXPECT_NEAR(p.y, base.y + rel.y, 1e-3f) << c.name;
        EXPECT_NEAR(s.x, want.x, 1e-3f) << c.name;
        EXPECT_NEAR(s.y, want.y, 1e-3f) << c.name;
    }
}
}  // namespace
