// The soldier's frame-driven effects: the death effect (a glow that rises,
// holds and fades on the effect's glow bone while its column rises from
// under the body), the beam flash's stop, the glow slots that mark hits on
// the head bone's sub-materials 2 to 7, the proximity timer that freezes a
// soldier when it runs out, the hit effect's choice, the short time pulse
// and the death reaction's start.

#include "scripts/enemies/soldier/VeshManDeathEffect.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManProcs.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// In seconds this is more than three years, so it never runs out in play.
constexpr float kFrozenForGood = 100000000.0f;
// Marks a sub-material as lit within its state word; the low three bits of the word hold a
// separate state.
constexpr int32_t kSlotOn = 0x10;
constexpr int32_t kParticlesOff = 0x40000;

void PlaceWithZones(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& at)
{
    // The object and its collision zones get the same point; moving one alone would leave the
    // zones behind.
    AI_EvalFunc_OBJSetPos_C(object, &at);
    AI_EvalFunc_COLSetZonesOffset_C(object, &at);
}

void WriteGlow(OBJ_tdst_GameObject* glow, const DeathGlow& g)
{
    const std::pair<int32_t, const std::optional<float>*> params[] = {{10, &g.p10}, {0, &g.p0}, {1, &g.p1}, {3, &g.p3}};
    // An empty value is skipped, so the modifier keeps what an earlier frame wrote.
    for (const auto& [n, value] : params)
        if (*value) AI_EvalFunc_MDF23SetParam_C(glow, 0, n, **value);
}

/// The sub-materials a hit of the kind may light, in the order tried.
const std::vector<int32_t>& GlowOrder(int32_t kind)
{
    // The lists are static because they are returned by reference. An unknown kind gets the empty
    // one and so lights nothing.
    static const std::vector<int32_t> left{6, 2, 3, 4, 5}, right{7, 2, 3, 4, 5}, front{2, 3, 6, 7}, low{4, 5, 6, 7},
        none;
    switch (kind)
    {
    case 1: return left;
    case 2: return right;
    case 3:
    case 4:
    case 5: return front;
    case 6: return low;
    default: return none;
    }
}
}  // namespace

namespace enemy::soldier
{
// Works from the time alone and keeps no state, so moving the start time is enough to jump to
// another phase. The windows are separate tests, not alternatives: during the fade the holding
// block runs first and the fade then overwrites three of its values. Beyond hold + 0.5 the
// optional values stay empty.
DeathGlow DeathGlowAt(float t, float hold)
{
    DeathGlow g;
    if (t < 0.25f)
    {
        const float x = t / 0.25f;
        g.p10 = x * 0.5f;
        g.p0 = x * 5.0f;
        g.p1 = 0.0f;
        g.p3 = 0.3f;
    }
    if (t >= 0.25f && t < 1.0f)
    {
        // Runs from 0 to 1 over this window: at 0.625 s it is 0.5, which gives p0 a value of 4 and
        // p1 one of 0.5.
        const float f = (t - 0.25f) / 0.75f;
        g.rise = f;
        g.p10 = 0.5f;
        g.p0 = 5.0f - 2.0f * f;
        g.p1 = f;
    }
    if (t >= 1.0f && t < hold + 0.5f)
    {
        g.p1 = 1.0f;
        g.p0 = 2.0f;
        g.p3 = 0.3f;
        g.p10 = 0.5f;
        g.rise = 1.0f;
    }
    if (t >= hold && t < hold + 0.5f)
    {
        // With a hold of 3, time 3.25 gives 0.5: p10 is 0.25, p0 is 0.5 and p3 is 0.15, while p1
        // and rise keep the holding values.
        const float f = (t - hold) / 0.5f;
        g.p10 = 0.5f - 0.5f * f;
        g.p0 = 2.0f - 3.0f * f;
        g.p3 = 0.3f - 0.3f * f;
    }
    return g;
}
}  // namespace enemy::soldier

// ---------------------------------------------------------------- death effect

void VeshMan_fnv_UpdateDeathEffect(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdateDeathEffect");
    if (!t) return;
    Vars& v = t.V();
    if (!v.Get(b_DeathEffectsOn) || !v.Object(o_DeathTemplate)) return;
    // Both the glow and the end of the effect are measured from f_DeathEffectTime, which
    // EndDeathEffect may move back.
    const float time = Now() - v.Get(f_DeathEffectTime), hold = v.Get(f_DeathEffectHold);
    const MATH_tdst_Vector pos = v.Get(v_Pos);
    if (OBJ_tdst_GameObject* particles = v.Object(o_DeathParticles))
        AI_EvalFunc_OBJCopyMatrix_C(particles, v.Object(o_BodyBone));
    if (OBJ_tdst_GameObject* effect = v.Object(o_DeathEffect)) PlaceWithZones(effect, pos);
    OBJ_tdst_GameObject* extra = v.Object(o_DeathExtra);
    if (extra && v.Get(b_DeathColumnFollows)) PlaceWithZones(extra, pos);
    const DeathGlow glow = DeathGlowAt(time, hold);
    if (OBJ_tdst_GameObject* glowBone = v.Object(o_DeathGlow)) WriteGlow(glowBone, glow);
    // The column starts one unit below the soldier at rise 0 and stands level with its position at
    // rise 1.
    if (OBJ_tdst_GameObject* column = v.Object(o_DeathColumn))
        PlaceWithZones(column, MATH_tdst_Vector{pos.x, pos.y, pos.z - 1.0f + glow.rise});
    // The fade is over at hold + 0.5, so the stop comes half a second later: at 4 s for a hold of
    // 3. Clearing the flag keeps the stop from repeating each frame.
    if (time >= hold + 1.0f)
    {
        VeshMan_fnv_StopDeathEffect(soldier);
        v.Set(b_DeathEffectsOn, 0);
    }
}

void VeshMan_fnv_EndDeathEffect(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_EndDeathEffect");
    if (!t) return;
    Vars& v = t.V();
    // With a hold of 3 and 1.2 s elapsed, the start moves back so that 3 s have passed and the
    // next update begins the fade. At 3.2 s elapsed nothing changes.
    const float hold = v.Get(f_DeathEffectHold);
    // Only a rising or holding effect jumps to its fade; a fading one keeps its time.
    if (v.Get(b_DeathEffectsOn) && Now() - v.Get(f_DeathEffectTime) < hold) v.Set(f_DeathEffectTime, Now() - hold);
}

void VeshMan_fnv_StopDeathEffect(OBJ_tdst_GameObject* soldier)
{
    // Silences the parts but keeps their handles, which DestroyAttachedObjects clears later. It
    // does not touch b_DeathEffectsOn either; the update does that after the call.
    Target t(soldier, "VeshMan_fnv_StopDeathEffect");
    if (!t) return;
    const Vars& v = t.V();
    OBJ_tdst_GameObject* glow = v.Object(o_DeathGlow);
    if (glow)
    {
        for (const auto& [n, value] : {std::pair{10, 0.0f}, {10, 0.0f}, {0, 0.0f}, {3, 0.0f}})
            AI_EvalFunc_MDF23SetParam_C(glow, 0, n, value);
    }
    // The extra object is sent message 111 instead of being set inactive like the column and the
    // glow.
    if (OBJ_tdst_GameObject* extra = v.Object(o_DeathExtra)) AI_EvalFunc_MSGSendId_C(extra, 111, 0);
    if (OBJ_tdst_GameObject* column = v.Object(o_DeathColumn)) AI_EvalFunc_OBJSetInactive_C(column, 1);
    if (glow) AI_EvalFunc_OBJSetInactive_C(glow, 1);
    if (OBJ_tdst_GameObject* particles = v.Object(o_DeathParticles))
        AI_EvalFunc_SFXParticleSetFlags_C(particles, kParticlesOff, 0);
}

void VeshMan_fnv_StopBeamFlash(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_StopBeamFlash");
    if (!t) return;
    Vars& v = t.V();
    if (OBJ_tdst_GameObject* beam = v.Object(o_SliceBeam))
    {
        AI_EvalFunc_MDF23SetParam_C(beam, 0, 10, 0.0f);
        AI_EvalFunc_MDF23SetParam_C(beam, 0, 0, 0.0f);
        AI_EvalFunc_MDFDisable_C(beam, 23, -1, 1);
    }
    // Cleared with or without a beam: the flash's update never runs on none.
    v.Set(f_BeamFlashStart, 0.0f);
}

// ---------------------------------------------------------------- glow slots, timers, hits

void VeshMan_fnv_AddGlowSlot(OBJ_tdst_GameObject* soldier, int32_t kind)
{
    Target t(soldier, "VeshMan_fnv_AddGlowSlot");
    if (!t) return;
    Vars& v = t.V();
    // A glow needs a weapon hit that is still pending. The flag is cleared at the end, so one hit
    // lights at most one sub-material.
    if (!v.Get(b_HasGlowSlots) || !v.Get(b_WeaponHitTaken)) return;
    for (int32_t sub : GlowOrder(kind))
    {
        // The six words stand for sub-materials 2 to 7, hence the shift by two. For kind 1 the
        // first hit lights 6, in word 4, and the next one lights 2.
        const int32_t word = v.Get(a_GlowSlotStates, sub - 2);
        if (word & kSlotOn) continue;
        AI_EvalFunc_MATLayerEnable_C(v.Object(o_HeadBone), sub, 0, 1);
        v.Set(a_GlowSlotStates, sub - 2, word | kSlotOn);
        break;
    }
    // All six states restart at 1, not just the new one, and this happens even when no
    // sub-material was free. Bits 4 to 6 are kept: 0x15 becomes 0x11.
    for (int32_t i = 0; i < 6; ++i) v.Set(a_GlowSlotStates, i, (v.Get(a_GlowSlotStates, i) & 0x70) | 1);
    v.Set(b_WeaponHitTaken, 0);
}

void VeshMan_fnv_UpdateProximityTimer(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdateProximityTimer");
    if (!t) return;
    Vars& v = t.V();
    const float weight = v.Get(f_ProximityWeight);
    // Zero means no timer. This also makes the freeze below happen once, since the timer is stored
    // as 0 before it.
    if (!(weight > 0.0f)) return;
    const float left = std::max(0.0f, weight - FrameTime());
    v.Set(f_ProximityWeight, left);
    if (left > 0.0f) return;
    // The remaining time goes almost wholly into the middle phase, so the tail is not reached. The
    // raw variant suffices, as the value is far above any floor.
    VeshMan_fnv_SetDesintegrationTimingRaw(soldier, v.Object(o_HeadBone), kFrozenForGood);
    VeshMan_fnv_Freeze(soldier, kFrozenForGood);
}

void VeshMan_fnv_PlayHitEffect(OBJ_tdst_GameObject* soldier, int32_t value)
{
    Target t(soldier, "VeshMan_fnv_PlayHitEffect");
    if (!t) return;
    if (t.V().Get(f_DesintegrateOnDeath) == 0.0f)
        VeshMan_fnv_AddHitParticles(soldier, value);
    else
        VeshMan_fnv_EmitHitParticles(soldier, value);
}

// ---------------------------------------------------------------- pulses and the death reaction

void VeshMan_fnv_StartDesintegrationPulse(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_StartDesintegrationPulse");
    if (!t || !t.V().Get(b_HasDesintegration)) return;
    VeshMan_fnv_StartDesintegrationEffect(soldier, t.V().Object(o_HeadBone));
    VeshMan_fnv_PushShortPulse(soldier);
}

void VeshMan_fnv_PushShortPulse(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_PushShortPulse");
    if (!t) return;
    // The time factor is reset before the pulse is pushed; in the other order the reset would come
    // after the new pulse.
    VeshMan_fnv_ResetTimeFactor(soldier);
    VeshMan_fnv_PushTimePulse(soldier, 0.1f, 1.0f);
}

void VeshMan_fnv_StartDeathReaction(OBJ_tdst_GameObject* soldier, int32_t skipGlow)
{
    Target t(soldier, "VeshMan_fnv_StartDeathReaction");
    if (!t) return;
    Vars& v = t.V();
    v.Set(f_ReactionStamp, Now());
    v.Set(f_ReactionTime, Now());
    v.Set(i_ReactionKind, 2);
    // The request value is 2 here, while the start of a full desintegration passes 0.
    if (v.Get(b_HasDesintegration)) AI_EvalFunc_MDF28Request_C(v.Object(o_HeadBone), 0, 2);
    // Kind 5 tries sub-materials 2, 3, 6 and 7 in that order, and still does nothing without a
    // pending weapon hit.
    if (!skipGlow) VeshMan_fnv_AddGlowSlot(soldier, 5);
}
