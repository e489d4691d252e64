// FX_ActorParticleZone: a volume that makes particles stream from the
// hero's bones while he stands in it, with short random rumble pulses. It
// waits (testing the hero's distance one frame in eleven) until the hero
// is nearer than its radius, then emits every frame from each of nine bones
// inside its bounding volume until he is beyond the radius plus a band.

#include <cstddef>
#include <string>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "collision/COLvolume.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMsmallModels.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/levels/LVLpulse.h"

namespace
{
// Overlaid on the instance's own variable block by Vars(), so field order and sizes must match
// that block; the asserts below pin the offsets.
struct ParticleZoneVars
{
    uint32_t pad_0;
    uint32_t mao_Bones[9];
    uint32_t mo_ParticleGenA;
    uint32_t mo_ParticleGenB;
    float mf_LastQuietTime;
    // Holds the squared radius once the Init track has run.
    float mf_Radius;
    uint32_t maf_BoneEmitTime[10];  ///< AI array: its dimension word, then nine times
};
static_assert(offsetof(ParticleZoneVars, mo_ParticleGenA) == 40);
static_assert(offsetof(ParticleZoneVars, mf_Radius) == 52);
static_assert(offsetof(ParticleZoneVars, maf_BoneEmitTime) == 56);

constexpr uint32_t kWaitKey = 0x33005767u, kEmitKey = 0x33005768u, kPulseObjectKey = 0x320031fau;
// The position in this table, not the bone number, indexes mao_Bones and the emit times, and the
// rumble test in Emit relies on it too. Reordering it means changing that test.
constexpr int32_t kBones[9] = {1, 10, 20, 22, 23, 11, 12, 13, 14};
constexpr float kBoneInterval = 0.2f, kBoneJitter = 0.05f, kPulseSeconds = 0.15f, kPulseValue = 85.0f;

ParticleZoneVars* Vars()
{
    return AI_VariablesAs<ParticleZoneVars>(AI_gpst_CurrentInstance);
}

float& EmitTime(ParticleZoneVars& v, int32_t i)
{
    // The helper is given the whole array, dimension word included, so i stays a plain 0 to 8.
    return *reinterpret_cast<float*>(AI_Array_GetElement1D(AI_Cw_RowFloat, v.maf_BoneEmitTime, i));
}

MATH_tdst_Vector Pos(OBJ_tdst_GameObject* object)
{
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJGetPos_C(object, &p);
    return p;
}

/// The hero; null, reported once per load, in a world without him (the
/// zone then does nothing).
OBJ_tdst_GameObject* Hero(const char* caller)
{
    OBJ_tdst_GameObject* actor = cam::KeyObject(cam::kHeroKey);
    if (!actor)
        cam::ReportOnce(std::string(caller) + ": no hero object (0xcc000431) in the world; the particle zone does nothing");
    return actor;
}

// Left squared to spare a root; compare it only with mf_Radius after Init has squared that.
float SquaredDistance(OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* zone)
{
    const MATH_tdst_Vector h = Pos(actor), z = Pos(zone);
    const float dx = h.x - z.x, dy = h.y - z.y, dz = h.z - z.z;
    return dx * dx + dy * dy + dz * dz;
}

void SwitchTo(uint32_t key)
{
    // A key that finds no function leaves the current track running.
    if (AI_tdst_Function* f = cam::KeyFunction(key)) AI_EvalFunc_AITrackCurChange_C(f);
}
}  // namespace

int FX_ActorParticleZone_trk_Init()
{
    ParticleZoneVars* v = Vars();
    if (!v) return AI_Cl_CompiledDone;
    // Squared in place, so this must run once per loaded value: 5 becomes 25, and a second pass
    // would make it 625.
    v->mf_Radius *= v->mf_Radius;
    OBJ_tdst_GameObject* hero = cam::KeyObject(cam::kHeroKey);
    for (size_t i = 0; i < std::size(kBones); ++i)
    {
        OBJ_tdst_GameObject* bone = hero ? AI_EvalFunc_ANIGetBoneObject_C(hero, kBones[i]) : nullptr;
        // A missing hero or bone is stored as 0, which Emit passes over.
        v->mao_Bones[i] = bone ? AI_ObjectToValue(bone) : 0;
    }
    SwitchTo(kWaitKey);
    return AI_Cl_CompiledDone;
}

int FX_ActorParticleZone_trk_Wait()
{
    OBJ_tdst_GameObject* zone = AI_gpst_CurrentGameObject;
    ParticleZoneVars* v = Vars();
    if (!v || AI_EvalFunc_AIOneFrameIn11_C(zone) != 1) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* actor = Hero("FX_ActorParticleZone_trk_Wait");
    if (actor && SquaredDistance(actor, zone) < v->mf_Radius)
    {
        // Starts the run time at zero, so time spent outside the zone does not count toward the
        // pulse odds.
        v->mf_LastQuietTime = AI_EvalFunc_TIMEGet_C();
        SwitchTo(kEmitKey);
    }
    return AI_Cl_CompiledDone;
}

int FX_ActorParticleZone_trk_Emit()
{
    OBJ_tdst_GameObject* zone = AI_gpst_CurrentGameObject;
    ParticleZoneVars* v = Vars();
    OBJ_tdst_GameObject* actor = Hero("FX_ActorParticleZone_trk_Emit");
    if (!v || !actor) return AI_Cl_CompiledDone;
    // The band is added to the squared radius: for a radius of 5 he must pass 26, about 5.1 units
    // away. There is no return here, so bones still inside emit on this last frame.
    if (SquaredDistance(actor, zone) > v->mf_Radius + 1.0f) SwitchTo(kWaitKey);
    const float now = AI_EvalFunc_TIMEGet_C();
    bool rumble = false;
    for (int32_t i = 0; i < int32_t(std::size(kBones)); ++i)
    {
        if (!AI_EvalFunc_TIMEElapsed_C(EmitTime(*v, i), kBoneInterval)) continue;
        // A bone the hero's skeleton lacks is skipped.
        OBJ_tdst_GameObject* bone = AI2C_RefToObject(v->mao_Bones[i]);
        if (!bone) continue;
        const MATH_tdst_Vector p = Pos(bone);
        // Tested before the stamp is renewed, so a bone outside stays due and emits on the first
        // frame it is inside.
        if (!COL_IsPointInBV(zone, &p)) continue;
        // The random lead spreads the bones' next emissions, so they do not all stay in step.
        EmitTime(*v, i) = now + AI_EvalFunc_MATHRandFloat_C(0.0f, kBoneJitter);
        const MATH_tdst_Vector I{1, 0, 0}, J{0, 0, -1}, K{0, 1, 0};
        for (uint32_t generator : {v->mo_ParticleGenA, v->mo_ParticleGenB})
            AI_EvalFunc_SFXParticleAddSource_C(AI2C_RefToObject(generator), &p, &I, &J, &K, nullptr);
        // Indices 1 and 2 (bones 10 and 20) emit particles but do not count toward rumble.
        if (i != 1 && i != 2) rumble = true;
    }
    if (!rumble)
    {
        // A frame without a counting emission restarts the run, so t below measures only unbroken
        // rumble.
        v->mf_LastQuietTime = now;
        return AI_Cl_CompiledDone;
    }
    const float t = now - v->mf_LastQuietTime;
    // A longer run widens the draw and makes pulses rarer: t = 3 gives 7, t = 6 gives 15.
    const int32_t odds = t < 2.0f ? 3 : t < 5.0f ? 7 : 15;
    if (AI_EvalFunc_MATHRandInt_C(0, odds) == 0)
        fnv_AddTimedPulse(cam::KeyObject(kPulseObjectKey), 1, kPulseSeconds, kPulseValue, kPulseValue);
    hero::Vars h(AI_InstanceOfObject(actor));
    // Stamped on every rumble frame, whether or not the draw gave a pulse.
    if (h.Valid()) h.Set(hero::mf_StampA, now);
    return AI_Cl_CompiledDone;
}
