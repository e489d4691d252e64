// The pile: 50 pushable spheres dropped into a box of four walls, read
// through the object reader and stepped by the world call's physics for
// 10 s. The spheres never pass into each other nor into the box, stay in
// it, and come to rest: the records' kinetic energy ends near zero.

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
        DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(pile.Sphere(i));
        V v;
        DYN_GetSpeedVector(d, &v);
        energy += 0.5f * (v.x * v.x + v.y * v.y + v.z * v.z) / d->f_InvMass;
    }
    EXPECT_LT(energy, 0.5f) << "the pile comes to rest";
    RecordProperty("worst_pair_overlap", std::to_string(worstPair));
    RecordProperty("worst_box_overlap", std::to_string(worstBox));
    RecordProperty("kinetic_energy", std::to_string(energy));
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, Pile,
                         ::testing::Values(PileCase{"At60Hz", 1.0f / 60.0f}, PileCase{"At30Hz", 1.0f / 30.0f}),
                         [](const ::testing::TestParamInfo<PileCase>& i) { return std::string(i.param.name); });

}  // namespace
