// The Global model as the scripts' service library: the universe's game
// flags and the Global's own flag word, the count of running cinematics,
// the controls lock, the backup and free countdowns, the input bookkeeping
// (sticks, press and release times) that Global_trk_Main keeps every frame
// and the others read, and the particles emitted by surface material.

#include <cmath>
#include <cstring>
#include <optional>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFarray.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/GlobalVars.h"
#include "scripts/flow/UniverseVars.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/hero/HeroProcs.h"

namespace flow
{
GlobalVars* GlobalOf(OBJ_tdst_GameObject* global)
{
    return AI_VariablesAs<GlobalVars>(global);
}
}  // namespace flow

namespace
{
using flow::GlobalVars;
using V = MATH_tdst_Vector;

constexpr uint32_t kHeroKey = 0xcc000431u, kFightManagerKey = 0x08002717u, kExtraWeaponHitKey = 0x2e005836u;
constexpr int32_t kHeroTimeWord = 839;

/// The scripts' trace texts go to a hook that does nothing.
void Trace(const char*) {}

/// A procedure's run on the Global: its variables, and the registers on it
/// until the scope ends.
class Target
{
public:
    // The variables are looked up first, and the registers are moved to the Global only if they
    // exist. The optional lets a failed lookup skip the scope; a started one ends with the Target,
    // so early returns restore the registers too.
    explicit Target(OBJ_tdst_GameObject* global) : m_Vars(flow::GlobalOf(global))
    {
        if (m_Vars) m_Scope.emplace(global);
    }
    explicit operator bool() const { return m_Vars != nullptr; }
    // Dereferences without a test, so callers check the Target as a bool first.
    GlobalVars& V() { return *m_Vars; }

private:
    GlobalVars* m_Vars;
    std::optional<AI2C_ScopedTarget> m_Scope;
};

float Length(const V& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The result is horizontal and not normalised: its length is that of the horizontal part of n, so
// a slope normal (0.6, 0, 0.8) gives (0, -0.6, 0) and a vertical normal gives the zero vector.
V CrossUp(const V& n)
{
    return {n.y, -n.x, 0.0f};  // n x (0, 0, 1)
}

// Returns false when the handle resolves to no object; the weapon-hit case uses that to decide
// whether its extra effect follows.
bool Emit(uint32_t handle, const V& pos, const V& axisA, const V& normal, const V& axisB)
{
    OBJ_tdst_GameObject* generator = AI_WordToObject(handle);
    if (!generator) return false;
    AI_EvalFunc_SFXParticleAddSource_C(generator, &pos, &axisA, &normal, &axisB, nullptr);
    return true;
}

/// Counts down a countdown word: the action runs on its 1 -> 0 frame, after
/// which it is -1.
void CountDown(int32_t& countdown, void (*action)())
{
    // Zero and negative words are idle. A word set to 2 becomes 1 on the first update; the second
    // update brings it to 0, runs the action and leaves -1.
    if (countdown <= 0) return;
    if (--countdown == 0)
    {
        action();
        countdown = -1;
    }
}
}  // namespace

void Global_fnb_TestGameFlag(OBJ_tdst_GameObject* global, int32_t* out, int32_t bit)
{
    *out = 0;
    Target t(global);
    const flow::UniverseVars* u = flow::Universe();
    // The bit number is taken modulo 32, so 33 reads bit 1. Without Global variables or a universe
    // the answer stays the 0 written on entry.
    if (t && u) *out = int32_t((u->ul_GameFlags >> (uint32_t(bit) & 31u)) & 1u);
}

void Global_fnv_SetGameFlag(OBJ_tdst_GameObject* global, int32_t bit, int32_t set)
{
    Target t(global);
    flow::UniverseVars* u = flow::Universe();
    if (!t || !u) return;
    // The same modulo-32 rule as in the test, which keeps the shift defined for any bit number.
    const uint32_t mask = 1u << (uint32_t(bit) & 31u);
    u->ul_GameFlags = set ? u->ul_GameFlags | mask : u->ul_GameFlags & ~mask;
}

void Global_fnv_ChangeFlags(OBJ_tdst_GameObject* global, int32_t set, int32_t clear)
{
    Target t(global);
    // Setting comes before clearing, so a bit present in both masks ends up clear: from 0, set 6
    // with clear 2 gives 4.
    if (t) t.V().ul_Flags = (t.V().ul_Flags | uint32_t(set)) & ~uint32_t(clear);
}

int32_t Global_fnb_TestFlagMask(OBJ_tdst_GameObject* global, int32_t mask)
{
    Target t(global);
    // One matching bit is enough; the mask does not have to match in full.
    return t && (t.V().ul_Flags & uint32_t(mask)) != 0 ? 1 : 0;
}

// Reads the toggles that DebugCombinations flips; as with the flag mask, a single common bit gives
// 1.
void Global_fnb_TestDebugToggles(OBJ_tdst_GameObject* global, int32_t* out, int32_t mask)
{
    Target t(global);
    *out = t && (t.V().ul_DebugToggles & uint32_t(mask)) != 0 ? 1 : 0;
}

void Global_fnv_CinematicBegin(OBJ_tdst_GameObject* global)
{
    Target t(global);
    // Cinematics are counted rather than flagged, so overlapping ones keep IsCinematicOn true
    // until the last has ended.
    if (t) t.V().i_CinematicCount += 1;
}

void Global_fnv_CinematicEnd(OBJ_tdst_GameObject* global)
{
    Target t(global);
    // A surplus end is ignored; a negative count would swallow the next begin.
    if (t && t.V().i_CinematicCount > 0) t.V().i_CinematicCount -= 1;
}

int32_t Global_fnb_IsCinematicOn(OBJ_tdst_GameObject* global)
{
    Target t(global);
    return t && t.V().i_CinematicCount > 0 ? 1 : 0;
}

void Global_fnv_LockControls(OBJ_tdst_GameObject* global, float seconds)
{
    Target t(global);
    // A request can lengthen the lock but not shorten it: with 2 s left, asking for 1 s changes
    // nothing and asking for 3 s leaves 3. Global_fnv_UpdateControlsLock counts the time down and
    // gives the controls back.
    if (!t || !(t.V().f_ControlsLock < seconds)) return;
    Kaelor_fnv_EnableControls(flow::FlowObject(kHeroKey), 0);
    t.V().f_ControlsLock = seconds;
}

void Global_fnv_SetBackupCountdown(OBJ_tdst_GameObject* global, int32_t frames)
{
    // The registers stay as they are: only the word changes.
    if (GlobalVars* v = flow::GlobalOf(global)) v->i_BackupCountdown = frames;
}

// Done means negative, the -1 that CountDown leaves after the backup ran. A word of 0 or a pending
// count reads as not done.
int32_t Global_fnb_IsBackupDone(OBJ_tdst_GameObject* global)
{
    const GlobalVars* v = flow::GlobalOf(global);
    return v && v->i_BackupCountdown < 0 ? 1 : 0;
}

// Gives the AI time of the last press as stored by ReadSticks, or 0 when the indices are out of
// range or no press was stored since the last reset.
void Global_fn_fGetButtonPressTime(OBJ_tdst_GameObject* global, float* out, int32_t slot, int32_t button)
{
    *out = 0.0f;
    Target t(global);
    if (!t) return;
    if (button < 0 || button >= flow::kButtons)
    {
        Trace("Global->fn_fGetButtonPressTime : Button ID is greater than C_Max_Buttons");
        return;
    }
    if (slot < 0 || slot >= flow::kSlots) return;
    *out = t.V().af_PressTime[slot][button];
}

void Global_fnv_SaveGameRequest(OBJ_tdst_GameObject* global)
{
    Target t(global);
    Trace("AI Warning: Savegame request");
}

// Clears the stick history and the press and release times of all slots, so no reader compares
// against input from before the reset. The flush applies to pad 0.
void Global_fnv_ResetActorStates(OBJ_tdst_GameObject* global)
{
    Target t(global);
    if (!t) return;
    GlobalVars& v = t.V();
    for (int32_t i = 0; i < flow::kSlots; ++i)
    {
        v.av_Stick0[i] = v.av_Stick0Rest[i] = v.av_PrevStick0[i] = v.av_PrevStick0Rest[i] = V{0, 0, 0};
        v.av_Stick1[i] = v.av_PrevStick1[i] = V{0, 0, 0};
        v.af_Stick0Len[i] = v.af_PrevStick0Len[i] = v.af_RestLen[i] = v.af_PrevRestLen[i] = 0.0f;
        v.af_MoveStart[i] = v.af_Stick1Len[i] = v.af_PrevStick1Len[i] = 0.0f;
        v.ab_Stick0Moving[i] = 0;
        for (int32_t j = 0; j < flow::kButtons; ++j) v.af_PressTime[i][j] = v.af_ReleaseTime[i][j] = 0.0f;
    }
    AI_EvalFunc_INOFlush_C(0);
    // One flush does not cover a button still held down; this request makes FlushInput go on until
    // pad 0 is idle.
    v.b_FlushInput = 1;
}

void Global_fn_GenerateFootStepParticles(OBJ_tdst_GameObject* global, int32_t kind, int32_t material,
                                         const MATH_tdst_Vector& pos, const MATH_tdst_Vector& normal)
{
    // The hook is told before any check, so it also sees calls that emit nothing.
    if (flow::g_FlowTrace.pfn_Particles) flow::g_FlowTrace.pfn_Particles(global, kind, material, pos, normal);
    Target t(global);
    if (!t || material == 0) return;
    GlobalVars& v = t.V();
    // The material packs two four-bit indices: 0x25 gives footstep 5 and weapon hit 2. They count
    // from 1, with 0 meaning no effect, hence the -1 at each table access.
    const int32_t step = AI_EvalFunc_MATHGetBitField_C(material, 0, 4);
    const int32_t hit = AI_EvalFunc_MATHGetBitField_C(material, 4, 4);
    const V x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    switch (kind)
    {
    case 0:
    case 2:
    case 3:
        if (step > 5) Trace("Global->fn_GenerateEnvironmentParticles : Invalid FootStep index set in material");
        if (step < 1 || step > 5) return;
        // Kinds 0 and 3 emit from the generators of all slots for the surface, kind 2 from a
        // single one. Footstep index 5 and kind 3 take an axis from the surface normal, the other
        // footsteps use fixed axes, and kind 2 ignores the given normal in favour of straight
        // down.
        if (kind == 0)
            for (int32_t slot = 0; slot < flow::kSlots; ++slot)
                step == 5 ? Emit(v.ao_FootStepFx[step - 1][slot], pos, CrossUp(normal), normal, z)
                          : Emit(v.ao_FootStepFx[step - 1][slot], pos, y, normal, x);
        else if (kind == 2)
            Emit(v.ao_SurfaceFx[step - 1], pos, x, V{0, 0, -1}, y);
        else
            for (int32_t slot = 0; slot < flow::kSlots; ++slot)
                Emit(v.ao_ImpactFx[step - 1][slot], pos, CrossUp(normal), normal, z);
        return;
    case 1:
        if (hit > 6) Trace("Global->fn_GenerateEnvironmentParticles : Invalid WeaponHit index set in material");
        if (hit < 1 || hit > 6) return;
        // Hit index 4 adds a second generator at the same place, but only after the table's own
        // generator was found.
        if (Emit(v.ao_WeaponHitFx[hit - 1], pos, CrossUp(normal), normal, z) && hit == 4)
            Emit(AI_ObjectToValue(flow::FlowObject(kExtraWeaponHitKey)), pos, CrossUp(normal), normal, z);
        return;
    default: Trace("Global->fn_GenerateFootStepParticles() : Invalid particle type."); return;
    }
}

void Global_fnv_UpdateSignalEdge(OBJ_tdst_GameObject* global)
{
    Target t(global);
    if (!t) return;
    GlobalVars& v = t.V();
    // Turns a held signal into 0, 1, 2: the first update with the signal on gives 1, later ones
    // hold 2, and signal off returns to 0. Readers can thus tell the first frame from the rest.
    v.i_SignalEdge = v.b_Signal == 0 ? 0 : v.i_SignalEdge < 2 ? v.i_SignalEdge + 1 : 2;
}

void Global_fnv_UpdateControlsLock(OBJ_tdst_GameObject* global)
{
    Target t(global);
    if (!t || !(t.V().f_ControlsLock > 0.0f)) return;
    GlobalVars& v = t.V();
    // A cinematic or a letterbox drops the lock without calling Kaelor_fnv_EnableControls, so the
    // controls stay as they are at that moment.
    if (v.i_CinematicCount > 0 || AI_EvalFunc_WORGetLetterbox_C() != 0.0f)
    {
        v.f_ControlsLock = 0.0f;
        return;
    }
    // Clamping at exactly 0 makes the equality test below work: 0.02 s left and a 0.03 s frame
    // give 0, the call passes 1, and later updates leave at the top.
    v.f_ControlsLock = std::fmax(v.f_ControlsLock - AI_EvalFunc_TIMEGetFrameTime_C(), 0.0f);
    Kaelor_fnv_EnableControls(flow::FlowObject(kHeroKey), v.f_ControlsLock == 0.0f ? 1 : 0);
}

void Global_fnv_UpdateBackupCountdown(OBJ_tdst_GameObject* global)
{
    Target t(global);
    // The action runs inside this update, with the Global as the register target, on the frame the
    // word reaches 0.
    if (t) CountDown(t.V().i_BackupCountdown, &AI_EvalFunc_FACTBackupAll_C);
}

void Global_fnv_UpdateFreeCountdown(OBJ_tdst_GameObject* global)
{
    Target t(global);
    if (t) CountDown(t.V().i_FreeCountdown, &AI_EvalFunc_FACTFreeAll_C);
}

namespace flow
{
/// While the flush is asked for: the input is flushed at the first of pad
/// 0's buttons that is pressed, released or down; all idle ends it.
void FlushInput(GlobalVars& v)
{
    if (!v.b_FlushInput) return;
    // The first active button is enough, since the flush covers the whole pad. Returning keeps the
    // request for the next call; a full pass with nothing active is what clears it.
    for (int32_t j = 0; j < kButtons; ++j)
        if (AI_EvalFunc_INOIsActionJustPressed_C(0, j) || AI_EvalFunc_INOIsActionJustReleased_C(0, j) ||
            AI_EvalFunc_INOIsActionDown_C(0, j))
        {
            AI_EvalFunc_INOFlush_C(0);
            return;
        }
    v.b_FlushInput = 0;
}

namespace
{
void ReadSticks(GlobalVars& v, int32_t i, float now)
{
    // The previous values must be saved before the stick is read, as the same fields are
    // overwritten below.
    v.av_PrevStick0[i] = v.av_Stick0[i];
    v.af_PrevStick0Len[i] = v.af_Stick0Len[i];
    V s{0, 0, 0};
    AI_EvalFunc_INOGetStick0_C(i, &s);
    s = V{-s.x, -s.y, -s.z};
    float length = Length(s);
    // Caps the length at 1 and keeps the direction: (0.8, 0.8, 0), about 1.13 long, becomes about
    // (0.71, 0.71, 0). Stick 1 further down gets no such cap.
    if (length > 1.0f)
    {
        s = V{s.x / length, s.y / length, s.z / length};
        length = 1.0f;
    }
    v.av_Stick0[i] = s;
    v.af_Stick0Len[i] = length;
    // The rest position follows the stick with a delay. Leaving it by more than 0.001 starts a
    // 0.05 s window; the first frame at or past its end takes the current stick as the new rest
    // and keeps the old one as previous. Rest 0, a push at time 10.00 and a stick at 0.9 by 10.05
    // make 0.9 the new rest.
    if (!v.ab_Stick0Moving[i])
    {
        const V d{s.x - v.av_Stick0Rest[i].x, s.y - v.av_Stick0Rest[i].y, s.z - v.av_Stick0Rest[i].z};
        if (Length(d) > 0.001f)
        {
            v.ab_Stick0Moving[i] = 1;
            v.af_MoveStart[i] = now;
        }
    }
    else if (now - v.af_MoveStart[i] >= 0.05f)
    {
        v.ab_Stick0Moving[i] = 0;
        v.av_PrevStick0Rest[i] = v.av_Stick0Rest[i];
        v.af_PrevRestLen[i] = v.af_RestLen[i];
        v.av_Stick0Rest[i] = v.av_Stick0[i];
        v.af_RestLen[i] = v.af_Stick0Len[i];
    }
    for (int32_t j = 0; j < kButtons; ++j)
    {
        if (AI_EvalFunc_INOIsActionJustPressed_C(i, j)) v.af_PressTime[i][j] = now;
        if (AI_EvalFunc_INOIsActionJustReleased_C(i, j)) v.af_ReleaseTime[i][j] = now;
    }
    v.av_PrevStick1[i] = v.av_Stick1[i];
    v.af_PrevStick1Len[i] = v.af_Stick1Len[i];
    V look{0, 0, 0};
    AI_EvalFunc_INOGetStick1_C(i, &look);
    v.av_Stick1[i] = V{-look.x, -look.y, -look.z};
    v.af_Stick1Len[i] = Length(v.av_Stick1[i]);
}

void DebugCombinations(GlobalVars& v, float now)
{
    // Both held buttons are required; the presses below then flip their toggles with XOR, so the
    // same combination switches a toggle on and off.
    if (!AI_EvalFunc_INOIsActionDown_C(0, 11) || !AI_EvalFunc_INOIsActionDown_C(0, 7)) return;
    if (AI_EvalFunc_INOIsActionJustPressed_C(0, 0)) v.ul_DebugToggles ^= 0x08u;
    if (AI_EvalFunc_INOIsActionJustPressed_C(0, 2)) v.ul_DebugToggles ^= 0x20u;
    if (!AI_EvalFunc_INOIsActionJustPressed_C(0, 3)) return;
    // Checked before the flip, so a refused press leaves both the toggle and the hero's word
    // unchanged.
    if (!Fight_Manager_fnb_IsFightSuspended(FlowObject(kFightManagerKey))) return;
    v.ul_DebugToggles ^= 0x10u;
    // The word written is the one the interface's bar mode 3 reads as a start time. Switched on,
    // it lies far in the future and that bar clamps to 0; switched off, it lies 10 s back, which
    // gives 10/15 of the bar.
    const float time = (v.ul_DebugToggles & 0x10u) ? now + 500000000.0f : now - 10.0f;
    if (AI_tdst_Instance* hero = AI_InstanceOfObject(FlowObject(kHeroKey)))
        if (hero->puc_Variables && hero->ul_VariableSize >= uint32_t(kHeroTimeWord + 1) * 4)
        {
            // The hero's word holds an integer time, so the float is converted before its four
            // bytes are copied.
            const int32_t word = AI_FloatToInt(time);
            std::memcpy(hero->puc_Variables + kHeroTimeWord * 4, &word, 4);
        }
}
}  // namespace

void InputBookkeeping(GlobalVars& v)
{
    // One time is read for all slots, so presses in the same frame get equal stamps. The debug
    // combinations run after the sticks and only while the universe's b_DebugKeys is set.
    const float now = AI_EvalFunc_TIMEGet_C();
    for (int32_t i = 0; i < kSlots; ++i) ReadSticks(v, i, now);
    const UniverseVars* u = Universe();
    if (u && u->b_DebugKeys) DebugCombinations(v, now);
}
}  // namespace flow
