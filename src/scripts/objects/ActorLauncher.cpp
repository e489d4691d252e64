// The actor launcher's model: initialisation, messages, the launch loop
// (recall of copies out of play, copies made at the first launch, the
// launch spot about the centre object) and the destruction of the copies.

#include "scripts/objects/ActorLauncherProcs.h"

#include <initializer_list>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/PoolCreature.h"
#include "scripts/objects/ActorLauncherVars.h"

using namespace objects::actorlauncher;
namespace mech = encounters::mechanisms;

namespace
{
constexpr const char* kModel = "IO_ActorLauncher";
constexpr uint32_t kMessageTrackKey = 0x32002bc2u, kInitKey = 0x32002bc6u, kDestroyKey = 0x32002bc7u,
                   kLoopKey = 0x32002bcbu;
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessageTrackKey}, enemy::KeyRef{'\'', kInitKey},
                          enemy::KeyRef{'\'', kDestroyKey}, enemy::KeyRef{'\'', kLoopKey});
// These indices follow the order of the key references given to enemy::Keys above; a key added or
// moved there needs the same change here.
enum : size_t
{
    kMessageTrack,
    kInit,
    kDestroy,
    kLoop
};
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};
constexpr int32_t kLaunchCode = 502;
constexpr float kLaunchA = 10.0f, kLaunchB = 4.5f, kStaggerMax = 1.5f;

using V = MATH_tdst_Vector;

/// The corner pairs of the launch spots about the centre: from, to.
constexpr V kCorners[4][2] = {
    {{-1, 2, 0}, {-1.5f, 3, 0}},
    {{1, 2, 0}, {1.5f, 3, 0}},
    {{-1, -1, 0}, {-1.5f, -2, 0}},
    {{1, -1, 0}, {1.5f, -2, 0}},
};

struct Launcher : objects::ObjectTarget<Vars>
{
    explicit Launcher(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(kMessageTrack), g_Check, kModel, "not an actor launcher")
    {
    }
};

V Scaled(const V& a, float k)
{
    return {a.x * k, a.y * k, a.z * k};
}

// Null for a word of 0 and also when the reference resolves to no object, so the searches below
// treat both kinds of slot as empty.
OBJ_tdst_GameObject* Copy(const Vars& v, Words<VarType::Obj> slots, int32_t s)
{
    const uint32_t ref = v.Get(slots, s);
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

/// The first slot without a live copy, -1 when all hold one.
int32_t FirstEmpty(const Vars& v, Words<VarType::Obj> slots)
{
    for (int32_t s = 0; s < kCopies; ++s)
        if (!Copy(v, slots, s)) return s;
    return -1;
}

// The loop launches once a full period has passed since lastLaunch, so the caller sets the first
// wait: Now() gives a whole period, an earlier time shortens it.
void Start(Vars& v, float lastLaunch)
{
    v.Set(mb_Running, 1);
    v.Set(mf_LastLaunchTime, lastLaunch);
    mech::ToSlot(2, g_Keys.Function(kLoop));
}

/// Copies in play no more go back to the pool.
void Recall(OBJ_tdst_GameObject* self, Vars& v)
{
    for (int32_t s = 0; s < kCopies; ++s)
    {
        OBJ_tdst_GameObject* copy = Copy(v, mao_Launched, s);
        if (!copy) continue;
        // Starts at 1, so a query that writes no answer leaves the copy in play.
        int32_t inPlay = 1;
        PoolCreature_fnb_IsInPlay(copy, &inPlay);
        if (inPlay) continue;
        PoolCreature_fnv_Recall(copy);
        const int32_t free = FirstEmpty(v, mao_Pool);
        // Without a free pool slot the copy keeps its launched slot and is asked about again on
        // the next run.
        if (free < 0)
        {
            enemy::Report(kModel, "The pool is full: a recalled copy stays launched", self);
            continue;
        }
        v.Set(mao_Pool, free, v.Get(mao_Launched, s));
        v.Set(mao_Launched, s, 0u);
    }
}

/// Makes copies until there are five; answers the pool slot of the last one
/// made (-1 for none).
int32_t MakeCopies(OBJ_tdst_GameObject* self, Vars& v)
{
    // With an empty pool the copies fill slots 0 to 4 and the answer is 4, so that copy is the one
    // launched first.
    int32_t last = -1;
    while (v.Get(mi_CopiesMade) < kCopies)
    {
        OBJ_tdst_GameObject* source = v.Object(mo_Template);
        if (!source)
        {
            enemy::Report(kModel, "No template actor", self);
            break;
        }
        const int32_t free = FirstEmpty(v, mao_Pool);
        if (free < 0)
        {
            enemy::Report(kModel, "The pool is full: no copy is made", self);
            break;
        }
        const V origin{0, 0, 0};
        OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(source, &origin, source);
        if (!copy)
        {
            enemy::Report(kModel, "The template actor could not be copied", self);
            break;
        }
        AI_EvalFunc_OBJResetWorld_C(copy);
        v.Set(mao_Pool, free, enemy::RefOf(copy));
        // Counted only after the copy is stored. If the third copy fails, the count stays 2 and
        // the next launch goes on from there instead of starting again.
        v.Set(mi_CopiesMade, v.Get(mi_CopiesMade) + 1);
        last = free;
    }
    return last;
}

void Launch(OBJ_tdst_GameObject* self, Vars& v)
{
    // Set before anything can fail, so a launch that finds no actor or no centre waits another
    // full period instead of trying on each run.
    v.Set(mf_LastLaunchTime, mech::Now());
    int32_t from = -1;
    if (v.Get(mi_CopiesMade) < kCopies)
        from = MakeCopies(self, v);
    else
        for (int32_t s = 0; s < kCopies && from < 0; ++s)
            if (Copy(v, mao_Pool, s)) from = s;
    OBJ_tdst_GameObject* actor = from >= 0 ? Copy(v, mao_Pool, from) : nullptr;
    OBJ_tdst_GameObject* centre = v.Object(mo_Centre);
    if (!actor || !centre) return;
    const V* corner = kCorners[AI_EvalFunc_MATHRandInt_C(0, 4)];
    const float t = AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f);
    // t picks a point on the chosen segment, which is then scaled. For the first pair with t = 0.5
    // it is (-1.25, 2.5, 0); a scale of 2 makes (-2.5, 5, 0).
    const V offset = Scaled(mech::Add(corner[0], mech::Sub(corner[1], corner[0]), t), v.Get(mf_OffsetScale));
    const V centreAt = enemy::PosOf(centre);
    const V base = mech::Add(centreAt, offset);
    OBJ_tdst_GameObject* target = v.Object(mo_Target);
    V d = target ? mech::Sub(enemy::PosOf(target), centreAt) : V{};
    d = AI_EvalFunc_MATHNormalizeVector_C(&d);
    // A target at the centre gives no direction: the centre's back is taken.
    if (!target || AI_EvalFunc_MATHIsNullVector_C(&d)) d = Scaled(enemy::SightOf(centre), -1.0f);
    // From the base point the spot goes out along d by the distance. With the centre at (0, 0, 0),
    // the target at (0, 10, 0), an offset of (-1.25, 2.5, 0) and a distance of 20 it is (-1.25,
    // 22.5, 1).
    V spot = mech::Add(mech::Add(base, d, v.Get(mf_Distance)), V{0, 0, 1});
    // The target's height replaces the one-unit lift, which therefore counts only without a
    // target.
    if (target) spot.z = enemy::PosOf(target).z;
    const V sight = Scaled(d, -1.0f), up{0, 0, 1};
    AI_EvalFunc_OBJSetPos_C(actor, &spot);
    AI_EvalFunc_OBJSetSightUp_C(actor, &sight, &up);
    const int32_t launched = FirstEmpty(v, mao_Launched);
    if (launched < 0)
    {
        enemy::Report(kModel, "Every launched slot is taken: no launch", self);
        return;
    }
    // Moving the reference keeps each copy in one list at a time: Recall looks only at launched
    // copies, the pick above only at pooled ones.
    v.Set(mao_Launched, launched, v.Get(mao_Pool, from));
    v.Set(mao_Pool, from, 0u);
    // The message carries the base point beside the centre, not the spot where the actor was
    // placed.
    IO_ActorLauncher_fnv_SendLaunch(self, actor, kLaunchA, kLaunchB, base);
}
}  // namespace

void IO_ActorLauncher_fnv_SendLaunch(OBJ_tdst_GameObject* launcher, OBJ_tdst_GameObject* actor, float a, float b,
                                     const MATH_tdst_Vector& base)
{
    Launcher l(launcher);
    if (!l || !actor) return;
    AI2C_ScopedTarget scope(launcher);
    const Vars& v = l.V();
    AI_tdst_Message m{};
    m.ul_Sender = enemy::RefOf(launcher);
    m.af_Vector1[0] = v.Get(mf_MessageX);
    m.af_Vector1[1] = v.Get(mf_MessageY);
    m.af_Vector2[0] = base.x;
    m.af_Vector2[1] = base.y;
    m.af_Vector2[2] = base.z;
    m.f_Float1 = a;
    m.f_Float2 = b;
    m.l_Int1 = kLaunchCode;
    m.l_Int2 = 3;
    m.l_Id = mech::kEventId;
    AI_EvalFunc_MSGSend_C(actor, &m);
}

int IO_ActorLauncher_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Launcher l(self);
    if (!l) return AI_Cl_CompiledDone;
    Vars& v = l.V();
    if (!v.Object(mo_Centre)) v.Set(mo_Centre, enemy::RefOf(AI_EvalFunc_AIGetMainActor_C(0)));
    // The last launch is dated back by up to 1.5 seconds, so launchers started together need not
    // fire in step. At a rate of 0.5 (a period of 2 seconds) a shift of 1.2 leaves a first wait of
    // 0.8.
    if (v.Get(mb_RunFromStart)) Start(v, mech::Now() - AI_EvalFunc_MATHRandFloat_C(0.0f, kStaggerMax));
    if (AI_tdst_Function* destroy = g_Keys.Function(kDestroy))
        AI_EvalFunc_AIRegisterEvent_C(self, self, mech::kRemovalEvent, destroy);
    else
        enemy::ReportMissing(kModel, kDestroyKey);
    mech::ToSlot(0, g_Keys.Function(kMessageTrack));
    return AI_Cl_CompiledDone;
}

int IO_ActorLauncher_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Launcher l(self);
    if (!l) return AI_Cl_CompiledDone;
    Vars& v = l.V();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == 110)
        {
            // While a stop is pending mb_Running is still 1, so a 110 that comes before the loop
            // has run is dropped and the stop goes ahead.
            if (!v.Get(mb_Running) && !v.Get(mb_Disabled)) Start(v, mech::Now());
        }
        else if (m.l_Id == 111 || m.l_Id == 104)
        {
            // Only a request: the loop clears both flags and its own slot on its next run.
            if (v.Get(mb_Running)) v.Set(mb_StopAsked, 1);
            if (m.l_Id == 104) v.Set(mb_Disabled, 1);
        }
        else if (m.l_Id == 7 && (m.l_Int1 == 2 || m.l_Int1 == 3))
            AI_EvalFunc_MSGClearAll_C(self);
        else if (m.l_Id == 7 && m.l_Int1 == 5)
        {
            const int32_t status = IO_ActorLauncher_DestroyCopies();
            AI_EvalFunc_AIUnregisterEvent_C(self, self, mech::kRemovalEvent, g_Keys.Function(kDestroy));
            if (status != AI_Cl_CompiledDone) return status;
        }
    }
    return AI_Cl_CompiledDone;
}

int IO_ActorLauncher_DestroyCopies()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Launcher l(self);
    if (!l) return AI_Cl_CompiledDone;
    Vars& v = l.V();
    for (const Words<VarType::Obj> slots : {mao_Launched, mao_Pool})
        for (int32_t s = 0; s < kCopies; ++s)
        {
            OBJ_tdst_GameObject* copy = Copy(v, slots, s);
            if (!copy) continue;
            AI_EvalFunc_OBJDetachFromFather_C(copy);
            const int32_t status = AI_EvalFunc_OBJ_Destroy_C(copy);
            // Slots already handled are 0 by now, so another run goes on with the copies still
            // listed.
            if (status != AI_Cl_CompiledDone) return status;
            v.Set(slots, s, 0u);
        }
    return AI_Cl_CompiledDone;
}

int IO_ActorLauncher_Loop()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Launcher l(self);
    if (!l) return AI_Cl_CompiledDone;
    Vars& v = l.V();
    if (v.Get(mb_StopAsked))
    {
        // A stop returns before Recall, so copies still in play stay in the launched list until
        // the launcher runs again.
        v.Set(mb_StopAsked, 0);
        v.Set(mb_Running, 0);
        AI_EvalFunc_AITrackClear_C(2);
        return AI_Cl_CompiledDone;
    }
    Recall(self, v);
    // A rate of 0 (or below) never launches.
    const float rate = v.Get(mf_Rate);
    // A rate of 0.5 gives a period of 2 seconds. One run makes at most one launch, however much
    // time has passed, since Launch sets the last launch time to now.
    if (rate > 0.0f && mech::Now() - v.Get(mf_LastLaunchTime) >= 1.0f / rate) Launch(self, v);
    return AI_Cl_CompiledDone;
}
