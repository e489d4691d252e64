// Placed objects that act on the hero or on the screen: two grants (extra
// actions, a weapon), a burst flash and a shock wave of shrinking rings.
// Each is a sequence of tracks that hand over to one another.

#include "scripts/encounters/managers/SmallEffectsProcs.h"

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "scripts/encounters/managers/SmallEffectsVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"

namespace
{
// Gives the hero extra actions or a weapon, and plays two timed effects: a burst at the hero and a
// wave of rings. Each track works on the current object, and the effects keep their progress in
// that object's variables, which are reopened on every call. The burst alternates between waiting
// and running: waiting stores the start state once triggered, running animates for one second and
// goes back. The rings go one way, from start through run to end, where the object destroys
// itself. Both effects drive the same screen effect, kLens, and switch it off when their time is
// up.
constexpr int32_t kLens = 17, kGlare = 18, kShowFlag = 0x20000, kCoreZone = 3;
constexpr uint32_t kHeroKey = 0xcc000431u, kRingKey = 0x0e00101au, kCoreKey = 0x0e00101bu;
constexpr uint32_t kBurstWaitKey = 0x0e000898u, kBurstRunKey = 0x0e000899u, kRingsRunKey = 0x057ccbb0u,
                   kRingsEndKey = 0x33000154u;
// The tracks use these entries by position: Object(0) to Object(2) are hero, ring and core, and
// Function(3) to Function(6) are the tracks to change to. Inserting or reordering an entry means
// renumbering those calls.
auto g_GrantKeys = enemy::Keys(enemy::KeyRef{'(', kHeroKey}, enemy::KeyRef{'(', kRingKey},
                               enemy::KeyRef{'(', kCoreKey}, enemy::KeyRef{'\'', kBurstWaitKey},
                               enemy::KeyRef{'\'', kBurstRunKey}, enemy::KeyRef{'\'', kRingsRunKey},
                               enemy::KeyRef{'\'', kRingsEndKey});
enemy::LayoutCheck g_WeaponCheck{"Hero_WeaponGrant", encounters::weapongrant::kVarTable,
                                 encounters::weapongrant::kBufferSize};
enemy::LayoutCheck g_BurstCheck{"Burst_Flash", encounters::burst::kVarTable, encounters::burst::kBufferSize};
enemy::LayoutCheck g_RingsCheck{"Shock_Rings", encounters::rings::kVarTable, encounters::rings::kBufferSize};

// Checks the layout only when there is an instance, but builds the block either way, so callers
// must test Valid() before reading or writing a variable.
template <typename VarsT>
VarsT GrantVars(enemy::LayoutCheck& check)
{
    if (AI_gpst_CurrentInstance) check.Check(AI_gpst_CurrentInstance);
    return VarsT(AI_gpst_CurrentInstance);
}

void Scale(OBJ_tdst_GameObject* o, float s)
{
    if (!o) return;
    const MATH_tdst_Vector v{s, s, s};
    OBJ_SetScale(o, &v);
}

void Lens(int32_t param, float value)
{
    AI_EvalFunc_SFXSetPostEffect_C(kLens, 1, param, value);
}

void Grey(OBJ_tdst_GameObject* o, int32_t alpha)
{
    // One number fills all four colour bytes, so colour and opacity drop together as the burst
    // fades.
    AI_EvalFunc_MATSetColor_C(o, AI_EvalFunc_MATColorFromBytes_C(alpha, alpha, alpha, alpha), 0);
}

/// Layer 0 of material 0.
void LayerValue(OBJ_tdst_GameObject* o, int32_t value)
{
    if (o) AI_EvalFunc_MATLayerSetMode_C(o, 0, 0, value);
}

/// The rings in the order of their windows' table.
OBJ_tdst_GameObject* Ring(const encounters::rings::Vars& v, int i)
{
    using namespace encounters::rings;
    // Index 0 is the keyed ring itself and 1 to 4 are the copies made by the start track. The
    // index is not range-checked, so callers stay within 0 to 4.
    constexpr enemy::Var<enemy::VarType::Obj> rings[] = {o_Ring1, o_Ring2, o_Ring3, o_Ring4, o_Ring5};
    return v.Object(rings[i]);
}
}  // namespace

int Hero_ActionGrant_trk_Merge()
{
    // The kit is taken from this object, and the unmerge track names the same pair to undo it.
    // Without a hero nothing is merged, and the track still reports done.
    if (OBJ_tdst_GameObject* hero = g_GrantKeys.Object(0)) AI_EvalFunc_ACTMergeActionKit_C(hero, AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

int Hero_ActionGrant_trk_Unmerge()
{
    if (OBJ_tdst_GameObject* hero = g_GrantKeys.Object(0))
        AI_EvalFunc_ACTUnmergeActionKit_C(hero, AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

int Hero_WeaponGrant_trk_Equip()
{
    using namespace encounters::weapongrant;
    Vars v = GrantVars<Vars>(g_WeaponCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    if (OBJ_tdst_GameObject* hero = AI_EvalFunc_AIGetMainActor_C(0)) Kaelor_fnv_EquipWeapon(hero, v.Object(o_Weapon), 0);
    return AI_Cl_CompiledDone;
}

// Does nothing until b_Trigger is non-zero, then writes the complete start state before changing
// track, because the run track computes from the stored times and redraws colour only in its
// second half.
int Burst_Flash_trk_Wait()
{
    using namespace encounters::burst;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = GrantVars<Vars>(g_BurstCheck);
    if (!v.Valid() || v.Get(b_Trigger) == 0) return AI_Cl_CompiledDone;
    const float now = AI_EvalFunc_TIMEGet_C();
    v.Set(f_Scale, 0.001f);
    v.Set(i_Alpha, 150);
    v.Set(f_StartTime, now);
    // Clock and start time begin equal. The run track adds frame time to the clock, so their
    // difference is the age of the burst.
    v.Set(f_Clock, now);
    const float glare[][2] = {{0, 0.75f}, {1, 1.08f}, {2, 1.0f}, {3, 245.0f}};
    for (const auto& p : glare) AI_EvalFunc_SFXSetPostEffect_C(kGlare, 1, int32_t(p[0]), p[1]);
    v.Set(f_Param5, 1.0f);
    v.Set(f_Param6, 0.5f);
    v.Set(f_Param7, 0.001f);
    // Pairs of parameter number and value. The numbers are stored as floats to share the table and
    // are cast back when sent.
    const float lens[][2] = {{0, 10.0f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}, {4, 0.0f},
                             {5, v.Get(f_Param5)}, {6, v.Get(f_Param6)}, {7, v.Get(f_Param7)}};
    for (const auto& p : lens) Lens(int32_t(p[0]), p[1]);
    Scale(self, 0.001f);
    // Stays at the origin if the hero is not found, so the burst then plays there.
    MATH_tdst_Vector at{};
    if (OBJ_tdst_GameObject* hero = g_GrantKeys.Object(0)) AI_EvalFunc_OBJGetPos_C(hero, &at);
    at.z += 0.001f;
    AI_EvalFunc_OBJSetPos_C(self, &at);
    Grey(self, v.Get(i_Alpha));
    AI_EvalFunc_AITrackCurChange_C(g_GrantKeys.Function(4));
    return AI_Cl_CompiledDone;
}

int Burst_Flash_trk_Run()
{
    using namespace encounters::burst;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = GrantVars<Vars>(g_BurstCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Cleared on every pass, so the wait track does not start again at once, and a trigger set
    // during a burst is dropped.
    v.Set(b_Trigger, 0);
    v.Set(f_Clock, v.Get(f_Clock) + AI_EvalFunc_TIMEGetFrameTime_C());
    const float e = v.Get(f_Clock) - v.Get(f_StartTime);
    if (e <= 0.5f)
    {
        // The square root makes growth fast at first and slower later: at e = 0.125 the curve is
        // already 0.5 and the scale about 4. The clamp keeps a negative age out of the root.
        const float curve = std::sqrt(std::fmax(e, 0.0f) / 0.5f);
        v.Set(f_Curve, curve);
        v.Set(f_Scale, curve * 7.999f + 0.001f);
        v.Set(f_Param5, 1.0f);
        v.Set(f_Param6, 0.5f);
        v.Set(f_Param7, curve * 0.999f + 0.001f);
    }
    else
    {
        // The second half starts where the first ended, at scale 8, and grows to 12. Alpha falls
        // linearly instead of along the curve: at e = 0.625 the curve is 0.5, the scale 10 and
        // alpha 112.5, rounded to 113.
        const float curve = std::sqrt((e - 0.5f) / 0.5f);
        v.Set(f_Curve, curve);
        v.Set(f_Scale, curve * 4.0f + 8.0f);
        v.Set(i_Alpha, int32_t(std::lround(150.0f - (e - 0.5f) * 150.0f / 0.5f)));
        Grey(self, v.Get(i_Alpha));
        v.Set(f_Param5, 1.0f - 0.999f * curve);
        v.Set(f_Param6, 0.5f);
        v.Set(f_Param7, 1.0f);
    }
    Scale(self, v.Get(f_Scale));
    Lens(5, v.Get(f_Param5));
    Lens(6, v.Get(f_Param6));
    Lens(7, v.Get(f_Param7));
    if (e > 1.0f)
    {
        // Shrinks and parks the object for reuse instead of destroying it, then turns both screen
        // effects off before waiting for the next trigger.
        Scale(self, 0.001f);
        const MATH_tdst_Vector rest{0.0f, 0.0f, 0.001f};
        AI_EvalFunc_OBJSetPos_C(self, &rest);
        AI_EvalFunc_SFXSetPostEffect_C(kGlare, 0, 0, 0.0f);
        AI_EvalFunc_SFXSetPostEffect_C(kLens, 0, 0, 0.0f);
        AI_EvalFunc_AITrackCurChange_C(g_GrantKeys.Function(3));
    }
    return AI_Cl_CompiledDone;
}

// Builds the five rings around this object and shows them with the core, then hands over to the
// run track. Without the identity flag the track clears itself and nothing is created.
int Shock_Rings_trk_Start()
{
    using namespace encounters::rings;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!AI_EvalFunc_OBJTestIdentityFlags_C(self, kShowFlag)) return AI_EvalFunc_AITrackCurClear_C();
    Vars v = GrantVars<Vars>(g_RingsCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJGetPos_C(self, &p);
    p.z += 0.05f;
    OBJ_tdst_GameObject* ring = g_GrantKeys.Object(1);
    OBJ_tdst_GameObject* core = g_GrantKeys.Object(2);
    if (!ring) enemy::ReportMissing("Shock_Rings_trk_Start", kRingKey);
    v.Set(o_Ring1, AI_ObjectToValue(ring));
    constexpr enemy::Var<enemy::VarType::Obj> copies[] = {o_Ring2, o_Ring3, o_Ring4, o_Ring5};
    // A missing ring leaves zero handles, which the later loops skip, so the core and the screen
    // effect still play.
    for (const auto c : copies)
        v.Set(c, ring ? AI_ObjectToValue(AI_EvalFunc_OBJDuplicate_C(ring, &p, self)) : 0u);
    if (core) AI_EvalFunc_OBJSetPos_C(core, &p);
    if (ring) AI_EvalFunc_OBJSetPos_C(ring, &p);
    // The run track fades each ring at a different time, so each copy needs a material of its own.
    // The keyed ring at index 0 keeps the original.
    for (int i = 1; i < 5; ++i)
        if (OBJ_tdst_GameObject* copy = Ring(v, i)) AI_EvalFunc_MATMakeUnique_C(copy);
    for (int i = 0; i < 5; ++i) LayerValue(Ring(v, i), 220);
    LayerValue(core, 220);
    constexpr enemy::Var<enemy::VarType::F32> scales[] = {f_Ring1Scale, f_Ring2Scale, f_Ring3Scale, f_Ring4Scale,
                                                          f_Ring5Scale};
    for (int i = 0; i < 5; ++i) Scale(Ring(v, i), v.Get(scales[i]));
    Scale(core, v.Get(f_CoreScale));
    for (int i = 0; i < 5; ++i)
        if (OBJ_tdst_GameObject* r = Ring(v, i)) AI_EvalFunc_OBJSetInactive_C(r, 0);
    if (core) AI_EvalFunc_OBJSetInactive_C(core, 0);
    MATH_tdst_Vector screen = v.Get(v_ScreenPos);
    AI_EvalFunc_VIEWPointToScreen_C(0, &p, &screen);
    v.Set(v_ScreenPos, screen);
    // Subtracting 0.5 makes the position relative to mid-screen: 0.5 becomes 0. Parameter 5 starts
    // at 0 and is the one the run track animates.
    const float lens[][2] = {{0, 10.0f}, {1, 0.0f}, {2, 0.0f}, {3, screen.x - 0.5f}, {4, screen.y - 0.5f},
                             {5, 0.0f},  {6, 0.3f}, {7, 1.0f}, {9, 255.0f}};
    for (const auto& q : lens) Lens(int32_t(q[0]), q[1]);
    // The collision zone takes the core's scale, and is sized before the message goes out.
    const float c = v.Get(f_CoreScale);
    const MATH_tdst_Vector size{c, c, c};
    AI_EvalFunc_COLSetZoneSize_C(self, kCoreZone, &size);
    AI_tdst_Message m{};
    m.l_Id = 1;
    m.l_Int1 = 0x200002;
    m.ul_Sender = AI_ObjectToValue(self);
    AI_EvalFunc_MSGSendAll_C(&m);
    AI_EvalFunc_AITrackCurChange_C(g_GrantKeys.Function(5));
    return AI_Cl_CompiledDone;
}

// Maps ring time to parameter 5 of the screen effect as a series of negative pulses. The first
// reaches -0.6 at 0.112 and is back at 0 by 0.168; at 0.056 it gives -0.3. The bounds are strict,
// so zero and an uncovered joint such as 0.112 also give NaN.
float ShockWaveLens(float t)
{
    // Later rules override earlier ones; above 0.735 the effect is off (NaN).
    float p = 0.0f;
    bool set = false;
    auto rule = [&](bool in, float value) {
        if (in) p = value, set = true;
    };
    rule(t > 0.0f && t < 0.112f, -0.6f * t / 0.112f);
    rule(t > 0.112f && t < 0.168f, -0.6f * (1.0f - (t - 0.112f) / 0.056f));
    rule(t > 0.168f && t < 0.42f, -0.4f * (t - 0.168f) / 0.252f);
    rule(t > 0.42f && t < 0.49f, -0.4f * (1.0f - (t - 0.42f) / 0.07f));
    // Overlaps the two rules before it and wins: at t = 0.4 the third rule gives about -0.37, but
    // the result is about -0.04.
    rule(t > 0.322f && t < 0.7f, -0.2f * (t - 0.322f) / 0.378f);
    rule(t > 0.7f && t < 0.735f, -0.2f * (1.0f - (t - 0.7f) / 0.035f));
    return set ? p : std::nanf("");
}

int Shock_Rings_trk_Run()
{
    using namespace encounters::rings;
    Vars v = GrantVars<Vars>(g_RingsCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    const float t = v.Get(f_RingTime);
    const float lens = ShockWaveLens(t);
    // NaN before the end means no rule applied, so the parameter keeps its last value instead of
    // receiving NaN.
    if (t > 0.735f) AI_EvalFunc_SFXSetPostEffect_C(kLens, 0, 0, 0.0f);
    else if (!std::isnan(lens)) Lens(5, lens);
    // Start and end time per ring. The last ring goes first, and each window is 0.665 long and
    // 0.07 later than the next ring's.
    constexpr float windows[5][2] = {{0.35f, 1.015f}, {0.28f, 0.945f}, {0.21f, 0.875f}, {0.14f, 0.805f},
                                     {0.07f, 0.735f}};
    for (int i = 0; i < 5; ++i)
    {
        OBJ_tdst_GameObject* r = Ring(v, i);
        const float s = windows[i][0], e = windows[i][1];
        if (!r) continue;
        if (t > s && t < e)
        {
            // Shrinks from 35 to 0 and finishes 0.07 before the window ends. Ring 1 at t = 0.6475
            // is halfway, at 17.5.
            if (t < e - 0.07f) Scale(r, 35.0f * (1.0f - (t - s) / 0.595f));
            // Fades from 220 to 0 over the last 0.175 of the window, overlapping the shrinking.
            // Ring 1 at t = 0.9275 has 110.
            if (t > e - 0.175f)
                LayerValue(r, int32_t(std::lround(220.0f * (1.0f - (t - (e - 0.175f)) / 0.175f))));
        }
        else if (t > e)
            LayerValue(r, 0);
    }
    const float next = t + AI_EvalFunc_TIMEGetFrameTime_C();
    v.Set(f_RingTime, next);
    // The limit lies after the last window's end at 1.015.
    if (next > 1.05f) AI_EvalFunc_AITrackCurChange_C(g_GrantKeys.Function(6));
    return AI_Cl_CompiledDone;
}

int Shock_Rings_trk_End()
{
    using namespace encounters::rings;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = GrantVars<Vars>(g_RingsCheck);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // The keyed ring and the core are only made inactive, which the start track reverses; only the
    // copies are destroyed.
    if (OBJ_tdst_GameObject* r = Ring(v, 0)) AI_EvalFunc_OBJSetInactive_C(r, 1);
    for (int i = 1; i < 5; ++i)
        if (OBJ_tdst_GameObject* r = Ring(v, i))
        {
            // Any result other than done is returned at once, before the remaining copies, the
            // core and this object are dealt with.
            const int32_t result = AI_EvalFunc_OBJ_Destroy_C(r);
            if (result != AI_Cl_CompiledDone) return result;
        }
    if (OBJ_tdst_GameObject* core = g_GrantKeys.Object(2)) AI_EvalFunc_OBJSetInactive_C(core, 1);
    // Comes last because the ring handles are read from this object's own variables.
    return AI_EvalFunc_OBJ_Destroy_C(self);
}
