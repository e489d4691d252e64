// The soldier's weapons during an attack: which may hit (the active flags by
// the action items), their effect states with the fades of their material
// layer, the clash sparks, and the probes the decision tracks ask (ground
// tag, line of fire, blocked ray). A destroyed weapon reads null and is
// skipped.

#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFraycast.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// Values kept in a_WeaponEffectState. A third value, 0, means that the fade out has ended and the
// modifier is disabled.
constexpr int32_t kOn = 1, kOff = 2;
// The ray interval is the longest time in seconds that VeshMan_fnb_CanHitTarget goes without a new
// ray while the target stays in its cell.
constexpr float kFadeSeconds = 0.2f, kRayInterval = 1.5f;
constexpr int32_t kCanHit = 0x1000;

// The stored reference is resolved again at each call instead of keeping a pointer, so callers
// have to test the result every time.
OBJ_tdst_GameObject* Weapon(const Vars& v, int32_t channel)
{
    return AI2C_RefToObject(v.Get(a_WeaponObjects, channel));
}

// Both flags are needed. VeshMan_fnv_DrawWeapons sets b_WeaponsOut, and VeshMan_fnv_HideWeapons
// clears it only when it destroys the weapons, so weapons that are merely hidden still count here.
bool EffectsShown(const Vars& v)
{
    return v.Get(b_WeaponEffects) && v.Get(b_WeaponsOut);
}

/// Whether the action allows the channel's weapon to hit.
bool ChannelHits(OBJ_tdst_GameObject* self, int32_t channel)
{
    // Channels 0 and 1 test flags on the action's item, while channel 2 tests a key on the next
    // item, so an item flag alone never arms the third weapon.
    if (channel == 0) return AI_EvalFunc_ACTTestItemFlags_C(self, 0x80) != 0;
    if (channel == 1) return AI_EvalFunc_ACTTestItemFlags_C(self, 0x40) != 0;
    return AI_EvalFunc_ACTTestNextItemKey_C(self, 0x1000) != 0;
}
}  // namespace

// This only raises flags: a channel whose action item no longer allows a hit keeps its 1 until
// VeshMan_fnv_ClearWeaponsActive or VeshMan_fnv_HideWeapons sets it to 0.
void VeshMan_fnv_SetWeaponsActive(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_SetWeaponsActive");
    if (!t) return;
    for (int32_t i = 0; i < 3; ++i)
        if (Weapon(t.V(), i) && ChannelHits(soldier, i)) t.V().Set(a_WeaponActive, i, 1);
}

void VeshMan_fnv_ClearWeaponsActive(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ClearWeaponsActive");
    if (!t) return;
    for (int32_t i = 0; i < 3; ++i)
        if (Weapon(t.V(), i)) t.V().Set(a_WeaponActive, i, 0);
}

// Starts a change of effect state by preparing the layer mode and recording state and time. The
// fade itself is done by VeshMan_fnv_UpdateWeaponFades, which has to run on the following frames.
void VeshMan_fnv_SetWeaponState(OBJ_tdst_GameObject* soldier, int32_t channel, int32_t state)
{
    Target t(soldier, "VeshMan_fnv_SetWeaponState");
    // The channel indexes the three-entry weapon arrays, so anything outside 0 to 2 is dropped
    // before they are read.
    if (!t || channel < 0 || channel > 2) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* weapon = Weapon(v, channel);
    if (!EffectsShown(v) || !weapon) return;
    const int32_t current = v.Get(a_WeaponEffectState, channel);
    // The modifier is enabled before the fade starts, because the end of an earlier fade out
    // leaves it disabled.
    if (state == kOn && current != kOn)
    {
        AI_EvalFunc_MDF9Enable_C(weapon, 0, 1);
        AI_EvalFunc_MATLayerSetMode_C(weapon, 0, 0, 0);
    }
    else if (state == kOff && current != kOff && current != 0)
        AI_EvalFunc_MATLayerSetMode_C(weapon, 0, 0, 255);
    // Off asked of a weapon already at 0 stores kOff but keeps the old time. Once that time is 0.2
    // seconds past, the next update puts the state back to 0 with no visible fade.
    v.Set(a_WeaponEffectState, channel, state);
    if (!(current == 0 && state == kOff)) v.Set(a_WeaponStateTime, channel, Now());
}

// Any nonzero value of on means kOn, and zero means kOff.
void VeshMan_fnv_SetAllWeaponStates(OBJ_tdst_GameObject* soldier, int32_t on)
{
    Target t(soldier, "VeshMan_fnv_SetAllWeaponStates");
    if (!t || !EffectsShown(t.V())) return;
    for (int32_t i = 0; i < 3; ++i)
        if (Weapon(t.V(), i)) VeshMan_fnv_SetWeaponState(soldier, i, on ? kOn : kOff);
}

// Derives each layer value from the time since the last state change instead of stepping it, so
// the fade lasts the same at any frame rate. VeshMan_fnv_SetWeaponState supplies the state and the
// time.
void VeshMan_fnv_UpdateWeaponFades(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdateWeaponFades");
    if (!t || !t.V().Get(b_WeaponEffects)) return;
    Vars& v = t.V();
    for (int32_t i = 0; i < 3; ++i)
    {
        OBJ_tdst_GameObject* weapon = Weapon(v, i);
        if (!weapon) continue;
        const float age = Now() - v.Get(a_WeaponStateTime, i);
        const int32_t state = v.Get(a_WeaponEffectState, i);
        if (age < kFadeSeconds)
        {
            // x runs from 0 to 1 over the fade. At an age of 0.05 seconds x is 0.25, so a weapon
            // turning on gets 128 - 32 = 96 and one turning off gets 32. The clamp also covers a
            // stored time later than now.
            const float x = std::fmin(std::fmax(age / kFadeSeconds, 0.0f), 1.0f);
            if (state == kOn) AI_EvalFunc_MATLayerSetValue_C(weapon, 0, 0, int32_t(128.0f - 128.0f * x));
            else if (state == kOff) AI_EvalFunc_MATLayerSetValue_C(weapon, 0, 0, int32_t(128.0f * x));
        }
        else if (state == kOff)
        {
            // The modifier is disabled only after the fade out has run its 0.2 seconds, since
            // doing it earlier would cut the fade short. State 0 keeps later updates from
            // repeating this.
            v.Set(a_WeaponEffectState, i, 0);
            AI_EvalFunc_MDF9Enable_C(weapon, 0, 0);
        }
    }
}

void VeshMan_fnv_EmitClashSparks(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_EmitClashSparks");
    if (!t) return;
    OBJ_tdst_GameObject* generator = t.V().Object(o_SparkGenerator);
    if (!generator) return;
    // The sparks start from the soldier's position moved by his sight vector and by kUp, with the
    // world axes as their frame.
    const Vector at = Add(Add(t.V().Get(v_Pos), t.V().Get(v_Sight)), kUp);
    const Vector i{1.0f, 0.0f, 0.0f}, j{0.0f, 1.0f, 0.0f};
    AI_EvalFunc_SFXParticleAddSource_C(generator, &at, &i, &j, &kUp, nullptr);
}

// Looks through the objects colliding with the soldier and answers 16 for zone tag 2, 8 for zone
// tag 1 and 0 when neither is found.
void VeshMan_fni_GetGroundTag(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fni_GetGroundTag");
    if (!t) return;
    constexpr int32_t kCapacity = 16;
    uint32_t words[kCapacity] = {};
    const AI_tdst_ObjectArray list{reinterpret_cast<uint8_t*>(words), uint32_t(kCapacity)};
    int32_t n = AI_EvalFunc_COLGetCollidingObjects_C(soldier, &list, 2, 2, -1, 0, 0);
    // The count is held to the array's 16 entries, because the loop below would otherwise read
    // past words. A count of zero or less simply skips the loop.
    n = n < kCapacity ? n : kCapacity;
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* o = AI_ValueToObject(words[i]);
        if (!o) continue;
        const int32_t tag = AI_EvalFunc_COLGetZoneTag_C(o, 2);
        if (tag == 2) *out = 16;
        if (tag == 1) *out = 8;
        // The first object with either tag decides. With tags 0, 1, 2 in list order the second
        // object gives 8 and the third is never looked at.
        if (*out) return;
    }
}

// Answers from a fresh ray when the target changed cell or the last ray is at least 1.5 seconds
// old, and otherwise from a bit of i_StateFlags. The bit is only read here; the ray's result is
// not written back to it.
void VeshMan_fnb_CanHitTarget(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_CanHitTarget");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    const Vector along = v.Get(v_ToTarget);
    // The tolerance of 0 makes any difference between the two cells count as a move.
    const bool moved = !Near(v.Get(v_TargetCellPrev), v.Get(v_TargetCell), 0.0f);
    // Without a target or with a zero direction there is no ray to cast, so these cases also fall
    // through to the stored bit.
    if (!IsZero(along) && target && (moved || Now() - v.Get(f_LastRayTime) >= kRayInterval))
    {
        // The time is stamped whatever the ray finds, so a miss also waits for the interval or a
        // cell change before the next cast.
        v.Set(f_LastRayTime, Now());
        // The ray starts 0.5 above the soldier's position, and only the target itself as the
        // returned object counts as a yes. Another object in between gives 0.
        const Vector from = Add(v.Get(v_Pos), Vector{0.0f, 0.0f, 0.5f});
        // Filter -1 through the collision objects (a ray of type -1 casts nothing).
        *out = AI_EvalFunc_COLRayCast_C(soldier, &from, &along, -1, 0, 0, 1) == target;
        return;
    }
    *out = (v.Get(i_StateFlags) & kCanHit) != 0;
}

// Unlike VeshMan_fnb_CanHitTarget, any object met by the ray gives 1. The point is read without a
// test, so callers must not pass null.
void VeshMan_fnb_RayBlocked(OBJ_tdst_GameObject* soldier, int32_t* out, const MATH_tdst_Vector* point, float height,
                            float scale)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_RayBlocked");
    if (!t) return;
    const Vector raise{0.0f, 0.0f, height};
    const Vector from = Add(t.V().Get(v_Pos), raise);
    // The direction is the point less the raise, turned round and scaled. Point (3, 0, 1) with
    // height 1 and scale 2 gives (-6, 0, 0).
    const Vector along = Scale(Sub(*point, raise), -scale);
    *out = AI_EvalFunc_COLRayCast_C(soldier, &from, &along, -1, 0, 0, 1) != nullptr;
}

void VeshMan_fnv_EmitHitParticles(OBJ_tdst_GameObject* soldier, int32_t kind)
{
    (void)kind;  // the one placement serves every kind
    Target t(soldier, "VeshMan_fnv_EmitHitParticles");
    if (!t) return;
    // The key set is static, so it is built on the first call and shared by every soldier after
    // that.
    static auto keys = Keys(KeyRef{'(', 0x2e004ed2u}, KeyRef{'(', 0x2e004edbu});
    const Vector sight = t.V().Get(v_Sight), side = Cross(sight, kUp);
    // This starts as zero so that the position is defined even if the call below writes nothing to
    // it.
    Vector hit = kZero;
    VeshMan_fnv_GetHitPointPos(soldier, &hit);
    if (OBJ_tdst_GameObject* first = keys.Object(0)) AI_EvalFunc_SFXParticleAddSource_C(first, &hit, &side, &kUp, &sight, nullptr);
    // The second burst sits above the soldier's own position instead of the hit point. Each
    // generator is tested separately, so a missing one does not stop the other.
    const Vector above = Add(t.V().Get(v_Pos), kUp);
    if (OBJ_tdst_GameObject* second = keys.Object(1))
        AI_EvalFunc_SFXParticleAddSource_C(second, &above, &side, &kUp, &sight, nullptr);
}

// With bit 0 of i_MoveFlags clear no path is needed and the answer is 1. With it set, the first
// path point must be nonzero and the path index must not be -1.
void VeshMan_fnb_PathPointReady(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_PathPointReady");
    if (!t) return;
    const Vars& v = t.V();
    *out = !(v.Get(i_MoveFlags) & 1) || (!IsZero(v.Get(av_Path, 0)) && v.Get(i_PathIndex) != -1);
}

// Gives the sight vector scaled to a probe length, which depends on the order weight, the
// spawner's alert and the net link the soldier may be on.
void VeshMan_fnv_GetProbeVector(OBJ_tdst_GameObject* soldier, MATH_tdst_Vector* out)
{
    *out = kZero;
    Target t(soldier, "VeshMan_fnv_GetProbeVector");
    if (!t) return;
    const Vars& v = t.V();
    OBJ_tdst_GameObject* spawner = v.Object(o_Spawner);
    const bool onLink = v.Get(b_OnNetLink) == 1;
    const float weight = v.Get(f_OrderWeight);
    float length = 100.0f;
    // The null test comes before the alert query, so the spawner is only asked when there is one.
    // This branch uses the order weight, halved on a link: a weight of 8 gives 8 off a link and 4
    // on it.
    if ((v.Get(i_CombatOptions2) & 1) || !spawner || !Spawner_fnb_IsAlerted(spawner))
        length = onLink ? weight / 2.0f : weight;
    else if (onLink)
    {
        const int32_t flags = v.Get(i_NetLinkFlags);
        // Flag 0x80 wins over 0x40 when both are set. With neither, the length is 0 and the result
        // is a zero vector. Off a link, an alerted spawner leaves the initial 100.
        length = (flags & 0x80) ? 100.0f : (flags & 0x40) ? weight / 2.0f : 0.0f;
    }
    *out = Scale(v.Get(v_Sight), length);
}
