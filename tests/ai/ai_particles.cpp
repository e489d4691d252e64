// Particle-generator functions on an object whose visual shows a generator
// read from content-kit bytes: emitter limits, parameters, flags and the
// velocities pushed from a point.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/functions/AIFparticles.h"
#include "contentkit/ParticleWriter.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "gfx/FXmanager.h"
#include "gfx/PGENgenerator.h"
#include "gfx/support/GfxContent.h"
#include "platform/crt/CRTrand.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/MATHs/MATHfast.h"
#include "support/AIVisualFixture.h"

using namespace kootest;

namespace
{
using V = MATH_tdst_Vector;

// Drives the particle-generator functions by number and checks the generator, emitter list and
// particles they change. Emitting builds the usual subject: a generator is written to bytes,
// loaded, shown by a new actor's visual and given an emitter list. Tests then fetch the generator
// or the list from the object and compare fields after each call. The particle pool is shared by
// all of them, so TearDown checks that each chunk has come back.
class AIParticles : public AIVisualTest
{
protected:
    void SetUp() override
    {
        // The generator type and the address tables have to be ready before Emitting loads a
        // graphic. The fixed random seed and the restarted emitter counter make each test begin
        // from the same state.
        AIVisualTest::SetUp();
        PGEN_InstallType();
        PGEN_ResetEmitterCounter();
        LOA_InitAddressTables();
        CRT_srand(1);
        MATH_InitFastTables();
    }
    void TearDown() override
    {
        // The actors go first, since their visuals still refer to generators and emitters. The
        // pool is counted last, when nothing should hold a chunk.
        AIVisualTest::TearDown();
        FX_Close();
        LOA_ClearAddressTables();
        EXPECT_EQ(PGEN_l_FreeChunks(), PGEN_Cl_ChunkCount) << "particles left in the pool";
    }
    /// An object in the world whose visual shows a generator of its own.
    OBJ_tdst_GameObject* Emitting(const contentkit::ParticleGenerator& desc = {})
    {
        GFX_tdst_Object* g = LoadGraphic(contentkit::WriteParticleGenerator(desc, 23));
        EXPECT_NE(g, nullptr);
        OBJ_tdst_GameObject* o = VisualActor();
        OBJ_tdst_Visual* v = VisualOf(o);
        // The visual needs its graphic before the emitter list is created, because the list is
        // made from the visual alone.
        v->pst_GO = GFX_Retain(g);
        PGEN_CreateEmitterList(v);
        return o;
    }
};

const V kO{0, 0, 0}, kI{1, 0, 0}, kJ{0, 1, 0}, kK{0, 0, 1};

TEST_F(AIParticles, EmittersUpToTheLimitAndRemovalById)
{
    OBJ_tdst_GameObject* o = Emitting();
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    const int32_t before = list->l_Count;
    std::vector<int32_t> ids;
    int32_t id = 0;
    // The bound of 40 ends the loop even if the limit were not enforced. Normally the 33rd call
    // answers -1, which ends it and stays in id for the check below.
    while (ids.size() < 40 && (id = Int(o, 0x20d0, {kO, kI, kJ, kK, static_cast<OBJ_tdst_GameObject*>(nullptr)})) >= 0)
    {
        EXPECT_EQ(Int(o, 0x20d4, {}), id + 1) << "the counter names the next id";
        ids.push_back(id);
    }
    ASSERT_EQ(before, 1) << "the object's own emitter";
    EXPECT_EQ(ids.size(), 32u) << "32 sources; the 33rd is refused";
    EXPECT_EQ(id, -1);
    // 32 added sources and the object's own emitter, which does not use up the limit.
    EXPECT_EQ(list->l_Count, 33);
    Call(o, 0x20d1, {12345});
    EXPECT_EQ(list->l_Count, 33) << "an unknown id changes nothing";
    Call(o, 0x20d1, {ids[3]});
    EXPECT_EQ(list->l_Count, 32);
    for (int32_t i = 0; i < list->l_Count; ++i) EXPECT_NE(list->pst_Emitters[i].l_Id, ids[3]);

    // A visual without a generator: queries answer 0 and the other calls must simply return.
    OBJ_tdst_GameObject* plain = VisualActor();
    EXPECT_EQ(Int(plain, 0x20d0, {kO, kI, kJ, kK, o}), 0) << "no generator";
    EXPECT_EQ(Int(plain, 0x20d7, {}), 0);
    EXPECT_EQ(Float(plain, 0x20d9, {3}), 0.0f);
    Call(plain, 0x20d8, {3, 1.0f});
    Call(plain, 0x20d6, {1, 0});
    Call(plain, 0x20d3, {0});
    Call(plain, 0x20d1, {ids[0]});
}

TEST_F(AIParticles, ParametersByIndex)
{
    OBJ_tdst_GameObject* o = Emitting();
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(o);
    // Each index gets a value of its own, 100 plus the index, so a parameter stored in the wrong
    // field shows up. Index 20, for example, must appear as 120 in the gravity's y.
    for (int32_t i = 0; i <= 30; ++i) Call(o, 0x20d8, {i, 100.0f + float(i)});
    EXPECT_EQ(g->f_AxisOffset, 100.0f);
    EXPECT_EQ(g->f_SpeedMin, 104.0f);
    EXPECT_EQ(g->st_Gravity.y, 120.0f);
    EXPECT_EQ(g->f_SpinMax, 130.0f);
    for (int32_t i = 0; i <= 30; ++i) EXPECT_EQ(Float(o, 0x20d9, {i}), 100.0f + float(i)) << i;
    // Indices 31 to 34 can be written but not read: the getter answers 0 for them, as it does for
    // indices out of range.
    Call(o, 0x20d8, {31, 7.5f});
    Call(o, 0x20d8, {32, 3.9f});
    Call(o, 0x20d8, {33, -2.0f});
    Call(o, 0x20d8, {34, 9.0f});
    EXPECT_EQ(g->f_Rate, 7.5f);
    EXPECT_EQ(g->uc_MotionMode, 3) << "truncated";
    EXPECT_EQ(g->af_Motion[0], -2.0f);
    EXPECT_EQ(g->af_Motion[1], 9.0f);
    for (int32_t i : {31, 32, 33, 34, 35, -1}) EXPECT_EQ(Float(o, 0x20d9, {i}), 0.0f) << i;
    // A copy of the whole structure catches a stray write to any field, not just to the parameters
    // checked above.
    const PGEN_tdst_Generator before = *g;
    Call(o, 0x20d8, {35, 1.0f});
    Call(o, 0x20d8, {-1, 1.0f});
    EXPECT_EQ(std::memcmp(&before, g, sizeof before), 0) << "35 and -1 change nothing";
}

TEST_F(AIParticles, FlagWordsClearThePassBit)
{
    OBJ_tdst_GameObject* o = Emitting();
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(o);
    // The cases build on each other, so their order matters. 0x20d6 works on the first word: 0x3,
    // then (0x3 | 0x10) without 0x1 is 0x12. 0x210c works on the second: 0x5, then 0x5 without 0x4
    // is 0x1. Each call must leave the other word alone.
    const struct
    {
        uint16_t id;
        int32_t set, clear;
        uint32_t first, second;
    } cases[] = {
        {0x20d6, 0x3, 0x40, 0x3, 0}, {0x20d6, 0x10, 0x1, 0x12, 0}, {0x210c, 0x5, 0, 0x12, 0x5}, {0x210c, 0, 0x4, 0x12, 0x1},
    };
    for (const auto& c : cases)
    {
        // All bits are set before each call so that the cleared one, 0x08, stands out: 0xff
        // becomes 0xf7.
        o->uc_PassStamps = 0xff;
        Call(o, c.id, {c.set, c.clear});
        EXPECT_EQ(g->ul_Flags, c.first);
        EXPECT_EQ(g->ul_Flags2, c.second);
        EXPECT_EQ(o->uc_PassStamps, 0xf7);
    }
    EXPECT_EQ(Int(o, 0x20d7, {}), 0x12);
    Call(o, 0x2108, {});
    // The motion bits are added to the flags already there.
    EXPECT_EQ(g->ul_Flags, 0x12u | PGEN_Cul_MotionModes);
}

TEST_F(AIParticles, AttractPullsAlongTheLineToThePoint)
{
    contentkit::ParticleGenerator d;
    d.shapeSize = {4, 4, 4};
    d.shape = 1;
    OBJ_tdst_GameObject* o = Emitting(d);
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(o);
    PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(o);
    PGEN_Emit(o, g, list, 0.017f, 6, false);
    ASSERT_GT(list->l_Count, 0);
    PGEN_tdst_Emitter& e = list->pst_Emitters[0];
    // One particle is moved onto the point and at least one more is needed to measure the pull.
    ASSERT_GE(e.uw_Count, 2);
    const V point{0.5f, -1.0f, 2.0f};
    // One particle sits on the point: its velocity is kept.
    e.pst_Particles[0].st_Pos = point;
    e.pst_Particles[0].st_Speed = V{7, 8, 9};
    Call(o, 0x210a, {point, 3.0f, 0.0f, 0.0f});
    EXPECT_EQ(e.pst_Particles[0].st_Speed.z, 9.0f);
    for (int32_t j = 1; j < e.uw_Count; ++j)
    {
        const PGEN_tdst_Particle& p = e.pst_Particles[j];
        const V to{point.x - p.st_Pos.x, point.y - p.st_Pos.y, point.z - p.st_Pos.z};
        const float len = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        if (len <= 0.0f) continue;
        const float speed = std::sqrt(p.st_Speed.x * p.st_Speed.x + p.st_Speed.y * p.st_Speed.y +
                                      p.st_Speed.z * p.st_Speed.z);
        EXPECT_NEAR(speed, 3.0f, 1e-4f) << j;
        // The dot product divided by the distance is the part of the velocity that points at the
        // target. When it equals the full speed of 3, there is no sideways part.
        EXPECT_NEAR((to.x * p.st_Speed.x + to.y * p.st_Speed.y + to.z * p.st_Speed.z) / len, 3.0f, 1e-4f)
            << "toward the point: " << j;
    }
    // At the distance b the velocity is zero.
    const PGEN_tdst_Particle& p = e.pst_Particles[1];
    const V off{p.st_Pos.x - point.x, p.st_Pos.y - point.y, p.st_Pos.z - point.z};
    const float b = std::sqrt(off.x * off.x + off.y * off.y + off.z * off.z);
    // The call changes velocities and not positions, so the distance just measured still holds.
    // The same strength of 3 now gives no speed at that distance.
    Call(o, 0x210a, {point, 3.0f, b, 0.0f});
    EXPECT_NEAR(e.pst_Particles[1].st_Speed.x, 0.0f, 1e-4f);
    EXPECT_NEAR(e.pst_Particles[1].st_Speed.y, 0.0f, 1e-4f);
    // Returns the emitted particles, which TearDown expects back in the pool.
    PGEN_FreeEmitters(list);
}

TEST_F(AIParticles, OwnCopyAndSourceMatrix)
{
    OBJ_tdst_GameObject* a = Emitting();
    PGEN_tdst_Generator* shared = PGEN_GetObjectGenerator(a);
    OBJ_tdst_GameObject* b = VisualActor();
    VisualOf(b)->pst_GO = GFX_Retain(&shared->st_Header);
    ASSERT_EQ(shared->st_Header.l_RefCount, 2);
    // Gives b a generator of its own and drops its reference to the shared one, so both counts end
    // at 1.
    Call(b, 0x2106, {});
    PGEN_tdst_Generator* own = PGEN_GetObjectGenerator(b);
    ASSERT_NE(own, shared);
    EXPECT_EQ(shared->st_Header.l_RefCount, 1);
    EXPECT_EQ(own->st_Header.l_RefCount, 1);
    Call(b, 0x20d8, {4, 42.0f});
    EXPECT_NE(shared->f_SpeedMin, 42.0f) << "the shared one is left alone";

    Call(a, 0x2109, {V{1, 2, 3}, kJ, kK, kI});
    EXPECT_EQ(shared->st_MotionFrame.T.z, 3.0f);
    EXPECT_EQ(shared->st_MotionFrame.I.x, 0.0f);
    EXPECT_EQ(shared->st_MotionFrame.I.y, 1.0f);
    const V at{5, 6, 7};
    OBJ_SetPosition(b, &at);
    Call(a, 0x2105, {b});
    EXPECT_EQ(shared->pst_TargetObject, b);
    EXPECT_EQ(shared->st_MotionFrame.T.y, 6.0f);
    Call(a, 0x2105, {static_cast<OBJ_tdst_GameObject*>(nullptr)});
    EXPECT_EQ(shared->pst_TargetObject, nullptr);
    EXPECT_EQ(shared->st_MotionFrame.T.y, 6.0f) << "no source: the matrix stays";
    const struct
    {
        // The selector is not the slot: it is shifted by one and wraps, so 2 leads to slot 0.
        int32_t selector, slot;
    } words[] = {{0, 1}, {1, 2}, {2, 0}};
    for (const auto& w : words)
    {
        Call(a, 0x210b, {w.selector, b});
        EXPECT_EQ(shared->apst_SubGenerators[w.slot], b) << w.selector;
    }
    // These selectors are out of range. Passing a instead of b makes a wrongly accepted write
    // visible in the loop below.
    Call(a, 0x210b, {3, a});
    Call(a, 0x210b, {-1, a});
    for (OBJ_tdst_GameObject* s : shared->apst_SubGenerators) EXPECT_EQ(s, b);
}
}  // namespace
