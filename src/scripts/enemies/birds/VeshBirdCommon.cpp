// The flying creature's shared helpers.

#include "scripts/enemies/birds/VeshBirdCommon.h"

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/enemies/birds/VeshBirdProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"

namespace enemy::bird
{
namespace
{
// Supplies the steps that the bird's tracks and procedures share: reading its variables and the
// hero's, finding its network and the ground, banking, turning to the hero, and starting the
// dissolving death. Variables are reached through a view that is checked against the layout first,
// either for the running object or for a bird passed in. Movement passes through the stored
// velocity: a track steers it, hands it to the dynamics, then banks, and that last step leaves it
// with unit length.
LayoutCheck g_Check{"VeshBird", kVarTable, kBufferSize};
// In radians: 0.785398 is 45 degrees, the most that Bank leans to either side.
constexpr float kQuarterTurn = 0.785398f;
}  // namespace

Vars Current()
{
    // An object of another model yields an empty view, so a track has to test Valid() before it
    // reads or writes a variable.
    if (!HoldsLayout(AI_gpst_CurrentGameObject, kVeshBirdModelKey, g_Check)) return Vars(nullptr);
    return Vars(AI_gpst_CurrentInstance);
}

WOR_tdst_Network* PathNetwork(const Vars& v)
{
    OBJ_tdst_GameObject* node = v.Object(k_PathNetwork);
    // The node, its extension, its link table and the lists can each be absent, and an empty table
    // counts as absent too. StartPatrol and NextNode both test for the null this gives.
    const OBJ_tdst_LinkTable* t = node && node->pst_Extended ? node->pst_Extended->pst_Links : nullptr;
    return t && t->pst_Lists && t->ul_Count ? static_cast<WOR_tdst_Network*>(t->pst_Lists[0].p_NetworkKey) : nullptr;
}

Scope On(OBJ_tdst_GameObject* bird, const char* procedure)
{
    return Scope(bird, kVeshBirdModelKey, g_Check, procedure);
}

MATH_tdst_Vector UpOf(OBJ_tdst_GameObject* o)
{
    // Preset so that a null object still answers a usable up vector.
    MATH_tdst_Vector u{0, 0, 1};
    if (o) AI_EvalFunc_OBJGetUp_C(o, &u);
    return u;
}

void SetPos(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& p)
{
    AI_EvalFunc_OBJSetPos_C(o, &p);
}

void SetUp(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& up)
{
    AI_EvalFunc_OBJSetUp_C(o, &up);
}

OBJ_tdst_GameObject* Hero()
{
    return ObjectOfKey(kHeroObjectKey);
}

namespace
{
hero::Vars HeroVars()
{
    return hero::Vars(AI_InstanceOfObject(Hero()));
}
}  // namespace

int32_t HeroState()
{
    const hero::Vars h = HeroVars();
    return h.Valid() ? h.Get(hero::mi_BhvState) : 0;
}

OBJ_tdst_GameObject* HeroAbsorbingObject()
{
    const hero::Vars h = HeroVars();
    return h.Valid() ? h.Object(hero::mo_SecondWeapon) : nullptr;
}

MATH_tdst_Vector HeroPos()
{
    return PosOf(Hero());
}

bool HeroCrouchedBehind(int32_t state)
{
    return state == 7 || state == 8 || state == 9 || state == 15;
}

bool ActionEnded(OBJ_tdst_GameObject* self)
{
    return AI_EvalFunc_ACTGetStateBit_C(self) != 0;
}

void SetAction(OBJ_tdst_GameObject* self, int32_t action)
{
    AI_EvalFunc_ACTSetAction_C(self, action);
}

void HeadForAttackPoint(OBJ_tdst_GameObject* self, Vars& v)
{
    // Zeroed so that the approach builds its speed from rest instead of carrying over the last
    // motion.
    v.Set(v_Velocity, MATH_tdst_Vector{0, 0, 0});
    SetAction(self, 11);
    MATH_tdst_Vector target{};
    VeshBird_fnv_GetAttackPoint(self, &target);
    // Stored before the track changes, so the first approach frame already has a point to steer
    // to.
    v.Set(v_Target, target);
    ChangeTrack(kApproachKey);
}

void RestartIdleWait(OBJ_tdst_GameObject* self, Vars& v)
{
    v.Set(f_WaitStart, Now());
    v.Set(f_WaitTime, AI_EvalFunc_MATHRandFloat_C(2.0f, 4.0f));
    SetAction(self, 0);
}

bool DropToGround(OBJ_tdst_GameObject* self, float length, float lift)
{
    MATH_tdst_Vector from = PosOf(self);
    // Starting 1 m up lets the ray find ground level with the bird's origin. It also shortens the
    // reach: a length of 3 ends 2 m below the origin.
    from.z += 1.0f;
    const MATH_tdst_Vector ray{0, 0, -length};
    if (!AI_EvalFunc_COLRayCast_C(self, &from, &ray, -1, 0, 0, 1)) return false;
    MATH_tdst_Vector hit{0, 0, 0};
    AI_EvalFunc_COLGetRayHitPoint_C(self, &hit);
    hit.z += lift;
    SetPos(self, hit);
    return true;
}

MATH_tdst_Vector Bank(Vars& v, float k, float t, bool nullVelocityFlat)
{
    MATH_tdst_Vector prev = v.Get(v_PrevVelocity), vel = v.Get(v_Velocity);
    float a = 0.0f;
    // A null vector has no direction to measure a turn from, so the wanted lean is then 0 and the
    // bird levels out gradually.
    const bool flat = AI_EvalFunc_MATHIsNullVector_C(&prev) || (nullVelocityFlat && AI_EvalFunc_MATHIsNullVector_C(&vel));
    if (!flat)
    {
        a = AI_EvalFunc_MATHSignedAngle_C(&prev, &vel, &kUp) * k;
        // With k at 10, a turn of 0.05 rad asks for 0.5, while a turn of 0.1 rad asks for 1.0 and
        // is held at 0.785.
        a = std::clamp(a, -kQuarterTurn, kQuarterTurn);
        // The clamp lets a NaN through, so this test has to come after it.
        if (!std::isfinite(a)) a = 0.0f;
    }
    // On a long frame t passes 1 (0.2 s times 10 is 2), which would swing the bank beyond the
    // wanted angle.
    const float blend = std::clamp(t, 0.0f, 1.0f);
    const float before = std::isfinite(v.Get(f_Bank)) ? v.Get(f_Bank) : 0.0f;
    const float bank = before + (a - before) * blend;
    v.Set(f_Bank, bank);
    // The rotation takes a unit axis: the velocity is left unit (never
    // normalised from zero).
    vel = Normalised(vel);
    v.Set(v_Velocity, vel);
    return AI_EvalFunc_MATHRotateVectorAroundAxis_C(&kUp, &vel, bank);
}

MATH_tdst_Vector SightToHero(const Vars& v, float factor)
{
    MATH_tdst_Vector toHero = Sub(HeroPos(), v.Get(v_Position));
    // Without the height difference the bird does not pitch toward a hero above or below it.
    toHero.z = 0.0f;
    const MATH_tdst_Vector sight = v.Get(v_Sight);
    return AI_EvalFunc_MATHBlendVector_C(&sight, &toHero, factor);
}

void LookAtHero(OBJ_tdst_GameObject* self, const Vars& v, float factor, const MATH_tdst_Vector& up)
{
    const MATH_tdst_Vector sight = SightToHero(v, factor);
    if (IsZero(sight) || IsZero(up)) return;
    AI_EvalFunc_OBJSetSightUp_C(self, &sight, &up);
}

void FaceVelocity(OBJ_tdst_GameObject* self, const Vars& v, const MATH_tdst_Vector& up)
{
    const MATH_tdst_Vector sight = Normalised(v.Get(v_Velocity));
    if (IsZero(sight) || IsZero(up)) return;
    AI_EvalFunc_OBJSetSightUp_C(self, &sight, &up);
}

void GiveSpeed(OBJ_tdst_GameObject* self, const Vars& v)
{
    // The dynamics never take a speed that is not finite (bad content).
    const MATH_tdst_Vector speed = v.Get(v_Velocity);
    if (Finite(speed)) AI_EvalFunc_DYNSetSpeed_C(self, &speed);
}

void OfferRewind(const char* caller)
{
    if (OBJ_tdst_GameObject* vcr = ObjectOfKey(kVcrManagerKey))
        VCR_Manager_fnv_RaiseAvailableTime(vcr, 2.0f);
    else
        ReportMissing(caller, kVcrManagerKey);
}

void StartAbsorbing(OBJ_tdst_GameObject* pelvis)
{
    if (!pelvis) return;
    AI_EvalFunc_MDF28Request_C(pelvis, 0, 0);
    AI_EvalFunc_MDF28SetObject_C(pelvis, 0, 0, HeroAbsorbingObject());
}

void AllZonesOff(OBJ_tdst_GameObject* self)
{
    // The last argument lists what is switched off: -1 has every bit set, and 255 the low eight.
    AI_EvalFunc_COLChangeActiveZones_C(self, 0, -1);
    AI_EvalFunc_COLChangeActiveCobs_C(self, 0, 255);
}

void StartDissolving(OBJ_tdst_GameObject* self, Vars& v)
{
    v.Set(i_Flags, v.Get(i_Flags) | kSlowed);
    // VeshBird_Trk_Dissolving counts its 10 s from this stamp.
    v.Set(f_SlowStart, Now());
    SetAction(self, 26);
    AI_EvalFunc_DYNChangeFlags_C(self, 0x1004, 0);
    // Friction acts on x and y alone, so sideways drift is damped while the fall is not. The pull
    // is half that of FallingDeath.
    const MATH_tdst_Vector friction{1.5f, 1.5f, 0.0f}, gravity{0, 0, -10.0f};
    AI_EvalFunc_DYNSetFriction_C(self, &friction);
    AI_EvalFunc_DYNSetGravity_C(self, &gravity);
    StartAbsorbing(v.Object(o_Pelvis));
    AllZonesOff(self);
    VeshBird_fnv_LeaveOwner(self);
    PutInSlot2(kDissolvingKey);
}
}  // namespace enemy::bird
