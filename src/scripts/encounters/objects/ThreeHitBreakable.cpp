// The three-hit breakable's model: start with its restored health and look,
// the hits, the break sequence (three stages of sources added one by one
// after their delays, sounds, pulses, the hero's flag, the camera shake),
// the looks, collisions and saving.
//
// Health 90 -> 60 -> 30 -> 0 plays stages 0, 1 and 2; a strong hit or 110
// takes all of it and jumps to the last stage. A stage that is still adding
// its sources is finished before the next one starts.

#include "scripts/encounters/objects/ThreeHitBreakableProcs.h"

#include <algorithm>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFarray.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/encounters/objects/ThreeHitBreakableVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLpulse.h"
#include "scripts/objects/IOtrace.h"

using namespace objects::threehit;
namespace mech = encounters::mechanisms;

namespace
{
constexpr const char* kModel = "IO_ThreeHitBreakable";
constexpr uint32_t kMessageTrackKey = 0x32002a3au, kBreakKey = 0x32002a3du, kPulseKey = 0x320031fau,
                   kCameraKey = 0xcc000403u;
// 90 is three ordinary hits of 30, which gives the thresholds 60, 30 and 0 in the sequence.
constexpr int32_t kExtraPlayer = 4096, kAtRest = 0x4000, kStartHealth = 90;
constexpr float kOrdinaryHit = 30.0f;
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessageTrackKey}, enemy::KeyRef{'\'', kBreakKey},
                          enemy::KeyRef{'(', kPulseKey}, enemy::KeyRef{'(', mech::kHeroObjectKey},
                          enemy::KeyRef{'(', kCameraKey});
// Positions in g_Keys, so the two lists must keep the same order.
enum KeyIndex : size_t
{
    kMessageTrack,
    kBreak,
    kPulse,
    kHero,
    kCamera,
};
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};

// Ties an object to this model's variables; the procedures that need them build one first and give
// up when it tests false.
struct Breakable : objects::ObjectTarget<Vars>
{
    explicit Breakable(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(kMessageTrack), g_Check, kModel, "not a three-hit breakable")
    {
    }
};

OBJ_tdst_GameObject* Ref(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

/// A look object made active with its collisions, or inactive without them.
void Show(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* o, bool on)
{
    // Skipping the breakable itself, should a look list name it, leaves its own activity and
    // collisions to CollisionOn and CollisionOff.
    if (!o || o == self) return;
    AI_EvalFunc_OBJSetInactive_C(o, on ? 0 : 1);
    // Collisions are switched on only for an object with the collision-map flag, but switched off
    // without asking for it.
    if (on && !OBJ_b_TestIdentityFlag(o, OBJ_C_IdentityFlag_ColMap)) return;
    AI_EvalFunc_COLChangeActiveCobs_C(o, on ? 0xff : 0, on ? 0 : 0xff);
}

void SetHealth(OBJ_tdst_GameObject* self, Vars& v, float health)
{
    objects::IO_TraceWord(self, kModel, "mf_Health", v.Get(mf_Health), health);
    v.Set(mf_Health, health);
}

void SetStep(OBJ_tdst_GameObject* self, Vars& v, int32_t step)
{
    objects::IO_TraceWord(self, kModel, "mi_Step", v.Get(mi_Step), step);
    v.Set(mi_Step, step);
}

// May be called while the track already runs: the place in the sequence is kept in mi_Step, not in
// the track, so a hit during a stage carries on where it was.
void StartBreak()
{
    AI_EvalFunc_AITrackChange_C(2, g_Keys.Function(kBreak));
}

/// Broken at once (a restored health of 0).
void BreakNow(OBJ_tdst_GameObject* self, Vars& v)
{
    // Skips the stages with their sounds, pulses and sources, and sends no notice; the break track
    // is not started.
    IO_ThreeHitBreakable_fnv_CollisionOff(self);
    AI_EvalFunc_EVEPlayerRemoveTrack_C(self);
    AI_EvalFunc_OBJSetExtraFlags_C(self, 0, kExtraPlayer);
    SetStep(self, v, kBrokenStep);
}

void Pulse(float duration)
{
    if (OBJ_tdst_GameObject* pulse = g_Keys.Object(kPulse)) fnv_AddTimedPulse(pulse, 1, duration, 180.0f, 180.0f);
}

/// Steps 1 and 5: a stage of the first two begins.
void BeginStage(OBJ_tdst_GameObject* self, Vars& v, int32_t stage)
{
    IO_ThreeHitBreakable_fnv_StartStage(self, stage);
    mech::Play(self, 2, v.Get(mk_StageSound));
    Pulse(0.1f);
}

/// Step 9: the last stage begins.
void BeginLastStage(OBJ_tdst_GameObject* self, Vars& v)
{
    IO_ThreeHitBreakable_fnv_StartStage(self, 2);
    mech::Play(self, 2, v.Get(mk_BreakSound));
    if (v.Get(mk_BreakStateSound)) AI_EvalFunc_SNDSetStateEvent_C(6, v.Get(mk_BreakStateSound));
    if (v.Get(mi_HeroFlag) != -1) Kaelor_fnv_SetGlobalBit(g_Keys.Object(kHero), v.Get(mi_HeroFlag));
    Pulse(0.3f);
}

/// Runs the sequence from its step until a step waits.
void RunSequence(OBJ_tdst_GameObject* self, Vars& v)
{
    // A break leaves the switch and tries the next step in the same run; a return waits for the
    // next run. A first hit that leaves 60 goes from step 0 through 1 to 2 in one run, adds the
    // sources that are due, and once the stage is done stops at 4, since 60 is above 30.
    for (;;)
    {
        const float health = v.Get(mf_Health);
        int32_t done = 0;
        switch (v.Get(mi_Step))
        {
        case 0:
            if (health > 60.0f) return;
            // Health is 0 here after a strong hit or 110, and the first two stages are passed
            // over. The exact comparison works because Hit clamps to 0.0.
            SetStep(self, v, health == 0.0f ? 9 : 1);
            break;
        case 1:
            BeginStage(self, v, 0);
            SetStep(self, v, 2);
            break;
        case 2:
            IO_ThreeHitBreakable_fnv_AddDueSources(self, &done, 0);
            if (!done) return;
            SetStep(self, v, 4);
            break;
        case 4:
            if (health > 30.0f) return;
            // One more ordinary hit during stage 0 leaves 30 and goes on to stage 1 at once; two
            // more leave 0 and skip stage 1.
            SetStep(self, v, health == 0.0f ? 9 : 5);
            break;
        case 5:
            BeginStage(self, v, 1);
            SetStep(self, v, 6);
            break;
        case 6:
            IO_ThreeHitBreakable_fnv_AddDueSources(self, &done, 1);
            if (!done) return;
            SetStep(self, v, 8);
            break;
        case 8:
            if (health > 0.0f) return;
            SetStep(self, v, 9);
            break;
        case 9:
            BeginLastStage(self, v);
            SetStep(self, v, 10);
            break;
        case 10:
            IO_ThreeHitBreakable_fnv_AddDueSources(self, &done, 2);
            if (!done) return;
            // The shake waits until the last stage has no source left to add; up to then the
            // object keeps its collisions too.
            Camera_fnv_StartShake(g_Keys.Object(kCamera), 0.5f, 0.2f, 0.4f, 0, 0.0f, 0.0f);
            SetStep(self, v, kBrokenStep);
            break;
        case kBrokenStep:
            IO_ThreeHitBreakable_fnv_CollisionOff(self);
            AI_EvalFunc_OBJSetDesignFlags_C(self, kAtRest, 0);
            // Emptying the slot makes this step run once, so the notice goes out once.
            AI_EvalFunc_AITrackClear_C(2);
            if (v.Get(mk_NoticeKey) != -1) mech::Notice(kModel, self, v.Get(mk_NoticeKey));
            return;
        default: return;
        }
    }
}

void Hit(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m)
{
    // Health at 0 means the last stage is already due or playing, so further hits change nothing.
    if (v.Get(mi_Step) == kBrokenStep || v.Get(mf_Health) <= 0.0f) return;
    // The hit kind is read from value 3, the descriptor every hurt carries.
    const int32_t k = AI_EvalFunc_MATHGetBitField_C(m.l_Int1, 4, 4);
    if (k == 0) return;
    // Kind 1 goes 90, 60, 30, 0, and the clamp keeps a value such as 20 from falling to -10; the
    // other kinds that get here go to 0 at once.
    SetHealth(self, v, k == 1 ? std::max(v.Get(mf_Health) - kOrdinaryHit, 0.0f) : 0.0f);
    StartBreak();
}
}  // namespace

// ---------------------------------------------------------------- procedures

void IO_ThreeHitBreakable_fnv_SetAltLook(OBJ_tdst_GameObject* object)
{
    Breakable b(object);
    if (!b) return;
    Vars& v = b.V();
    // The order decides for an object named in both lists: the B loop comes last, so it ends
    // hidden here and shown by SetNormalLook.
    for (int32_t i = 0; i < kLooks; ++i) Show(object, Ref(v.Get(mao_LookA, i)), true);
    for (int32_t i = 0; i < kLooks; ++i) Show(object, Ref(v.Get(mao_LookB, i)), false);
    v.Set(mb_AltLook, 1);
    AI_EvalFunc_EVEPlayerRemoveTrack_C(object);
    AI_EvalFunc_OBJSetExtraFlags_C(object, 0, kExtraPlayer);
}

// Leaves mb_AltLook alone; RestoreState clears the flag itself when the record holds another value
// than 1.
void IO_ThreeHitBreakable_fnv_SetNormalLook(OBJ_tdst_GameObject* object)
{
    Breakable b(object);
    if (!b) return;
    Vars& v = b.V();
    for (int32_t i = 0; i < kLooks; ++i) Show(object, Ref(v.Get(mao_LookA, i)), false);
    for (int32_t i = 0; i < kLooks; ++i) Show(object, Ref(v.Get(mao_LookB, i)), true);
}

void IO_ThreeHitBreakable_fnv_SaveState(OBJ_tdst_GameObject* object)
{
    Breakable b(object);
    if (!b) return;
    const int32_t key = b.V().Get(mk_owner);
    if (key == -1) return;
    // An existing record is loaded and then changed; a new one is set up only when loading fails.
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    // The health travels in the x of the record's position and the look in its integer, the two
    // fields RestoreState reads back.
    const MATH_tdst_Vector at{b.V().Get(mf_Health), 0, 0};
    AI_EvalFunc_FACTSetPosition_C(&at);
    AI_EvalFunc_FACTSetInteger_C(b.V().Get(mb_AltLook));
}

void IO_ThreeHitBreakable_fnv_RestoreState(OBJ_tdst_GameObject* object)
{
    Breakable b(object);
    if (!b) return;
    Vars& v = b.V();
    const int32_t key = v.Get(mk_owner);
    // Without a key or a record the health stays as Start has set it, and only the look is put in
    // place.
    if (key == -1 || !AI_EvalFunc_FACTLoadKey_C(key))
    {
        IO_ThreeHitBreakable_fnv_SetNormalLook(object);
        return;
    }
    if (AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryPosition))
    {
        SetHealth(object, v, AI_EvalFunc_FACTGetPosition_C().x);
        if (v.Get(mf_Health) == 0.0f) BreakNow(object, v);
    }
    if (AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger) && AI_EvalFunc_FACTGetInteger_C() == 1)
    {
        v.Set(mb_AltLook, 1);
        IO_ThreeHitBreakable_fnv_SetAltLook(object);
        return;
    }
    if (AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) v.Set(mb_AltLook, 0);
    IO_ThreeHitBreakable_fnv_SetNormalLook(object);
}

void IO_ThreeHitBreakable_fnv_AddDueSources(OBJ_tdst_GameObject* object, int32_t* out, int32_t stage)
{
    *out = 1;
    // The result is already 1 here, so a bad object or stage counts as finished and cannot hold up
    // a caller that waits for it.
    Breakable b(object);
    if (!b || stage < 0 || stage >= kStages) return;
    Vars& v = b.V();
    for (int32_t i = 0; i < kSources; ++i)
    {
        OBJ_tdst_GameObject* source = Ref(v.Get(mao_SourceObject, stage, i));
        // Empty slots and sources added in an earlier run do not hold the stage up.
        if (!source || v.Get(mai_SourceDone, stage, i)) continue;
        // With start 10.0 and delay 0.5 a source is passed over until about 10.5. The loop goes on
        // to the others, since the delays need not be in order.
        if (!AI_EvalFunc_TIMEElapsed_C(v.Get(maf_SourceTime, stage, i), v.Get(maf_SourceDelay, stage, i)))
        {
            *out = 0;
            continue;
        }
        const MATH_tdst_Vector at = enemy::PosOf(source);
        if (at.x == 0.0f && at.y == 0.0f && at.z == 0.0f) enemy::Report(kModel, "AI Error: Invalid Vector", source);
        const MATH_tdst_Vector origin{0, 0, 0}, I{1, 0, 0}, J{0, 1, 0}, K{0, 0, 1};
        if (OBJ_tdst_GameObject* emitter = Ref(v.Get(mao_SourceEmitter, stage, i)))
            AI_EvalFunc_SFXParticleAddSource_C(emitter, &origin, &I, &J, &K, source);
        // Marked even when there is no emitter, or the stage would never finish.
        v.Set(mai_SourceDone, stage, i, 1);
    }
}

void IO_ThreeHitBreakable_fnv_ResetStage(OBJ_tdst_GameObject* object, int32_t stage)
{
    Breakable b(object);
    if (!b || stage < 0 || stage >= kStages) return;
    Vars& v = b.V();
    for (int32_t i = 0; i < kSources; ++i)
    {
        if (!v.Get(mao_SourceObject, stage, i)) continue;
        if (v.Get(maf_SourceDelay, stage, i) > 0.0f) v.Set(maf_SourceTime, stage, i, 0.0f);
        // StartStage does not clear this mark, so a stage has to be reset before it can add its
        // sources again.
        v.Set(mai_SourceDone, stage, i, 0);
    }
}

void IO_ThreeHitBreakable_fnv_StartStage(OBJ_tdst_GameObject* object, int32_t stage)
{
    Breakable b(object);
    if (!b || stage < 0 || stage >= kStages) return;
    Vars& v = b.V();
    // All sources get the time at which the stage began, so each delay counts from there and not
    // from the source before it.
    for (int32_t i = 0; i < kSources; ++i)
        if (v.Get(mao_SourceObject, stage, i)) v.Set(maf_SourceTime, stage, i, mech::Now());
}

void IO_ThreeHitBreakable_fni_GetHeroLimit(OBJ_tdst_GameObject* object, int32_t* out)
{
    Breakable b(object);
    *out = b ? b.V().Get(mi_HeroLimit) : 0;
}

// Needs no breakable, only an object that is not null. The first mask is switched on and the
// second off; CollisionOff swaps them.
void IO_ThreeHitBreakable_fnv_CollisionOn(OBJ_tdst_GameObject* object)
{
    if (!object) return;
    AI_EvalFunc_COLChangeActiveCobs_C(object, 0xff, 0);
    AI_EvalFunc_COLChangeActiveZones_C(object, 0xffff, 0);
    AI_EvalFunc_OBJSetInactive_C(object, 0);
}

void IO_ThreeHitBreakable_fnv_CollisionOff(OBJ_tdst_GameObject* object)
{
    if (!object) return;
    AI_EvalFunc_COLChangeActiveCobs_C(object, 0, 0xff);
    AI_EvalFunc_COLChangeActiveZones_C(object, 0, 0xffff);
    AI_EvalFunc_OBJSetInactive_C(object, 1);
}

// ---------------------------------------------------------------- registered functions

int IO_ThreeHitBreakable_Start()
{
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_MSGEnable_C(self);
    Breakable b(self);
    if (!b) return AI_Cl_CompiledDone;
    Vars& v = b.V();
    if (v.Get(mk_owner) == -1) enemy::Report(kModel, "The owner key is not set for this object", self);
    AI_EvalFunc_OBJSetExtraFlags_C(self, kExtraPlayer, 0);
    // Defaults go in first, as RestoreState overwrites only what the record holds.
    v.Set(mf_Health, float(kStartHealth));
    v.Set(mi_Step, 0);
    for (int32_t a = 0; a < kStages; ++a) IO_ThreeHitBreakable_fnv_ResetStage(self, a);
    AI_EvalFunc_COLSetZoneTag_C(self, 2, 2);
    AI_EvalFunc_OBJSetInactive_C(self, 0);
    AI_EvalFunc_OBJSetCustomBits_C(self, 2, 0);
    AI_EvalFunc_OBJSetDesignFlags_C(self, kAtRest, 0);
    // Has to come before RestoreState: a restored health of 0 switches the collisions off, and the
    // other order would give them back to a broken object.
    IO_ThreeHitBreakable_fnv_CollisionOn(self);
    IO_ThreeHitBreakable_fnv_RestoreState(self);
    // An object restored as broken gets no message track, so it does not answer hits or 110.
    if (v.Get(mf_Health) > 0.0f) AI_EvalFunc_AITrackChange_C(0, g_Keys.Function(kMessageTrack));
    return AI_Cl_CompiledDone;
}

int IO_ThreeHitBreakable_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Breakable b(self);
    if (!b) return AI_Cl_CompiledDone;
    Vars& v = b.V();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == 1)
            Hit(self, v, m);
        else if (m.l_Id == 110 && v.Get(mi_Step) != kBrokenStep)
        {
            // With health at 0 and the sequence unfinished, 110 only sets the flag and leaves the
            // sequence to run.
            if (v.Get(mf_Health) > 0.0f)
            {
                SetHealth(self, v, 0.0f);
                StartBreak();
            }
            else
                AI_EvalFunc_OBJSetDesignFlags_C(self, kAtRest, 0);
        }
        else if (m.l_Id == 104)
            IO_ThreeHitBreakable_fnv_SetAltLook(self);
        else if (m.l_Id == 7)
        {
            if (m.l_Int1 == 1) IO_ThreeHitBreakable_fnv_SaveState(self);
            // While the break track is in slot 2 the flag is left for the broken step to set.
            if (!AI_EvalFunc_AITrackIs_C(2, g_Keys.Function(kBreak))) AI_EvalFunc_OBJSetDesignFlags_C(self, kAtRest, 0);
        }
    }
    return AI_Cl_CompiledDone;
}

int IO_ThreeHitBreakable_BreakTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Breakable b(self);
    if (!b) return AI_Cl_CompiledDone;
    RunSequence(self, b.V());
    return AI_Cl_CompiledDone;
}

int IO_ThreeHitBreakable_Save()
{
    IO_ThreeHitBreakable_fnv_SaveState(mech::Self());
    return AI_Cl_CompiledDone;
}

int IO_ThreeHitBreakable_Resync()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Breakable b(self);
    // Without the step test a broken object would get its collisions back.
    if (!b || b.V().Get(mi_Step) == kBrokenStep) return AI_Cl_CompiledDone;
    IO_ThreeHitBreakable_fnv_CollisionOn(self);
    IO_ThreeHitBreakable_fnv_SetNormalLook(self);
    return AI_Cl_CompiledDone;
}
