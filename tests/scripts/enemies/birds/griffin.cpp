// The griffin on kit objects: its reaction by the hero's side of its rest
// place, the push the player resists, the 4 s of resistance that end in
// action 19, its twelve weapons switched by index, and the push that waits
// for its station.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/birds/VeshGriffinProcs.h"
#include "scripts/enemies/birds/VeshGriffinVars.h"
#include "scripts/hero/HeroVars.h"
#include "BirdScene.h"

namespace griffin_test
{
using namespace birdtest;
namespace gr = enemy::griffin;
namespace gs = enemy::griffinstation;

constexpr uint32_t kWait = 0x33000e18u, kPush = 0x33001176u;
constexpr uint32_t kWeaponKeys[12] = {0x0a000799u, 0x0a00079au, 0x33000e8cu, 0x0a00079bu, 0x33000e8du, 0x0a00079cu,
                                      0x0a00079du, 0x0a00079eu, 0x33000e94u, 0x33000e95u, 0x33000e96u, 0x33000e97u};
constexpr uint32_t kWeaponModelKey = 0x3c5a0013u;

float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

std::vector<contentkit::EnemyAction> GriffinActions()
{
    std::vector<contentkit::EnemyAction> actions;
    for (uint16_t a : {2, 4, 6, 7, 8, 9, 10, 19}) actions.emplace_back(a, true, 60);
    return actions;
}

/// A griffin whose rest place is 3 m behind the hero (-y) with the given
/// reference direction; with a station (its spot a kit actor) unless told;
/// its twelve weapons as objects of one hit zone each.
struct Griffin
{
    explicit Griffin(V restSight, bool station = true)
    {
        contentkit::EnemyModel g = contentkit::GriffinModel();
        g.Set(gr::v_RestPosition, contentkit::Vec3{0, -3, 0});
        g.Set(gr::v_RestSight, contentkit::Vec3{restSight.x, restSight.y, restSight.z});
        s.w.AddOther(g, contentkit::kGriffinModelKey, {0, -3, 0}, 0.5f, GriffinActions());
        s.w.AddActor({20, 0, 0});  // the spot
        if (station)
        {
            contentkit::EnemyModel st = contentkit::GriffinStationModel();
            st.SetKey(gs::o_Griffin, s.w.OtherKey(0));
            st.SetKey(gs::o_Spot, s.w.ActorKey(0));
            s.w.AddOther(st, contentkit::kGriffinStationModelKey, {20, 2, 0});
        }
        for (uint32_t key : kWeaponKeys)
        {
            herotest::HeroWorld::WordObject w;
            w.key = key;
            w.modelKey = kWeaponModelKey;
            w.position = {-20, -20, 0};
            w.zones = {{3, contentkit::ZoneEntry{0x04, 2, 0, 0, "hit", {0, 0, 0, 0.3f}}}};
            s.w.world.wordObjects.push_back(w);
        }
        s.Load();
    }
    OBJ_tdst_GameObject* G() const { return s.B(0); }
    gr::Vars Gv() const { return gr::Vars(AI_InstanceOfObject(G())); }
    hero::Vars H() const { return s.w.world.Vars(); }
    BirdScene s;
};

TEST(GriffinWait, ItReactsByTheHerosSideAndNotAtAQuarterTurn)
{
    struct Case
    {
        V restSight;  // the hero is along +y from the rest place
        int32_t action;
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {{0, 1, 0}, 6},    // ahead
        {{r, r, 0}, 8},    // a quarter turn toward +
        {{-r, r, 0}, 7},   // toward -
        {{1, 0, 0}, 2},    // exactly +pi/2: no reaction (the idle of the set-up)
        {{-1, 0, 0}, 2},   // exactly -pi/2
        {{r, -r, 0}, 10},  // beyond +pi/2
        {{-r, -r, 0}, 9},  // beyond -pi/2
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rest sight " << c.restSight.x << "," << c.restSight.y);
        Griffin g(c.restSight);
        g.s.w.Frame();
        EXPECT_EQ(g.s.Slot2(0), kWait);
        EXPECT_EQ(g.Gv().Get(gr::i_Action), c.action);
        const float side = g.Gv().Get(gr::f_HeroSide);
        EXPECT_LE(std::fabs(side), 1.0f);
    }
}

TEST(GriffinPush, TheForceGrowsFallsWhileResistedAndFourSecondsOfResistanceEndInAction19)
{
    Griffin g({0, 1, 0});
    auto& pad = g.s.w.world.pad;
    EXPECT_EQ(g.Gv().Object(gr::o_Station), g.s.B(1)) << "its station registered";
    pad.Button(15, true);  // resisting from the first frame of the push
    pad.Button(1, true);
    g.s.w.Frame();
    pad.Button(1, false);
    ASSERT_EQ(g.s.Slot2(0), kPush);
    const V at = PosOf(g.G());
    EXPECT_NEAR(at.x, 20.0f - 16.0f, 1e-4f) << "at its spot less its offset";
    const float started = Now();
    g.s.w.Run(1.0f);
    EXPECT_EQ(g.Gv().Get(gr::f_PushStrength), 0.0f);
    EXPECT_EQ(g.H().Get(hero::i_PushKind), 0) << "no push mode while resisted";
    // Released: the force grows by 2 a second, up to 6.5, and the hero takes it.
    pad.Button(15, false);
    g.s.w.Run(1.0f);
    EXPECT_NEAR(g.Gv().Get(gr::f_PushStrength), 2.0f, 0.05f);
    EXPECT_EQ(g.H().Get(hero::i_PushKind), 1);
    EXPECT_NEAR(Len(g.H().Get(hero::v_PushVector)), g.Gv().Get(gr::f_PushStrength), 1e-4f);
    g.s.w.Run(3.0f);
    EXPECT_FLOAT_EQ(g.Gv().Get(gr::f_PushStrength), 6.5f);
    // Resisted: down by 7 a second.
    pad.Button(15, true);
    g.s.w.Run(0.5f);
    EXPECT_NEAR(g.Gv().Get(gr::f_PushStrength), 3.0f, 0.15f);
    // A hold of 2 s, a release, then 4 s more: action 19 only 4 s after the new hold.
    g.s.w.Run(1.5f);
    pad.Button(15, false);
    g.s.w.Frame();
    pad.Button(15, true);
    const float held = Now();
    while (Now() < held + 3.9f) g.s.w.Frame();
    EXPECT_NE(g.Gv().Get(gr::i_Action), 19);
    g.s.w.Run(0.2f);
    EXPECT_EQ(g.Gv().Get(gr::i_Action), 19);
    EXPECT_GT(Now() - started, 4.0f);
}

TEST(GriffinPush, WithoutItsStationTheInputIsIgnoredWithAReport)
{
    enemytest::LogCapture log;
    Griffin g({0, 1, 0}, false);
    g.s.w.world.pad.Button(1, true);
    g.s.w.Frame();
    EXPECT_EQ(g.s.Slot2(0), kWait);
    EXPECT_EQ(log.Count("no station yet"), 1u);
}

TEST(GriffinWeapons, SwitchedByIndexAllOrNone)
{
    Griffin g({0, 1, 0});
    OBJ_tdst_GameObject* griffin = g.G();
    const auto on = [&](int i) { return (AI_EvalFunc_COLGetActiveZones_C(g.s.w.world.Other(kWeaponKeys[i])) & 0x8) != 0; };
    for (int i = 0; i < 12; ++i) ASSERT_FALSE(on(i)) << "the initialisation switched weapon " << i << " off";
    struct Step
    {
        int32_t index, value;
        uint32_t expect;  // bit i: weapon i on
    };
    const Step steps[] = {
        {-1, 1, 0xfff}, {3, 0, 0xff7}, {11, 0, 0x7f7}, {12, 0, 0x7f7}, {-2, 0, 0x7f7}, {-1, 0, 0x000}, {0, 1, 0x001},
    };
    enemytest::LogCapture log;
    for (const Step& st : steps)
    {
        VeshGriffin_fn_SetWeaponActivation(griffin, st.index, st.value);
        for (int i = 0; i < 12; ++i)
        {
            const bool expect = (st.expect >> i) & 1;
            ASSERT_EQ(on(i), expect) << "index " << st.index << ", weapon " << i;
            ASSERT_EQ(g.Gv().Get(gr::ab_WeaponActive, i), expect ? 1 : 0);
        }
    }
    EXPECT_EQ(log.Count("Invalid weapon index."), 1u);
}
}  // namespace griffin_test
