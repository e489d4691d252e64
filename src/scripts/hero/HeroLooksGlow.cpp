// The hero's looks over time: the glow of the glow object, the flash layer
// of the flash object, the fade layer, the alpha level, the random shift of
// the six body layer levels, the flash modifiers stopped, and the particle
// bursts of the alternate form, of the feet and of the sword.

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "sdk/MATHs/MATHfast.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/objects/IOManagerProcs.h"

using namespace hero;

namespace
{
namespace glow
{
constexpr uint32_t kGlowObject = 0x2e010f40u, kFlashObject = 0x13006dd8u, kParticleObject = 0x8700536eu;
constexpr uint32_t kFightManager = 0x08002717u, kEndSound = 0xf00e0009u;
constexpr uint32_t kSwordParticles[4] = {0x2e010525u, 0x2e01051bu, 0x2e010528u, 0x2e01051cu};
constexpr int32_t kFlashModifier = 23;
constexpr float kBurstSeconds = 10.0f;
// The flash objects and the burst's emission points are the bone objects the
// set-up keeps.
constexpr auto gao_Flash2 = mo_Bone21, gao_Flash3 = mo_Bone16, gao_Flash4 = mo_Bone17;
constexpr auto gao_EffectPointA = mo_Bone11, gao_EffectPointB = mo_Bone12;

float Now() { return AI_EvalFunc_TIMEGet_C(); }
float FrameTime() { return AI_EvalFunc_TIMEGetFrameTime_C(); }

// A null object gives the origin, so callers can pass an object variable without testing it first.
MATH_tdst_Vector PosOf(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector p{0, 0, 0};
    if (o) AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

/// The four objects that carry the type-23 flash modifier.
void FlashObjects(Vars& v, OBJ_tdst_GameObject* out[4])
{
    out[0] = v.Object(gao_Body), out[1] = v.Object(gao_Flash2);
    out[2] = v.Object(gao_Flash3), out[3] = v.Object(gao_Flash4);
}

// Opacity 0 also disables the layer. A higher opacity doesn't enable it again;
// Kaelor_fnv_StartLayerFlash does that when a flash begins.
void SetFlashLayer(int32_t opacity)
{
    OBJ_tdst_GameObject* flash = ObjectOfKey(kFlashObject);
    AI_EvalFunc_MATLayerSetMode_C(flash, 0, 0, opacity);
    if (opacity == 0) AI_EvalFunc_MATLayerEnable_C(flash, 0, 0, 0);
}

/// The burst interval grows from 0.2 s to 1.0 s over its ten seconds; true
/// (and the last emission moved to now) when one is due.
bool BurstDue(Vars& v, float start, Var<VarType::F32> last)
{
    const float now = Now(), age = now - start;
    // Outside the ten seconds after start nothing is due, and the last emission time is left
    // alone.
    if (age < 0.0f || age > kBurstSeconds) return false;
    // At age 0 the wait is 0.2 s, at age 5 it is 0.2 + 0.8 * 5 / 10 = 0.6 s, and at age 10 it is
    // 1.0 s.
    if (now - v.Get(last) < 0.2f + 0.8f * age / kBurstSeconds) return false;
    v.Set(last, now);
    return true;
}

void AddSource(OBJ_tdst_GameObject* particles, const MATH_tdst_Vector& at)
{
    const MATH_tdst_Vector none{0, 0, 0};
    AI_EvalFunc_SFXParticleAddSource_C(particles, &at, &none, &none, &none, nullptr);
}
}  // namespace glow
}  // namespace

// Writes the level, 1.0 being full opacity, to four layers of the glow object. A level that isn't
// zero goes to the layers only; keeping it in f_GlowLevel is up to the caller, as UpdateGlow does.
void Kaelor_fnv_SetGlow(OBJ_tdst_GameObject* obj, float level)
{
    Target t(obj, "Kaelor_fnv_SetGlow");
    if (!t) return;
    // The fraction is dropped: 0.5 becomes 127, and anything below 1/255 becomes 0.
    const int32_t value = MATH_l_TruncToInt(level * 255.0f);
    OBJ_tdst_GameObject* o = ObjectOfKey(glow::kGlowObject);
    const int32_t layers[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (const auto& l : layers) AI_EvalFunc_MATLayerSetMode_C(o, l[0], l[1], value);
    // A lerp towards 0 gets ever closer without arriving. Clearing both values once the opacity
    // has dropped to 0 lets UpdateGlow return early from then on.
    if (value == 0)
    {
        t.V().Set(f_GlowLevel, 0.0f);
        t.V().Set(f_GlowTarget, 0.0f);
    }
    for (const auto& l : layers) AI_EvalFunc_MATLayerEnable_C(o, l[0], l[1], value != 0);
}

// Runs once per frame: the level chases the target while the target itself sinks, so a glow dies
// away unless RaiseGlow renews it.
void Kaelor_fnv_UpdateGlow(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_UpdateGlow");
    if (!t) return;
    Vars& v = t.V();
    if (!v.Get(b_GlowEnabled) || (v.Get(f_GlowTarget) <= 0.0f && v.Get(f_GlowLevel) <= 0.0f)) return;
    const float ft = glow::FrameTime();
    // The factor depends on the frame time: at 0.02 s it is 0.2, so a level of 0 with a target of
    // 1 moves to 0.2 in this frame.
    v.Set(f_GlowLevel, AI_EvalFunc_MATHLerp_C(v.Get(f_GlowLevel), v.Get(f_GlowTarget), 10.0f * ft));
    Kaelor_fnv_SetGlow(t.Obj(), v.Get(f_GlowLevel));
    // The target loses 1.0 per second. It is read again after SetGlow, which may just have cleared
    // it, so an older copy must not be used here.
    v.Set(f_GlowTarget, std::max(v.Get(f_GlowTarget) - ft, 0.0f));
}

// The stronger request wins: with a target of 0.8, a call with 0.5 changes nothing. Requests made
// while the glow is disabled are dropped and not remembered.
void Kaelor_fnv_RaiseGlow(OBJ_tdst_GameObject* obj, float level)
{
    Target t(obj, "Kaelor_fnv_RaiseGlow");
    if (t && t.V().Get(b_GlowEnabled)) t.V().Set(f_GlowTarget, std::max(t.V().Get(f_GlowTarget), level));
}

// Switching off clears level, target and layers through SetGlow. Switching on shows nothing by
// itself; it only lets RaiseGlow and UpdateGlow work.
void Kaelor_fnv_EnableGlow(OBJ_tdst_GameObject* obj, int32_t on)
{
    Target t(obj, "Kaelor_fnv_EnableGlow");
    if (!t) return;
    t.V().Set(b_GlowEnabled, on);
    if (!on) Kaelor_fnv_SetGlow(t.Obj(), 0.0f);
}

void Kaelor_fnv_FadeFlash(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_FadeFlash");
    if (!t) return;
    Vars& v = t.V();
    // Nothing once it is out: the modifiers were disabled on the frame it
    // reached 0.
    if (!(v.Get(f_Flash) > 0.0f)) return;
    // The flash loses 2.0 per second, so a value of 1.0 is gone after half a second. The lower
    // bound gives an exact 0, which the test below relies on to disable the modifiers.
    const float flash = std::max(v.Get(f_Flash) - 2.0f * glow::FrameTime(), 0.0f);
    v.Set(f_Flash, flash);
    OBJ_tdst_GameObject* objects[4];
    glow::FlashObjects(v, objects);
    for (OBJ_tdst_GameObject* o : objects) AI_EvalFunc_MDF23SetParam_C(o, 0, 10, flash);
    if (flash == 0.0f)
        for (OBJ_tdst_GameObject* o : objects) AI_EvalFunc_MDFDisable_C(o, glow::kFlashModifier, 0, 1);
}

// Ends the flash at once. The modifiers have to be disabled here, because with f_Flash at 0
// FadeFlash returns before it reaches its own disabling step.
void Kaelor_fnv_StopFlash(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_StopFlash");
    if (!t) return;
    t.V().Set(f_Flash, 0.0f);
    OBJ_tdst_GameObject* objects[4];
    glow::FlashObjects(t.V(), objects);
    for (OBJ_tdst_GameObject* o : objects)
    {
        AI_EvalFunc_MDF23SetParam_C(o, 0, 10, 0.0f);
        AI_EvalFunc_MDFDisable_C(o, glow::kFlashModifier, 0, 1);
    }
}

// i_FlashState is 0 when out, 1 while rising, 2 at full and 3 while falling. This call only sets
// the state and the times; Kaelor_fnv_UpdateLayerFlash moves the opacity.
void Kaelor_fnv_StartLayerFlash(OBJ_tdst_GameObject* obj, int32_t on, float duration)
{
    Target t(obj, "Kaelor_fnv_StartLayerFlash");
    if (!t) return;
    Vars& v = t.V();
    v.Set(f_FlashDuration, duration);
    if (!on)
    {
        // Switching off starts the fall from whatever opacity has been reached. A flash that is
        // already out stays in state 0.
        if (v.Get(i_FlashState) != 0) v.Set(i_FlashState, 3);
        return;
    }
    if (v.Get(i_FlashState) == 2) return;
    AI_EvalFunc_MATLayerEnable_C(ObjectOfKey(glow::kFlashObject), 0, 0, 1);
    // The opacity isn't reset, so a flash started again during its fall rises from where it is,
    // without a jump.
    v.Set(i_FlashState, 1);
    if (duration > 0.0f) v.Set(f_FlashStart, glow::Now());
}

// Must run each frame while a flash is active: it checks the time limit, moves the opacity one
// step, shows it and returns to state 0 when the opacity is gone.
void Kaelor_fnv_UpdateLayerFlash(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_UpdateLayerFlash");
    if (!t) return;
    Vars& v = t.V();
    const int32_t state = v.Get(i_FlashState);
    if (state == 0) return;
    const float duration = v.Get(f_FlashDuration);
    // A duration of -1 means no time limit. On expiry the duration is set to -1, so the limit
    // doesn't trigger again during the fall.
    if (duration != -1.0f && glow::Now() - v.Get(f_FlashStart) >= duration)
    {
        v.Set(i_FlashState, 3);
        v.Set(f_FlashDuration, -1.0f);
    }
    // 500 per second, so the full way between 0 and 255 takes about half a second.
    const float step = 500.0f * glow::FrameTime();
    float alpha = v.Get(f_FlashAlpha);
    // The state is read again instead of using the copy from above, since the time limit may just
    // have changed it to 3; the fall then begins in this same frame.
    if (v.Get(i_FlashState) == 1)
    {
        alpha = std::min(alpha + step, 255.0f);
        if (alpha >= 255.0f) v.Set(i_FlashState, 2);
    }
    else if (v.Get(i_FlashState) == 3)
        alpha = std::max(alpha - step, 0.0f);
    v.Set(f_FlashAlpha, alpha);
    glow::SetFlashLayer(int32_t(alpha));
    // The whole-number opacity decides, as in SetFlashLayer: at 0.6 the layer is disabled and the
    // state returns to 0 together.
    if (int32_t(alpha) == 0) v.Set(i_FlashState, 0);
}

// Cuts the layer flash off without a fall. State 0 makes Kaelor_fnv_UpdateLayerFlash return at
// once until a new start.
void Kaelor_fnv_StopLayerFlash(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_StopLayerFlash");
    if (!t) return;
    glow::SetFlashLayer(0);
    Vars& v = t.V();
    v.Set(f_FlashAlpha, 0.0f);
    v.Set(f_FlashDuration, 0.0f);
    v.Set(i_FlashState, 0);
    v.Set(f_FlashStart, glow::Now());
}

// Steps one fade through its states: 1 rises for a second, 2 holds for half a second, 3 falls for
// a second, then 0 is idle. State 1 has to be set from outside this method.
void Kaelor_fnv_UpdateFade(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_UpdateFade");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* o = v.Object(gao_FadeObject);
    const float ft = glow::FrameTime();
    switch (v.Get(i_FadeState))
    {
    case 1:
    {
        float value = v.Get(f_FadeValue) + ft;
        // Clamping makes the peak exact: 0.99 plus 0.02 becomes 1.0 and is shown as 255. The hold
        // time counts from this frame.
        if (value >= 1.0f)
        {
            value = 1.0f;
            v.Set(i_FadeState, 2);
            v.Set(f_FadeHoldTime, glow::Now());
        }
        v.Set(f_FadeValue, value);
        AI_EvalFunc_MATLayerSetMode_C(o, 1, 0, int32_t(value * 255.0f));
        AI_EvalFunc_MATLayerEnable_C(o, 1, 0, 1);
        return;
    }
    case 2:
        if (glow::Now() - v.Get(f_FadeHoldTime) >= 0.5f) v.Set(i_FadeState, 3);
        return;
    case 3:
    {
        float value = v.Get(f_FadeValue) - ft;
        // Ending at exactly 0 means the next rise starts from nothing. The layer is disabled here
        // and enabled again by state 1.
        if (value <= 0.0f)
        {
            value = 0.0f;
            v.Set(i_FadeState, 0);
            AI_EvalFunc_MATLayerEnable_C(o, 1, 0, 0);
        }
        v.Set(f_FadeValue, value);
        AI_EvalFunc_MATLayerSetMode_C(o, 1, 0, int32_t(value * 255.0f));
        return;
    }
    default: return;
    }
}

void Kaelor_fnv_UpdateAlpha(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_UpdateAlpha");
    if (!t) return;
    Vars& v = t.V();
    // 1000 per second takes about a quarter of a second from 0 to 255. Only the stored value
    // changes here; nothing is shown.
    const float alpha = v.Get(f_Alpha), target = v.Get(f_AlphaTarget), step = 1000.0f * glow::FrameTime();
    if (alpha < target) v.Set(f_Alpha, std::min(alpha + step, 255.0f));
    else if (alpha > target) v.Set(f_Alpha, std::max(alpha - step, 0.0f));
}

// Emits a pair of particle sources whenever BurstDue allows it, from the moment one of the listed
// actions was last seen in the alternate form.
void Kaelor_fnv_EmitAltFormParticles(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_EmitAltFormParticles");
    if (!t) return;
    Vars& v = t.V();
    const int32_t action = v.Get(i_Action);
    // The start is stamped again on every call while the action lasts, so the age stays at 0 and
    // the interval at 0.2 s. The ten seconds run from the last such call, and the burst goes on
    // even if the form ends meanwhile.
    if (v.Get(b_AltForm) && (action == 42 || action == 60 || action == 460 || action == 469 || action == 474))
        v.Set(f_AltParticleStart, glow::Now());
    if (!glow::BurstDue(v, v.Get(f_AltParticleStart), f_AltParticleLast)) return;
    const int32_t r = AI_EvalFunc_MATHRandInt_C(0, 4);
    const Var<VarType::Obj> first[4] = {gao_SwordHand, gao_OtherHand, glow::gao_EffectPointA, glow::gao_EffectPointB};
    const Var<VarType::Obj> second[4] = {glow::gao_Flash3, glow::gao_Flash4, gao_Target, gao_Target};
    // The two tables are read with the same index, so the points come in fixed pairs: 0 joins
    // gao_SwordHand with gao_Flash3. The clamp keeps the index inside the four entries even if the
    // draw returns 4.
    const int32_t i = std::clamp(r, 0, 3);
    OBJ_tdst_GameObject* particles = ObjectOfKey(glow::kParticleObject);
    AI_EvalFunc_SFXParticleSetParam_C(particles, 23, glow::PosOf(t.Obj()).z);
    AI_EvalFunc_SFXParticleSetParam_C(particles, 1, 0.1f);
    glow::AddSource(particles, glow::PosOf(v.Object(first[i])));
    glow::AddSource(particles, glow::PosOf(v.Object(second[i])));
}

// The ten seconds count from f_WallBlockTime, and the last emission has its own variable, so this
// burst and that of the alternate form don't delay each other.
void Kaelor_fnv_EmitFootParticles(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_EmitFootParticles");
    if (!t) return;
    Vars& v = t.V();
    // The form is tested first: BurstDue stores the emission time when it answers true, so it must
    // not be asked when nothing will be emitted.
    if (v.Get(b_AltForm) || !glow::BurstDue(v, v.Get(f_WallBlockTime), f_FootParticleLast)) return;
    OBJ_tdst_GameObject* foot = v.Object(AI_EvalFunc_MATHRandInt_C(0, 2) ? mo_FootBoneB : mo_FootBoneA);
    OBJ_tdst_GameObject* particles = ObjectOfKey(glow::kParticleObject);
    glow::AddSource(particles, glow::PosOf(foot));
    AI_EvalFunc_SFXParticleSetParam_C(particles, 23, glow::PosOf(t.Obj()).z);
    AI_EvalFunc_SFXParticleSetParam_C(particles, 1, 0.2f);
}

void Kaelor_fnv_EmitSwordSparks(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_EmitSwordSparks");
    if (!t) return;
    OBJ_tdst_GameObject* sword = t.V().Object(gao_Sword);
    if (!sword) return;
    const MATH_tdst_Vector local{-0.022f, -0.088f, 0.1f};
    // The offset is given in the sword's own axes, so the point follows the blade as it moves and
    // turns.
    const MATH_tdst_Vector at = AI_EvalFunc_MATHLocalToWorldPoint_C(sword, &local);
    // All four particle objects are moved to the point before the second loop adds a source there.
    // Objects that can't be found are skipped one by one.
    for (uint32_t key : glow::kSwordParticles)
        if (OBJ_tdst_GameObject* o = ObjectOfKey(key)) AI_EvalFunc_OBJSetPos_C(o, &at);
    for (uint32_t key : glow::kSwordParticles)
        if (OBJ_tdst_GameObject* o = ObjectOfKey(key)) glow::AddSource(o, at);
}

// Does nothing unless the hero is in state 23, so it can be called without checking the state
// first.
void Kaelor_fnv_LeaveState23(OBJ_tdst_GameObject* obj, int32_t attack)
{
    Target t(obj, "Kaelor_fnv_LeaveState23");
    if (!t || t.V().Get(i_State) != 23) return;
    Vars& v = t.V();
    Fight_Manager_fnv_FastForwardOff(ObjectOfKey(glow::kFightManager), 0);
    AI_EvalFunc_SFXSetInt_C(t.Obj(), v.Get(i_State23Effect), 26100, 2);
    AI_EvalFunc_SNDPlay_C(t.Obj(), 2, int32_t(glow::kEndSound));
    OBJ_tdst_GameObject* objects[4];
    glow::FlashObjects(v, objects);
    for (OBJ_tdst_GameObject* o : objects) AI_EvalFunc_MDFDisable_C(o, glow::kFlashModifier, 0, 1);
    // With the modifiers disabled just above, a zero flash value keeps FadeFlash from working on
    // them again.
    v.Set(f_Flash, 0.0f);
    // The attack comes last, after the flash of the old state has been cleared away.
    if (attack) Kaelor_fnv_StartAttack(t.Obj(), 527);
}
