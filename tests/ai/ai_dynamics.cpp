// Dynamics functions on objects made by the object module (identity 0x4
// gives the dynamics record; the flag function creates the optional
// records): speed and mass, the flag change, the speed across gravity, the
// drag to a speed, the ballistic jump, impulses, the upright turn, and the
// answers on objects without the records.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ai/AIhandles.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFdynrotation.h"
#include "collision/DYNdynamics.h"
#include "support/AIArgs.h"
#include "support/AIObjectFixture.h"

using namespace kootest;

namespace
{
// The flags give an object its dynamics record but neither forces nor rotation. Tests that need
// one of those ask for it through Mover.
constexpr uint32_t kDynamic = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Dyna;

class AIDynamics : public AIObjectTest
{
protected:
    OBJ_tdst_GameObject* Mover(uint32_t flagsToSet = 0)
    {
        OBJ_tdst_GameObject* o = Plain(kDynamic);
        // With no flags to set, the change function is not called at all, so the object stays as
        // the object module made it.
        if (flagsToSet) AI_EvalFunc_DYNChangeFlags_C(o, int32_t(flagsToSet), 0);
        return o;
    }
    static DYN_tdst_Dynamics* D(OBJ_tdst_GameObject* o) { return DYN_GetObjectDynamics(o); }
    /// Calls id through its handler on the object named by call-on; answers
    /// the stack depth it left (the arguments taken, the result pushed).
    int32_t Call(OBJ_tdst_GameObject* on, uint16_t id, const std::vector<AIArg>& args)
    {
        // The reset empties the stack, so the depth returned at the end counts only what this call
        // left. It also means that a result must be taken before the next Call.
        AI_ResetRegisters();
        // The running object is a fresh actor, not the object under test, so an effect on that
        // object can only come through call-on.
        RunAs(Actor());
        AINodeAssembler a;
        AIPushArgs(a, args);
        // The object is pushed last and call-on takes it off again, which leaves the arguments on
        // top for the function.
        a.Const(int32_t(AI_ObjectToValue(on)), ai::Object).Key(ai::CallOn).Func(id);
        RunToEnd(a.Finish());
        return AI_gi_StackDepth;
    }
};

void ExpectNear(const MATH_tdst_Vector& v, float x, float y, float z, const char* what, float tol = 1e-4f)
{
    // The tolerance is absolute and applies to each component, so callers with large values pass a
    // wider one.
    EXPECT_NEAR(v.x, x, tol) << what;
    EXPECT_NEAR(v.y, y, tol) << what;
    EXPECT_NEAR(v.z, z, tol) << what;
}

TEST_F(AIDynamics, MassKeepsTheMomentumAndRefusesZeroOrBelow)
{
    OBJ_tdst_GameObject* o = Mover();
    ASSERT_EQ(AI_EvalFunc_DYNSetMass_C(o, 2.0f), 1);
    const MATH_tdst_Vector speed{1, 0, 0};
    EXPECT_EQ(AI_EvalFunc_DYNSetSpeed_C(o, &speed), 1);
    // The record stores momentum, not speed: 1 × mass 2 = 2. With mass 4 the same momentum gives a
    // speed of 2 / 4 = 0.5.
    ExpectNear(D(o)->st_Momentum, 2, 0, 0, "momentum = speed x mass");
    ASSERT_EQ(Call(o, 0x2726, {4.0f}), 1);
    EXPECT_EQ(AI_TakeInt(), 1);
    ExpectNear(AI_EvalFunc_DYNGetSpeed_C(o), 0.5f, 0, 0, "the momentum stays, the speed follows");
    // NAN is in the list because it is neither below nor equal to zero. The inverse mass must
    // remain 1 / 4 after each refusal.
    for (float bad : {0.0f, -3.0f, NAN})
    {
        EXPECT_EQ(AI_EvalFunc_DYNSetMass_C(o, bad), 0) << bad;
        EXPECT_EQ(D(o)->f_InvMass, 0.25f) << bad;
    }
    OBJ_tdst_GameObject* bare = Plain(OBJ_C_IdentityFlag_BaseObject);
    EXPECT_EQ(AI_EvalFunc_DYNSetMass_C(bare, 2.0f), 0);
    // The two setters differ on an object without the record: setting the mass answers 0, setting
    // the speed answers 1.
    EXPECT_EQ(AI_EvalFunc_DYNSetSpeed_C(bare, &speed), 1);
}

TEST_F(AIDynamics, ChangeFlagsCreatesAndFreesRecordsAndAnswersTheRequestedWord)
{
    OBJ_tdst_GameObject* o = Mover();
    const uint32_t old = D(o)->ul_Flags;
    // The first case below shows this bit being cleared, which proves something only if it is set
    // at the start.
    ASSERT_TRUE(old & DYN_C_NoForces);
    const struct
    {
        uint32_t set, clear;
        bool forces, rotation;
    } cases[] = {
        {DYN_C_HasForces | DYN_C_UseForce, 0, true, false},
        {DYN_C_Rotating, DYN_C_HasForces, false, true},
        {0, DYN_C_Rotating, false, false},
    };
    // The cases run in order on one object and build on each other: forces are created, then freed
    // while rotation is created, then rotation is freed as well.
    for (const auto& c : cases)
    {
        const uint32_t before = D(o)->ul_Flags;
        // Bits to clear are removed first and bits to set are added after, so a bit named in both
        // stays set. The answer is this word, not the flags as they are finally stored.
        const uint32_t expected = c.set | (before & ~c.clear);
        EXPECT_EQ(uint32_t(AI_EvalFunc_DYNChangeFlags_C(o, int32_t(c.set), int32_t(c.clear))), expected);
        EXPECT_EQ(D(o)->pst_Forces != nullptr, c.forces) << std::hex << c.set;
        EXPECT_EQ(D(o)->pst_Rotation != nullptr, c.rotation) << std::hex << c.set;
        // Creating a record can change these two bits after the answer has been worked out, so
        // they are masked from both sides.
        EXPECT_EQ(uint32_t(AI_EvalFunc_DYNGetFlags_C(o)) & ~(DYN_C_NoForces | DYN_C_UseForce),
                  expected & ~(DYN_C_NoForces | DYN_C_UseForce));
        if (c.forces)
        {
            EXPECT_FALSE(D(o)->ul_Flags & (DYN_C_NoForces | DYN_C_UseForce)) << "creating forces clears 0x1, 0x2";
        }
    }
    // Three different answers: 0 for an object without the record, -1 for no object, and 1 from
    // the clearing function when there is no object.
    EXPECT_EQ(AI_EvalFunc_DYNChangeFlags_C(Plain(OBJ_C_IdentityFlag_BaseObject), 4, 0), 0);
    EXPECT_EQ(AI_EvalFunc_DYNChangeFlags_C(nullptr, 4, 0), -1);
    EXPECT_EQ(AI_EvalFunc_DYNClearActiveFlag_C(nullptr), 1);
}

TEST_F(AIDynamics, SpeedWithoutGravitysPartAndSpeedNorm)
{
    OBJ_tdst_GameObject* o = Mover(DYN_C_HasForces);
    const MATH_tdst_Vector g{0, 0, -9.81f};
    AI_EvalFunc_DYNSetGravity_C(o, &g);
    const MATH_tdst_Vector v{3, 0, 4};
    // Gravity points along z, so the 4 is removed from (3, 0, 4) and the 3 stays.
    Call(o, 0x273b, {v});
    ExpectNear(AI_EvalFunc_DYNGetSpeed_C(o), 3, 0, 0, "gravity's part removed");
    AI_EvalFunc_DYNChangeFlags_C(o, int32_t(DYN_C_NoGravity), 0);
    Call(o, 0x273b, {v});
    ExpectNear(AI_EvalFunc_DYNGetSpeed_C(o), 3, 0, 4, "0x40000 keeps it");

    // The current speed (3, 0, 4) has length 5, so it is scaled by 10 / 5 = 2 and keeps its
    // direction.
    AI_EvalFunc_DYNSetSpeedNorm_C(o, 10.0f);
    ExpectNear(AI_EvalFunc_DYNGetSpeed_C(o), 6, 0, 8, "scaled to 10");
    EXPECT_NEAR(AI_EvalFunc_DYNGetSpeedNorm_C(o), 10.0f, 1e-4f);
    const MATH_tdst_Vector zero{0, 0, 0};
    AI_EvalFunc_DYNSetSpeed_C(o, &zero);
    // A zero speed has no direction to scale along. It must stay zero and not turn into NAN
    // through a division by its length.
    AI_EvalFunc_DYNSetSpeedNorm_C(o, 10.0f);
    ExpectNear(AI_EvalFunc_DYNGetSpeed_C(o), 0, 0, 0, "a null speed stays null");
}

TEST_F(AIDynamics, DragReachesTheTargetSpeedInTheTime)
{
    OBJ_tdst_GameObject* o = Mover(DYN_C_HasForces);
    AI_EvalFunc_DYNSetMass_C(o, 2.0f);
    ASSERT_EQ(Call(o, 0x2710, {MATH_tdst_Vector{10, 0, 0}, 1.0f}), 1);
    EXPECT_EQ(AI_TakeInt(), 1);
    // ln 11 is about 2.398, so with mass 2 the drag is k ≈ 4.796 and the force is 10 × 4.796 × 0.5
    // ≈ 23.98. A gap of 10 that decays as exp(-k t / mass) is down to 10 / 11 after the given time
    // of 1.
    const float k = std::log(11.0f) * 2.0f;
    EXPECT_NEAR(D(o)->pst_Forces->af_Friction[0], k, 1e-4f);
    ExpectNear(D(o)->pst_Forces->st_Force2, 10.0f * k * 0.5f, 0, 0, "force = V k / mass");

    // To the current speed: no drag exists; nothing changes.
    const MATH_tdst_Vector now{0, 10, 0};
    // The present speed is as long as the target speed but points along y. The answer is still 0,
    // so the lengths are what count, not the directions.
    AI_EvalFunc_DYNSetSpeed_C(o, &now);
    // This is a copy of the whole record, so it keeps the old values if the call writes to the
    // original.
    const DYN_tdst_Forces before = *D(o)->pst_Forces;
    ASSERT_EQ(Call(o, 0x2710, {MATH_tdst_Vector{10, 0, 0}, 1.0f}), 1);
    EXPECT_EQ(AI_TakeInt(), 0);
    EXPECT_EQ(D(o)->pst_Forces->af_Friction[0], before.af_Friction[0]);
    // Without forces: 0.
    ASSERT_EQ(Call(Mover(), 0x2710, {MATH_tdst_Vector{10, 0, 0}, 1.0f}), 1);
    EXPECT_EQ(AI_TakeInt(), 0);
}

TEST_F(AIDynamics, JumpCases)
{
    // First case: the upward speed is sqrt(2 × 10 × 5) = 10, so the flight lasts 1 + 1 = 2 and x
    // needs 4 / 2 = 2. Second case: the height counts from the higher end, so the rise is 2 + 5 =
    // 7 and the upward speed sqrt(140) ≈ 11.83. Going up takes about 1.183 and coming down 5 takes
    // 1, so x needs 4 / 2.183 ≈ 1.83.
    const struct
    {
        MATH_tdst_Vector target;
        float height;
        MATH_tdst_Vector speed;
    } cases[] = {
        {{4, 0, 0}, 5, {2, 0, 10}},
        {{4, 0, 2}, 5, {4.0f / (std::sqrt(0.2f) * (std::sqrt(7.0f) + std::sqrt(5.0f))), 0, std::sqrt(140.0f)}},
        {{4, 0, 0}, -3, {0, 0, 0}},  // a negative height counts as 0: no flight time, nothing changes
    };
    for (const auto& c : cases)
    {
        OBJ_tdst_GameObject* o = Mover(DYN_C_HasForces);
        const MATH_tdst_Vector g{0, 0, -10};
        AI_EvalFunc_DYNSetGravity_C(o, &g);
        // Some drag is set beforehand so that the last check can tell a jump, which clears it,
        // from the case where nothing changes.
        AI_EvalFunc_DYNSetFrictionX_C(o, 0.5f);
        Call(o, 0x2728, {c.target, c.height});
        EXPECT_EQ(AI_gi_StackDepth, 0);
        ExpectNear(AI_EvalFunc_DYNGetSpeed_C(o), c.speed.x, c.speed.y, c.speed.z, "jump speed");
        EXPECT_EQ(D(o)->pst_Forces->af_Friction[0], c.height > 0 ? 0.0f : 0.5f) << "drag cleared by a jump only";
    }
}

TEST_F(AIDynamics, RandomJumpsFollowTheBallisticPathToTheTarget)
{
    // The fixed seed makes the sequence repeatable, so the index printed on a failure names the
    // same jump in the next run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-20.0f, 20.0f), height(0.5f, 8.0f);
    for (int i = 0; i < 40; ++i)
    {
        OBJ_tdst_GameObject* o = Mover(DYN_C_HasForces);
        // Gravity gets a sideways part of up to 1 on x and y, and -9 to -11 on z. Code that takes
        // z for the vertical would miss the target.
        MATH_tdst_Vector g{pos(rng) * 0.05f, pos(rng) * 0.05f, -9.0f - std::fabs(pos(rng)) * 0.1f};
        AI_EvalFunc_DYNSetGravity_C(o, &g);
        const MATH_tdst_Vector p{pos(rng), pos(rng), pos(rng)};
        o->pst_Matrices->T = p;
        const MATH_tdst_Vector t{pos(rng), pos(rng), pos(rng)};
        const float h = height(rng);
        AI_EvalFunc_DYNJumpTo_C(o, &t, h);
        const MATH_tdst_Vector v = AI_EvalFunc_DYNGetSpeed_C(o);
        const float G = MATH_f_NormVector(&g);
        MATH_tdst_Vector up;
        // Up is the unit vector against gravity. All heights below are dot products with it.
        MATH_ScaleVector(&up, &g, -1.0f / G);
        // Highest point: v_up^2 / 2G above the start, h above the higher end.
        const float vUp = MATH_f_DotProduct(&v, &up);
        const float rise = vUp * vUp / (2.0f * G);
        const float higher = std::fmax(MATH_f_DotProduct(&up, &p), MATH_f_DotProduct(&up, &t));
        // The allowed error grows with the size of the heights, because float rounding does too.
        EXPECT_NEAR(MATH_f_DotProduct(&up, &p) + rise, higher + h, 2e-3f * (1.0f + std::fabs(higher) + h)) << i;
        // Landing: the later root of the height equation, then the position.
        const float drop = MATH_f_DotProduct(&up, &t) - MATH_f_DotProduct(&up, &p);
        // The rise is at least drop + h and h is at least 0.5, so the value under the root, 2G ×
        // (rise - drop), stays positive. The smaller root would be the moment the object passes
        // the target's height on its way up.
        const float tf = (vUp + std::sqrt(vUp * vUp - 2.0f * G * drop)) / G;
        // Position after time tf under constant gravity: p + v × tf + g × tf² / 2, worked out for
        // each axis.
        const MATH_tdst_Vector at{p.x + v.x * tf + 0.5f * g.x * tf * tf, p.y + v.y * tf + 0.5f * g.y * tf * tf,
                                  p.z + v.z * tf + 0.5f * g.z * tf * tf};
        ExpectNear(at, t.x, t.y, t.z, "lands on the target", 5e-3f * (1.0f + std::fabs(tf) * 10.0f));
        // The expected limit is close to the largest float, so it cannot cut the speed that the
        // jump needs.
        EXPECT_EQ(D(o)->f_SpeedLimit, 3.402822e38f);
    }
}

TEST_F(AIDynamics, ImpulsesTurnAboutTheCentreOfMass)
{
    OBJ_tdst_GameObject* o = Mover(DYN_C_Rotating);
    const MATH_tdst_Vector force{0, 1, 0};
    const MATH_tdst_Vector centre = D(o)->pst_Rotation->st_CentreOfMass;
    AI_EvalFunc_DYNAddImpulse_C(o, &centre, &force);
    MATH_tdst_Vector spin;
    AI_EvalFunc_DYNGetAngularMomentum_C(o, &spin);
    ExpectNear(spin, 0, 0, 0, "at the centre of mass nothing turns");
    // The arm is measured from the centre of mass, wherever that lies. One unit along x with a
    // force along y gives (1, 0, 0) × (0, 1, 0) = (0, 0, 1). The first impulse added nothing, so
    // this is also the total.
    const MATH_tdst_Vector arm{centre.x + 1, centre.y, centre.z};
    AI_EvalFunc_DYNAddImpulse_C(o, &arm, &force);
    AI_EvalFunc_DYNGetAngularMomentum_C(o, &spin);
    ExpectNear(spin, 0, 0, 1, "x cross y");
    // The arguments are the bits to set and the bits to clear. Setting 3 gives 3, and clearing 1
    // from that leaves 2.
    Call(o, 0x274a, {3, 0});
    EXPECT_EQ(D(o)->pst_Rotation->uc_Flags, 3);
    Call(o, 0x274a, {0, 1});
    EXPECT_EQ(D(o)->pst_Rotation->uc_Flags, 2);
}

TEST_F(AIDynamics, UprightPositionTurnsTheMostVerticalAxisUpAboutTheCentreOfMass)
{
    // Rows I, J, K of the object's matrix; the turned object stands with the
    // identity orientation, so its origin goes to C - c, C = M(c).
    const struct
    {
        const char* what;
        MATH_tdst_Vector i, j, k;
        MATH_tdst_Vector expected;  // relative to the position
    } cases[] = {
        {"X up", {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {-1, 0, 1}},
        {"X down", {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {-1, 0, -1}},
        {"upright", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        OBJ_tdst_GameObject* o = Mover(DYN_C_Rotating);
        D(o)->pst_Rotation->st_CentreOfMass = MATH_tdst_Vector{1, 0, 0};
        MATH_tdst_Matrix& m = *o->pst_Matrices;
        m.I = c.i, m.J = c.j, m.K = c.k, m.T = MATH_tdst_Vector{5, 6, 7};
        // The axes were written by hand, so the matrix type has to be brought up to date before
        // the matrix is used.
        MATH_UpdateMatrixType(&m);
        MATH_tdst_Vector out;
        AI_EvalFunc_COLGetUprightPosition_C(o, &out);
        ExpectNear(out, 5 + c.expected.x, 6 + c.expected.y, 7 + c.expected.z, c.what);
    }
    MATH_tdst_Vector out;
    OBJ_tdst_GameObject* still = Mover();
    still->pst_Matrices->T = MATH_tdst_Vector{1, 2, 3};
    AI_EvalFunc_COLGetUprightPosition_C(still, &out);
    ExpectNear(out, 1, 2, 3, "no rotation record: its position");
    EXPECT_EQ(AI_EvalFunc_COLIsAtRest_C(still), 1) << "no collision record";
    EXPECT_EQ(AI_EvalFunc_COLIsAtRest_C(nullptr), 1);
}

TEST_F(AIDynamics, WithoutTheirRecordsReadersAnswerZeroAndSettersDoNothing)
{
    OBJ_tdst_GameObject* bare = Plain(OBJ_C_IdentityFlag_BaseObject);
    OBJ_tdst_GameObject* plainDyn = Mover();  // a record without optional records
    const MATH_tdst_Vector v{1, 2, 3};
    // Each case gives the id, arguments of the kinds it takes and whether it pushes a result.
    // onRecord marks functions that already work with the dynamics record alone.
    struct Case
    {
        uint16_t id;
        std::vector<AIArg> args;
        bool pushes;
        bool onRecord;  // the function needs only the dynamics record
    } cases[] = {
        {0x271d, {}, true, true},         {0x2737, {}, true, true},          {0x2739, {}, true, true},
        {0x2727, {}, true, true},         {0x2745, {}, true, true},          {0x2747, {}, true, true},
        {0x271f, {}, true, true},         {0x271b, {}, true, true},          {0x2712, {}, true, true},
        {0x2746, {}, true, true},         {0x2749, {}, true, false},         {0x2724, {}, true, false},
        {0x2742, {}, true, false},        {0x2725, {}, true, false},         {0x2732, {}, true, false},
        {0x2730, {}, true, false},        {0x2736, {}, true, false},         {0x2734, {}, true, false},
        {0x272e, {}, true, false},        {0x273d, {}, true, false},         {0x272c, {}, true, false},
        {0x272a, {}, true, false},        {0x2bb3, {}, true, false},         {0x2bb2, {1.0f, 1.0f}, true, false},
        {0x2728, {v, 2.0f}, false, false}, {0x2721, {v, v}, false, false},   {0x2722, {v, v, v, 1.0f}, false, false},
        {0x2735, {1.0f}, false, false},   {0x2716, {v}, false, false},       {0x2718, {v}, false, false},
        {0x2729, {v}, false, false},      {0x272b, {v}, false, false},       {0x2748, {v, v}, false, false},
        {0x2bb4, {}, false, false},       {0x273f, {7}, false, true},        {0x2740, {v}, false, true},
        {0x2744, {v}, false, true},       {0x2720, {0xC00}, false, true},    {0x2741, {}, false, true},
    };
    // The cast gives the null pointer the same type as the other two, which the braced list needs
    // for its element type to be deduced.
    for (OBJ_tdst_GameObject* o : {bare, plainDyn, static_cast<OBJ_tdst_GameObject*>(nullptr)})
        for (const Case& c : cases)
        {
            // On the object with a dynamics record these functions have real work to do, so zero
            // or no effect is not expected there.
            if (o == plainDyn && c.onRecord) continue;
            // Arguments must be taken even when the function does nothing. Otherwise they would
            // stay on the stack and shift what later nodes read.
            ASSERT_EQ(Call(o, c.id, c.args), c.pushes ? 1 : 0) << std::hex << c.id;
            if (!c.pushes) continue;
            // Only a vector fills all three words. For a single value the other two keep their
            // zeros, so the same three checks serve every type.
            float words[3] = {};
            const int16_t row = TopRow();
            if (row == AI_Cw_RowVector)
                AI_TakeVector(words);
            else
                words[0] = row == AI_Cw_RowFloat ? AI_TakeFloat() : float(AI_TakeInt());
            EXPECT_EQ(words[0], 0.0f) << std::hex << c.id;
            EXPECT_EQ(words[1], 0.0f) << std::hex << c.id;
            EXPECT_EQ(words[2], 0.0f) << std::hex << c.id;
        }
    // The setters must not have created a forces record as a side effect of being called without
    // one.
    EXPECT_EQ(D(plainDyn)->pst_Forces, nullptr);
}
}  // namespace
