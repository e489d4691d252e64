// The second airborne behaviour (0x3300581b) in a kit room: bound on track
// slot 2 after the air transition as content binds it, it lands the hero by
// the same drop table as the air behaviour, takes no landing while the hero
// still rises, and parts from the air behaviour where its steps differ.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/support/FlowGlobal.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"
#include "scripts/support/PulseManager.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;
using herotest::ViewCamera;

namespace
{
using Box = HeroWorld::RoomBox;
using herotest::kNoKey;
constexpr uint32_t kAirLandingAir = 0xbb000016u, kSecond = 0x3300581bu;
using herotest::kFrame;
constexpr int32_t kFall = 69, kPlannedFall = 70;  ///< 70's next item key has bit 0x1000 (K)

contentkit::HeroModel Model()
{
    contentkit::HeroModel m;
    for (uint32_t key : {kAirLandingAir, kSecond, 0xbb000028u, 0x330008d9u, 0xbb000017u}) m.functionKeys.push_back(key);
    m.actions = {{0},   {1},   {59},  {60},  {61},  {62},  {63}, {400},
                 {426}, {523}, {524}, {kFall}, {kPlannedFall, 60, 0, 0x1000}};
    m.freeRoot = true;
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = kNoKey;
    return m;
}

std::unique_ptr<HeroWorld> OnFloor(const std::vector<Box>& more = {})
{
    auto w = std::make_unique<HeroWorld>(Model());
    w->room = {HeroWorld::Floor()};
    w->room.insert(w->room.end(), more.begin(), more.end());
    w->wordObjects.push_back(leveltest::PulseManager(false));
    flowtest::AddMenus(*w);
    w->Load();
    leveltest::Start(w->Other(leveltest::kManagerKey));
    w->Frame();
    w->Frame(0.6f);
    w->Frame(kFrame);  // the frames after run at the test's frame time
    return w;
}

/// Into the air at z = height in the action (flags 2: the fall's start
/// known, 0: a jump still to reach its top), then the behaviour of the key
/// bound on slot 2 as content binds it.
void IntoTheAir(HeroWorld& w, uint32_t key, float height, int32_t action, int32_t flags = 2)
{
    const MATH_tdst_Vector top{0, 0, height};
    AI_EvalFunc_OBJSetPos_C(w.hero, &top);
    Kaelor_fn_TransitionToAir(w.hero, action, 0, 0, -2, 0, 0, flags);
    AI2C_ScopedTarget scope(w.hero);
    AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(key));
}

/// The hero put on the floor at the speed, the collision pass, one pass.
void TouchFloor(HeroWorld& w, const MATH_tdst_Vector& speed)
{
    const MATH_tdst_Vector floor{0, 0, 0};
    AI_EvalFunc_OBJSetPos_C(w.hero, &floor);
    AI_EvalFunc_DYNSetSpeed_C(w.hero, &speed);
    w.Collide();
    w.Frame(kFrame);
}

void FallAndLand(HeroWorld& w, uint32_t key, float height, int32_t action)
{
    IntoTheAir(w, key, height, action);
    w.Collide();
    w.Frame(kFrame);
    TouchFloor(w, {0, 0, -1});
}

TEST(HeroAirLanding, TheHeightFallenTheStickAndKDecideTheLanding)
{
    const struct
    {
        const char* name;
        float drop;
        bool stick, k;
        bool death;
        int32_t action, damage, state;
    } cases[] = {
        {"8.76: death", 8.76f, false, false, true, 62, 100, 21},
        {"8.76 with K: death", 8.76f, false, true, true, 400, 100, 21},  // 400 into 426
        {"8.76 rolling: death", 8.76f, true, false, true, 62, 100, 21},
        {"8.75: hard landing", 8.75f, false, false, false, 61, 10, 3},
        {"6.3 rolling", 6.3f, true, false, false, 60, 0, 3},
        {"6.3 with K: recovery", 6.3f, true, true, false, 400, 10, 18},
        {"6.25: soft", 6.25f, false, false, false, 1, 0, 3},
        {"6.25 with K: recovery", 6.25f, false, true, false, 400, 0, 18},
    };
    for (const auto& c : cases)
    {
        auto w = OnFloor();
        ViewCamera camera;
        if (c.stick)
        {
            w->pad.Stick(0, 1);
            for (int i = 0; i < 30; ++i) w->Frame(kFrame);
        }
        OBJ_tdst_GameObject* manager = w->Other(leveltest::kManagerKey);
        Pulse_Manager_fnv_Clear(manager);
        FallAndLand(*w, kSecond, c.drop, c.k ? kPlannedFall : kFall);
        Vars v = w->Vars();
        EXPECT_EQ(v.Get(mi_HurtKind), c.death ? 1 : 0) << c.name;
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), c.action) << c.name;
        EXPECT_EQ(v.Get(mi_Life), 100 - c.damage) << c.name;
        EXPECT_EQ(v.Get(mi_BhvState), c.state) << c.name;
        if (c.death)
        {
            EXPECT_EQ(v.Get(mf_DeathDelay), 3.0f) << c.name;
            EXPECT_EQ(Slot2(*w), 0xbb000017u) << c.name << ": the death behaviour";
            EXPECT_EQ(v.Get(mi_FollowAction), c.k ? 429 : 64) << c.name;
            EXPECT_EQ(v.Get(mi_FollowEndAction), c.k ? 430 : 65) << c.name;
        }
        if (c.state == 18)
        {
            EXPECT_EQ(v.Get(mi_BhvSubState), 1804) << c.name;
            EXPECT_EQ(v.Get(i_ZdeMode), 5) << c.name << ": zone set 5";
            EXPECT_EQ(Slot2(*w), 0x330008d9u) << c.name;
        }
        if (!c.death && c.state == 3)
        {
            EXPECT_NE(Slot2(*w), kSecond) << c.name << ": back to movement";
        }
        // Every landing starts with the 0.1 s pulse of 140.
        const std::vector<leveltest::Queued> q = leveltest::Queue(manager);
        ASSERT_GE(q.size(), 2u) << c.name << ": the landing's pulse and its outcome's";
        EXPECT_FLOAT_EQ(q[0].time, 0.1f - kFrame) << c.name;
        EXPECT_EQ(q[0].strength, 140.0f) << c.name;
        w->pad.Stick(0, 0);
    }
}

TEST(HeroAirLanding, AGroundReportWhileRisingIsNoLanding)
{
    auto w = OnFloor();
    IntoTheAir(*w, kSecond, 0.0f, kFall, 0);
    ASSERT_EQ(w->Vars().Get(mb_FallDescending), 0);
    const MATH_tdst_Vector floor{0, 0, 0}, rising{0, 0, 3};
    AI_EvalFunc_OBJSetPos_C(w->hero, &floor);
    w->Collide();
    // The collision pass stops the speed into the floor: rising again.
    AI_EvalFunc_DYNSetSpeed_C(w->hero, &rising);
    OBJ_tdst_GameObject* manager = w->Other(leveltest::kManagerKey);
    Pulse_Manager_fnv_Clear(manager);
    w->Frame(kFrame);
    ASSERT_NE(AI_EvalFunc_COLReportExists_C(w->hero, 64), 0) << "a ground report";
    Vars v = w->Vars();
    EXPECT_EQ(v.Get(mb_FallDescending), 0) << "still rising";
    EXPECT_EQ(v.Get(mi_BhvState), 4);
    EXPECT_EQ(v.Get(mi_BhvSubState), 1042);
    EXPECT_EQ(Slot2(*w), kSecond);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), kFall);
    EXPECT_TRUE(leveltest::Queue(manager).empty()) << "no landing pulse";
    // Falling onto the same floor after the top lands.
    const MATH_tdst_Vector top{0, 0, 1};
    AI_EvalFunc_OBJSetPos_C(w->hero, &top);
    const MATH_tdst_Vector down{0, 0, -1};
    AI_EvalFunc_DYNSetSpeed_C(w->hero, &down);
    w->Collide();
    w->Frame(kFrame);
    ASSERT_EQ(w->Vars().Get(mb_FallDescending), 1);
    TouchFloor(*w, down);
    EXPECT_EQ(w->Vars().Get(mi_BhvState), 3) << "landed";
    EXPECT_NE(Slot2(*w), kSecond);
}

TEST(HeroAirLanding, StepsWhereTheTwoAirborneBehavioursPart)
{
    const MATH_tdst_Vector down{0, 0, -1};
    // Below the world: only the air behaviour opens the menu.
    for (uint32_t key : {kAirLandingAir, kSecond})
    {
        auto w = OnFloor();
        IntoTheAir(*w, key, -200.5f, kFall);
        w->Frame(kFrame);
        const bool opens = key == kAirLandingAir;
        EXPECT_EQ(flowtest::MenusIn(*w)->b_MenuOn, opens ? 1 : 0) << std::hex << key;
        EXPECT_EQ(AI_gi_PauseCount, opens ? 1 : 0) << "the game paused" << std::hex << key;
    }
    // The notice of a fall (filter bit 0x200): past 0.1 m in the air, past
    // 6 m in the second behaviour.
    const struct
    {
        float drop;
        bool air, second;
    } notices[] = {{3.0f, true, false}, {6.5f, true, true}};
    for (const auto& n : notices)
        for (uint32_t key : {kAirLandingAir, kSecond})
        {
            auto w = OnFloor();
            IntoTheAir(*w, key, 20.0f, kFall);
            const MATH_tdst_Vector at{0, 0, 20.0f - n.drop};
            AI_EvalFunc_OBJSetPos_C(w->hero, &at);
            AI_EvalFunc_DYNSetSpeed_C(w->hero, &down);
            w->Collide();
            w->Frame(kFrame);
            const bool set = (AI_EvalFunc_COLGetFilterMask_C(w->hero) & 0x200) != 0;
            EXPECT_EQ(set, key == kAirLandingAir ? n.air : n.second) << std::hex << key << std::dec << " drop " << n.drop;
        }
    // A deadly fall with K: the air behaviour dies in 63 and stops the hero;
    // the second dies in 426 through the transition 400 and leaves the hero
    // falling.
    for (uint32_t key : {kAirLandingAir, kSecond})
    {
        auto w = OnFloor();
        FallAndLand(*w, key, 9.0f, kPlannedFall);
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), key == kAirLandingAir ? 63 : 400) << std::hex << key;
        const MATH_tdst_Vector s = AI_EvalFunc_DYNGetSpeed_C(w->hero);
        if (key == kAirLandingAir) EXPECT_EQ(s.z, 0.0f) << "stopped";
        else EXPECT_LT(s.z, 0.0f) << "still falling";
    }
    // Touching down clears the fall's filter bit 0x200 only in the air
    // behaviour: after a recovery (which does not return to movement, where
    // the bit is cleared) the second behaviour's stays.
    for (uint32_t key : {kAirLandingAir, kSecond})
    {
        auto w = OnFloor();
        FallAndLand(*w, key, 6.25f, kPlannedFall);
        ASSERT_EQ(w->Vars().Get(mi_BhvState), 18) << std::hex << key;
        const bool set = (AI_EvalFunc_COLGetFilterMask_C(w->hero) & 0x200) != 0;
        EXPECT_EQ(set, key == kSecond) << std::hex << key;
    }
}

TEST(HeroAirLanding, AWallMetInTheSecondBehaviourStopsTheSlideUnlessTheFallIsLongPlannedOrOnMaterial54)
{
    // The hero runs off a high ledge (the fall check leaves it the sliding
    // friction (3, 3, 0)), falls clear of a wall 0.6 m away (+x), then
    // against it after the drop. Only a wall met less than 6 m down, without
    // K and not of the material 54 stops the slide; the air behaviour does
    // the same.
    const struct
    {
        const char* name;
        uint32_t key;
        float drop;
        int32_t action;
        uint32_t material;
        bool stops;
    } cases[] = {
        {"second, 2 m", kSecond, 2.0f, kFall, 1, true},
        {"second, 5.9 m", kSecond, 5.9f, kFall, 1, true},
        {"second, 6.1 m", kSecond, 6.1f, kFall, 1, false},
        {"second, with K", kSecond, 2.0f, kPlannedFall, 1, false},
        {"second, material 54", kSecond, 2.0f, kFall, 54, false},
        {"air, 2 m", kAirLandingAir, 2.0f, kFall, 1, true},
        {"air, 6.1 m", kAirLandingAir, 6.1f, kFall, 1, false},
    };
    for (const auto& c : cases)
    {
        Box wall{{0, 0, 0}, {0.6f, -5, 0, 1.6f, 5, 25}};
        wall.materialId = c.material;
        auto w = OnFloor({wall});
        ViewCamera camera;
        // Running (along -y, beside the wall), then off a ledge 20 m up.
        w->pad.Stick(0, 1);
        for (int i = 0; i < 30; ++i) w->Frame(kFrame);
        ASSERT_EQ(w->Vars().Get(mi_Gait), 2) << c.name;
        const MATH_tdst_Vector high{0, 0, 20};
        AI_EvalFunc_OBJSetPos_C(w->hero, &high);
        w->Frame(kFrame);
        ASSERT_EQ(w->Vars().Get(mi_BhvState), 4) << c.name;
        w->pad.Release();
        MATH_tdst_Vector f;
        AI_EvalFunc_DYNGetFriction_C(w->hero, &f);
        ASSERT_EQ(f.x, 3.0f) << c.name;
        IntoTheAir(*w, c.key, 20.0f, c.action);
        w->Collide();
        w->Frame(kFrame);
        const MATH_tdst_Vector at{0.2f, 0, 20.0f - c.drop}, into{2, 0, -1};
        AI_EvalFunc_OBJSetPos_C(w->hero, &at);
        AI_EvalFunc_DYNSetSpeed_C(w->hero, &into);
        w->Collide();
        ASSERT_TRUE(AI_EvalFunc_COLReportExists_C(w->hero, 128)) << c.name;
        ASSERT_FALSE(AI_EvalFunc_COLReportExists_C(w->hero, 64)) << c.name;
        AI_EvalFunc_DYNGetFriction_C(w->hero, &f);
        ASSERT_EQ(f.x, 3.0f) << c.name << ": still sliding before the wall";
        w->Frame(kFrame);
        AI_EvalFunc_DYNGetFriction_C(w->hero, &f);
        EXPECT_EQ(f.x, c.stops ? 0.0f : 3.0f) << c.name;
        EXPECT_EQ(f.y, c.stops ? 0.0f : 3.0f) << c.name;
        EXPECT_EQ(Slot2(*w), c.key) << c.name;
    }
}
}  // namespace
