// A rotating follower: a wheel, drum or turntable a lever turns through
// message 213 (a delta, or the lever's position as a fraction), by its gear
// ratio and within its limits. Its angle and flags live in the factory
// record of its owner key.

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/RotatingFollowerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOManagerProcs.h"

using namespace encounters::mechanisms;
using namespace encounters::follower;

namespace
{
constexpr const char* kModel = "IO_RotatingFollower";
constexpr uint32_t kRemoveKey = 0x330009f2u;
// Radians per degree. Limits are set in degrees but compared with an angle in radians, so 90
// becomes about 1.571.
constexpr float kDegrees = 0.017453f;
constexpr const char* kNoKey = "The Owner's Key is not set. The object will not be where it is currently, but will be "
                               "replace to it's original position";
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kRemoveKey});

void SetFlags(OBJ_tdst_GameObject* o, Vars& v, int32_t flags)
{
    TraceWord(o, kModel, "mi_TurnFlags", v.Get(mi_TurnFlags), flags);
    v.Set(mi_TurnFlags, flags);
}

// Takes the angle already stored by the caller, holds it within the limits, updates the flags to
// match and turns the object. delta serves only to decide whether the follower counts as turning.
void Turned(OBJ_tdst_GameObject* o, Vars& v, float delta)
{
    const float upper = v.Get(mf_MaxAngle), lower = v.Get(mf_MinAngle);
    int32_t flags = v.Get(mi_TurnFlags);
    // Two zero limits mean free turning, so the angle is not clamped.
    if (upper != 0.0f || lower != 0.0f)
    {
        // With limits -1 and 2, an angle of 2.4 becomes 2; the upper flag is then set and the
        // turning flag cleared.
        const float angle = std::fmin(std::fmax(v.Get(mf_Angle), lower), upper);
        v.Set(mf_Angle, angle);
        // A limit of 0 still stops the angle but sets no flag, because the flag also needs a limit
        // above 0, or below 0 for the lower one.
        flags = (upper > 0.0f && angle >= upper) ? flags | kAtUpper : flags & ~kAtUpper;
        flags = (lower < 0.0f && angle <= lower) ? flags | kAtLower : flags & ~kAtLower;
    }
    flags = (std::fabs(delta) < 1e-4f || (flags & (kAtUpper | kAtLower))) ? flags & ~kTurning : flags | kTurning;
    SetFlags(o, v, flags);
    // Turns from the sight direction taken at Init by the whole angle, not from the present pose
    // by a step, so rounding errors do not add up.
    OrientAbout(o, v.Get(mv_BaseSight), v.Get(mf_Angle));
}
}  // namespace

int IO_RotatingFollower_Trk_Messages()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // Tested after the take, so the queue still empties when the block is invalid.
        if (!v.Valid()) continue;
        if (m.l_Id == 213)
        {
            float delta = 0.0f;
            // A value that is not finite counts as 0, which keeps it out of the stored angle.
            const float value = std::isfinite(m.f_Float1) ? m.f_Float1 : 0.0f;
            const float before = v.Get(mf_Angle);
            if (m.l_Int1 == 3)
            {
                delta = value;
                // Mode 3 adds to the present angle: with a gear ratio of 0.5, a delta of 0.2 turns
                // it 0.1 further.
                v.Set(mf_Angle, before + v.Get(mf_Ratio) * delta);
            }
            else if (m.l_Int1 == 1)
            {
                // Mode 1 sets the angle outright. With limits 0 and 2, a fraction of 0.25 picks
                // 0.5, and a gear ratio of 2 makes the angle 1; the previous angle plays no part.
                delta = v.Get(mf_MinAngle) + value * (v.Get(mf_MaxAngle) - v.Get(mf_MinAngle));
                v.Set(mf_Angle, v.Get(mf_Ratio) * delta);
            }
            else
                enemy::Report(kModel, "IO_RotatingFollower : Invalid follow mode", self);
            // Even finite factors can overflow when multiplied, so the previous angle is put back
            // in that case.
            if (!std::isfinite(v.Get(mf_Angle))) v.Set(mf_Angle, before);
            TraceWord(self, kModel, "mf_Angle", before, v.Get(mf_Angle));
            Turned(self, v, delta);
        }
        else if (m.l_Id == 7 && m.l_Int1 == 1)
            IO_RotatingFollower_fnv_SaveState(self);
        else if (m.l_Id == 7 && m.l_Int1 == 5)
        {
            enemy::Report(kModel, "IO_RotatingFollower : reset", self);
            AI_tdst_Function* removal = g_Keys.Function(0);
            // Unregistered before the direct call below, so that the event does not run the same
            // function again later.
            if (removal) AI_EvalFunc_AIUnregisterEvent_C(self, self, kRemovalEvent, removal);
            const int status = AI_EvalFunc_AIExecute_C(removal);
            // Any status other than 1000 is passed up at once, and messages still queued stay
            // there for a later run.
            if (status != 1000) return status;
        }
    }
    return AI_Cl_CompiledDone;
}

int IO_RotatingFollower_Init()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    AI_EvalFunc_MSGEnable_C(self);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Has to be read before OrientAbout turns the object, because every angle is applied relative
    // to this direction.
    v.Set(mv_BaseSight, enemy::SightOf(self));
    if (v.Get(mf_MaxAngle) < 0.0f) enemy::Report(kModel, "IO_RotatingFollower : the upper limit is negative", self);
    if (v.Get(mf_MinAngle) > 0.0f) enemy::Report(kModel, "IO_RotatingFollower : the lower limit is positive", self);
    // The limits are overwritten in place, so this conversion must run only once on a given set of
    // values.
    v.Set(mf_MaxAngle, v.Get(mf_MaxAngle) * kDegrees);
    v.Set(mf_MinAngle, v.Get(mf_MinAngle) * kDegrees);
    // Restored before the object is turned, so that the next call already shows the saved angle.
    // Without a record the angle variable keeps its value.
    IO_RotatingFollower_fnv_RestoreState(self);
    OrientAbout(self, v.Get(mv_BaseSight), v.Get(mf_Angle));
    if (AI_tdst_Function* removal = g_Keys.Function(0))
        AI_EvalFunc_AIRegisterEvent_C(self, self, kRemovalEvent, removal);
    return AI_Cl_CompiledDone;
}

int IO_RotatingFollower_OnRemove()
{
    OBJ_tdst_GameObject* self = Self();
    if (RegistryOpen()) IO_Manager_fnv_RemoveObject(Registry(), 2, self);
    IO_RotatingFollower_fnv_SaveState(self);
    return AI_Cl_CompiledDone;
}

// Stores the flags as the record's integer and the angle in the x of its position; y and z are
// filler. Without an owner key it reports the problem and stores nothing.
void IO_RotatingFollower_fnv_SaveState(OBJ_tdst_GameObject* object)
{
    Vars v(AI_InstanceOfObject(object));
    if (!object || !v.Valid()) return;
    AI2C_ScopedTarget scope(object);
    if (v.Get(mk_owner) == -1)
    {
        enemy::Report("IO_RotatingFollower_fnv_SaveState", kNoKey, object);
        return;
    }
    if (!AI_EvalFunc_FACTLoadKey_C(v.Get(mk_owner))) AI_EvalFunc_FACTInitKey_C(v.Get(mk_owner));
    AI_EvalFunc_FACTSetInteger_C(v.Get(mi_TurnFlags));
    const V stored{v.Get(mf_Angle), 0.0f, 0.0f};
    AI_EvalFunc_FACTSetPosition_C(&stored);
}

void IO_RotatingFollower_fnv_RestoreState(OBJ_tdst_GameObject* object)
{
    Vars v(AI_InstanceOfObject(object));
    if (!object || !v.Valid()) return;
    AI2C_ScopedTarget scope(object);
    if (v.Get(mk_owner) == -1)
    {
        enemy::Report("IO_RotatingFollower_fnv_RestoreState", kNoKey, object);
        return;
    }
    // No record, or one without an integer, means nothing was saved, and the variables stay as
    // they are.
    if (!AI_EvalFunc_FACTLoadKey_C(v.Get(mk_owner)) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return;
    // Keeps only the three known flags, so other bits in the record can't reach the follower.
    v.Set(mi_TurnFlags, AI_EvalFunc_FACTGetInteger_C() & (kTurning | kAtUpper | kAtLower));
    if (AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryPosition))
    {
        const float angle = AI_EvalFunc_FACTGetPosition_C().x;
        // A stored angle that is not finite is ignored and the present one kept.
        if (std::isfinite(angle)) v.Set(mf_Angle, angle);
    }
}
