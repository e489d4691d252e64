// The trap's model: initialisation, start, set-up by kind with its weapons
// and particle objects, the message handler, the follower, removal and the
// run state kept under the owner key.

#include "scripts/encounters/objects/TrapProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/objects/TrapInternal.h"
#include "scripts/objects/IOtrace.h"

using namespace objects::trap;

namespace
{
// kStoreState is the first integer of a state message that asks for saving; kEmissionOff is the
// particle flag whose presence stops emission.
constexpr int32_t kStoreState = 1, kEmissionOff = 0x40000, kFxModifiers = 15;
// The first integer of an event message selects one of these in Handle; the second carries the
// argument for kVariant and kStrikeFx.
constexpr int32_t kArm = 213, kDisarm = 214, kRelease = 750, kVariant = 751, kClear = 752, kStrikeFx = 753;

// The order has to follow KeyIndex, because Object and Function are asked by position: two objects
// first, then the four track functions. TrapCycle.cpp reaches the same cache through Keys().
auto g_Keys = enemy::Keys(enemy::KeyRef{'(', enemy::kHeroObjectKey}, enemy::KeyRef{'(', enemy::kGlobalKey},
                          enemy::KeyRef{'\'', kHandlerKey}, enemy::KeyRef{'\'', kActiveKey},
                          enemy::KeyRef{'\'', kStartUpKey}, enemy::KeyRef{'\'', kEndingKey});
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};

/// What set-up gives a kind: hurt type, weapon templates on channels 10
/// and 20 (0 none), particle templates (0 none), zone tags and collision
/// objects.
struct KindSetup
{
    int32_t kind, hurtType;
    // A weapon key of 0 leaves its mao_Linked slot empty: the channel 10 weapon goes to slot 0,
    // the channel 20 weapon to slot 2.
    uint32_t weapon10, weapon20;
    uint32_t fx[3];
    // cobsOff switches the collision objects off at set-up; for kinds 5 and 8 the active phase
    // switches them on and the ending off again.
    bool tagZone2, tagZone3, cobsOff, fxOff;
};
// Kinds 7, 10 and 11 have no row, so set-up reports them. Kind 12 has its own row only for its
// weapon template, since set-up turns it into kind 6 afterwards.
constexpr KindSetup kKinds[] = {
    {1, 2, 0, 0, {0, 0, 0}, true, true, false, false},
    {2, 2, 0, 0, {0, 0, 0}, false, true, false, false},
    {3, 5, 0x32001d1eu, 0x32001d17u, {0, 0, 0}, false, false, false, false},
    {4, 8, 0x32001d29u, 0, {0, 0, 0}, false, false, false, false},
    {5, 6, 0, 0, {0x87004b5du, 0x87004b61u, 0x87004b68u}, true, true, true, true},
    {6, 4, 0x32001d1bu, 0x32001d1bu, {0, 0, 0}, false, false, false, false},
    {8, 3, 0x32001d26u, 0, {0, 0, 0}, false, false, true, false},
    {9, 11, 0, 0, {0x87004b6bu, 0, 0}, false, true, false, false},
    {12, 4, 0x3200317eu, 0x3200317eu, {0, 0, 0}, false, false, false, false},
};

const KindSetup* SetupOf(int32_t kind)
{
    for (const KindSetup& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

constexpr Var<VarType::Obj> kFx[3] = {mo_Fx1, mo_Fx2, mo_Fx3};

// The flag is set to stop emission and cleared to resume it; empty particle slots are skipped.
void SetFxEmission(Vars& v, bool off)
{
    for (const auto& fx : kFx)
        if (OBJ_tdst_GameObject* o = v.Object(fx)) AI_EvalFunc_SFXParticleSetFlags_C(o, off ? kEmissionOff : 0, off ? 0 : kEmissionOff);
}

/// A particle object of the template at the trap, attached to it with the
/// kind's axes, its emission stopped.
OBJ_tdst_GameObject* MakeFx(OBJ_tdst_GameObject* trap, uint32_t key, int32_t kind)
{
    OBJ_tdst_GameObject* source = AI2C_RefToObject(enemy::ResolveKeyHandle('(', key));
    // A template that cannot be found leaves the slot empty, and the later emission and position
    // code skips empty slots.
    if (!source) return nullptr;
    const MATH_tdst_Vector at = enemy::PosOf(trap);
    OBJ_tdst_GameObject* fx = AI_EvalFunc_OBJDuplicate_C(source, &at, trap);
    if (!fx) return nullptr;
    AI_EvalFunc_OBJResetWorld_C(fx);
    AI_EvalFunc_OBJAttachToFather_C(fx, trap);
    const MATH_tdst_Vector sight = kind == 5 ? MATH_tdst_Vector{0, 0, 1} : MATH_tdst_Vector{1, 0, 0};
    const MATH_tdst_Vector up = kind == 5 ? MATH_tdst_Vector{0, 1, 0} : MATH_tdst_Vector{0, 0, 1};
    AI_EvalFunc_OBJSetSightUp_C(fx, &sight, &up);
    // The new object stays silent until the start-up track turns emission on, just before the
    // active phase.
    AI_EvalFunc_SFXParticleSetFlags_C(fx, kEmissionOff, 0);
    return fx;
}

// With no reference the callers pass a world position. With a bone as reference they pass only an
// offset and leave out the bone's own position.
void StrikeSource(OBJ_tdst_GameObject* emitter, const MATH_tdst_Vector& at, OBJ_tdst_GameObject* reference)
{
    if (!emitter) return;
    const MATH_tdst_Vector i{1, 0, 0}, j{0, 1, 0}, k{0, 0, 1};
    AI_EvalFunc_SFXParticleAddSource_C(emitter, &at, &i, &j, &k, reference);
}

OBJ_tdst_GameObject* ObjectOfKey(uint32_t key)
{
    return AI2C_RefToObject(enemy::ResolveKeyHandle('(', key));
}

/// Message 2/753: the strike particles of the kind.
void StrikeFx(OBJ_tdst_GameObject* trap, Vars& v, int32_t channelValue)
{
    const int32_t kind = v.Get(mi_Kind);
    const MATH_tdst_Vector p = enemy::PosOf(trap), s = enemy::SightOf(trap);
    if (kind == 3)
    {
        // Two units ahead along the sight: a trap at (10,0,0) looking along (1,0,0) strikes at
        // (12,0,0). Both emitters get a source at that point.
        const MATH_tdst_Vector at{p.x + 2 * s.x, p.y + 2 * s.y, p.z + 2 * s.z};
        StrikeSource(ObjectOfKey(0x870050e2u), at, nullptr);
        StrikeSource(ObjectOfKey(0x870050e4u), at, nullptr);
    }
    else if (kind == 6)
    {
        // The message's second integer picks the blade: 1 takes the bone on channel 10, every
        // other value the one on channel 20, matching the channels the weapons were attached to.
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(trap, channelValue == 1 ? 10 : 20);
        if (!bone) return;
        const MATH_tdst_Vector b = enemy::SightOf(bone);
        StrikeSource(ObjectOfKey(0x870050ebu), {-2 * b.x, -2 * b.y, -2 * b.z}, bone);
        StrikeSource(ObjectOfKey(0x870050e8u), {-0.5f * b.x, -0.5f * b.y, -0.5f * b.z}, bone);
    }
    else if (kind == 4)
    {
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(trap, 20);
        if (!bone) return;
        const MATH_tdst_Vector local{0, 2.5f, 6};
        StrikeSource(ObjectOfKey(0x87004b73u), AI_EvalFunc_MATHLocalToWorldVector_C(bone, &local), bone);
    }
}

// Start, stop and save are told apart by message id, events by their first integer. A state
// message with another integer and an unknown event are both dropped without a report.
void Handle(OBJ_tdst_GameObject* trap, Vars& v, const AI_tdst_Message& m)
{
    if (m.l_Id == enemy::msg::kStart) return IO_Traps_fnv_Trigger(trap, AI2C_RefToObject(m.ul_Object2));
    if (m.l_Id == enemy::msg::kStop) return IO_Traps_fnv_Stop(trap);
    if (m.l_Id == enemy::msg::kState && m.l_Int1 == kStoreState) return IO_Traps_fnv_SaveRunState(trap);
    if (m.l_Id != enemy::msg::kEvent) return;
    switch (m.l_Int1)
    {
    case kArm: return IO_Traps_fnv_ArmHitZone(trap);
    case kDisarm: return IO_Traps_fnv_DisarmHitZone(trap);
    case kRelease: return IO_Traps_fnv_ReleaseVictims(trap);
    case kVariant: return IO_Traps_fnv_SetHitVariant(trap, m.l_Int2);
    case kClear: return IO_Traps_fnv_ClearVictims(trap);
    case kStrikeFx: return StrikeFx(trap, v, m.l_Int2);
    default: return;
    }
}
}  // namespace

namespace objects::trap
{
enemy::KeyCache<kKeyCount>& Keys()
{
    return g_Keys;
}

enemy::LayoutCheck& Check()
{
    return g_Check;
}

// The procedures build one of these first and leave when it tests false, so the variables are
// reached only after the target check of the base class.
Trap::Trap(OBJ_tdst_GameObject* trap, const char* procedure)
    : ObjectTarget(trap, g_Keys.Function(kHandler), g_Check, procedure, "not a trap")
{
}

Vars Running()
{
    g_Check.Check(AI_gpst_CurrentInstance);
    return Vars(AI_gpst_CurrentInstance);
}

// A reference of 0 stands for an empty slot and gives null, so callers need just one test.
OBJ_tdst_GameObject* Named(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// This only traces and stores the state. It starts no track and does not touch mf_StateTime;
// IO_Traps_fnv_SetState does both, so a move into 1, 4 or 7 that must start a track has to go
// through that one.
void SetState(OBJ_tdst_GameObject* trap, Vars& v, int32_t state)
{
    objects::IO_TraceWord(trap, kModel, "mi_State", v.Get(mi_State), state);
    v.Set(mi_State, state);
}

bool SlotRuns(OBJ_tdst_GameObject*, KeyIndex track)
{
    AI_tdst_Function* f = g_Keys.Function(track);
    return f && AI_EvalFunc_AITrackIs_C(2, f);
}
}  // namespace objects::trap

// ---------------------------------------------------------------- procedures

void IO_Traps_fnv_Trigger(OBJ_tdst_GameObject* trap, OBJ_tdst_GameObject* actor)
{
    Trap t(trap, "IO_Traps_fnv_Trigger");
    if (!t) return;
    Vars& v = t.V();
    // Only a trap at rest starts here. A start that reaches a running trap with no stop pending is
    // ignored.
    if (v.Get(mi_State) == 0)
    {
        // The blade wall later picks its side by this actor's position, so a start without an
        // actor falls back to the hero.
        v.Set(mo_TriggerActor, enemy::RefOf(actor ? actor : g_Keys.Object(kHero)));
        v.Set(mb_StopRequested, 0);
        IO_Traps_fnv_SetState(trap, 1);
        v.Set(mi_Retrigger, v.Get(mi_Retrigger) + 1);
        return;
    }
    if (!v.Get(mb_StopRequested)) return;
    v.Set(mi_StopCount, 0);
    // While start-up or the active phase runs, the pending stop can still be withdrawn and the
    // cycle simply goes on. Once the ending runs it is too late for that, so mi_Retrigger makes
    // the ending track begin a new cycle from state 1.
    if (SlotRuns(trap, kStartUp) || SlotRuns(trap, kActive)) v.Set(mb_StopRequested, 0);
    else v.Set(mi_Retrigger, v.Get(mi_Retrigger) + 1);
}

void IO_Traps_fnv_Stop(OBJ_tdst_GameObject* trap)
{
    Trap t(trap, "IO_Traps_fnv_Stop");
    if (!t || t.V().Get(mi_State) == 0) return;
    Vars& v = t.V();
    // The first stop only leaves a request, which the tracks take up at their own points. Zeroing
    // mi_Retrigger keeps the ending from starting a new cycle.
    if (!v.Get(mb_StopRequested))
    {
        v.Set(mb_StopRequested, 1);
        v.Set(mi_Retrigger, 0);
        return;
    }
    v.Set(mi_StopCount, v.Get(mi_StopCount) + 1);
    // A later stop takes back a restart queued during the ending. Stop, start, stop while the
    // ending runs takes mi_Retrigger from 0 to 1 and back to 0, so the trap comes to rest.
    if (SlotRuns(trap, kEnding)) v.Set(mi_Retrigger, 0);
}

void IO_Traps_fnv_SaveRunState(OBJ_tdst_GameObject* trap)
{
    Trap t(trap, "IO_Traps_fnv_SaveRunState");
    if (!t) return;
    const int32_t key = t.V().Get(mk_owner);
    if (key == -1) return;
    // The integer is written to the entry selected by the load or the creation, so one of the two
    // must come before it.
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    // A trap that is about to stop is saved as 0, so it does not start again on restoring.
    AI_EvalFunc_FACTSetInteger_C(t.V().Get(mb_StopRequested) ? 0 : t.V().Get(mi_State));
}

void IO_Traps_fnv_RestoreRunState(OBJ_tdst_GameObject* trap)
{
    Trap t(trap, "IO_Traps_fnv_RestoreRunState");
    if (!t) return;
    const int32_t key = t.V().Get(mk_owner);
    if (key == -1 || !AI_EvalFunc_FACTLoadKey_C(key) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return;
    // The saved state is used only as yes or no. A trap saved in state 5 starts over at state 1,
    // since the middle of a phase is not rebuilt.
    if (AI_EvalFunc_FACTGetInteger_C() != 0 && t.V().Get(mi_State) == 0) IO_Traps_fnv_Trigger(trap, nullptr);
}

void IO_Traps_fnv_SetHitVariant(OBJ_tdst_GameObject* trap, int32_t value)
{
    if (Trap t{trap, "IO_Traps_fnv_SetHitVariant"}) t.V().Set(mi_HitVariant, value);
}

void IO_Traps_fnv_ReleaseVictims(OBJ_tdst_GameObject* trap)
{
    Trap t(trap, "IO_Traps_fnv_ReleaseVictims");
    if (!t) return;
    for (int32_t i = 0; i < kVictims; ++i)
    {
        OBJ_tdst_GameObject* victim = Named(t.V().Get(mao_Victim, i));
        if (!victim) continue;
        OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(victim);
        if (!father) continue;
        // A victim is let go only while it still hangs on this trap or one of its linked weapons;
        // one that has since been attached to something else is left there. The victim slots stay
        // filled, so the victim is not hurt again by being released.
        bool ours = father == trap;
        for (int32_t k = 0; k < kLinked; ++k) ours = ours || father == Named(t.V().Get(mao_Linked, k));
        if (ours) AI_EvalFunc_OBJDetachFromFather_C(victim);
    }
}

// Emptying the slots also ends the wait before the next hurt: a victim still touching can be
// recorded and hurt again on the next hit test.
void IO_Traps_fnv_ClearVictims(OBJ_tdst_GameObject* trap)
{
    Trap t(trap, "IO_Traps_fnv_ClearVictims");
    if (!t) return;
    for (int32_t i = 0; i < kVictims; ++i)
    {
        t.V().Set(mao_Victim, i, 0u);
        t.V().Set(maf_VictimTime, i, 0.0f);
    }
}

void IO_Traps_fnv_ExpireVictims(OBJ_tdst_GameObject* trap)
{
    Trap t(trap, "IO_Traps_fnv_ExpireVictims");
    if (!t) return;
    for (int32_t i = 0; i < kVictims; ++i)
    {
        // A victim hit at 10.0 with a delay of 1.0 keeps its slot until about 11.0. Until then
        // AddVictim finds it there and refuses it, which is what stops a hurt in every frame of
        // contact.
        if (!AI_EvalFunc_TIMEElapsed_C(t.V().Get(maf_VictimTime, i), t.V().Get(mf_RehitDelay))) continue;
        t.V().Set(mao_Victim, i, 0u);
        t.V().Set(maf_VictimTime, i, 0.0f);
    }
}

// Only the goal changes here; BlendSpeed moves the real factor toward it from the handler.
void IO_Traps_fnv_SetSpeedTarget(OBJ_tdst_GameObject* trap, float value)
{
    if (Trap t{trap, "IO_Traps_fnv_SetSpeedTarget"}) t.V().Set(mf_SpeedTarget, value);
}

void IO_Traps_fnv_PlayAction(OBJ_tdst_GameObject* trap, int32_t action)
{
    Trap t(trap, "IO_Traps_fnv_PlayAction");
    if (!t) return;
    // The action is set before the frequency is read, because the base frequency has to be that of
    // the new action. Storing it unscaled lets BlendSpeed multiply from the same base each time
    // without the factors piling up.
    AI_EvalFunc_ACTSetAction_C(trap, action);
    t.V().Set(mf_BaseFrequency, AI_EvalFunc_ANIGetFrequency_C(trap, 0));
    AI_EvalFunc_ANISetFrequency_C(trap, 0, t.V().Get(mf_BaseFrequency) * t.V().Get(mf_SpeedFactor));
}

void IO_Traps_fnv_BlendSpeed(OBJ_tdst_GameObject* trap)
{
    Trap t(trap, "IO_Traps_fnv_BlendSpeed");
    if (!t) return;
    Vars& v = t.V();
    float f = v.Get(mf_SpeedFactor);
    const float target = v.Get(mf_SpeedTarget), step = 0.5f * AI_EvalFunc_TIMEGetFrameTime_C();
    // The factor moves by 0.5 per second, so 1 to 2 takes two seconds and a 0.02 s frame adds
    // 0.01. The inner limit stops exactly at the target, and the outer one lifts a rising factor
    // out of the negative range at once.
    if (f < target) f = std::max(std::min(f + step, target), 0.0f);
    else if (f > target) f = std::max(f - step, target);
    v.Set(mf_SpeedFactor, f);
    AI_EvalFunc_ANISetFrequency_C(trap, 0, f * v.Get(mf_BaseFrequency));
}

void IO_Traps_fnv_AttachWeapon(OBJ_tdst_GameObject* trap, OBJ_tdst_GameObject** out, int32_t channel,
                               OBJ_tdst_GameObject* weaponTemplate)
{
    *out = nullptr;
    Trap t(trap, "IO_Traps_fnv_AttachWeapon");
    if (!t) return;
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(trap, channel);
    if (!bone)
    {
        enemy::Report(kModel, "Invalid WEAPON CHANNEL to attach the weapon to", trap);
        return;
    }
    if (!weaponTemplate)
    {
        enemy::Report(kModel, "Invalid Weapon Template", trap);
        return;
    }
    // The copy takes the bone's position and axes before it is attached, so it lines up with the
    // bone from the start.
    const MATH_tdst_Vector at = enemy::PosOf(bone);
    OBJ_tdst_GameObject* weapon = AI_EvalFunc_OBJDuplicate_C(weaponTemplate, &at, trap);
    if (!weapon) return;
    AI_EvalFunc_OBJResetWorld_C(weapon);
    MATH_tdst_Vector sight{}, up{};
    AI_EvalFunc_OBJGetSight_C(bone, &sight);
    AI_EvalFunc_OBJGetUp_C(bone, &up);
    AI_EvalFunc_OBJSetSightUp_C(weapon, &sight, &up);
    AI_EvalFunc_OBJAttachToFather_C(weapon, bone);
    // The weapon begins with its hit zone off; ArmHitZone switches it on together with the trap's
    // own zone.
    AI_EvalFunc_COLChangeActiveZones_C(weapon, 0, kHitZoneBit);
    AI_EvalFunc_COLSetZoneTag_C(weapon, 3, 8);
    *out = weapon;
}

// ---------------------------------------------------------------- registered functions

int IO_Traps_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Trap t(self, "IO_Traps_Init");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    AI_EvalFunc_MSGEnable_C(self);
    const int32_t kind = v.Get(mi_Kind);
    if (kind == 5 || kind == 8 || kind == 9)
    {
        AI_EvalFunc_MDFDisable_C(self, kFxModifiers, -1, 1);
        // Wanted and applied flags are set together, because the modifiers were just switched off
        // directly and the follower acts only when the two differ.
        v.Set(mb_FxOff, 1);
        v.Set(mb_FxOffApplied, 1);
    }
    SetState(self, v, 0);
    v.Set(mi_Clear8, 0);
    v.Set(mv_RestPos, enemy::PosOf(self));
    v.Set(mv_RestSight, enemy::SightOf(self));
    v.Set(mo_TriggerActor, 0u);
    v.Set(mi_HitVariant, 2);
    if (self->ul_IdentityFlags & 1024) AI_EvalFunc_COLSetZoneTag_C(self, 3, 8);
    // Set-up attaches a weapon only where the slot is 0, so the slots have to be cleared before it
    // runs.
    for (int32_t k = 0; k < kLinked; ++k) v.Set(mao_Linked, k, 0u);
    v.Set(mb_HitZoneOn, 0);
    v.Set(mb_HitZoneApplied, 0);
    if (self->ul_IdentityFlags & 2) AI_EvalFunc_ACTSetAction_C(self, int32_t(0x80000000u));
    return AI_Cl_CompiledDone;
}

int IO_Traps_Start()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Trap t(self, "IO_Traps_Start");
    if (!t) return AI_Cl_CompiledDone;
    // Restoring comes before the automatic start. If it has already started the trap, the second
    // trigger finds a non-zero state with no stop pending and does nothing.
    IO_Traps_fnv_RestoreRunState(self);
    if (AI_tdst_Function* handler = g_Keys.Function(kHandler)) AI_EvalFunc_AITrackChange_C(0, handler);
    if (t.V().Get(mb_AutoStart)) IO_Traps_fnv_Trigger(self, nullptr);
    return AI_Cl_CompiledDone;
}

int IO_Traps_Setup()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Trap t(self, "IO_Traps_Setup");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    // Two passes go by before set-up acts. The start-up track counts the same variable up to 8, so
    // set-up's threshold is reached first.
    if (v.Get(mi_FrameCount) < 2)
    {
        v.Set(mi_FrameCount, v.Get(mi_FrameCount) + 1);
        return AI_Cl_CompiledDone;
    }
    const int32_t kind = v.Get(mi_Kind);
    if (const KindSetup* k = SetupOf(kind))
    {
        v.Set(mi_HurtType, k->hurtType);
        const struct
        {
            uint32_t key;
            // The channel says which bone carries the weapon and the slot where its reference is
            // kept. The slot matters later: SendHurt takes the push direction of kind 3 from
            // whether the striker is in slot 0.
            int32_t channel, slot;
        } weapons[] = {{k->weapon10, 10, 0}, {k->weapon20, 20, 2}};
        for (const auto& w : weapons)
        {
            // A filled slot is skipped, so running set-up again does not attach a second weapon.
            if (!w.key || v.Get(mao_Linked, w.slot) != 0u) continue;
            OBJ_tdst_GameObject* weapon = nullptr;
            IO_Traps_fnv_AttachWeapon(self, &weapon, w.channel, ObjectOfKey(w.key));
            v.Set(mao_Linked, w.slot, enemy::RefOf(weapon));
        }
        for (int32_t i = 0; i < 3; ++i)
            if (k->fx[i] && v.Get(kFx[i]) == 0u) v.Set(kFx[i], enemy::RefOf(MakeFx(self, k->fx[i], kind)));
        if (k->tagZone2) AI_EvalFunc_COLSetZoneTag_C(self, 2, 8);
        if (k->tagZone3) AI_EvalFunc_COLSetZoneTag_C(self, 3, 8);
        if (k->cobsOff) AI_EvalFunc_COLChangeActiveCobs_C(self, 0, 0xff);
        if (k->fxOff)
        {
            AI_EvalFunc_MDFDisable_C(self, kFxModifiers, -1, 1);
            v.Set(mb_FxOff, 1);
            v.Set(mb_FxOffApplied, 1);
        }
        // These kinds choose a side by the trigger actor, and an empty actor would only give a
        // report. The test on 12 works because the local copy of the kind was read before the
        // change below.
        if ((kind == 6 || kind == 12) && v.Get(mb_AutoStart)) v.Set(mo_TriggerActor, enemy::RefOf(g_Keys.Object(kHero)));
        // From here on kind 12 runs as kind 6 and differs only in the weapons already attached.
        if (kind == 12) v.Set(mi_Kind, 6);
    }
    else enemy::Report(kModel, "a trap kind outside the table: no hurt type, weapons or particles", self);
    // Disarming comes after the weapons are linked, so that it reaches their zones too. Clearing
    // track 4 then ends the set-up.
    IO_Traps_fnv_DisarmHitZone(self);
    AI_EvalFunc_AITrackClear_C(4);
    return AI_Cl_CompiledDone;
}

int IO_Traps_Handler()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Trap t(self, "IO_Traps_Handler");
    if (!t) return AI_Cl_CompiledDone;
    // All waiting messages are handled before the upkeep below, so a new speed target or emptied
    // victim slots count in the same pass.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        Handle(self, t.V(), m);
    }
    IO_Traps_fnv_ExpireVictims(self);
    IO_Traps_fnv_BlendSpeed(self);
    return AI_Cl_CompiledDone;
}

int IO_Traps_Follower()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Trap t(self, "IO_Traps_Follower");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    const int32_t kind = v.Get(mi_Kind);
    const MATH_tdst_Vector at = enemy::PosOf(self);
    if (kind == 5 || kind == 9)
        for (int32_t i = 0; i < (kind == 5 ? 3 : 1); ++i)
            if (OBJ_tdst_GameObject* fx = v.Object(kFx[i])) AI_EvalFunc_OBJSetPos_C(fx, &at);
    // Other code may change just the wanted flag; this compares it with the applied one and acts
    // on a difference, so the switch happens once per change.
    if (v.Get(mb_FxOff) != v.Get(mb_FxOffApplied))
    {
        const bool off = v.Get(mb_FxOff) == 1;
        SetFxEmission(v, off);
        AI_EvalFunc_MDFDisable_C(self, kFxModifiers, -1, off ? 1 : 0);
        v.Set(mb_FxOffApplied, v.Get(mb_FxOff));
    }
    if (v.Get(mb_HitZoneOn) != v.Get(mb_HitZoneApplied))
    {
        // Both calls write the wanted and the applied flag, so the difference is gone after one
        // pass.
        if (v.Get(mb_HitZoneOn)) IO_Traps_fnv_ArmHitZone(self);
        else IO_Traps_fnv_DisarmHitZone(self);
    }
    return AI_Cl_CompiledDone;
}

int IO_Traps_OnRemove()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Trap t(self, "IO_Traps_OnRemove");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    // The run state is saved first, while the variables still describe the running trap.
    IO_Traps_fnv_SaveRunState(self);
    IO_Traps_fnv_ClearVictims(self);
    for (const auto& fx : kFx)
    {
        if (OBJ_tdst_GameObject* o = v.Object(fx))
        {
            const int status = AI_EvalFunc_OBJ_Destroy_C(o);
            // Another status than done is handed to the caller with the current slot still filled.
            // The slots already finished are 0, so a repeated call goes on from there.
            if (status != AI_Cl_CompiledDone) return status;
        }
        v.Set(fx, 0u);
    }
    v.Set(mo_TriggerActor, 0u);
    for (int32_t k = 0; k < kLinked; ++k)
    {
        if (OBJ_tdst_GameObject* o = Named(v.Get(mao_Linked, k)))
        {
            // The weapon is taken off its bone before it is destroyed.
            AI_EvalFunc_OBJDetachFromFather_C(o);
            const int status = AI_EvalFunc_OBJ_Destroy_C(o);
            if (status != AI_Cl_CompiledDone) return status;
        }
        v.Set(mao_Linked, k, 0u);
    }
    return AI_Cl_CompiledDone;
}

int IO_Traps_Save()
{
    IO_Traps_fnv_SaveRunState(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}
