// The soldier's push-away motion out of body contacts, the stack of
// time-factor steps run frame by frame (the top step is the last; an open
// step of 100000000.0 s lasts while the fight is suspended), and the
// proximity weight of a hurt.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
constexpr float kEndless = 100000000.0f;
constexpr float kRampRate = 10.0f;
constexpr int32_t kDesintegrationEnd = 4;

/// The soldier's object time factor and its slice partner's.
void SetObjectFactors(OBJ_tdst_GameObject* self, const Vars& v, float factor)
{
    AI_EvalFunc_OBJSetTimeFactor_C(self, factor);
    if (OBJ_tdst_GameObject* partner = v.Object(o_SlicePartner)) AI_EvalFunc_OBJSetTimeFactor_C(partner, factor);
}

/// The end of a freeze: the frozen flag off, the desintegration modifiers
/// of the head bone (with the freeze effect) and of the cut part (with a
/// slice partner) released.
void ReleaseFreeze(Vars& v)
{
    v.Set(b_Frozen, 0);
    if (v.Get(b_FreezeEffect)) AI_EvalFunc_MDF28Request_C(v.Object(o_HeadBone), 0, kDesintegrationEnd);
    if (v.Object(o_SlicePartner)) AI_EvalFunc_MDF28Request_C(v.Object(o_SliceCut), 0, kDesintegrationEnd);
}

/// Removes the top step (after an unfreeze the stack may already be
/// shorter); the new top's factor takes over.
void PopStep(OBJ_tdst_GameObject* self, Vars& v, int32_t top)
{
    const int32_t n = std::min(v.Get(i_TimePulseCount), top);
    v.Set(i_TimePulseCount, n);
    if (n <= 0) return;
    const float factor = v.Get(af_TimePulseFactors, n - 1);
    v.Set(f_TimeFactor, factor);
    SetObjectFactors(self, v, factor);
}

/// Walks the stack down from the top, removing the steps that are over.
void PopEndedSteps(OBJ_tdst_GameObject* self, Vars& v)
{
    for (int32_t n = v.Get(i_TimePulseCount); n > 0; n = v.Get(i_TimePulseCount))
    {
        const int32_t top = std::min(n, 6) - 1;
        const float duration = v.Get(af_TimePulseDurations, top);
        bool running = false;
        if (duration == kEndless)
        {
            running = Fight_Manager_fnb_IsFightSuspended(FightManager()) != 0;
            if (!running) VeshMan_fnv_UnfreezeOnResume(self);
        }
        else
            running = Now() - v.Get(af_TimePulseStarts, top) < duration;
        if (running)
        {
            // The step below starts counting once this one is over.
            if (top > 0) v.Set(af_TimePulseStarts, top - 1, Now());
            return;
        }
        PopStep(self, v, top);
    }
}

/// Eases the soldier's factor towards the top step's.
void EaseToTop(OBJ_tdst_GameObject* self, Vars& v)
{
    const int32_t top = std::min(v.Get(i_TimePulseCount), 6) - 1;
    const float factor = v.Get(af_TimePulseFactors, top);
    const float current = v.Get(f_TimeFactor);
    if (current == factor) return;
    const float duration = v.Get(af_TimePulseDurations, top);
    const float p = duration > 0.0f ? (Now() - v.Get(af_TimePulseStarts, top)) / duration : 1.0f;
    const float x = std::clamp(std::min(p, factor), 0.0f, 1.0f);
    const float eased = current + (factor - current) * x;
    v.Set(f_TimeFactor, eased);
    SetObjectFactors(self, v, eased);
}
}  // namespace

void VeshMan_fnv_RequestPush(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* direction, float duration, float speed)
{
    Target t(soldier, "VeshMan_fnv_RequestPush");
    if (!t || !direction) return;
    Vars& v = t.V();
    if (v.Get(b_PushPending) || v.Get(i_ReactionKind) != 0) return;
    // A speed of no number would move the soldier to no place at all.
    if (!std::isfinite(speed))
    {
        Report("VeshMan_fnv_RequestPush", "Push speed is not a number", soldier);
        return;
    }
    v.Set(v_PushDir, Unit(Flat(*direction)));
    v.Set(b_PushPending, 1);
    v.Set(f_PushDuration, duration);
    v.Set(f_PushSpeed, speed);
    v.Set(f_PushRamp, 0.0f);
}

void VeshMan_fnv_UpdatePush(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdatePush");
    if (!t || !t.V().Get(b_PushPending)) return;
    Vars& v = t.V();
    const float frame = FrameTime();
    const float left = std::max(0.0f, v.Get(f_PushDuration) - frame);
    v.Set(f_PushDuration, left);
    if (left == 0.0f)
    {
        v.Set(b_PushPending, 0);
        return;
    }
    float ramp = v.Get(f_PushRamp);
    if (ramp < 1.0f) ramp = std::min(1.0f, ramp + kRampRate * frame);
    v.Set(f_PushRamp, ramp);
    const MATH_tdst_Vector speed = Scale(v.Get(v_PushDir), frame * v.Get(f_PushSpeed) * ramp);
    AI_EvalFunc_DYNSetSpeed_C(soldier, &speed);
}

void VeshMan_fnv_UpdateTimeFactor(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdateTimeFactor");
    if (!t) return;
    Vars& v = t.V();
    if (v.Get(i_TimePulseCount) <= 0)
    {
        SetObjectFactors(soldier, v, 1.0f);
        if (v.Get(b_Frozen)) ReleaseFreeze(v);
        return;
    }
    PopEndedSteps(soldier, v);
    if (v.Get(i_TimePulseCount) > 0)
    {
        EaseToTop(soldier, v);
        return;
    }
    ReleaseFreeze(v);
    SetObjectFactors(soldier, v, v.Get(af_TimePulseFactors, 0));
}

void VeshMan_fnv_SetProximityWeight(OBJ_tdst_GameObject* soldier, const MATH_tdst_Vector* point)
{
    Target t(soldier, "VeshMan_fnv_SetProximityWeight");
    if (!t || !point) return;
    const MATH_tdst_Vector d = Sub(t.V().Get(v_Pos), *point);
    t.V().Set(f_ProximityWeight, std::max(0.0f, 0.35f - Dot(d, d) / 50.0f));
}
