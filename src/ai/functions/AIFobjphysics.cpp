// Object modifier, wind, look, collision-flag and physics functions, and the
// squared radius kept in the extended record.

#include "ai/functions/AIFobjphysics.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "ai/functions/AIFobjposition.h"
#include "anim/ANIplayer.h"
#include "collision/COLpass.h"
#include "collision/COLresponse.h"
#include "collision/COLstruct.h"
#include "collision/DYNstep.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORworld.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFscatter.h"
#include "modifier/MDFsoundzone.h"
#include "modifier/MDFwind.h"

namespace
{
// Lets scripts reach modifiers, wind, look bones, collision and dynamics for one object. Most of
// the work is done by the engine services; the code here finds the right record, leaves quietly
// where a checked record is missing, and translates script arguments into service arguments.
// Modifier functions go through the list in the extended record, and the radius functions write to
// that same record. The row table at the end ties script function ids to the functions.
constexpr uint32_t kSoundZoneType = 15;
constexpr uint32_t kInstanceType = 23;
constexpr uint32_t kScatterType = 11;
constexpr uint8_t kCobFlagTested = 0x02;
constexpr uint16_t kRadiusFromBox = 0x0008;  // extra flag word: radius computed from the box
constexpr float kRadiusMargin = 8.0f;         // added to the box's squared radius

// The flag means disabled, so switching on clears it. A sound zone is forced to exit before its
// flag is set, while it still counts as enabled; a modifier without a descriptor just gets the
// flag.
void Switch(MDF_tdst_Modifier* m, bool off)
{
    if (!off)
    {
        m->ul_Flags &= ~MDF_Cul_Disabled;
        return;
    }
    if (m->pst_Desc && m->pst_Desc->ul_Type == kSoundZoneType) MDF_SoundZone_ForceExit(m);
    m->ul_Flags |= MDF_Cul_Disabled;
}
}  // namespace

void AI_EvalFunc_MDFDisable_C(OBJ_tdst_GameObject* object, int32_t type, int32_t index, int32_t off)
{
    if (!object || !object->pst_Extended || !object->pst_Extended->pst_Modifiers) return;
    if (index == -1)
    {
        // Asks for the n-th modifier of the type until none is left: with two of them, n = 0 and 1
        // are switched and n = 2 ends the function. This relies on the search still counting
        // modifiers that were just disabled; otherwise the second would move to position 0 and be
        // missed.
        for (int32_t n = 0;; ++n)
        {
            MDF_tdst_Modifier* m = MDF_FindModifier(object, uint32_t(type), true, n);
            if (!m) return;
            Switch(m, off != 0);
        }
    }
    // Only type 23 keeps instance ids: another type present on the object is
    // the modifier service's fatal report, a type absent changes nothing.
    if (uint32_t(type) != kInstanceType && !MDF_FindModifier(object, uint32_t(type), true, 0)) return;
    // Here false makes index an instance id, where true above made it a position.
    if (MDF_tdst_Modifier* m = MDF_FindModifier(object, uint32_t(type), false, index)) Switch(m, off != 0);
}

void AI_EvalFunc_MDFSetType11Object_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* target)
{
    if (!object || !object->pst_Extended) return;
    // The walk reads the next link after the call, so setting the target must not unlink the
    // modifier. The target is passed on unchecked, null included.
    for (MDF_tdst_Modifier* m = object->pst_Extended->pst_Modifiers; m; m = m->pst_Next)
        if (m->pst_Desc && m->pst_Desc->ul_Type == kScatterType) MDF_Type11_SetObject(m, target);
}

void AI_EvalFunc_OBJGetWind_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    *out = MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    // out is cleared beforehand, so it holds zero wherever the update writes nothing.
    MDF_Wind_UpdateReceiver(MDF_Wind_GetSourceTable(), object, MDF_Wind_GetReceiver(object), out);
}

void AI_EvalFunc_OBJLookAtPoint_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* point, float rate,
                                  int32_t mode)
{
    // Made unsigned so the top bit is an ordinary bit rather than a sign. A mode of 0x80000002
    // gives kind 2 with the first switch on and the other three off.
    const uint32_t m = uint32_t(mode);
    ANI_LookAt(object, point, rate, int(m & 0x0fffffffu), m & 0x80000000u, m & 0x40000000u, m & 0x20000000u,
               m & 0x10000000u);
}

int32_t AI_EvalFunc_OBJTestCollisionFlag_C(OBJ_tdst_GameObject* object)
{
    if (!object || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) || !object->pst_Extended) return 0;
    const COL_tdst_ObjectCollision* c = object->pst_Extended->pst_Collision;
    const COL_tdst_CobSet* set = c ? c->pst_CollisionSet : nullptr;
    // Just the first collision object is looked at, so an empty set or a null first entry answers
    // 0.
    if (!set || !set->uc_Count || !set->ppst_Cobs || !set->ppst_Cobs[0]) return 0;
    // The answer is the masked bit itself, so a set flag gives 2, not 1.
    return set->ppst_Cobs[0]->uc_Flags & kCobFlagTested;
}

void AI_EvalFunc_OBJRunPhysicsNow_C(OBJ_tdst_GameObject* object)
{
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    if (!w || !object) return;
    // Remembers where the new reports will start. With 5 reports already waiting, first is 5 and
    // those are left alone. It has to be read before the step and the collision pass, which may
    // add reports.
    const int first = int(w->ul_NbReports);
    DYN_StepObject(object);
    COL_ComputeObjectCollisions(object);
    COL_ProcessReports(w, first);
}

void AI_EvalFunc_OBJSetRadiusSqr_C(OBJ_tdst_GameObject* object, float value)
{
    // The field is an integer that holds the bit pattern of a float: 1.0 is stored as 0x3F800000,
    // where a plain conversion would store 1.
    if (object && object->pst_Extended) object->pst_Extended->ul_Value52 = std::bit_cast<uint32_t>(value);
}

void AI_EvalFunc_OBJComputeBoxRadius_C(OBJ_tdst_GameObject* object)
{
    if (!object || !object->pst_Extended) return;
    MATH_tdst_Vector m{};
    // Takes the corner farthest from the origin of the box's coordinates, whatever its sign. Min
    // (-3, -1, 0) and max (2, 4, 1) give m = (3, 4, 1), so the stored value is 9 + 16 + 1 + 8 =
    // 34. With no volume or a round one m stays zero and the result is 8.
    if (const OBJ_tdst_BV* bv = object->pst_BV; bv && !OBJ_BV_IsRound(bv))
        m = MATH_tdst_Vector{std::max(std::fabs(bv->st_GMin.x), std::fabs(bv->st_GMax.x)),
                             std::max(std::fabs(bv->st_GMin.y), std::fabs(bv->st_GMax.y)),
                             std::max(std::fabs(bv->st_GMin.z), std::fabs(bv->st_GMax.z))};
    object->pst_Extended->uw_RecordFlags |= kRadiusFromBox;
    AI_EvalFunc_OBJSetRadiusSqr_C(object, m.x * m.x + m.y * m.y + m.z * m.z + kRadiusMargin);
}

namespace
{
// OBJGetWind is the one function here that fills an out vector, hence its wrapper.
const AI_tdst_FunctionRow kObjphysicsRows[] = {
    AI_ROW(0x1fe9, OBJSetRadiusSqr, AI_ObjHandler<AI_EvalFunc_OBJSetRadiusSqr_C>),
    AI_ROW(0x1feb, OBJComputeBoxRadius, AI_ObjHandler<AI_EvalFunc_OBJComputeBoxRadius_C>),
    AI_ROW(0x1fed, MDFDisable, AI_ObjHandler<AI_EvalFunc_MDFDisable_C>),
    AI_ROW(0x1fef, OBJTestCollisionFlag, AI_ObjHandler<AI_EvalFunc_OBJTestCollisionFlag_C>),
    AI_ROW(0x1ff2, OBJRunPhysicsNow, AI_ObjHandler<AI_EvalFunc_OBJRunPhysicsNow_C>),
    AI_ROW(0x2044, OBJLookAtPoint, AI_ObjHandler<AI_EvalFunc_OBJLookAtPoint_C>),
    AI_ROW(0x2120, OBJGetWind, AI_ObjHandler<AI_OutVector<AI_EvalFunc_OBJGetWind_C>>),
    AI_ROW(0x2122, MDFSetType11Object, AI_ObjHandler<AI_EvalFunc_MDFSetType11Object_C>),
};
}  // namespace

// extern gives the const table external linkage, which it would otherwise lack.
extern const AI_tdst_FunctionTable AI_gst_ObjPhysicsFunctions{"AIFobjphysics.cpp", kObjphysicsRows,
                                                              sizeof kObjphysicsRows / sizeof kObjphysicsRows[0]};
