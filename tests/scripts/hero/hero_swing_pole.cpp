// The swing pole's bend: a pole object of the swing-pole model at the
// origin, its variables (bend 0, wobble amplitude and phase, rest sight
// (1, 0, 0)) written in its model's block, bent toward a grip each frame.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFobjorient.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using herotest::HeroWorld;

namespace swingpoletest
{
constexpr uint32_t kPoleKey = 0x3d0f0001u, kSwingPoleModel = 0x33000f88u;
using herotest::kFrame;
constexpr float kDegree = 0.017453293f;

struct Pole
{
    std::unique_ptr<HeroWorld> w;
    OBJ_tdst_GameObject* object = nullptr;
    float Word(uint32_t offset) const
    {
        float x;
        std::memcpy(&x, AI_InstanceOfObject(object)->puc_Variables + offset, sizeof x);
        return x;
    }
    /// The angle from the rest sight (1, 0, 0) to the pole's sight.
    float Lean() const
    {
        MATH_tdst_Vector s;
        AI_EvalFunc_OBJGetSight_C(object, &s);
        return std::acos(std::fmin(1.0f, s.x / std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z)));
    }
};

Pole MakePole(float amplitude)
{
    Pole p{std::make_unique<HeroWorld>()};
    p.w->wordObjects.push_back(
        {kPoleKey, kSwingPoleModel, {{4, std::bit_cast<uint32_t>(amplitude)}, {24, std::bit_cast<uint32_t>(1.0f)}}});
    p.w->Load();
    p.object = p.w->Other(kPoleKey);
    return p;
}

/// Frames of the hero's grip at the point (the clock and frame time as the
/// game's).
void Grip(Pole& p, MATH_tdst_Vector at, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        p.w->Frame(kFrame);
        SwingPole_fn_BendToward(p.object, &at);
    }
}

TEST(HeroSwingPole, TheLeanGrowsWithTheGripsDistanceUpToFiveDegrees)
{
    const struct
    {
        float away, degrees;
    } cases[] = {{1.25f, 2.5f}, {2.5f, 5.0f}, {4.0f, 5.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        Pole p = MakePole(0.0f);
        ASSERT_NE(p.object, nullptr);
        Grip(p, {0, c.away, 1.0f}, 400);
        EXPECT_NEAR(p.Word(0), c.away / 2.5f > 1.0f ? 1.0f : c.away / 2.5f, 1e-4f) << c.away;
        EXPECT_NEAR(p.Lean() / kDegree, c.degrees, 0.02f) << c.away;
        MATH_tdst_Vector up;
        AI_EvalFunc_OBJGetUp_C(p.object, &up);
        EXPECT_GT(up.z, 0.99f) << c.away;
    }
}

TEST(HeroSwingPole, AWobbleOfAmplitudeOneIsGoneWithinHalfASecond)
{
    Pole p = MakePole(1.0f);
    Grip(p, {0, 3.0f, 1.0f}, 15);
    EXPECT_NEAR(p.Word(4), 0.5f, 1e-3f) << "2 a second";
    EXPECT_NEAR(p.Word(20), std::fmod(15 * kFrame * 30.0f, 6.283185f), 1e-3f);
    Grip(p, {0, 3.0f, 1.0f}, 15);
    EXPECT_EQ(p.Word(4), 0.0f);
    // With the wobble gone the lean is the bend alone, however long after.
    const float bend = p.Word(0);
    Grip(p, {0, 3.0f, 1.0f}, 1);
    EXPECT_NEAR(p.Lean(), p.Word(0) * 0.087266f, 1e-4f);
    EXPECT_GT(p.Word(0), bend);
}

TEST(HeroSwingPole, AnObjectWithoutThePolesVariablesIsLeftAlone)
{
    HeroWorld w;
    w.markers.push_back({0xbb0000ddu});
    w.Load();
    OBJ_tdst_GameObject* plain = w.markers[0].object;
    ASSERT_NE(plain, nullptr);
    const MATH_tdst_Vector at{1, 1, 1};
    MATH_tdst_Vector before, after;
    AI_EvalFunc_OBJGetSight_C(plain, &before);
    SwingPole_fn_BendToward(plain, &at);
    AI_EvalFunc_OBJGetSight_C(plain, &after);
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(before.y, after.y);
}
}  // namespace swingpoletest
