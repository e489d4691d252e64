// The walling entry in a kit room: a wall across the hero's way (its face at
// y = -0.9, facing +y), the hero running at it with the stick held and
// looking at an angle off head-on; the probes are the world's rays.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFview.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/hero/HeroPending.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;

namespace
{
using Box = HeroWorld::RoomBox;
constexpr uint32_t kNoKey = 0xFFFFFFFFu;
constexpr float kFrame = 1.0f / 60.0f, kDegree = 0.017453293f;

/// A wall 6 m wide whose face is at y = -0.9, from z = -1 up to top.
Box Wall(float top, uint32_t materialFlags = 0)
{
    Box b{{0, -1, 0}, {-3, -0.1f, -1, 3, 0.1f, top}};
    b.materialFlags = materialFlags;
    return b;
}

class ViewCamera
{
public:
    ViewCamera() : m_Object(OBJ_GameObject_Create(0)) { AI_EvalFunc_VIEWSetCamera_C(m_Object, 0); }
    ~ViewCamera()
    {
        AI_EvalFunc_VIEWSetCamera_C(nullptr, 0);
        OBJ_GameObject_Remove(m_Object, false);
    }

private:
    OBJ_tdst_GameObject* m_Object;
};

struct Try
{
    float stick = 1.0f;
    float angle = 0.0f;  ///< degrees off head-on, to +x
    float speed = 5.0f;
    Box wall = Wall(4);
    MATH_tdst_Vector hang{100000, 100000, 100000};
};

struct Result
{
    std::unique_ptr<HeroWorld> w;
    int32_t out;
};

/// The stick held for a few frames, then the hero looks at the angle, moves
/// at the speed toward the wall, and tries the walling.
Result TryWalling(const Try& t)
{
    contentkit::HeroModel m;
    m.functionKeys.push_back(0xbb00001cu);
    m.freeRoot = true;
    m.actions = {{0}, {1}, {47}, {59}, {76}, {91}, {92}, {523}, {524}};
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = kNoKey;
    Result r{std::make_unique<HeroWorld>(m), 0};
    r.w->room = {t.wall};
    r.w->Load();
    ViewCamera camera;
    r.w->pad.Stick(0, t.stick);
    for (int i = 0; i < 5; ++i) r.w->Frame(kFrame);
    const MATH_tdst_Vector sight{std::sin(t.angle * kDegree), -std::cos(t.angle * kDegree), 0};
    const MATH_tdst_Vector speed{t.speed * sight.x, t.speed * sight.y, 0};
    AI_EvalFunc_OBJSetSight_C(r.w->hero, &sight);
    AI_EvalFunc_DYNSetSpeed_C(r.w->hero, &speed);
    pending::ScriptVector("Kaelor_fn_vFindHangPoint", t.hang);
    Kaelor_fn_GotoWallingEntry(r.w->hero, &r.out);
    r.w->pad.Release();
    return r;
}

TEST(HeroWalling, TheStickMustBeDeflectedNineTenths)
{
    // The pad's axis steps put 0.9 just below it: 0.905 stands for 0.9.
    for (float stick : {0.89f, 0.905f})
    {
        Try t;
        t.stick = stick;
        Result r = TryWalling(t);
        const float norm = r.w->Vars().Get(f_StickNorm);
        ASSERT_EQ(norm >= 0.9f, stick > 0.9f) << "the pad gives " << norm;
        EXPECT_EQ(r.out, norm >= 0.9f ? 1 : 0) << stick;
    }
}

TEST(HeroWalling, AWallNearHeadOnIsRunUpAndAWallAtAnAngleAlong)
{
    const struct
    {
        float angle;
        int32_t action, bySight;
    } cases[] = {{25, 76, 1}, {-25, 76, 1}, {35, 91, 0}, {-35, 92, 0}};
    for (const auto& c : cases)
    {
        Try t;
        t.angle = c.angle;
        Result r = TryWalling(t);
        ASSERT_EQ(r.out, 1) << c.angle;
        Vars v = r.w->Vars();
        EXPECT_EQ(v.Get(i_State), 5) << c.angle;
        EXPECT_EQ(v.Get(i_SubState), 1051) << c.angle;
        EXPECT_EQ(v.Get(b_WallNormalBySight), c.bySight) << c.angle;
        // One step (running fast): the walling step is the first.
        EXPECT_EQ(v.Get(mi_TransCount), 1) << c.angle;
        EXPECT_EQ(v.Get(mai_TransStartAction[0]), c.action) << c.angle;
        const MATH_tdst_Vector to = v.Get(mav_TransPos[0]);
        EXPECT_NEAR(to.y, -0.9f + 0.49f, 1e-4f) << c.angle << ": 0.49 off the wall";
    }
}

TEST(HeroWalling, AHangPointWithinReachOrBelowTheHeroRefuses)
{
    const struct
    {
        const char* name;
        float z;
        int32_t out;
    } cases[] = {{"2.4 above", 2.4f, 0}, {"2.5 above", 2.5f, 1}, {"below", -0.5f, 0}};
    for (const auto& c : cases)
    {
        Try t;
        t.hang = {0, -0.9f, c.z};
        Result r = TryWalling(t);
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

TEST(HeroWalling, AStraightUpWallMustGoOnAboveAndASlowRunStepsFirst)
{
    Try low;
    low.wall = Wall(2.2f);
    EXPECT_EQ(TryWalling(low).out, 0) << "a wall ending under 1.5 above the probes";
    Try high;
    high.wall = Wall(2.6f);
    EXPECT_EQ(TryWalling(high).out, 1);
    Try slow;
    slow.speed = 1.5f;
    Result r = TryWalling(slow);
    ASSERT_EQ(r.out, 1);
    Vars v = r.w->Vars();
    EXPECT_EQ(v.Get(mi_TransCount), 2);
    EXPECT_EQ(v.Get(mai_TransStartAction[0]), 47);
    EXPECT_EQ(v.Get(maf_TransTime[0]), 0.1f);
    EXPECT_EQ(v.Get(mai_TransStartAction[1]), 76);
}

TEST(HeroWalling, AWallOfTheMaterialThatRefusesItsKindIsNotWalled)
{
    const struct
    {
        float angle;
        uint32_t flags;
        int32_t out;
    } cases[] = {{0, 0x10000, 0}, {35, 0x10000, 1}, {35, 0x20000, 0}, {0, 0x20000, 1}};
    for (const auto& c : cases)
    {
        Try t;
        t.angle = c.angle;
        t.wall = Wall(4, c.flags);
        EXPECT_EQ(TryWalling(t).out, c.out) << c.angle << " " << std::hex << c.flags;
    }
}
}  // namespace
