// The object mover's model: initialisation of the targets (axes, angles,
// collisions, grid values), the activations, the move track, and the owner
// key's flag word (a bit per target that has started, the run count, the
// end).

#include "scripts/encounters/objects/MoverProcs.h"

#include <algorithm>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFrecorder.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/MoverVars.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/enemies/EnemyCommon.h"

using namespace objects::mover;
namespace mech = encounters::mechanisms;

namespace
{
constexpr const char* kModel = "IO_Mover";
constexpr uint32_t kMessageTrackKey = 0x3200111eu, kMoveTrackKey = 0x32001125u;
// Entry 0 is the message track and entry 1 the move track; the code below picks them by these
// positions.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessageTrackKey}, enemy::KeyRef{'\'', kMoveTrackKey});
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};
// Radians in one degree: 90 * 0.017453 gives about 1.5708.
constexpr float kDegrees = 0.017453f;
/// The flag word: bit 5 - i per started target, the run count, the end.
constexpr int32_t kRunOnce = 0x20000000, kRunTwice = 0x10000000, kEnded = 0x40000000, kTargetBits = 0x3fff;

// Ties an object to its variable block and tests false when the object is no mover, so each user
// checks it before calling V().
struct Mover : objects::ObjectTarget<Vars>
{
    explicit Mover(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(0), g_Check, kModel, "not a mover")
    {
    }
};

// Null for an empty slot. The loops skip such slots, so the targets need not fill the array from
// the front.
OBJ_tdst_GameObject* Target(const Vars& v, int32_t i)
{
    const uint32_t ref = v.Get(mao_Targets, i);
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// Slot 2 holding the move track is what counts as a run in progress; no separate flag is kept.
bool MoveRuns()
{
    AI_tdst_Function* move = g_Keys.Function(1);
    return move && AI_EvalFunc_AITrackIs_C(2, move);
}

void Collisions(OBJ_tdst_GameObject* o, bool on)
{
    AI_EvalFunc_COLChangeActiveCobs_C(o, on ? 0xff : 0, on ? 0 : 0xff);
}

/// Adds the value to every grid cell under the target's box at its place.
void AddUnder(OBJ_tdst_GameObject* o, int32_t value)
{
    // Without a navigation grid there is nothing to add to.
    if (AI_EvalFunc_GRIDGetAllGridsCount_C() <= 0) return;
    const MATH_tdst_Vector at = enemy::PosOf(o);
    // The box corners count as offsets from the object's position, so the rectangle follows the
    // target to where it stands at the time of the call.
    const MATH_tdst_Vector a = mech::Add(at, AI_EvalFunc_COLGetBVMin_C(o)), b = mech::Add(at, AI_EvalFunc_COLGetBVMax_C(o));
    AI_EvalFunc_GRIDAddRectValue_C(o, &a, &b, value);
}

// The sign gives the direction: -3 becomes (0, 0, -1). Code 0 or one beyond 3 either way returns
// keep, so an axis already in the variables stays.
MATH_tdst_Vector AxisOf(int32_t code, const MATH_tdst_Vector& keep)
{
    const float s = code < 0 ? -1.0f : 1.0f;
    switch (code < 0 ? -code : code)
    {
    case 1: return {s, 0, 0};
    case 2: return {0, s, 0};
    case 3: return {0, 0, s};
    default: return keep;
    }
}

MATH_tdst_Vector Scaled(const MATH_tdst_Vector& a, float k)
{
    return {a.x * k, a.y * k, a.z * k};
}

/// Every target with an object starts again from where it stands.
void Rearm(Vars& v)
{
    for (int32_t i = 0; i < kTargets; ++i)
        if (OBJ_tdst_GameObject* o = Target(v, i))
        {
            v.Set(mai_TargetState, i, kToStart);
            v.Set(maf_Progress, i, 0.0f);
            // The next slide counts from here, so a repeatable mover goes on from its last end:
            // with distance 2 it goes from 0 to 2, then from 2 to 4.
            v.Set(mav_StartPos, i, enemy::PosOf(o));
        }
}

/// One frame of target i's move; answers whether it has arrived.
bool Step(Vars& v, int32_t i, OBJ_tdst_GameObject* o)
{
    const float duration = v.Get(maf_Duration, i);
    // A zero or negative duration is an instant move.
    float b = duration > 0.0f ? (mech::Now() - v.Get(mf_StartTime)) / duration : 1.0f;
    // The last frame usually overshoots: a 2 second move seen after 2.1 seconds gives 1.05, cut to
    // 1 so that the target ends exactly on its goal.
    b = std::clamp(b, 0.0f, 1.0f);
    const MATH_tdst_Vector axis = v.Get(mav_Axis, i);
    switch (v.Get(mai_MoveType, i))
    {
    // A turn is applied as the difference from the last frame, because the rotation adds to the
    // present one. Going from 0.25 to 0.4 of a 1.5708 turn rotates by about 0.2356.
    case kTurn: AI_EvalFunc_OBJRotateAxis_C(o, &axis, (b - v.Get(maf_Progress, i)) * v.Get(maf_Angle, i)); break;
    case kSlide:
    {
        // A slide is worked out afresh from the start position in each frame, so rounding does not
        // build up. The axis is the target's own and is turned into world space before it is
        // added.
        const MATH_tdst_Vector local = Scaled(axis, b * v.Get(maf_Distance, i));
        const MATH_tdst_Vector at = mech::Add(v.Get(mav_StartPos, i), AI_EvalFunc_MATHLocalToWorldVector_C(o, &local));
        AI_EvalFunc_OBJSetPos_C(o, &at);
        AI_EvalFunc_COLSetZonesOffset_C(o, &at);
        break;
    }
    default: enemy::Report(kModel, "Move type is neither a slide nor a turn", o);
    }
    // Stored after the switch, since the turn above needs the previous fraction.
    v.Set(maf_Progress, i, b);
    if (b < 1.0f) return false;
    mech::Play(o, v.Get(mai_EndSoundKind, i), v.Get(mak_EndSound, i));
    if (v.Get(mai_GridFlagA, i) == 1) AddUnder(o, v.Get(mai_GridValueA, i));
    if (v.Get(mai_GridFlagB, i) == 1) AddUnder(o, v.Get(mai_GridValueB, i));
    // The move track skips arrived targets, so the end sound and the grid values come once per
    // run.
    v.Set(mai_TargetState, i, kArrived);
    return true;
}

// Codes 206 and 207 both start the same forward move; a deactivation does not run it backwards.
bool IsActivation(const AI_tdst_Message& m)
{
    return m.l_Id == 110 ||
           (m.l_Id == mech::kEventId && (m.l_Int1 == mech::kActivate || m.l_Int1 == mech::kDeactivate));
}
}  // namespace

void IO_Mover_fnv_SaveState(OBJ_tdst_GameObject* mover)
{
    Mover m(mover);
    if (!m) return;
    const Vars& v = m.V();
    const int32_t key = v.Get(mk_owner);
    if (key == -1)
    {
        enemy::Report(kModel, "The owner key is not set: the state is not saved", mover);
        return;
    }
    int32_t word = 0;
    // A target still moving counts as started. Target 0 takes bit 5 and target 4 bit 1, so targets
    // 0 and 1 together give 32 + 16 = 48.
    for (int32_t i = 0; i < kTargets; ++i)
        if (Target(v, i) && v.Get(mai_TargetState, i) != kToStart) word |= 1 << (5 - i);
    if (v.Get(mi_RunCount) == 1) word |= kRunOnce;
    if (v.Get(mi_RunCount) == 2) word |= kRunTwice;
    if (v.Get(mb_Finished)) word |= kEnded;
    // The key has to be loaded, or set up when it has no entry yet, before the integer is written.
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    AI_EvalFunc_FACTSetInteger_C(word);
}

// Needs IO_Mover_Init to have run, as it uses the built axes and the angles in radians. Without a
// key, a stored entry or an integer in it, the mover stays as initialised.
void IO_Mover_fnv_RestoreState(OBJ_tdst_GameObject* mover)
{
    Mover m(mover);
    if (!m) return;
    Vars& v = m.V();
    const int32_t key = v.Get(mk_owner);
    if (key == -1 || !AI_EvalFunc_FACTLoadKey_C(key) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return;
    const int32_t word = AI_EvalFunc_FACTGetInteger_C();
    v.Set(mb_Finished, (word & kEnded) ? 1 : 0);
    if (word & kRunOnce) v.Set(mi_RunCount, 1);
    else if (word & kRunTwice) v.Set(mi_RunCount, 2);
    if ((word & kTargetBits) == 0) return;
    for (int32_t i = kTargets - 1; i >= 0; --i)
    {
        OBJ_tdst_GameObject* o = Target(v, i);
        if (!o) continue;
        // Going back to the initial matrix first keeps the moves below from being added to a place
        // already moved. It happens before the bit test, so targets that had not started are put
        // back too.
        if (!v.Get(mb_KeepPlace)) OBJ_RestoreInitialMatrix(o);
        if (!(word & (1 << (5 - i)))) continue;
        const MATH_tdst_Vector axis = v.Get(mav_Axis, i);
        if (v.Get(mai_MoveType, i) == kSlide)
        {
            // The run count leaves out the first run, hence the + 1: a count of 2 with distance 3
            // puts the target 9 along its axis.
            MATH_tdst_Vector move = Scaled(axis, float(v.Get(mi_RunCount) + 1) * v.Get(maf_Distance, i));
            AI_EvalFunc_OBJMoveLocal_C(o, &move);
        }
        else if (v.Get(mai_MoveType, i) == kTurn)
            AI_EvalFunc_OBJRotateAxis_C(o, &axis, v.Get(maf_Angle, i));
        if (v.Get(mb_Repeatable) && v.Get(mb_Finished))
        {
            v.Set(maf_Progress, i, 0.0f);
            v.Set(mav_StartPos, i, enemy::PosOf(o));
        }
        // A move saved half way is completed here, not resumed.
        v.Set(mai_TargetState, i, kArrived);
        if (v.Get(mai_CollisionOnMove, i)) Collisions(o, true);
    }
}

int IO_Mover_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_AISetOrder_C(self, 64);
    AI_EvalFunc_MSGEnable_C(self);
    Mover m(self);
    if (!m) return AI_Cl_CompiledDone;
    Vars& v = m.V();
    if (v.Get(mk_owner) == -1) enemy::Report(kModel, "Setup fault: the owner key is not set", self);
    if (!AI_EvalFunc_OBJTestExtraFlags_C(self, 4096)) enemy::Report(kModel, "Setup fault: extra flag 4096", self);
    for (int32_t i = 0; i < kTargets; ++i)
    {
        OBJ_tdst_GameObject* o = Target(v, i);
        if (!o) continue;
        // Turning targets are checked for flag 512 and the others for 256. A missing flag is
        // reported and the set-up goes on.
        const int32_t flag = v.Get(mai_MoveType, i) == kTurn ? 512 : 256;
        if (!AI_EvalFunc_OBJTestExtraFlags_C(o, flag)) enemy::Report(kModel, "Setup fault: a target's extra flag", o);
        v.Set(mai_TargetState, i, kToStart);
        v.Set(maf_Progress, i, 0.0f);
        v.Set(mav_Axis, i, AxisOf(v.Get(mai_AxisCode, i), v.Get(mav_Axis, i)));
        v.Set(mav_StartPos, i, enemy::PosOf(o));
        // Converted in place, so this must run once per fresh variable block: a second pass would
        // shrink 1.5708 to about 0.0274.
        v.Set(maf_Angle, i, v.Get(maf_Angle, i) * kDegrees);
        // Collision stays off until an activation, or a restored move, turns it on again.
        if (v.Get(mai_CollisionOnMove, i)) Collisions(o, false);
        if (v.Get(mai_GridFlagA, i) == 1) AddUnder(o, v.Get(mai_GridValueA, i));
    }
    v.Set(mi_RunCount, 0);
    v.Set(mf_StartTime, 0.0f);
    return AI_Cl_CompiledDone;
}

int IO_Mover_Start()
{
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_OBJSetDesignFlags_C(self, mech::kDesignAtRest, 0);
    // Restored before the message track is set, so the first activation already sees the stored
    // end and run count.
    IO_Mover_fnv_RestoreState(self);
    mech::ToSlot(0, g_Keys.Function(0));
    return AI_Cl_CompiledDone;
}

int IO_Mover_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Mover m(self);
    if (!m) return AI_Cl_CompiledDone;
    Vars& v = m.V();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // Looked at without being taken, because an activation may have to stay in the queue.
        const AI_tdst_Message& last = *AI_EvalFunc_MSGGet_C(self, AI_EvalFunc_MSGCount_C(self) - 1);
        if (IsActivation(last))
        {
            // Rearming clears the finished flag, which would otherwise make the activation be
            // dropped further down.
            if (v.Get(mb_Repeatable) && v.Get(mb_Finished))
            {
                Rearm(v);
                v.Set(mi_RunCount, v.Get(mi_RunCount) + 1);
                v.Set(mb_Finished, 0);
            }
            // A repeatable mover keeps an activation during its run for the next one.
            if (v.Get(mb_Repeatable) && MoveRuns()) break;
        }
        // Copied out, as the message leaves the queue with this call.
        const AI_tdst_Message msg = *AI_EvalFunc_MSGTakeLast_C(self);
        if (IsActivation(msg))
        {
            // The activation is already taken, so a mover that is not repeatable loses those that
            // come during its run or after its end.
            if (v.Get(mb_Finished) || MoveRuns()) continue;
            // One start time serves all the targets; their durations alone decide when each
            // arrives.
            v.Set(mf_StartTime, mech::Now());
            for (int32_t i = 0; i < kTargets; ++i)
                if (OBJ_tdst_GameObject* o = Target(v, i); o && v.Get(mai_CollisionOnMove, i)) Collisions(o, true);
            AI_EvalFunc_OBJSetDesignFlags_C(self, 0, mech::kDesignAtRest);
            mech::ToSlot(2, g_Keys.Function(1));
        }
        else if (msg.l_Id == 7 && msg.l_Int1 == 1)
            IO_Mover_fnv_SaveState(self);
    }
    return AI_Cl_CompiledDone;
}

int IO_Mover_MoveTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Mover m(self);
    if (!m) return AI_Cl_CompiledDone;
    Vars& v = m.V();
    // Stays true when no target is left to move, so a mover without targets finishes on its first
    // frame.
    bool all = true;
    for (int32_t i = 0; i < kTargets; ++i)
    {
        OBJ_tdst_GameObject* o = Target(v, i);
        if (!o) continue;
        const int32_t state = v.Get(mai_TargetState, i);
        // The first frame plays the start sounds and moves nothing, so even a target with duration
        // 0 arrives one frame later.
        if (state == kToStart)
        {
            mech::Play(o, v.Get(mai_StartSoundKindA, i), v.Get(mak_StartSoundA, i));
            mech::Play(o, v.Get(mai_StartSoundKindB, i), v.Get(mak_StartSoundB, i));
            v.Set(mai_TargetState, i, kMoving);
            all = false;
        }
        else if (state != kArrived && !Step(v, i, o))
            all = false;
    }
    if (!all) return AI_Cl_CompiledDone;
    v.Set(mb_Finished, 1);
    AI_EvalFunc_OBJSetDesignFlags_C(self, mech::kDesignAtRest, 0);
    // Emptying slot 2 ends the run for MoveRuns(), which lets the message track take up an
    // activation it had kept waiting.
    AI_EvalFunc_AITrackClear_C(2);
    return AI_Cl_CompiledDone;
}

int IO_Mover_Save()
{
    IO_Mover_fnv_SaveState(mech::Self());
    return AI_Cl_CompiledDone;
}
