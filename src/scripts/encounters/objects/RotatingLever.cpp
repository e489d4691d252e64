// A rotating lever: the hero grabs it and turns it about the vertical,
// freely between its limits or from notch to notch a quarter turn apart.
// Reaching a limit, stopping at a notch, starting a turn, holding and
// letting go send events to its targets (each after its delay) and notices
// to the registry's listeners; each turn the hero drives moves its
// followers (message 213). Its flags, angle and notch live in the factory
// record of its owner key.

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/SCRmodelTarget.h"
#include "scripts/encounters/objects/BoxProcs.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLmoonRod.h"
#include "scripts/objects/IOManagerProcs.h"

using namespace encounters::mechanisms;

namespace encounters::lever
{
namespace
{
// Passed as the model name to the trace, report and send helpers.
constexpr const char* kModel = "IO_RotatingLever";
constexpr uint32_t kMessagesKey = 0x0a000694u, kRemoveKey = 0x0a000698u, kWatchKey = 0x33000b5bu,
                   kHoldKey = 0x70005db1u;
// The content's limits are multiplied by kDegrees once, in the set-up: 90 becomes about 1.5708,
// the same as kQuarter, the distance between two notches.
constexpr float kDegrees = 0.017453f, kQuarter = 1.570796f;
constexpr int32_t kWatchSlot = 2, kHoldSlot = 3, kLeverType = 2;
constexpr const char* kNoKey = "The Owner's Key is not set. The object will not be where it is currently, but will be "
                               "replace to it's original position";
/// Flags a restore brings back: a grip or a turn belongs to the hero who held the lever then.
constexpr int32_t kRestoredFlags = kAtNotch | kAtUpper | kAtLower | kLocked;

// The order must match KeyIndex below, because functions are looked up here by position.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessagesKey}, enemy::KeyRef{'\'', kRemoveKey},
                          enemy::KeyRef{'\'', kWatchKey}, enemy::KeyRef{'\'', kHoldKey});
enum KeyIndex : size_t
{
    kMessages,
    kRemove,
    kWatch,
    kHold,
};

/// The lever of a procedure: its variables with the lever made current.
using Lever = scripts::LayoutTarget<Vars>;

// Clears before it sets, so a bit named in both masks ends up set. Flag changes outside the
// restore go through here, which keeps the trace complete.
void SetFlags(OBJ_tdst_GameObject* o, Vars& v, int32_t set, int32_t clear)
{
    const int32_t before = v.Get(mi_Flags);
    v.Set(mi_Flags, (before & ~clear) | set);
    TraceWord(o, kModel, "mi_Flags", before, v.Get(mi_Flags));
}

// True when at least one of the bits is set, not only when all are; the turn start test relies on
// this to ask for "at some stop".
bool Has(const Vars& v, int32_t bits)
{
    return (v.Get(mi_Flags) & bits) != 0;
}

void Sound(OBJ_tdst_GameObject* o, const Vars& v, Var<VarType::I32> sound)
{
    Play(o, v.Get(mi_SoundKind), v.Get(sound));
}

// Two limits of 0 mean a lever that turns freely without end, not one that is fixed at 0.
bool HasLimit(const Vars& v)
{
    return v.Get(mf_MaxAngle) > 0.0f || v.Get(mf_MinAngle) < 0.0f;
}

// An empty entry gives null without a lookup.
OBJ_tdst_GameObject* Entry(const Vars& v, Arr<VarType::Obj> a, int32_t i)
{
    const uint32_t ref = v.Get(a, i);
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

/// Entries from 0 up to the first empty one.
int32_t CountOf(const Vars& v, Arr<VarType::Obj> a, int32_t most)
{
    // A gap ends the list: with entries at 0, 1 and 3 the count is 2, and the entry at 3 is never
    // served.
    int32_t n = 0;
    while (n < most && v.Get(a, n) != 0) ++n;
    return n;
}

// Starts from the stored rest sight each time instead of turning the current sight further, so
// rounding errors don't add up over many small steps.
void Orient(OBJ_tdst_GameObject* o, const Vars& v)
{
    OrientAbout(o, v.Get(mv_RefSight), v.Get(mf_Angle));
}

// Zero counts as positive, so callers always get a direction.
int32_t SignOf(float x)
{
    return x < 0.0f ? -1 : 1;
}

// The trace comes first, while the old angle can still be read.
void SetAngle(OBJ_tdst_GameObject* o, Vars& v, float angle)
{
    TraceWord(o, kModel, "mf_Angle", v.Get(mf_Angle), angle);
    v.Set(mf_Angle, angle);
}

/// Follows a leader: the delta of mode 3, or the way to the fraction's
/// angle of mode 1; any other mode (or a value that is not a number) turns by 0.
void Follow(OBJ_tdst_GameObject* o, Vars& v, const AI_tdst_Message& m)
{
    // Mode 1 example: limits -1 and 1, fraction 0.25 and angle 0 give -1 + 2 * 0.25 - 0 = -0.5. A
    // leader sends fraction 0 at its upper limit, which takes the lever that follows to its lower
    // one.
    float delta = 0.0f;
    if (m.l_Int1 == 3)
        delta = m.f_Float1;
    else if (m.l_Int1 == 1)
        delta = v.Get(mf_MinAngle) + (v.Get(mf_MaxAngle) - v.Get(mf_MinAngle)) * m.f_Float1 - v.Get(mf_Angle);
    else
        enemy::Report("IO_RotatingLever", "IO_RotatingLever : Invalid follow mode", o);
    if (!std::isfinite(delta)) delta = 0.0f;
    // The applied part is not needed here. Notify is 0, so a lever that is led does not pass the
    // turn on to followers of its own.
    float applied = 0.0f;
    IO_RotatingLever_fnf_Turn(o, &applied, delta, 0);
}
}  // namespace
}  // namespace encounters::lever

using namespace encounters::lever;

// ---------------------------------------------------------------- registered functions

int IO_RotatingLever_Setup()
{
    // The order matters: limits become radians before the restored angle, already in radians, is
    // compared with them, and the rest sight is read before Orient turns the lever away from it.
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    AI_EvalFunc_MSGEnable_C(self);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    if (v.Get(mf_MaxAngle) < 0.0f) enemy::Report(kModel, "IO_RotatingLever : the upper limit is negative", self);
    if (v.Get(mf_MinAngle) > 0.0f) enemy::Report(kModel, "IO_RotatingLever : the lower limit is positive", self);
    if (!v.Get(mb_DeltaMode) && v.Get(mf_MaxAngle) <= 0.0f && v.Get(mf_MinAngle) >= 0.0f)
        enemy::Report(kModel, "IO_RotatingLever : a lever without limits cannot drive followers by fraction", self);
    // Converted in place, so this must run only once on a given set of variables; a second pass
    // would shrink 1.5708 to about 0.0274.
    v.Set(mf_MaxAngle, v.Get(mf_MaxAngle) * kDegrees);
    v.Set(mf_MinAngle, v.Get(mf_MinAngle) * kDegrees);
    v.Set(mv_RefSight, enemy::SightOf(self));
    v.Set(mi_FollowerCount, CountOf(v, mao_Followers, kFollowers));
    v.Set(mi_TargetCount, CountOf(v, mao_Targets, kTargets));
    IO_RotatingLever_fnv_RestoreState(self);
    if (HasLimit(v))
    {
        // Exact comparison works because a turn that reaches a limit stores the limit itself as
        // the angle. Setting the flag here makes the lever count as already arrived: with limits 0
        // and 90 and angle 0, a first push downward sends no lower event.
        if (v.Get(mf_Angle) == v.Get(mf_MaxAngle)) SetFlags(self, v, kAtUpper, 0);
        if (v.Get(mf_Angle) == v.Get(mf_MinAngle)) SetFlags(self, v, kAtLower, 0);
    }
    Orient(self, v);
    if (AI_tdst_Function* removal = g_Keys.Function(kRemove))
        AI_EvalFunc_AIRegisterEvent_C(self, self, kRemovalEvent, removal);
    return AI_Cl_CompiledDone;
}

int IO_RotatingLever_Register()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (v.Valid() && v.Get(mb_Register) == 1)
    {
        // The type given here must be the one OnRemove passes when it takes the lever out again.
        IO_Manager_fnv_AddObject(Registry(), kLeverType, self);
        IO_Manager_fnv_SetObjectKey(Registry(), self, v.Get(mi_Key));
    }
    if (AI_tdst_Function* removal = g_Keys.Function(kRemove))
    {
        // Registered once: the set-up registered it already.
        AI_EvalFunc_AIUnregisterEvent_C(self, self, kRemovalEvent, removal);
        AI_EvalFunc_AIRegisterEvent_C(self, self, kRemovalEvent, removal);
    }
    return AI_Cl_CompiledDone;
}

int IO_RotatingLever_Trk_Messages()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // Copied, so handling the message does not depend on its place in the queue. With invalid
        // variables the loop still empties the queue.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (!v.Valid()) continue;
        if (m.l_Id == 213)
            Follow(self, v, m);
        else if (m.l_Id == 110)
            SetFlags(self, v, 0, kLocked);
        else if (m.l_Id == 111)
            SetFlags(self, v, kLocked, 0);
        else if (m.l_Id == 7 && m.l_Int1 == 1)
            IO_RotatingLever_fnv_SaveState(self);
        else if (m.l_Id == 7 && m.l_Int1 == 5)
        {
            enemy::Report(kModel, "IO_RotatingLever : reset", self);
            AI_tdst_Function* removal = g_Keys.Function(kRemove);
            // Unregistered before it is run by hand below, so that the removal event does not run
            // the same function again.
            if (removal) AI_EvalFunc_AIUnregisterEvent_C(self, self, kRemovalEvent, removal);
            const int status = AI_EvalFunc_AIExecute_C(removal);
            // Any status but 1000 ends the procedure at once and leaves the remaining messages
            // unread.
            if (status != 1000) return status;
        }
    }
    return AI_Cl_CompiledDone;
}

int IO_RotatingLever_OnRemove()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    // Only the registry calls depend on the registry being open; the state is saved in either
    // case.
    if (RegistryOpen())
    {
        if (v.Valid() && v.Get(mb_Register) == 1) IO_Manager_fnv_RemoveObject(Registry(), kLeverType, self);
        IO_Manager_fnv_ClearObjectKey(Registry(), self);
    }
    IO_RotatingLever_fnv_SaveState(self);
    return AI_Cl_CompiledDone;
}

// Ends a turn when the lever no longer moves. Turn writes mf_AppliedAngle and this watcher sets it
// back to 0 after looking, so finding 0 on the next run means that no turn, or one held fully by a
// limit, came in between. A notch ends the turn without that wait.
int IO_RotatingLever_Trk_TurnWatch()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    if (v.Get(mf_AppliedAngle) == 0.0f || Has(v, kAtNotch))
    {
        if (Has(v, kTurning)) Sound(self, v, mk_SoundStop);
        IO_RotatingLever_fnv_NotifyTargets(self, 2);
        // Until this bit is cleared, Turn keeps pulling the lever back to the notch it reached;
        // clearing it lets the next push choose a new notch.
        SetFlags(self, v, 0, kTurning);
        AI_EvalFunc_AITrackCurClear_C();
    }
    v.Set(mf_AppliedAngle, 0.0f);
    return AI_Cl_CompiledDone;
}

int IO_RotatingLever_Trk_HoldTimer()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Sends the hold event once and then removes itself. Release reads the presence of this track
    // as "hold not sent yet".
    if (Now() - v.Get(mf_GrabTime) >= v.Get(mf_HoldDelay))
    {
        IO_RotatingLever_fnv_SendToTargets(self, 260);
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- procedures

void IO_RotatingLever_fnf_GetGrabDistance(OBJ_tdst_GameObject* lever, float* out)
{
    *out = 1.0f;
    // The 1.0 set above remains the answer for an object that is no lever and for a type outside 0
    // to 2.
    Lever l(lever);
    if (!l) return;
    const int32_t type = l.V().Get(mi_LeverType);
    if (type >= 0 && type <= 2)
        *out = 1.2f;
    else
        enemy::Report("IO_RotatingLever_fnf_GetGrabDistance", "Invalid lever type", lever);
}

// Answers 1 only to the first grip; a lever already held answers 0 and stays as it is. The lock is
// not tested, so a locked lever can be held though GetTurnStep gives it no step.
void IO_RotatingLever_fnb_Grab(OBJ_tdst_GameObject* lever, int32_t* out)
{
    *out = 0;
    Lever l(lever);
    if (!l || Has(l.V(), kGrabbed)) return;
    Vars& v = l.V();
    // Dropping kTurning makes the next Turn count as a new start, with its own notch, sound and
    // message.
    SetFlags(lever, v, kGrabbed, kTurning);
    if (v.Get(mb_HoldMessages))
    {
        if (v.Get(mf_HoldDelay) <= 0.0f)
            IO_RotatingLever_fnv_SendToTargets(lever, 260);
        else
        {
            // The time is stored before the timer starts, since the timer measures from it on its
            // first run.
            v.Set(mf_GrabTime, Now());
            ToSlot(kHoldSlot, g_Keys.Function(kHold));
        }
    }
    *out = 1;
}

// Puts the actor at the given distance along the lever's sight, on the side it already stands, and
// offset to the side, facing the sight line. Example: lever at (0, 0) with sight (1, 0), actor at
// (-2, 0.5), distance 1.2, offset 0.4. The nearest point on the line is (-2, 0), the step toward
// it (0, -0.4), and the actor ends at (-1.2, 0.4).
void IO_RotatingLever_fnv_PlaceActor(OBJ_tdst_GameObject* lever, OBJ_tdst_GameObject* actor, float distance,
                                     float offset)
{
    Lever l(lever);
    if (!l || !actor) return;
    const V a = enemy::PosOf(actor);
    V at = enemy::PosOf(lever);
    // Taking the actor's height makes the work flat and leaves the actor at the height it had.
    at.z = a.z;
    V s = enemy::SightOf(lever);
    s.z = 0.0f;
    const float sn = Length(s);
    // A vertical sight has no direction on the ground to line up with, so the actor is not moved.
    if (sn <= 0.0f) return;
    s = {s.x / sn, s.y / sn, 0.0f};
    const V rel = Sub(a, at);
    const float along = rel.x * s.x + rel.y * s.y;
    const V c = Add(at, s, along);
    // Toward the actor's side of the lever along its sight.
    const V out = along < 0.0f ? V{-s.x, -s.y, 0.0f} : s;
    V face = Sub(c, a);
    face.z = 0.0f;
    const float fn = Length(face);
    const V step = fn > 0.0f ? V{face.x / fn * offset, face.y / fn * offset, 0.0f} : V{0, 0, 0};
    const V to = Sub(Add(at, out, distance), step);
    if (!Finite(to)) return;
    AI_EvalFunc_OBJSetPos_C(actor, &to);
    // An actor exactly on the line has no side to face from: it is placed on the line and keeps
    // its sight.
    if (fn > 0.0f)
    {
        const V up{0, 0, 1};
        AI_EvalFunc_OBJSetUpSight_C(actor, &up, &step);
    }
}

void IO_RotatingLever_fnf_GetTurnStep(OBJ_tdst_GameObject* lever, float* out, OBJ_tdst_GameObject* actor,
                                      float /*unused*/, int32_t direction)
{
    *out = 0.0f;
    Lever l(lever);
    if (!l) return;
    // Only reported: the angle below is then taken as 0, which counts as the positive side.
    if (!actor) enemy::Report("IO_RotatingLever_fnf_GetTurnStep", "IO_RotatingLever : Invalid Actor", lever);
    Vars& v = l.V();
    if (Has(v, kLocked)) return;
    const V up{0, 0, 1}, ls = enemy::SightOf(lever), as = enemy::SightOf(actor);
    const float theta = actor ? AI_EvalFunc_MATHSignedAngle_C(&ls, &as, &up) : 0.0f;
    // The rate is 0.5 per unit of frame time with notches and 0.75 without: a frame time of 0.04
    // gives a step of 0.02 or 0.03 radians.
    float step = AI_EvalFunc_TIMEGetFrameTime_C() * (v.Get(mb_Notched) == 1 ? 0.5f : 0.75f);
    const int32_t sigma = theta < 0.0f ? -1 : 1;
    // The same push turns the lever opposite ways depending on which side the actor faces it from.
    // On the positive side direction 1 gives a negative step; on the negative side it gives a
    // positive one.
    if ((sigma > 0 && direction == 1) || (sigma < 0 && direction != 1)) step = -step;
    *out = step;
}

// Refuses a locked lever and a direction that leads further into the limit it stands at. An angle
// of exactly 0 is allowed at either limit.
void IO_RotatingLever_fnb_CanTurn(OBJ_tdst_GameObject* lever, int32_t* out, const MATH_tdst_Vector& direction)
{
    *out = 0;
    Lever l(lever);
    if (!l || Has(l.V(), kLocked)) return;
    const V up{0, 0, 1}, s = enemy::SightOf(lever);
    const float phi = AI_EvalFunc_MATHSignedAngle_C(&direction, &s, &up);
    *out = (Has(l.V(), kAtUpper) && phi > 0.0f) || (Has(l.V(), kAtLower) && phi < 0.0f) ? 0 : 1;
}

// Moves the lever by delta radians and returns the part really turned, after notch and limits. The
// lock is not tested here: callers learn of it from GetTurnStep or CanTurn. A lock set on arrival
// by this very call therefore does not disturb the rest of it.
void IO_RotatingLever_fnf_Turn(OBJ_tdst_GameObject* lever, float* out, float delta, int32_t notify)
{
    *out = 0.0f;
    Lever l(lever);
    if (!l) return;
    Vars& v = l.V();
    if (!std::isfinite(delta)) delta = 0.0f;
    // Starts as the whole step and is reduced below. It must be written before the watcher starts,
    // which would take a 0 for a finished turn.
    v.Set(mf_AppliedAngle, delta);
    // 1. The step, stopped at the notch it runs to.
    if (v.Get(mb_Notched) == 1)
    {
        const int32_t m = SignOf(delta);
        if (!Has(v, kTurning))
        {
            SetFlags(lever, v, 0, kAtNotch);
            // From angle 0, a first step of 0.02 aims at notch 1.5708 and a step of -0.02 at
            // -1.5708.
            v.Set(mf_NotchAngle, v.Get(mf_Angle) + float(m) * kQuarter);
        }
        else if ((m == 1 && v.Get(mf_NotchAngle) < v.Get(mf_Angle)) ||
                 (m == -1 && v.Get(mf_NotchAngle) > v.Get(mf_Angle)))
            // Turned back mid-turn: the next notch that way, not a jump onto the one behind.
            v.Set(mf_NotchAngle, v.Get(mf_NotchAngle) + float(m) * kQuarter);
        // Example of turning back: at angle 0.3 on the way to 1.5708, a negative step has just
        // moved the notch to 0, so the lever runs back to where it started.
        SetAngle(lever, v, v.Get(mf_Angle) + delta);
        const float angle = v.Get(mf_Angle), notch = v.Get(mf_NotchAngle);
        if ((m == 1 && angle > notch) || (m == -1 && angle < notch))
        {
            Sound(lever, v, mk_SoundStop);
            SetFlags(lever, v, kAtNotch, 0);
            // Removes the overshoot. From 1.56 a step of 0.02 reaches 1.58, about 0.0092 past the
            // notch at 1.5708, so about 0.0108 was applied.
            v.Set(mf_AppliedAngle, m == 1 ? delta - (angle - notch) : delta + (notch - angle));
            SetAngle(lever, v, notch);
        }
    }
    else
        SetAngle(lever, v, v.Get(mf_Angle) + delta);
    // 2. The limits: the angle is clamped before the limit events go out, so
    // that the targets read the angle the lever stands at.
    if (HasLimit(v))
    {
        const float upper = v.Get(mf_MaxAngle), lower = v.Get(mf_MinAngle);
        bool upperEvent = false, lowerEvent = false;
        if (upper >= 0.0f && v.Get(mf_Angle) >= upper)
        {
            // Sound and event belong to the arrival, so the flag is read before it is set; pushing
            // on against the limit repeats neither.
            if (!Has(v, kAtUpper))
            {
                Sound(lever, v, mk_SoundUpper);
                upperEvent = true;
            }
            // With mi_LockOnArrival 1 the upper limit also locks the lever; the lower limit does
            // so with 2.
            SetFlags(lever, v, kAtUpper | (v.Get(mi_LockOnArrival) == 1 ? kLocked : 0), 0);
            // With upper 1.0, a step of 0.1 from 0.95 reaches 1.05, so 0.1 - 0.05 = 0.05 was
            // applied. A further push at the limit gives 0, which lets the watcher end the turn.
            v.Set(mf_AppliedAngle, delta - (v.Get(mf_Angle) - upper));
        }
        else
        {
            if (Has(v, kAtUpper)) Sound(lever, v, mk_SoundLeaveUpper);
            SetFlags(lever, v, 0, kAtUpper);
        }
        if (lower <= 0.0f && v.Get(mf_Angle) <= lower)
        {
            if (!Has(v, kAtLower))
            {
                Sound(lever, v, mk_SoundLower);
                lowerEvent = true;
            }
            SetFlags(lever, v, kAtLower | (v.Get(mi_LockOnArrival) == 2 ? kLocked : 0), 0);
            v.Set(mf_AppliedAngle, delta + (lower - v.Get(mf_Angle)));
        }
        else
        {
            if (Has(v, kAtLower)) Sound(lever, v, mk_SoundLeaveLower);
            SetFlags(lever, v, 0, kAtLower);
        }
        // A limit frozen on the far side of 0 (SetLimits(-1, -1) away from
        // the rest angle) escapes the tests above but still holds the angle:
        // what the clamp takes back was not applied either.
        const float unclamped = v.Get(mf_Angle), clamped = std::fmin(std::fmax(unclamped, lower), upper);
        const bool limitApplied = (upper >= 0.0f && unclamped >= upper) || (lower <= 0.0f && unclamped <= lower);
        if (!limitApplied && clamped != unclamped)
            v.Set(mf_AppliedAngle, v.Get(mf_AppliedAngle) + (clamped - unclamped));
        SetAngle(lever, v, clamped);
        if (upperEvent) IO_RotatingLever_fnv_NotifyTargets(lever, 0);
        if (lowerEvent) IO_RotatingLever_fnv_NotifyTargets(lever, 1);
    }
    Orient(lever, v);
    // 3. A turn starts.
    if (!Has(v, kAtNotch | kAtUpper | kAtLower))
    {
        if (!Has(v, kTurning))
        {
            const bool positive = SignOf(delta) == 1;
            Sound(lever, v, positive ? mk_SoundTurnPlus : mk_SoundTurnMinus);
            IO_RotatingLever_fnv_SendTurnMessage(lever, positive ? 239 : 240);
            // Started only with the first step of a turn; later steps keep it alive by writing the
            // applied angle.
            ToSlot(kWatchSlot, g_Keys.Function(kWatch));
        }
        SetFlags(lever, v, kTurning, 0);
    }
    // 4. The followers.
    if (notify != 0)
    {
        // By fraction, limits -1 and 1 at angle 0.5 send (1 - 0.5) / 2 = 0.25, counted from the
        // upper limit. By delta, ratio 2 and 0.05 applied send 0.1, so followers don't move for a
        // push that a limit swallowed.
        const float range = v.Get(mf_MaxAngle) - v.Get(mf_MinAngle);
        const bool deltaMode = v.Get(mb_DeltaMode) != 0;
        // A lever without limits has no fraction: its followers read 0.
        const float value = deltaMode ? v.Get(mf_DeltaRatio) * v.Get(mf_AppliedAngle)
                            : range != 0.0f ? (v.Get(mf_MaxAngle) - v.Get(mf_Angle)) / range
                                            : 0.0f;
        for (int32_t i = 0; i < v.Get(mi_FollowerCount) && i < kFollowers; ++i)
            SendTo(kModel, Entry(v, mao_Followers, i), Message(lever, 213, deltaMode ? 3 : 1, value));
    }
    *out = v.Get(mf_AppliedAngle);
}

void IO_RotatingLever_fnb_AtNotch(OBJ_tdst_GameObject* lever, int32_t* out)
{
    *out = 0;
    Lever l(lever);
    // Gives the flag's own bit, 4, and not 1: test for nonzero.
    if (l) *out = l.V().Get(mi_Flags) & kAtNotch;
}

// Answers 1 in every case, even for an object that is no lever.
void IO_RotatingLever_fnb_Release(OBJ_tdst_GameObject* lever, int32_t* out)
{
    *out = 1;
    Lever l(lever);
    if (!l) return;
    Vars& v = l.V();
    if (Has(v, kTurning))
    {
        Sound(lever, v, mk_SoundStop);
        IO_RotatingLever_fnv_NotifyTargets(lever, 2);
        // The turn has ended here: the watcher would end it a second time.
        if (AI_EvalFunc_AITrackIs_C(kWatchSlot, g_Keys.Function(kWatch))) AI_EvalFunc_AITrackClear_C(kWatchSlot);
    }
    // After the turn end above, which depends on kTurning still being set.
    SetFlags(lever, v, 0, kGrabbed | kTurning);
    if (v.Get(mb_HoldMessages))
    {
        // A timer still waiting means that the targets never heard of the hold: it is cancelled
        // and no let-go event follows. Otherwise 261 answers the 260 already sent.
        AI_tdst_Function* hold = g_Keys.Function(kHold);
        if (hold && AI_EvalFunc_AITrackIs_C(kHoldSlot, hold))
            AI_EvalFunc_AITrackClear_C(kHoldSlot);
        else
            IO_RotatingLever_fnv_SendToTargets(lever, 261);
    }
}

// Sets limits in radians relative to the present angle. A positive value is the distance still
// free on that side, a negative one freezes the side here, and 0 sets the limit to angle 0 itself.
// At angle 0.5, (1.0, -1) gives an upper limit of 1.5 and a lower one of 0.5; (0, 0) removes both
// limits.
void IO_RotatingLever_fnv_SetLimits(OBJ_tdst_GameObject* lever, float upper, float lower)
{
    Lever l(lever);
    if (!l || !std::isfinite(upper) || !std::isfinite(lower)) return;
    Vars& v = l.V();
    const float angle = v.Get(mf_Angle);
    // A frozen side is flagged as reached at once, so CanTurn refuses it before the next turn.
    if (upper < 0.0f)
        v.Set(mf_MaxAngle, angle), SetFlags(lever, v, kAtUpper, 0);
    else
        v.Set(mf_MaxAngle, upper == 0.0f ? 0.0f : angle + upper), SetFlags(lever, v, 0, kAtUpper);
    if (lower < 0.0f)
        v.Set(mf_MinAngle, angle), SetFlags(lever, v, kAtLower, 0);
    else
        v.Set(mf_MinAngle, lower == 0.0f ? 0.0f : angle - lower), SetFlags(lever, v, 0, kAtLower);
}

// Does the same as messages 111 (lock) and 110 (unlock).
void IO_RotatingLever_fnv_SetLocked(OBJ_tdst_GameObject* lever, int32_t on)
{
    Lever l(lever);
    if (l) SetFlags(lever, l.V(), on ? kLocked : 0, on ? 0 : kLocked);
}

// Kind 0 is the upper limit, 1 the lower, and any other value the end of a turn. Targets, codes
// and delays share one index, so their arrays must be kept in step.
void IO_RotatingLever_fnv_NotifyTargets(OBJ_tdst_GameObject* lever, int32_t kind)
{
    Lever l(lever);
    if (!l) return;
    Vars& v = l.V();
    const Arr<VarType::I32> codes = kind == 0 ? mai_UpperCodes : kind == 1 ? mai_LowerCodes : mai_TurnEndCodes;
    for (int32_t i = 0; i < v.Get(mi_TargetCount) && i < kTargets; ++i)
    {
        OBJ_tdst_GameObject* target = Entry(v, mao_Targets, i);
        if (!target) continue;
        // Without messages the target is called directly and at once, so its code and delay play
        // no part.
        if (v.Get(mb_SendMessages))
        {
            // Codes other than 1 and 2 name no event: nothing is sent.
            const int32_t event = EventOfCode(v.Get(codes, i));
            if (event) SendTo(kModel, target, Message(lever, kEventId, event, v.Get(mf_Angle)), v.Get(maf_TargetDelays, i));
        }
        else
            Puzzle_fnv_LeverStep(target, lever);
    }
    // Both limits share mi_Key, while a turn's end has its own key; -1 means no notice.
    const int32_t key = kind == 2 ? v.Get(mi_TurnEndKey) : v.Get(mi_Key);
    if (key != -1) Notice(kModel, lever, key);
}

// Sends one code to all counted targets: 260 and 261 for hold and let go, 239 and 240 for a turn's
// start. It does not look at mb_SendMessages; the callers test their own switches.
void IO_RotatingLever_fnv_SendToTargets(OBJ_tdst_GameObject* lever, int32_t code)
{
    Lever l(lever);
    if (!l) return;
    Vars& v = l.V();
    for (int32_t i = 0; i < v.Get(mi_TargetCount) && i < kTargets; ++i)
        SendTo(kModel, Entry(v, mao_Targets, i), Message(lever, kEventId, code), v.Get(maf_TargetDelays, i));
}

void IO_RotatingLever_fnv_SendTurnMessage(OBJ_tdst_GameObject* lever, int32_t code)
{
    Lever l(lever);
    if (l && l.V().Get(mb_TurnMessages)) IO_RotatingLever_fnv_SendToTargets(lever, code);
}

void IO_RotatingLever_fnv_SaveState(OBJ_tdst_GameObject* lever)
{
    Lever l(lever);
    if (!l) return;
    Vars& v = l.V();
    if (v.Get(mk_owner) == -1)
    {
        enemy::Report("IO_RotatingLever_fnv_SaveState", kNoKey, lever);
        return;
    }
    // Loads the record or creates it; the two writes below name no key and go to the record chosen
    // here.
    if (!AI_EvalFunc_FACTLoadKey_C(v.Get(mk_owner))) AI_EvalFunc_FACTInitKey_C(v.Get(mk_owner));
    AI_EvalFunc_FACTSetInteger_C(v.Get(mi_Flags));
    // The position field serves as storage: x holds the angle, y the notch. RestoreState must read
    // them back the same way.
    const V stored{v.Get(mf_Angle), v.Get(mf_NotchAngle), 0.0f};
    AI_EvalFunc_FACTSetPosition_C(&stored);
}

void IO_RotatingLever_fnv_RestoreState(OBJ_tdst_GameObject* lever)
{
    Lever l(lever);
    if (!l) return;
    Vars& v = l.V();
    if (v.Get(mk_owner) == -1)
    {
        enemy::Report("IO_RotatingLever_fnv_RestoreState", kNoKey, lever);
        return;
    }
    // Without a record the lever keeps the values it has.
    if (!AI_EvalFunc_FACTLoadKey_C(v.Get(mk_owner))) return;
    // All flags were saved, but kGrabbed and kTurning are masked out here; a restored kGrabbed
    // would make Grab refuse everyone.
    if (AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger))
        v.Set(mi_Flags, AI_EvalFunc_FACTGetInteger_C() & kRestoredFlags);
    if (AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryPosition))
    {
        const V stored = AI_EvalFunc_FACTGetPosition_C();
        // Both numbers must be finite, or neither is taken: a bad angle would spread into each
        // later turn.
        if (std::isfinite(stored.x) && std::isfinite(stored.y))
        {
            v.Set(mf_Angle, stored.x);
            v.Set(mf_NotchAngle, stored.y);
        }
    }
}

// ---------------------------------------------------------------- the hero's grip procedures

namespace
{
// Recognizes a lever by its model owning the message procedure, not by a name or type. The key set
// has a single entry, hence index 0.
bool IsLever(OBJ_tdst_GameObject* object)
{
    static auto keys = enemy::Keys(enemy::KeyRef{'\'', kMessagesKey});
    return object && enemy::ModelHasFunction(object, keys.Function(0));
}
}  // namespace

// Objects other than levers answer 0, the same as a lever that is already held.
int32_t IO_fnb_Grab(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* /*actor*/)
{
    int32_t out = 0;
    if (IsLever(object)) IO_RotatingLever_fnb_Grab(object, &out);
    return out;
}

void IO_fnb_ReleaseGrip(OBJ_tdst_GameObject* object)
{
    int32_t out = 0;
    if (IsLever(object)) IO_RotatingLever_fnb_Release(object, &out);
}

// Needs the test although ReleaseGrip repeats it, because anything that is no lever goes to the
// box procedure.
void IO_fnv_Release(OBJ_tdst_GameObject* object)
{
    // A lever lets go of its grip; the hero's other let-go objects are boxes,
    // which come to rest (or tip).
    if (IsLever(object)) IO_fnb_ReleaseGrip(object);
    else IO_Box_fnv_Released(object);
}

// Reads the word without asking IsLever, so its meaning depends on the object's model.
int32_t IO_fni_GetState(OBJ_tdst_GameObject* object)
{
    return enemy::WordOf(object, 4);
}
