// The soldier's own visual effects: the six glow slots and the body glow of
// the head bone's type-23 modifier (entries 2..7 and 8), the modifiers shown
// with the second action set (entries 9 and 10), the screen pulse (post
// effect 17) of its teleports, the sway of bone 64, the particles of a
// landing, the bone shapes taken from another object, and the read and reset
// of the time-factor step stack.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/flow/FLWaliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// Drives effects whose progress lives in the soldier's script variables, so an update call resumes
// where the previous one stopped. A glow slot is a small state machine packed in one word: the
// update advances it and the stop call cuts it short. The screen pulse is a timer that starts at
// 0, is advanced by its update, and counts as over from 0.5. The sway likewise carries its offset
// and direction from call to call, while the remaining functions act once on the values they find.
constexpr int32_t kGlowType = 23, kFirstGlowEntry = 2, kBodyGlowEntry = 8, kSetEntryA = 9, kSetEntryB = 10;
// The low three bits of a slot word hold the state and bits 4 to 6 are flags that survive a state
// change. Word 0x11 is a strong glow about to start; after its first update it reads 0x12, still
// strong and now rising.
constexpr int32_t kStateMask = 7, kKeptBits = 0x70, kStrong = 0x10;
enum GlowState : int32_t { kIdle = 0, kStart = 1, kRise = 2, kFall = 3, kEnd = 4, kOff = 5 };
constexpr float kRiseSeconds = 0.3f, kFallStart = 0.75f, kFallSeconds = 0.75f;
constexpr int32_t kPulseEffect = 17;
constexpr float kPulseOver = 0.5f, kPulseDarkening = 0.1f, kPulseRecovery = 0.05f;
constexpr int32_t kSwayBone = 64;
constexpr float kSwayStep = 0.22f, kSwayReach = 0.25f;
constexpr int32_t kSwapBones = 25;

void SetGlow(OBJ_tdst_GameObject* head, int32_t entry, float p10, float p0)
{
    AI_EvalFunc_MDF23SetParam_C(head, entry, 10, p10);
    AI_EvalFunc_MDF23SetParam_C(head, entry, 0, p0);
}

/// Runs step(v, head, slot, word) for each glow slot of a soldier that shows
/// them (the head bone null after its report).
template <typename Step>
void ForGlowSlots(OBJ_tdst_GameObject* soldier, const char* caller, Step step)
{
    // A missing head bone is reported but does not stop the loop, so a step must cope with a null
    // head. The slot word is read just before its step runs, and writing it back is left to the
    // step.
    Target t(soldier, caller);
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* head = v.Object(o_HeadBone);
    // The start (slot 1) takes the head bone; the per-frame track (slot 0)
    // runs before it on a new soldier's first frame, when no bone is missing yet.
    if (!head && v.Get(o_Self) != 0) Report(caller, "Graphic object (Pelvis) is invalid");
    if (!v.Get(b_HasGlowSlots)) return;
    for (int32_t k = 0; k < 6; ++k) step(v, head, k, v.Get(a_GlowSlotStates, k));
}

/// One slot's step for the frame; the states chain within the frame.
int32_t StepGlowSlot(Vars& v, OBJ_tdst_GameObject* head, int32_t k, int32_t state, bool strong)
{
    // A state that finishes falls through to the next test, so no frame is lost between phases.
    // The slot time is restamped at each phase change because rise and fall both measure from
    // their own start.
    const int32_t entry = kFirstGlowEntry + k;
    const float now = Now();
    if (state == kStart)
    {
        AI_EvalFunc_MDFDisable_C(head, kGlowType, entry, 0);
        v.Set(af_GlowSlotTimes, k, now);
        state = kRise;
    }
    if (state == kRise)
    {
        // The rise lasts 0.3 s. Parameter 10 reaches its full value halfway while parameter 0
        // climbs to the end: at 0.15 s, a is 0.5, so a normal glow has 0.3 and 1.0, a strong one
        // 0.6 and 1.25.
        const float a = std::min((now - v.Get(af_GlowSlotTimes, k)) / kRiseSeconds, 1.0f);
        const float g = 2.0f * a;
        SetGlow(head, entry, std::min(g, 1.0f) * (strong ? 0.6f : 0.3f), strong ? 2.5f * a : g);
        if (a < 1.0f) return state;
        v.Set(af_GlowSlotTimes, k, now);
        state = kFall;
    }
    if (state == kFall)
    {
        // The fall starts at 0.75 and not at 1, and it runs in the same frame that ends the rise,
        // so a normal glow's final 2.0 is at once replaced by 1.5. It reaches 0 after 0.75 * 0.75
        // = 0.5625 s.
        const float f = std::max(kFallStart - (now - v.Get(af_GlowSlotTimes, k)) / kFallSeconds, 0.0f);
        SetGlow(head, entry, strong ? 0.6f : 0.3f, strong ? 2.5f * f : 2.0f * f);
        if (f > 0.0f) return state;
        v.Set(af_GlowSlotTimes, k, now);
        state = kEnd;
    }
    if (state == kEnd)
    {
        // The disable argument is inverted: 1 switches the entry off here, as 0 switched it on at
        // the start. Zeroing the parameters as well keeps old values from showing when the entry
        // is enabled again.
        AI_EvalFunc_MDFDisable_C(head, kGlowType, entry, 1);
        SetGlow(head, entry, 0.0f, 0.0f);
        state = kOff;
    }
    return state;
}
}  // namespace

void VeshMan_fnv_UpdateGlowSlots(OBJ_tdst_GameObject* soldier)
{
    ForGlowSlots(soldier, "VeshMan_fnv_UpdateGlowSlots", [](Vars& v, OBJ_tdst_GameObject* head, int32_t k, int32_t word) {
        const int32_t state = word & kStateMask;
        // Idle and finished slots are left untouched, so a glow that has ended stays off until
        // something writes a new start state.
        if (state < kStart || state > kEnd) return;
        const int32_t next = StepGlowSlot(v, head, k, state, (word & kStrong) != 0);
        v.Set(a_GlowSlotStates, k, (word & kKeptBits) | next);
    });
}

void VeshMan_fnv_StopGlowSlots(OBJ_tdst_GameObject* soldier)
{
    ForGlowSlots(soldier, "VeshMan_fnv_StopGlowSlots", [](Vars& v, OBJ_tdst_GameObject* head, int32_t k, int32_t word) {
        // The whole word is compared, not just its state bits. A finished strong slot (0x15)
        // therefore passes and is rewritten as plain 5, which drops its flags.
        if (word == 0 || word == kOff) return;
        v.Set(a_GlowSlotStates, k, kOff);
        SetGlow(head, kFirstGlowEntry + k, 0.0f, 0.0f);
    });
}

void VeshMan_fnv_BodyGlowOff(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_BodyGlowOff");
    if (!t) return;
    Vars& v = t.V();
    if (OBJ_tdst_GameObject* head = v.Object(o_HeadBone))
    {
        AI_EvalFunc_MDF23SetParam_C(head, kBodyGlowEntry, 10, 0.0f);
        AI_EvalFunc_MDFDisable_C(head, kGlowType, kBodyGlowEntry, 1);
    }
    // The teleport effect state is set even when the head bone is missing, so that state does not
    // depend on the modifier being reachable.
    v.Set(i_TeleportFxState, 7);
}

void VeshMan_fnv_ShowActionSetModifiers(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ShowActionSetModifiers");
    if (!t || !t.V().Get(b_HasSecondActionSet)) return;
    OBJ_tdst_GameObject* head = t.V().Object(o_HeadBone);
    // The value passed on is a disable flag, hence the inversion: with the second set active it is
    // 0 and both entries show.
    const int32_t off = t.V().Get(b_SecondActionSet) ? 0 : 1;
    AI_EvalFunc_MDFDisable_C(head, kGlowType, kSetEntryA, off);
    AI_EvalFunc_MDFDisable_C(head, kGlowType, kSetEntryB, off);
}

// ---------------------------------------------------------------- screen pulse

void VeshMan_fnv_ScreenPulseOff(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ScreenPulseOff");
    if (!t) return;
    AI_EvalFunc_SFXSetPostEffect_C(kPulseEffect, 0, 0, 0.0f);
    // Putting the timer at its end value marks the pulse as over, so the next update does not
    // resume a pulse cut off midway.
    t.V().Set(f_PulseTime, kPulseOver);
}

void VeshMan_fnv_StartScreenPulse(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_StartScreenPulse");
    if (!t || !t.V().Get(b_ScreenPulse)) return;
    Vars& v = t.V();
    const MATH_tdst_Vector s = v.Get(v_HeadScreenPos);
    // Moves the origin from the screen's corner to its centre: a head at (0.7, 0.5) gives (0.2,
    // 0), which is also what parameters 3 and 4 receive below.
    const MATH_tdst_Vector q{s.x - 0.5f, s.y - 0.5f, s.z};
    OBJ_tdst_GameObject* camera = CameraObject();
    if (!camera) ReportMissing("VeshMan_fnv_StartScreenPulse", kCameraKey);
    if (!camera || AI_EvalFunc_OBJDistInSightCone_C(camera, &q, 0.707107f, 2147483648.0f, 1) == 0.0f)
    {
        // Without a camera, or when the cone test yields 0, no parameter is sent. The timer is
        // marked over so that the next update switches the effect off.
        v.Set(f_PulseTime, kPulseOver);
        return;
    }
    // Pairs of parameter index and value; the index is stored as a float and converted back in the
    // loop. Parameter 5 starts at 0 because the update animates it from there.
    const float params[][2] = {{0, 10.0f}, {1, 0.0f}, {2, 0.0f}, {3, q.x}, {4, q.y},
                               {5, 0.0f},  {6, 0.3f}, {7, 1.0f}, {9, 255.0f}};
    for (const auto& p : params) AI_EvalFunc_SFXSetPostEffect_C(kPulseEffect, 1, int32_t(p[0]), p[1]);
    v.Set(f_PulseTime, 0.0f);
}

void VeshMan_fnv_UpdateScreenPulse(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdateScreenPulse");
    if (!t || !t.V().Get(b_ScreenPulse)) return;
    Vars& v = t.V();
    // An expired timer leads to the off call on every update, so the effect is kept off between
    // pulses.
    if (v.Get(f_PulseTime) >= kPulseOver)
    {
        VeshMan_fnv_ScreenPulseOff(soldier);
        return;
    }
    const float time = v.Get(f_PulseTime) + AI_EvalFunc_TIMEGetFrameTime_C();
    v.Set(f_PulseTime, time);
    // Parameter 5 goes from 0 to -0.5 in the first 0.1 s and back to 0 in the next 0.05 s. It is
    // -0.25 both at 0.05 s and at 0.125 s. A single frame of 0.15 s or more skips the curve and
    // ends the pulse.
    if (time < kPulseDarkening)
        AI_EvalFunc_SFXSetPostEffect_C(kPulseEffect, 1, 5, time / kPulseDarkening * -0.5f);
    else if (time < kPulseDarkening + kPulseRecovery)
        AI_EvalFunc_SFXSetPostEffect_C(kPulseEffect, 1, 5, (1.0f - (time - kPulseDarkening) / kPulseRecovery) * -0.5f);
    else
        VeshMan_fnv_ScreenPulseOff(soldier);
}

// ---------------------------------------------------------------- sway, landing, shapes

void VeshMan_fnv_SwayBone(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_SwayBone");
    if (!t) return;
    Vars& v = t.V();
    if (!v.Get(b_HasSecondActionSet) || !v.Get(b_SecondActionSet)) return;
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(soldier, kSwayBone);
    if (!bone) return;
    const float speed = v.Get(f_SwaySpeed);
    const float offset = v.Get(f_SwayOffset);
    float c = std::clamp(speed * 1000.0f * AI_EvalFunc_TIMEGetFrameTime_C(), -kSwayStep, kSwayStep);
    // A step that would overshoot is shortened to end exactly on the limit: offset 0.2 with a step
    // of 0.1 moves only 0.05. Using the offset's absolute value works because a step is at most
    // 0.22, less than the reach of 0.25, so only a step leading away from the centre can
    // overshoot.
    if (std::fabs(c + offset) > kSwayReach) c = std::copysign(1.0f, speed) * (kSwayReach - std::fabs(offset));
    const float next = std::clamp(c + offset, -kSwayReach, kSwayReach);
    v.Set(f_SwayOffset, next);
    // The bone is moved by the whole accumulated offset, not by this frame's step.
    MATH_tdst_Vector move{next, 0.0f, 0.0f};
    AI_EvalFunc_OBJMoveLocal_C(bone, &move);
    // Reaching either limit reverses the stored speed, so the next call heads back.
    if (std::fabs(next) >= kSwayReach) v.Set(f_SwaySpeed, -speed);
}

void VeshMan_fnv_EmitLandingParticles(OBJ_tdst_GameObject* soldier, float a, float b)
{
    Target t(soldier, "VeshMan_fnv_EmitLandingParticles");
    if (!t || !AI_EvalFunc_COLReportExists_C(soldier, 64)) return;
    const int32_t material = AI_EvalFunc_COLGetReportMaterialType_C(soldier, 64);
    if (material == -1) return;
    OBJ_tdst_GameObject* global = GlobalObject();
    if (!global)
    {
        ReportMissing("VeshMan_fnv_EmitLandingParticles", kGlobalKey);
        return;
    }
    const MATH_tdst_Vector at = PosOf(soldier);
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    Global_fn_GenerateFootStepParticles(global, 0, material, at, down);
    int32_t extra = 0;
    float radius = 0.0f;
    // One burst at the soldier's position has already been made; a weaker landing stops there.
    // Stronger ones add 2, 4 or 6 bursts over a wider area: a = 6 with b = 1 adds 4, within 0.6 of
    // the centre on x and on y, so the area is a square.
    if (a < 2.0f) return;
    if (a < 5.0f) extra = 2, radius = 0.4f * b;
    else if (a < 8.0f) extra = 4, radius = 0.6f * b;
    else extra = 6, radius = 0.8f * b;
    for (int32_t i = 0; i < extra; ++i)
    {
        const float x = AI_EvalFunc_MATHRandFloat_C(-radius, radius);
        const float y = AI_EvalFunc_MATHRandFloat_C(-radius, radius);
        Global_fn_GenerateFootStepParticles(global, 0, material, {at.x + x, at.y + y, at.z}, down);
    }
}

void VeshMan_fnv_SetBoneShapes(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* shape)
{
    const char* const name = "VeshMan_fnv_SetBoneShapes";
    Target t(soldier, name);
    if (!t) return;
    for (int32_t i = 0; i < kSwapBones; ++i)
    {
        // The channel table comes from the soldier, but the bones are looked up on the source
        // object. Entries of 0 or less are unused, and a bone that is not found is reported
        // without stopping the rest.
        const int32_t channel = t.V().Get(ai_SwapBones, i);
        if (channel <= 0) continue;
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(source, channel);
        if (!bone)
        {
            Report(name, "AI Error: The Shape doed not owned the channel wanted");
            continue;
        }
        AI_EvalFunc_MATShareFrom_C(bone, shape);
    }
}

// ---------------------------------------------------------------- time-factor steps

void VeshMan_fnf_GetTimePulseRemaining(OBJ_tdst_GameObject* soldier, float* out)
{
    const char* const name = "VeshMan_fnf_GetTimePulseRemaining";
    *out = 0.0f;
    Target t(soldier, name);
    if (!t) return;
    const Vars& v = t.V();
    const int32_t n = std::min(v.Get(i_TimePulseCount), 6);
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) sum += v.Get(af_TimePulseDurations, i);
    // Elapsed time is charged to the newest entry only; the older ones count in full. With
    // durations 1.0 and 0.5, the second begun 0.2 s ago, the result is 1.3. A negative result is
    // reported but still returned.
    if (n > 0) sum -= Now() - v.Get(af_TimePulseStarts, n - 1);
    if (sum < 0.0f) Report(name, "AI Error: Remaining time is lower than 0.0 sec");
    *out = sum;
}

void VeshMan_fnv_ResetTimeFactor(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ResetTimeFactor");
    if (!t) return;
    // Only the count is cleared. The old durations and starts stay in their arrays, but the reader
    // above stops at the count and then returns 0.
    t.V().Set(i_TimePulseCount, 0);
    AI_EvalFunc_OBJSetTimeFactor_C(soldier, 1.0f);
}
