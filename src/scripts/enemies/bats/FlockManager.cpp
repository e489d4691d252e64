// The flock manager: generation of its bats under the ceiling or in the
// open, the wake-up, the rhythm of its hurts, the agitation while the
// hero's sword strikes, the release, and the services its bats call.
//
// A generation point that is not finite (a centre object at a NaN position)
// is refused with a report: no bat is created or moved there.

#include "scripts/enemies/bats/FlockManagerProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFarray.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/bats/BatsCommon.h"
#include "scripts/hero/HeroVars.h"

using namespace enemy;
using namespace enemy::bats;
using namespace enemy::flock;
using enemy::birds::Add;
using enemy::birds::ChangeTrack;
using enemy::birds::Finite;
using enemy::birds::FunctionOfKey;
using enemy::birds::Length;
using enemy::birds::Now;
using enemy::birds::ObjectOfKey;
using enemy::birds::Scale;
using enemy::birds::Sub;

namespace
{
// Runs a flock of separate bat objects through its life. A start message puts the generation track
// in slot 2, which handles three places a pass, then gives way to the wake track and that to the
// main track, where the flock alternates between agitated and calm and hurts the hero. A stop
// message, or too few bats left, releases the bats and leaves the manager inactive until the next
// start. The tracks and procedures share the manager's variable block, whose bat array is kept
// packed: the first i_BatCount entries are in use.
constexpr uint32_t kMainKey = 0x0a00061cu, kGenerateKey = 0x33000ac1u, kWakeKey = 0x33000abcu;
constexpr int32_t kPerPass = 3;
/// Hurt kind 4, source 1, direction 5, guard-break level 2.
constexpr int32_t kHurtWord = 0x205014;
constexpr float kStartInterval = 2.0f, kIntervalStep = 0.25f, kMinInterval = 1.2f, kAgitationTime = 5.0f;
constexpr float kNearHero = 1.5f;

struct Flight
{
    float speedMin, speedMax, steerMax;
};
constexpr Flight kCalmFlight{0.5f, 2.0f, 7.0f}, kAgitatedFlight{3.0f, 3.0f, 10.0f};

OBJ_tdst_GameObject* Hero()
{
    return ObjectOfKey(kHeroObjectKey);
}

OBJ_tdst_GameObject* BatAt(const Vars& v, int32_t i)
{
    return AI2C_RefToObject(v.Get(ao_Bats, i));
}

// The limits go into the variables of the bats in the array now; a bat added later does not get
// them from here.
void SetFlight(const Vars& v, const Flight& f)
{
    for (int32_t i = 0; i < v.Get(i_BatCount); ++i)
    {
        bat::Vars b = BatVars(BatAt(v, i));
        if (!b.Valid()) continue;
        b.Set(bat::f_FlightSpeedMin, f.speedMin);
        b.Set(bat::f_FlightSpeedMax, f.speedMax);
        b.Set(bat::f_SteerSpeedMax, f.steerMax);
    }
}

/// A random horizontal direction, (0, 1, 0) when it comes out null.
MATH_tdst_Vector RandomSight()
{
    MATH_tdst_Vector s{AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), 0.0f};
    const float n = Length(s);
    // The test on n avoids a division by zero. The replacement is horizontal as well, so it stays
    // square to the up vector (0, 0, 1) that the callers pair it with.
    return n > 0.0f ? Scale(s, 1.0f / n) : MATH_tdst_Vector{0.0f, 1.0f, 0.0f};
}

// Tells a new or replaced bat how to begin: in mode 1 to fly free, with the root of the link set's
// network as second object, otherwise to hang, with null.
void SendSpawn(OBJ_tdst_GameObject* manager, const Vars& v, OBJ_tdst_GameObject* bat)
{
    const bool open = v.Get(i_Mode) == 1;
    OBJ_tdst_GameObject* root = nullptr;
    if (open)
        root = AI_EvalFunc_NETGetRoot_C(
            static_cast<WOR_tdst_Network*>(AI_Handle_Get(v.Get(k_LinkSet), AI_tden_HandleKind::Network)));
    SendEvent(bat, manager, root, kCommand, open ? kFlyFree : kHang, 0.0f);
}

/// Creates a bat at the point, or places bat k again when there is one.
void PutBat(OBJ_tdst_GameObject* manager, const Vars& v, int32_t k, const MATH_tdst_Vector& point)
{
    if (!Finite(point))
    {
        Report("FlockManager", "a bat position that is not a number is refused", manager);
        return;
    }
    if (OBJ_tdst_GameObject* bat = BatAt(v, k))
        FlockManager_fnv_PlaceBat(manager, bat, &point);
    else
        FlockManager_fnv_CreateBat(manager, &point);
}

// Handles the next places of the flock, from i_Generated on. A place without a ceiling is skipped
// yet still counted in the answer, so the generation track moves on instead of trying it for ever.
// With a total of 8, 6 generated and a maximum of 3, count is min(2, 3) = 2.
int32_t Generate(OBJ_tdst_GameObject* manager, int32_t maximum, bool ceiling)
{
    Vars v(AI_InstanceOfObject(manager));
    OBJ_tdst_GameObject* centreObject = v.Object(o_Centre);
    const MATH_tdst_Vector centre = PosOf(centreObject);
    const float radius = AI_EvalFunc_COLGetBVRadius_C(centreObject);
    const int32_t generated = v.Get(i_Generated);
    const int32_t count = std::min(v.Get(i_Total) - generated, maximum);
    for (int32_t k = generated; k < generated + count && k < kMaxBats; ++k)
    {
        MATH_tdst_Vector point = Add(centre, ceiling ? RandomOffset(0.3f, radius) : RandomOffset(0.1f, 1.0f));
        if (ceiling && !UnderCeiling(manager, &point)) continue;
        PutBat(manager, v, k, point);
    }
    return std::max(count, 0);
}

// ---------------------------------------------------------------- main track phases
void Release(OBJ_tdst_GameObject* self, Vars& v)
{
    // Inactive again, so that the next start message is accepted; FlockManager_Trk_Messages
    // ignores one while the flock is active.
    v.Set(b_Inactive, 1);
    FlockManager_fnv_ReleaseBats(self);
}

// Ends the agitation. The hurt clock restarts too, so the time spent agitated does not count
// towards the next hurt, which is at least 2 s away.
void CalmDown(Vars& v)
{
    const float now = Now();
    v.Set(f_AgitationTime, now);
    v.Set(f_HitTime, now);
    v.Set(i_FlockFlags, (v.Get(i_FlockFlags) & ~kAgitated) | kCalmedDown);
    v.Set(f_HitInterval, kStartInterval);
    SetFlight(v, kCalmFlight);
}

/// Bats counted and near the point above the hero, leaving out the slowed;
/// true when at some point of the scan more than half of those counted were near.
bool MostAtHero(const Vars& v, const MATH_tdst_Vector& target, int32_t* near)
{
    int32_t counted = 0;
    bool majority = false;
    *near = 0;
    for (int32_t i = 0; i < v.Get(i_BatCount); ++i)
    {
        OBJ_tdst_GameObject* bat = BatAt(v, i);
        const bat::Vars b = BatVars(bat);
        if (b.Valid() && (b.Get(bat::i_Flags) & bat::kFlagSlowed)) continue;
        ++counted;
        if (Length(Sub(PosOf(bat), target)) < kNearHero) ++*near;
        // Tested inside the loop, so the order of the array matters: when the first bat counted is
        // near, 0.5 < 1 already holds and the answer stays true wherever the rest are.
        if (float(counted) * 0.5f < float(*near)) majority = true;
    }
    return majority;
}

// The hurt goes out in the name of a random bat of the flock, and its value 1 is half the number
// near: 6 bats give 3.0.
void HurtHero(OBJ_tdst_GameObject* hero, const Vars& v, int32_t near)
{
    const int32_t count = v.Get(i_BatCount);
    AI_tdst_Message m{};
    m.l_Id = msg::kHurt;
    m.ul_Sender = v.Get(ao_Bats, std::clamp(AI_EvalFunc_MATHRandInt_C(0, count - 1), 0, kMaxBats - 1));
    m.f_Float1 = float(near) * 0.5f;
    m.l_Int1 = kHurtWord;
    AI_EvalFunc_MSGSend_C(hero, &m);
}

// The hurts quicken while the majority holds: 2 s before the first, then 1.75, 1.5, 1.25 and from
// there on 1.2 s. A pass without the majority puts interval and clock back, so a flock that was
// driven off has to wait the full 2 s again.
void Calm(Vars& v)
{
    OBJ_tdst_GameObject* hero = Hero();
    const MATH_tdst_Vector target = Add(PosOf(hero), MATH_tdst_Vector{0.0f, 0.0f, 1.0f});
    int32_t near = 0;
    const bool majority = MostAtHero(v, target, &near);
    if (v.Get(i_BatCount) == 0 || !majority)
    {
        v.Set(f_HitInterval, kStartInterval);
        v.Set(f_HitTime, Now());
    }
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_HitTime), v.Get(f_HitInterval)))
    {
        v.Set(f_HitTime, Now());
        v.Set(f_HitInterval, std::max(v.Get(f_HitInterval) - kIntervalStep, kMinInterval));
        if (hero) HurtHero(hero, v, near);
    }
    // Agitation is entered last, after this pass's hurt. From the next pass on the main track just
    // waits for it to end, so no hurt is sent meanwhile.
    if (hero && SwordStrikes(HeroSword(hero)))
    {
        v.Set(f_AgitationTime, Now());
        v.Set(i_FlockFlags, (v.Get(i_FlockFlags) & ~kCalmedDown) | kAgitated);
        SetFlight(v, kAgitatedFlight);
    }
}
}  // namespace

// ---------------------------------------------------------------- registered functions
int FlockManager_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = FlockVars(self);
    if (!v.Valid()) return 1000;
    if (v.Get(i_Total) > kMaxBats) Report("FlockManager", "a flock holds at most 25 bats", self);
    v.Set(b_Inactive, 1);
    const float d = v.Get(f_WakeDistance);
    // Squared in place, because the wake track compares it with a squared distance: 10 becomes
    // 100. Running the initialisation again on the same block would square it a second time.
    v.Set(f_WakeDistance, d * d);
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_AISetOrder_C(self, 30);
    return 1000;
}

int FlockManager_Trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = FlockVars(self);
    if (!v.Valid()) return 1000;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(self);
        if (!m) break;
        // Start and stop count only when they change the state, so a repeated start does not
        // restart a running generation and a repeated stop releases nothing.
        if (m->l_Id == msg::kStart && v.Get(b_Inactive))
        {
            v.Set(b_Inactive, 0);
            if (AI_tdst_Function* f = FunctionOfKey(kGenerateKey)) AI_EvalFunc_AITrackChange_C(2, f);
        }
        else if (m->l_Id == msg::kStop && !v.Get(b_Inactive))
        {
            v.Set(b_Inactive, 1);
            FlockManager_fnv_ReleaseBats(self);
            AI_EvalFunc_AITrackClear_C(2);
        }
    }
    return 1000;
}

int FlockManager_Trk_Generate()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = FlockVars(self);
    if (!v.Valid()) return 1000;
    if (v.Get(i_Generated) >= v.Get(i_Total))
    {
        ChangeTrack(kWakeKey);
        return 1000;
    }
    int32_t made = 0;
    if (v.Get(i_Mode) == 0)
        FlockManager_fnv_GenerateUnderCeiling(self, &made, kPerPass);
    else if (v.Get(i_Mode) == 1)
        FlockManager_fnv_GenerateFree(self, &made, kPerPass);
    v.Set(i_Generated, v.Get(i_Generated) + made);
    return 1000;
}

int FlockManager_Trk_Wake()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = FlockVars(self);
    OBJ_tdst_GameObject* hero = Hero();
    // Written as a negated less-than, so a distance that is not a number also leaves the bats
    // asleep.
    if (!v.Valid() || !hero || !(AI_EvalFunc_OBJDistSqr_C(self, hero) < v.Get(f_WakeDistance))) return 1000;
    for (int32_t i = 0; i < v.Get(i_BatCount); ++i)
    {
        bat::Vars b = BatVars(BatAt(v, i));
        if (b.Valid()) b.Set(bat::b_Wake, 1);
        // The flock starts out agitated, which holds back the first hurt: 5 s of agitation come
        // first, then the 2 s start interval.
        v.Set(f_AgitationTime, Now());
        v.Set(i_FlockFlags, v.Get(i_FlockFlags) | kAgitated);
    }
    ChangeTrack(kMainKey);
    return 1000;
}

int FlockManager_Trk_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = FlockVars(self);
    if (!v.Valid()) return 1000;
    // Compared with the total asked for, not with what was generated: with a total of 25 the limit
    // is 6.25, so 6 bats left release the flock and 7 do not.
    if (float(v.Get(i_Total)) * 0.25f > float(v.Get(i_BatCount)))
    {
        Release(self, v);
        return AI_EvalFunc_AITrackCurClear_C();
    }
    if (v.Get(i_FlockFlags) & kAgitated)
    {
        if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_AgitationTime), kAgitationTime)) CalmDown(v);
        return 1000;
    }
    Calm(v);
    return 1000;
}

// ---------------------------------------------------------------- procedures
void FlockManager_fnv_GenerateUnderCeiling(OBJ_tdst_GameObject* manager, int32_t* out, int32_t maximum)
{
    *out = 0;
    auto t = OnFlock(manager, "FlockManager_fnv_GenerateUnderCeiling");
    if (t) *out = Generate(manager, maximum, true);
}

void FlockManager_fnv_GenerateFree(OBJ_tdst_GameObject* manager, int32_t* out, int32_t maximum)
{
    *out = 0;
    auto t = OnFlock(manager, "FlockManager_fnv_GenerateFree");
    if (t) *out = Generate(manager, maximum, false);
}

void FlockManager_fnv_CreateBat(OBJ_tdst_GameObject* manager, const MATH_tdst_Vector* position)
{
    auto t = OnFlock(manager, "FlockManager_fnv_CreateBat");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* bat = AI_EvalFunc_OBJDuplicate_C(ObjectOfKey(kBatTemplateKey), position, manager);
    if (!bat) return;
    const MATH_tdst_Vector sight = RandomSight(), up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSetSightUp_C(bat, &sight, &up);
    int32_t added = 0;
    // The bat becomes leader only when the flock wants one and has none yet, that is while
    // i_LeaderIndex is -1; later bats leave the index alone.
    const bool keepLeader = !(v.Get(b_HasLeader) && v.Get(i_LeaderIndex) == -1);
    FlockManager_fnb_AddBat(manager, &added, bat, keepLeader ? 1 : 0);
    SendSpawn(manager, v, bat);
}

void FlockManager_fnv_PlaceBat(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* bat,
                               const MATH_tdst_Vector* position)
{
    auto t = OnFlock(manager, "FlockManager_fnv_PlaceBat");
    if (!t || !bat) return;
    const bat::Vars b = BatVars(bat);
    // Only a bat in the vanished state is moved to the point; another one stays where it is and
    // just gets a new heading and order.
    if (b.Valid() && b.Get(bat::i_State) == bat::kStateVanished) AI_EvalFunc_OBJSetPos_C(bat, position);
    const MATH_tdst_Vector sight = RandomSight(), up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSetSightUp_C(bat, &sight, &up);
    SendSpawn(manager, t.V(), bat);
}

void FlockManager_fnb_AddBat(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* bat,
                             int32_t keepLeader)
{
    *out = 0;
    auto t = OnFlock(manager, "FlockManager_fnb_AddBat");
    if (!t || !bat) return;
    Vars& v = t.V();
    const int32_t count = v.Get(i_BatCount);
    const uint32_t ref = AI_ObjectToValue(bat);
    const auto* entries = reinterpret_cast<const int32_t*>(v.First(ao_Bats));
    // The search runs over the full array, not just the used part, which relies on unused entries
    // being 0. A full flock and a bat already present both leave out at 0.
    if (count >= kMaxBats || AI_EvalFunc_MATHFindInArray_C(entries, kMaxBats, int32_t(ref)) >= 0) return;
    v.Set(ao_Bats, count, ref);
    if (!keepLeader) v.Set(i_LeaderIndex, count);
    v.Set(i_BatCount, count + 1);
    *out = 1;
}

void FlockManager_fnv_ReleaseBats(OBJ_tdst_GameObject* manager)
{
    auto t = OnFlock(manager, "FlockManager_fnv_ReleaseBats");
    if (!t) return;
    Vars& v = t.V();
    const float vanish = v.Get(i_Mode) == 1 ? 1.0f : 0.0f;
    for (int32_t i = 0; i < kMaxBats; ++i)
    {
        // Sent before the entry is cleared, as the entry is what leads to the bat.
        if (i < v.Get(i_BatCount)) SendEvent(BatAt(v, i), manager, nullptr, kCommand, kRelease, vanish);
        v.Set(ao_Bats, i, 0u);
    }
    // Zeroed after the loop, which still reads the count. i_Generated at 0 lets the next start
    // build a whole flock again.
    v.Set(i_BatCount, 0);
    v.Set(i_Generated, 0);
    v.Set(i_LeaderIndex, -1);
}

void FlockManager_fnv_RemoveBat(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* bat)
{
    *out = 0;
    auto t = OnFlock(manager, "FlockManager_fnv_RemoveBat");
    if (!t || !bat) return;
    Vars& v = t.V();
    const int32_t count = std::min(v.Get(i_BatCount), kMaxBats);
    const uint32_t ref = AI_ObjectToValue(bat);
    for (int32_t i = 0; i < count; ++i)
    {
        if (v.Get(ao_Bats, i) != ref) continue;
        // Later entries move down one place to keep the array packed: with bats A to D, removing B
        // leaves A, C, D and a 0 at the end. An index kept from before a removal may therefore
        // mean another bat.
        for (int32_t k = i; k + 1 < kMaxBats; ++k) v.Set(ao_Bats, k, v.Get(ao_Bats, k + 1));
        v.Set(ao_Bats, kMaxBats - 1, 0u);
        v.Set(i_Generated, v.Get(i_Generated) - 1);
        v.Set(i_BatCount, count - 1);
        return;
    }
}

void FlockManager_fnv_GetSeparation(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out, OBJ_tdst_GameObject* bat,
                                    float squaredRadius)
{
    *out = {0.0f, 0.0f, 0.0f};
    auto t = OnFlock(manager, "FlockManager_fnv_GetSeparation");
    if (!t || !bat) return;
    Vars& v = t.V();
    const int32_t count = std::min(v.Get(i_BatCount), kMaxBats);
    const uint32_t ref = AI_ObjectToValue(bat);
    const auto* entries = reinterpret_cast<const int32_t*>(v.First(ao_Bats));
    if (AI_EvalFunc_MATHFindInArray_C(entries, count, int32_t(ref)) < 0) return;
    const MATH_tdst_Vector at = PosOf(bat);
    for (int32_t i = 0; i < count; ++i)
    {
        OBJ_tdst_GameObject* other = BatAt(v, i);
        if (!other || other == bat) continue;
        const MATH_tdst_Vector d = Sub(at, PosOf(other));
        // The differences are summed as they are, not normalised, so within the radius a farther
        // neighbour pushes harder than a near one, and one at the very same spot adds nothing.
        if (d.x * d.x + d.y * d.y + d.z * d.z < squaredRadius) *out = Add(*out, d);
    }
}

void FlockManager_fno_GetLeaderBat(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out)
{
    *out = nullptr;
    auto t = OnFlock(manager, "FlockManager_fno_GetLeaderBat");
    if (!t) return;
    const int32_t i = t.V().Get(i_LeaderIndex);
    if (i >= 0 && i < kMaxBats) *out = BatAt(t.V(), i);
}
