// Power reservoirs on a kit world with the interactive-object registry:
// draws by kind, the use of a single-use reservoir (its dissolve, its
// notice, its effects removed), the float and size pulse, the relay to a
// camera zone object, and the used state across a reload through the owner
// key (the checkpoint restart of the object).

#include <gtest/gtest.h>

#include "MechanismTest.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "contentkit/ReservoirWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "scripts/encounters/objects/PowerReservoirProcs.h"
#include "scripts/encounters/objects/PowerReservoirVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOManagerProcs.h"

namespace power_reservoir_test
{
using namespace objects::reservoir;
using namespace mechanismtest;

// Track keys the tests compare with what a slot holds. The first is expected in slot 0; slot 2 of
// a single-use reservoir holds the fade until it is used and the dissolve from then on.
constexpr uint32_t kMessageTrack = 0x320000dau, kDissolve = 0x24017af8u, kFade = 0x330007a0u;

struct Pool
{
    /// A reservoir of the content at (2, 0, 1), a kit actor as its use
    /// target; with effects, the kind-2 effect objects stand in the world.
    /// and, with zone, its camera zone object.
    explicit Pool(contentkit::EnemyModel content, bool effects = false, bool zone = false)
    {
        // Set before the load, since the registry that Registered() asks has to be there when the
        // reservoir starts.
        w.objectManagers = true;
        target = w.e.AddActor({-3, 0, 0});
        if (effects) w.AddReservoirEffects();
        content.SetKey(mo_UseTarget, w.e.ActorKey(target));
        // The zone object is the same actor as the use target, so one list of received messages
        // serves both roles. A test tells them apart by the codes.
        if (zone) content.SetKey(mo_ZoneObject, w.e.ActorKey(target));
        w.AddMechanism(content, contentkit::kPowerReservoirModelKey, {2, 0, 1});
        w.Load();
        r = w.Mechanism(0);
        // The first frame is run here, so a test meets a reservoir that has already started and
        // registered.
        w.Frame();
    }
    Vars B() const { return Vars(AI_InstanceOfObject(r)); }
    // Gives 12 for a registered reservoir and 0 once it has left the registry.
    int32_t Registered() const { return IO_Manager_fni_GetObjectType(w.io, r); }
    bool Inactive() const { return r->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay; }
    float Draw(float wanted = 30.0f)
    {
        // Starts from a value no draw gives, so a call that leaves the output unwritten is
        // noticed. Zero and -1 would not do, as both are real answers.
        float out = -99.0f;
        IO_PowerReservoir_fnf_Take(r, &out, wanted);
        return out;
    }
    EncounterWorld w;
    size_t target = 0;
    OBJ_tdst_GameObject* r = nullptr;
};

// An owner of -1 means no key, and such a reservoir comes back from a reload as if unused.
contentkit::EnemyModel Kind(int32_t kind, int32_t owner = -1)
{
    contentkit::EnemyModel m = contentkit::PowerReservoirModel(kind);
    m.Set(mk_owner, owner);
    return m;
}

// Every draw asks for 30. Kind 0 holds 50, so it gives 30, then the remaining 20, then 0. Kind 1
// answers -1 once and kind 3 gives 1 once, and both are empty after that.
TEST(PowerReservoir, DrawsGiveWhatTheKindHoldsAndNeverBelowZero)
{
    const struct
    {
        int32_t kind;
        std::vector<float> draws;
    } cases[] = {
        {0, {30, 20, 0, 0}},
        {1, {-1, 0, 0}},
        {3, {1, 0}},
    };
    for (const auto& c : cases)
    {
        Pool p(Kind(c.kind));
        EXPECT_EQ(p.Registered(), 12) << "kind " << c.kind;
        EXPECT_EQ(EncounterWorld::SlotKey(p.r, 0), kMessageTrack) << "kind " << c.kind;
        for (size_t i = 0; i < c.draws.size(); ++i) EXPECT_EQ(p.Draw(), c.draws[i]) << "kind " << c.kind << " draw " << i;
        EXPECT_EQ(p.B().Get(mf_Amount), 0.0f) << "kind " << c.kind;
    }
}

TEST(PowerReservoir, TheOtherModelsNamesReadTheSameReservoir)
{
    Pool p(Kind(0));
    EXPECT_EQ(LifeSource_fni_GetKind(p.r), 0);
    EXPECT_EQ(LifeSource_fnf_GetAmount(p.r), 50.0f);
    EXPECT_EQ(IO_fnv_TakeReserve(p.r, 30.0f), 30.0f);
    // The 50 of kind 0 less the 30 just taken, returned as an integer.
    EXPECT_EQ(IO_fni_GetReserve(p.r), 20);
    Pool q(Kind(1));
    EXPECT_EQ(LifeSource_fni_GetKind(q.r), 1);
    // Something that is not a reservoir holds nothing.
    EXPECT_EQ(LifeSource_fnf_GetAmount(q.w.e.actors[q.target]), 0.0f);
    EXPECT_EQ(IO_fnv_TakeReserve(q.w.e.actors[q.target], 30.0f), 0.0f);
    EXPECT_EQ(IO_fnv_TakeReserve(nullptr, 30.0f), 0.0f);
}

TEST(PowerReservoir, UseMessageChangesNothingButASingleUseReservoir)
{
    for (int32_t kind : {0, 1, 3})
    {
        Pool p(Kind(kind));
        const float amount = p.B().Get(mf_Amount);
        Tell(p.r, 2, 215);
        // Longer than the 2.5 s dissolve of a single-use reservoir, so one started by mistake
        // would have ended by now.
        RunFor(p.w, 3.0f);
        EXPECT_EQ(p.B().Get(mf_UsedTime), 0.0f) << kind;
        EXPECT_EQ(p.B().Get(mf_Amount), amount) << kind;
        EXPECT_EQ(p.Registered(), 12) << kind;
        EXPECT_FALSE(p.Inactive()) << kind;
        EXPECT_TRUE(Received(p.w.e.actors[p.target]).empty()) << kind;
    }
}

// The message starts a dissolve of 2.5 s, then the target gets 223 and the reservoir is hidden,
// and about 2 s later the effects go. The checks stand on both sides of these moments: at 2.3 s
// and 2.6 s for the dissolve, at 2.6 s and 4.7 s for the effects.
TEST(PowerReservoir, ASingleUseReservoirDissolvesInTwoAndAHalfSecondsThenLosesItsEffects)
{
    Pool p(Kind(2), true);
    for (int32_t i = 0; i < kEffects; ++i) ASSERT_NE(p.B().Get(mao_Fx, i), 0u) << "effect " << i;
    EXPECT_EQ(EncounterWorld::SlotKey(p.r, 2), kFade);
    EXPECT_EQ(p.B().Get(mf_Amount), 1.0f);
    std::vector<uint32_t> fx;
    // The references are copied now because the reservoir's own fields are zeroed on removal, and
    // the objects themselves must be shown to be destroyed too.
    for (int32_t i = 0; i < kEffects; ++i) fx.push_back(p.B().Get(mao_Fx, i));
    Tell(p.r, 2, 215);
    p.w.Frame();
    EXPECT_EQ(p.Registered(), 0) << "it leaves the registry when used";
    EXPECT_EQ(EncounterWorld::SlotKey(p.r, 2), kDissolve);
    RunFor(p.w, 2.3f);
    EXPECT_TRUE(Received(p.w.e.actors[p.target]).empty()) << "not yet dissolved";
    EXPECT_FALSE(p.Inactive());
    RunFor(p.w, 0.3f);
    const auto got = Received(p.w.e.actors[p.target]);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Got{2, 223}));
    EXPECT_TRUE(p.Inactive());
    for (int32_t i = 0; i < kEffects; ++i) EXPECT_NE(p.B().Get(mao_Fx, i), 0u) << "effects stay 2 s, " << i;
    RunFor(p.w, 2.1f);
    for (int32_t i = 0; i < kEffects; ++i) EXPECT_EQ(p.B().Get(mao_Fx, i), 0u) << "effect " << i << " removed";
    for (uint32_t ref : fx) EXPECT_TRUE(AI_EvalFunc_OBJIsDestroyedRef_C(ref)) << "destroyed";
    Tell(p.r, 2, 215);
    p.w.Frame();
    EXPECT_TRUE(Received(p.w.e.actors[p.target]).empty()) << "a second use does nothing";
}

TEST(PowerReservoir, TheSizeSwingsBetweenItsTwoScalesOverThePulseTime)
{
    contentkit::EnemyModel m = Kind(0);
    m.Set(mf_PulseTime, 0.5f);
    Pool p(m);
    // Start values outside the expected range, so the first sample replaces both.
    float lo = 10.0f, hi = 0.0f;
    for (int i = 0; i < 60; ++i)
    {
        p.w.Frame();
        const MATH_tdst_Matrix* m = p.r->pst_Matrices;
        // A matrix without the scale type is taken as size 1 and its Sx is not read.
        const float s = MATH_b_TestScaleType(m) ? m->Sx : 1.0f;
        ASSERT_TRUE(std::isfinite(s));
        lo = std::min(lo, s);
        hi = std::max(hi, s);
        EXPECT_GE(s, 0.8f - 1e-4f) << i;
        EXPECT_LE(s, 1.2f + 1e-4f) << i;
    }
    // The bounds in the loop would also hold for a size that stands still; these two show that the
    // swing comes close to both ends. The wider tolerance allows for frames that miss the exact
    // peak.
    EXPECT_NEAR(lo, 0.8f, 0.02f);
    EXPECT_NEAR(hi, 1.2f, 0.02f);
    // It floats about its set-up place by at most 1 / divisor per axis.
    const MATH_tdst_Vector at = enemy::PosOf(p.r), base = p.B().Get(mv_FloatBase);
    EXPECT_LE(std::fabs(at.x - base.x), 0.1f + 1e-5f);
    EXPECT_LE(std::fabs(at.z - base.z), 0.1f + 1e-5f);
    EXPECT_FLOAT_EQ(base.x, 2.0f);
}

// Both values are divisors in the float and pulse sums. With zero in them the place must stay at
// the set-up point (2, 0, 1), and neither the scale nor the position may become infinite or not a
// number.
TEST(PowerReservoir, AZeroPulseTimeOrDivisorKeepsItFiniteAtItsBase)
{
    contentkit::EnemyModel m = Kind(0);
    m.Set(mf_PulseTime, 0.0f);
    m.Set(mf_FloatDivisor, 0.0f);
    Pool p(m);
    for (int i = 0; i < 10; ++i) p.w.Frame();
    const MATH_tdst_Vector at = enemy::PosOf(p.r);
    EXPECT_FLOAT_EQ(at.x, 2.0f);
    EXPECT_FLOAT_EQ(at.z, 1.0f);
    EXPECT_TRUE(std::isfinite(p.r->pst_Matrices->Sx));
    EXPECT_TRUE(std::isfinite(p.r->pst_Matrices->T.x));
}

// The actor is the use target in both rounds. That it hears nothing without a zone object shows
// that 206 and 207 go through the zone reference and not to the use target.
TEST(PowerReservoir, ActivationIsRelayedToItsZoneObject)
{
    for (bool zone : {false, true})
    {
        Pool p(Kind(0), false, zone);
        Tell(p.r, 2, 206);
        p.w.Frame();
        Tell(p.r, 2, 207);
        p.w.Frame();
        const auto want = zone ? std::vector<Got>{{2, 206}, {2, 207}} : std::vector<Got>{};
        EXPECT_EQ(Received(p.w.e.actors[p.target]), want) << zone;
    }
}

TEST(PowerReservoir, MessageOneElevenRemovesIt)
{
    Pool p(Kind(0));
    Tell(p.r, 111);
    p.w.Frame();
    EXPECT_EQ(IO_Manager_fni_GetObjectType(p.w.io, p.r), 0);
    EXPECT_TRUE(AI_EvalFunc_OBJIsDestroyed_C(p.r));
}

/// The reservoir saves at a checkpoint and is restarted from it.
TEST(PowerReservoir, AUsedSingleUseReservoirStartsInactiveAndUnregisteredAfterAReload)
{
    // The reservoir is saved one frame after its use, long before the dissolve ends, and must
    // still come back hidden and unregistered. The third case is used as well but has no key, so
    // nothing is stored and it returns fresh.
    const struct
    {
        const char* name;
        int32_t owner;
        bool use, comesBackUsed;
    } cases[] = {
        {"used, then a checkpoint", 0x0b00e001, true, true},
        {"not used at the checkpoint", 0x0b00e002, false, false},
        {"used without a key", -1, true, false},
    };
    for (const auto& c : cases)
    {
        Pool p(Kind(2, c.owner), true);
        if (c.use) Tell(p.r, 2, 215);
        p.w.Frame();
        // Message 7 with 1 writes the state to the record. It needs its own frame before the
        // backup, and the backup has to precede the reload, which reads the kept record.
        Tell(p.r, 7, 1);
        p.w.Frame();
        AI_EvalFunc_FACTBackupAll_C();
        p.w.Reload(p.r);
        EXPECT_EQ(p.Inactive(), c.comesBackUsed) << c.name;
        EXPECT_EQ(p.Registered(), c.comesBackUsed ? 0 : 12) << c.name;
        // A reservoir restored as used has no track in slot 2, neither the fade nor the dissolve.
        EXPECT_EQ(EncounterWorld::SlotKey(p.r, 2) == 0, c.comesBackUsed) << c.name;
        EXPECT_EQ(p.B().Get(mf_UsedTime) != 0.0f, c.comesBackUsed) << c.name;
    }
}

// The copy is saved first and the original second. In the other order the record would already
// exist and the check on the copy could not tell who wrote it.
TEST(PowerReservoir, ADuplicateNeverWritesItsRecord)
{
    constexpr int32_t kKey = 0x0b00e010;
    Pool p(Kind(2, kKey));
    const MATH_tdst_Vector at{4, 0, 1};
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(p.r, &at, p.r);
    ASSERT_NE(copy, nullptr);
    // Confirms that the copy carries the flag of a generated object; without it the test would not
    // be about a duplicate.
    ASSERT_TRUE(copy->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated);
    IO_PowerReservoir_fnv_SaveState(copy);
    EXPECT_FALSE(AI_EvalFunc_FACTLoadKey_C(kKey)) << "the copy wrote the record";
    IO_PowerReservoir_fnv_SaveState(p.r);
    EXPECT_TRUE(AI_EvalFunc_FACTLoadKey_C(kKey)) << "the reservoir it was copied from writes it";
    // Removes the record written above, so it does not stay behind for later tests.
    AI_EvalFunc_FACTFreeAll_C();
}
}  // namespace power_reservoir_test
