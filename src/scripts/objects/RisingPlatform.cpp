// The rising platform's model: set-up of the stops and the angle table, the
// activations and stop requests, and the run of its phases (turn and rise,
// the sinking loop, the final rise). Every lift and sink is four times the
// frame's own time.

#include "scripts/objects/RisingPlatformProcs.h"

#include <algorithm>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/objects/RisingPlatformVars.h"

using namespace objects::risingplatform;
namespace mech = encounters::mechanisms;

namespace
{
// Moves a platform and three stacked loop objects through a ride of four phases, one step per call
// of the run function. Set-up measures the stops, the loop's bottom and the platform's sight from
// the objects as placed, so it has to come before the first step. An activation puts the run
// function in slot 4, while a stop only raises a flag that the loop phase reads. Phase, angle and
// counters live in the object's variable block, which is how one call hands over to the next.
constexpr const char* kModel = "IO_RisingPlatform";
constexpr uint32_t kMessageTrackKey = 0x700001a3u, kRunKey = 0x700001a5u, kStopKey = 0x700001d7u;
// The order counts: Function(0) to Function(2) and Object(3) below pick these entries by position.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessageTrackKey}, enemy::KeyRef{'\'', kRunKey},
                          enemy::KeyRef{'\'', kStopKey}, enemy::KeyRef{'(', mech::kHeroObjectKey});
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};
// At 4 units of height per unit of time the first 70 take 17.5, so the half turn of 17 is over
// shortly before the first stop. The final rise covers 154 - 70 = 84 units in 21.
constexpr float kPi = 3.14159265f, kHalfTurnTime = 17.0f, kFirstRise = 70.0f, kFullRise = 154.0f;
constexpr float kLift = 4.0f, kLoopSpacing = 30.0f;
constexpr float kAngles[kTurnAngles] = {0.0f, 1.5708f, 3.14159f, 2.35619f};
constexpr int32_t kEffects = 2;
constexpr mech::V kUp{0, 0, 1};

struct Platform : objects::ObjectTarget<Vars>
{
    explicit Platform(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(0), g_Check, kModel, "not a rising platform")
    {
    }
};

OBJ_tdst_GameObject* Ref(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// Set when the ride starts and again for the final rise, cleared at both stops. Without a hero
// object the block is not valid and nothing is written.
void HeroFlag(int32_t on)
{
    OBJ_tdst_GameObject* hero = g_Keys.Object(3);
    hero::Vars h(hero ? AI_InstanceOfObject(hero) : nullptr);
    if (h.Valid()) h.Set(hero::b_KeepFather, on);
}

void PlayOn(OBJ_tdst_GameObject* self, int32_t sound)
{
    if (sound) AI_EvalFunc_SNDPlay_C(self, kEffects, sound);
}

bool IsRun(const AI_tdst_Message& m)
{
    return m.l_Id == 110 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kActivate);
}

bool IsStop(const AI_tdst_Message& m)
{
    return m.l_Id == 111 || m.l_Id == 104 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kDeactivate);
}

float ZOf(OBJ_tdst_GameObject* o)
{
    return enemy::PosOf(o).z;
}

/// Phase 2: the next loop object, once sunk to the bottom, goes back on
/// top; answers false when the loop ends instead.
bool Recycle(Vars& v, OBJ_tdst_GameObject* self)
{
    const int32_t i = std::clamp(v.Get(mi_LoopIndex), 0, kLoops - 1);
    OBJ_tdst_GameObject* loop = Ref(v.Get(mao_Loop, i));
    // An object still above the bottom needs no recycling yet. The answer is true so that the
    // caller goes on sinking the stack.
    if (!loop || ZOf(loop) > v.Get(mf_LoopBottom)) return true;
    if (v.Get(mb_StopAsked))
    {
        // The count goes up only when an object reaches the bottom. After a stop request the first
        // arrival finds 0 and is still recycled, the second finds 1 and starts the final rise.
        const int32_t passes = v.Get(mi_StopPasses);
        v.Set(mi_StopPasses, passes + 1);
        if (passes >= 1)
        {
            PlayOn(self, v.Get(mk_StartSound2));
            v.Set(mi_Phase, kFinalRise);
            HeroFlag(1);
            return false;
        }
    }
    AI_EvalFunc_OBJRotateAxis_C(loop, &kUp, v.Get(maf_TurnAngles, AI_EvalFunc_MATHRandInt_C(0, kTurnAngles)));
    // Adding 2 modulo 3 steps one back: for object 0 it gives 2, the one recycled just before and
    // so the top of the stack. If that one is not set, the object goes 30 above its own height
    // instead.
    OBJ_tdst_GameObject* previous = Ref(v.Get(mao_Loop, (i + 2) % kLoops));
    const mech::V top{v.Get(mf_PosX), v.Get(mf_PosY), (previous ? ZOf(previous) : ZOf(loop)) + kLoopSpacing};
    AI_EvalFunc_OBJSetPos_C(loop, &top);
    v.Set(mi_LoopIndex, (i + 1) % kLoops);
    return true;
}
}  // namespace

int IO_RisingPlatform_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Platform p(self);
    if (!p) return AI_Cl_CompiledDone;
    Vars& v = p.V();
    v.Set(mf_Angle, 0.0f);
    v.Set(mi_Phase, kStart);
    v.Set(mi_LoopIndex, 0);
    v.Set(mi_StopPasses, 0);
    v.Set(mf_HalfTurnTime, kHalfTurnTime);
    for (int32_t k = 0; k < kTurnAngles; ++k) v.Set(maf_TurnAngles, k, kAngles[k]);
    // The bottom is the height at which loop object 0 stands now. It therefore already counts as
    // sunk when the loop phase begins and is the first to go back on top.
    if (OBJ_tdst_GameObject* loop = Ref(v.Get(mao_Loop, 0))) v.Set(mf_LoopBottom, ZOf(loop));
    OBJ_tdst_GameObject* platform = Ref(v.Get(mo_Platform));
    if (platform)
    {
        const mech::V at = enemy::PosOf(platform);
        v.Set(mf_PosX, at.x);
        v.Set(mf_PosY, at.y);
        // Both stops are measured from the placed height: a platform placed at z = 10 stops at 80
        // and at 164.
        v.Set(mf_FirstStop, at.z + kFirstRise);
        v.Set(mf_FinalStop, at.z + kFullRise);
    }
    else
        enemy::Report(kModel, "No platform object is set", self);
    // Hidden and without its collision until the platform reaches the final stop, where both calls
    // are made the other way round.
    if (OBJ_tdst_GameObject* on = Ref(v.Get(mo_SwitchOn)))
    {
        AI_EvalFunc_OBJSetInactive_C(on, 1);
        AI_EvalFunc_COLChangeActiveCobs_C(on, 0, 0xff);
    }
    if (platform)
    {
        mech::V sight{0, 0, 0};
        // Kept because the end of the turn is set from this sight reversed, not from the sum of
        // the small turns.
        AI_EvalFunc_OBJGetSight_C(platform, &sight);
        v.Set(mv_Sight, sight);
    }
    AI_EvalFunc_MSGEnable_C(self);
    return AI_Cl_CompiledDone;
}

int IO_RisingPlatform_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Platform p(self);
    if (!p) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // The phase is not reset here, so a repeated activation carries on from the phase reached.
        // A stop that arrives while the platform still turns stays noted until the loop phase
        // looks at it.
        if (IsRun(m)) mech::ToSlot(4, g_Keys.Function(1));
        else if (IsStop(m)) p.V().Set(mb_StopAsked, 1);
    }
    return AI_Cl_CompiledDone;
}

int IO_RisingPlatform_Run()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Platform p(self);
    if (!p) return AI_Cl_CompiledDone;
    Vars& v = p.V();
    OBJ_tdst_GameObject* platform = Ref(v.Get(mo_Platform));
    // Each frame's own time: a slow frame lifts further, the speed stays.
    const float s = AI_EvalFunc_TIMEGetFrameTime_C();
    v.Set(mf_Step, s);
    switch (v.Get(mi_Phase))
    {
    case kStart:
        // This step only changes the phase and gives the start signals; the platform first moves
        // in the next call.
        v.Set(mi_Phase, kTurning);
        PlayOn(self, v.Get(mk_StartSound));
        PlayOn(self, v.Get(mk_StartSound2));
        HeroFlag(1);
        break;
    case kTurning:
    {
        if (!platform) break;
        // The share of the half turn due in this frame: a frame time of 0.1 gives 0.1 * pi / 17,
        // about 0.018 radians.
        const float t = s * kPi / v.Get(mf_HalfTurnTime);
        const float angle = v.Get(mf_Angle) + t;
        // Past the half turn the sight is set to the exact opposite of the stored one, which
        // removes overshoot and rounding. The angle stays at pi, so each later step of this phase
        // lands here again and the platform rises without turning.
        if (angle > kPi)
        {
            v.Set(mf_Angle, kPi);
            const mech::V stored = v.Get(mv_Sight), back{-stored.x, -stored.y, -stored.z};
            AI_EvalFunc_OBJSetSightUp_C(platform, &back, &kUp);
        }
        else
        {
            v.Set(mf_Angle, angle);
            AI_EvalFunc_OBJRotateAxis_C(platform, &kUp, t);
        }
        mech::V at = enemy::PosOf(platform);
        // x and y come from set-up, which holds the platform on its vertical line; only the height
        // builds on the present position.
        at = {v.Get(mf_PosX), v.Get(mf_PosY), at.z + kLift * s};
        AI_EvalFunc_OBJSetPos_C(platform, &at);
        // The platform rests here during the loop phase, hence the hero's flag is cleared until
        // the final rise sets it again.
        if (at.z >= v.Get(mf_FirstStop))
        {
            v.Set(mi_Phase, kLoop);
            HeroFlag(0);
        }
        break;
    }
    case kLoop:
    {
        // False means the phase has just changed to the final rise, so the stack no longer sinks,
        // not even in this frame.
        if (!Recycle(v, self)) break;
        mech::V sink{0, 0, -kLift * s};
        for (int32_t i = 0; i < kLoops; ++i)
            if (OBJ_tdst_GameObject* loop = Ref(v.Get(mao_Loop, i))) AI_EvalFunc_OBJMoveLocal_C(loop, &sink);
        break;
    }
    case kFinalRise:
    {
        if (!platform) break;
        mech::V at = enemy::PosOf(platform);
        // Capping the height at the stop prevents overshoot and lets the comparison below succeed
        // in the very step that arrives.
        at.z = std::min(at.z + kLift * s, v.Get(mf_FinalStop));
        AI_EvalFunc_OBJSetPos_C(platform, &at);
        if (at.z < v.Get(mf_FinalStop)) break;
        if (OBJ_tdst_GameObject* on = Ref(v.Get(mo_SwitchOn)))
        {
            AI_EvalFunc_OBJSetInactive_C(on, 0);
            AI_EvalFunc_COLChangeActiveCobs_C(on, 0xff, 0);
        }
        if (OBJ_tdst_GameObject* off = Ref(v.Get(mo_SwitchOff)))
        {
            AI_EvalFunc_OBJSetInactive_C(off, 1);
            AI_EvalFunc_OBJSetAIDisabled_C(off, 1);
        }
        PlayOn(self, v.Get(mk_EndSound));
        HeroFlag(0);
        // Slot 4 is where the activation put this function, so emptying it ends the stepping once
        // the end actions are done.
        AI_EvalFunc_AITrackClear_C(4);
        break;
    }
    default: break;
    }
    return AI_Cl_CompiledDone;
}

int IO_RisingPlatform_Stop()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Platform p(self);
    if (!p) return AI_Cl_CompiledDone;
    p.V().Set(mb_StopAsked, 1);
    // The stop function only has to raise the flag once, so it is taken out of whichever of slots
    // 0 to 4 holds it.
    if (AI_tdst_Function* stop = g_Keys.Function(2))
        for (int32_t slot = 0; slot < 5; ++slot)
            if (AI_EvalFunc_AITrackIs_C(slot, stop)) AI_EvalFunc_AITrackClear_C(slot);
    return AI_Cl_CompiledDone;
}
