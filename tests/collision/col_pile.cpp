// Pushable spheres in a box of four walls, written with the kit, read
// through the object reader and stepped by the world call's physics. The
// pile of 50 never passes into itself nor into the box, stays in it and
// comes to rest; a sphere pushed into one pinned in a corner stops at
// contact; a sphere pushed against walls keeps no speed into them.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "collision/DYNdynamics.h"
#include "demo/DemoPile.h"
#include "sdk/BigTestSupport.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace
{
using demo::kPileHalf;
using demo::kPileRadius;
using demo::kPileSpheres;
typedef MATH_tdst_Vector V;

// The pile's content, written once for the test executable.
class PileContent : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        LOA_InitAddressTables();
        contentkit::ContainerWriter kit;
        s_Keys = new std::vector<uint32_t>(demo::AddPile(kit));
        s_Container = new bigtest::OpenContainer(kit.Build());
    }
    static void TearDownTestSuite()
    {
        delete s_Container;
        delete s_Keys;
        s_Container = nullptr;
        s_Keys = nullptr;
        LOA_ClearAddressTables();
    }
    static std::vector<uint32_t>* s_Keys;
    static bigtest::OpenContainer* s_Container;
};
std::vector<uint32_t>* PileContent::s_Keys = nullptr;
bigtest::OpenContainer* PileContent::s_Container = nullptr;

V Speed(OBJ_tdst_GameObject* o)
{
    V v;
    DYN_GetSpeedVector(DYN_GetObjectDynamics(o), &v);
    return v;
}

float Distance(const V& a, const V& b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }

struct PileCase
{
    const char* name;
    float dt;
};

class Pile : public PileContent, public ::testing::WithParamInterface<PileCase>
{
};

TEST_P(Pile, SpheresStayApartInsideTheBoxAndComeToRest)
{
    const PileCase& k = GetParam();
    demo::PileWorld pile(*s_Keys);
    ASSERT_TRUE(pile.Loaded());
    for (int i = 0; i < kPileSpheres; ++i)
    {
        DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(pile.Sphere(i));
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->ul_Flags & DYN_C_Pushable) << "sphere " << i << " is pushable";
        ASSERT_EQ(d->f_InvMass, 1.0f);
    }
    const float allowed = 0.1f * kPileRadius;
    // Pairs in contact on an earlier frame: from then on they may not overlap
    // by more than a tenth of the radius.
    std::vector<char> touched(size_t(kPileSpheres * kPileSpheres), 0);
    float worstPair = 0.0f, worstBox = 0.0f;
    const int frames = int(std::lround(10.0f / k.dt));
    for (int frame = 0; frame < frames; ++frame)
    {
        pile.Frame(k.dt);
        for (int i = 0; i < kPileSpheres; ++i)
        {
            const V& p = pile.Sphere(i)->pst_Matrices->T;
            const float inside = std::fmin(std::fmin(p.z, kPileHalf - std::fabs(p.x)), kPileHalf - std::fabs(p.y));
            worstBox = std::fmax(worstBox, kPileRadius - inside);
            ASSERT_GE(inside, kPileRadius - allowed) << "frame " << frame << ": sphere " << i << " at (" << p.x << ", "
                                                     << p.y << ", " << p.z << ") is inside the floor or a wall";
            for (int j = i + 1; j < kPileSpheres; ++j)
            {
                const float overlap = 2.0f * kPileRadius - Distance(p, pile.Sphere(j)->pst_Matrices->T);
                char& was = touched[size_t(i * kPileSpheres + j)];
                if (was) worstPair = std::fmax(worstPair, overlap);
                ASSERT_FALSE(was && overlap > allowed)
                    << "frame " << frame << ": spheres " << i << " and " << j << " overlap by " << overlap;
                if (overlap >= 0.0f) was = 1;
            }
        }
    }
    float energy = 0.0f;
    for (int i = 0; i < kPileSpheres; ++i)
    {
        const V v = Speed(pile.Sphere(i));
        energy += 0.5f * (v.x * v.x + v.y * v.y + v.z * v.z) / DYN_GetObjectDynamics(pile.Sphere(i))->f_InvMass;
    }
    EXPECT_LT(energy, 0.5f) << "the pile comes to rest";
    RecordProperty("worst_pair_overlap", std::to_string(worstPair));
    RecordProperty("worst_box_overlap", std::to_string(worstBox));
    RecordProperty("kinetic_energy", std::to_string(energy));
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, Pile,
                         ::testing::Values(PileCase{"At60Hz", 1.0f / 60.0f}, PileCase{"At30Hz", 1.0f / 30.0f}),
                         [](const ::testing::TestParamInfo<PileCase>& i) { return std::string(i.param.name); });

// A few spheres of the pile's kind at the given starts, each scene in a
// container of its own.
class FewSpheres
{
public:
    explicit FewSpheres(const std::vector<demo::PilePoint>& starts)
    {
        LOA_InitAddressTables();
        contentkit::ContainerWriter kit;
        const std::vector<uint32_t> keys = demo::AddPile(kit, starts);
        m_Open = std::make_unique<bigtest::OpenContainer>(kit.Build());
        m_Pile = std::make_unique<demo::PileWorld>(keys);
    }
    ~FewSpheres()
    {
        m_Pile.reset();
        m_Open.reset();
        LOA_ClearAddressTables();
    }
    demo::PileWorld& Pile() { return *m_Pile; }

private:
    std::unique_ptr<bigtest::OpenContainer> m_Open;
    std::unique_ptr<demo::PileWorld> m_Pile;
};

constexpr float kRest = kPileHalf - kPileRadius;  // a centre touching a wall

struct PushedCase
{
    float speed;
    float dt;
};

class PushedIntoPinned : public ::testing::TestWithParam<PushedCase>
{
};

// A sphere slides along the wall x = -2 into one pressed into the corner
// (-2, -2): the corner holds the pinned one, so the pushed one stops at
// contact and the two never pass into each other.
TEST_P(PushedIntoPinned, PushedSphereStopsAtContact)
{
    const PushedCase& k = GetParam();
    const V corner = {-kRest, -kRest, kPileRadius};
    FewSpheres scene({{corner.x, corner.y, corner.z}, {-kRest, -kRest + 1.5f, kPileRadius}});
    demo::PileWorld& pile = scene.Pile();
    ASSERT_TRUE(pile.Loaded());
    OBJ_tdst_GameObject* pinned = pile.Sphere(0);
    OBJ_tdst_GameObject* pushed = pile.Sphere(1);
    const V start = {0, -k.speed, 0};
    DYN_SetSpeedVector(DYN_GetObjectDynamics(pushed), &start);
    bool touched = false;
    const int frames = int(std::lround(3.0f / k.dt));
    for (int frame = 0; frame < frames; ++frame)
    {
        // A script presses the pinned sphere into the wall y = -2 (5 m/s^2).
        V v = Speed(pinned);
        v = {v.x, v.y - 5.0f * k.dt, v.z};
        DYN_SetSpeedVector(DYN_GetObjectDynamics(pinned), &v);
        pile.Frame(k.dt);
        const V& a = pushed->pst_Matrices->T;
        const V& b = pinned->pst_Matrices->T;
        const float overlap = 2.0f * kPileRadius - Distance(a, b);
        ASSERT_FALSE(touched && overlap > 0.1f * kPileRadius) << "frame " << frame << ": overlap " << overlap;
        touched = touched || overlap > -0.001f;
        ASSERT_LT(Distance(b, corner), 0.02f) << "frame " << frame << ": the corner holds the pinned sphere";
    }
    EXPECT_TRUE(touched);
    const float gap = Distance(pushed->pst_Matrices->T, pinned->pst_Matrices->T) - 2.0f * kPileRadius;
    EXPECT_NEAR(gap, 0.0f, 0.1f * kPileRadius) << "the pushed sphere rests at contact";
    EXPECT_LT(std::fabs(Speed(pushed).y), 0.01f) << "its approach speed is gone";
    EXPECT_LT(std::fabs(pushed->pst_Matrices->T.x + kRest), 0.02f) << "it stays at the wall it slid along";
}

INSTANTIATE_TEST_SUITE_P(Speeds, PushedIntoPinned,
                         ::testing::Values(PushedCase{0.5f, 1.0f / 60.0f}, PushedCase{2.0f, 1.0f / 60.0f},
                                           PushedCase{8.0f, 1.0f / 60.0f}, PushedCase{0.5f, 1.0f / 30.0f},
                                           PushedCase{2.0f, 1.0f / 30.0f}, PushedCase{8.0f, 1.0f / 30.0f}),
                         [](const ::testing::TestParamInfo<PushedCase>& i) {
                             return "Speed" + std::to_string(int(i.param.speed * 10.0f)) + "At" +
                                    std::to_string(int(std::lround(1.0f / i.param.dt))) + "Hz";
                         });

struct PushCase
{
    const char* name;
    demo::PilePoint at;
    std::vector<V> walls;  // normals of the walls the push runs into
    float dt;
};

class ConstantPush : public ::testing::TestWithParam<PushCase>
{
};

// A script pushes a resting sphere into the walls every frame (5 m/s^2):
// after each frame its stored speed has no part running into a wall and
// stays at most one frame's push.
TEST_P(ConstantPush, StoredSpeedHasNothingIntoTheWalls)
{
    const PushCase& k = GetParam();
    FewSpheres scene({k.at});
    demo::PileWorld& pile = scene.Pile();
    ASSERT_TRUE(pile.Loaded());
    OBJ_tdst_GameObject* ball = pile.Sphere(0);
    V push = {0, 0, 0};
    for (const V& n : k.walls) push = {push.x - n.x, push.y - n.y, push.z - n.z};
    const float scale = 5.0f * k.dt / std::sqrt(push.x * push.x + push.y * push.y);
    push = {push.x * scale, push.y * scale, 0.0f};
    for (int frame = 0; frame < int(std::lround(5.0f / k.dt)); ++frame)
    {
        V v = Speed(ball);
        v = {v.x + push.x, v.y + push.y, v.z};
        DYN_SetSpeedVector(DYN_GetObjectDynamics(ball), &v);
        pile.Frame(k.dt);
        v = Speed(ball);
        for (const V& n : k.walls)
            ASSERT_GE(v.x * n.x + v.y * n.y + v.z * n.z, -1e-5f) << "frame " << frame << ": speed into a wall";
        ASSERT_LE(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 5.0f * k.dt + 1e-3f) << "frame " << frame;
        const V& p = ball->pst_Matrices->T;
        ASSERT_NEAR(p.x, k.at[0], 0.01f) << "frame " << frame;
        ASSERT_NEAR(p.y, k.at[1], 0.01f) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Walls, ConstantPush,
                         ::testing::Values(PushCase{"OneWallAt60Hz", {-kRest, 0.0f, kPileRadius}, {{1, 0, 0}}, 1.0f / 60.0f},
                                           PushCase{"CornerAt60Hz", {-kRest, -kRest, kPileRadius}, {{1, 0, 0}, {0, 1, 0}}, 1.0f / 60.0f},
                                           PushCase{"CornerAt30Hz", {-kRest, -kRest, kPileRadius}, {{1, 0, 0}, {0, 1, 0}}, 1.0f / 30.0f}),
                         [](const ::testing::TestParamInfo<PushCase>& i) { return std::string(i.param.name); });

}  // namespace
