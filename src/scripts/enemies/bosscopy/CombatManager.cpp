// The copies' combat manager: the list of its drones (at most five, in
// registration order, with two per-drone vectors kept in step) and the
// coordination function it runs in slot 3 while the list is not empty.

#include "scripts/SCRmodelTarget.h"
#include "scripts/enemies/bosscopy/MorcadBossProcs.h"

#include <cmath>
#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/bosscopy/CombatManagerVars.h"
#include "scripts/encounters/managers/MorcadCombatManagerProcs.h"
#include "scripts/hero/HeroVars.h"

using namespace enemy;
using namespace enemy::bosscopy::manager;

namespace
{
constexpr uint32_t kCoordinationKey = 0x7000137cu;

auto g_Keys = Keys(KeyRef{'\'', kCoordinationKey});

/// A procedure's run on the manager (its registers switched to it); false
/// and the report for an object without the manager's layout.
struct Manager : scripts::ModelTarget<Vars>
{
    Manager(OBJ_tdst_GameObject* object, const char* procedure)
    {
        AI_tdst_Instance* instance = AI_InstanceOfObject(object);
        if (instance && IsManagerModel(instance->pst_Model)) CheckModelVars(instance);
        if (!instance || !IsManagerModel(instance->pst_Model) || !Vars(instance).Valid())
        {
            Report(procedure, "not a combat manager object");
            return;
        }
        Bind(object, Vars(instance));
    }
    /// The registered drones as the count says (0 to 5).
    int32_t Count() const
    {
        const int32_t n = V().Get(i_DroneCount);
        return n < 0 ? 0 : n > kMaxDrones ? kMaxDrones : n;
    }
};

/// Entry k leaves the list: the later entries move one place down.
void TakeOut(Vars& v, int32_t k, int32_t count)
{
    for (int32_t i = k; i + 1 < count; ++i)
    {
        v.Set(ao_Drones, i, v.Get(ao_Drones, i + 1));
        v.Set(av_DronePositions, i, v.Get(av_DronePositions, i + 1));
        v.Set(av_DroneSights, i, v.Get(av_DroneSights, i + 1));
    }
    v.Set(ao_Drones, count - 1, 0u);
    v.Set(av_DronePositions, count - 1, MATH_tdst_Vector{});
    v.Set(av_DroneSights, count - 1, MATH_tdst_Vector{});
    v.Set(i_DroneCount, count - 1);
}
}  // namespace

namespace enemy::bosscopy::manager
{
bool IsManagerModel(const AI_tdst_Model* model)
{
    static const uint32_t s_Id = hero::VarNameId("ao_Drones");
    const AI_tdst_Vars* vars = model ? model->pst_VarDes : nullptr;
    for (uint32_t i = 0; vars && vars->pst_VarIds && i < vars->ul_NbVars; ++i)
        if (vars->pst_VarIds[i].ul_Id == s_Id) return true;
    return false;
}

void CheckModelVars(const AI_tdst_Instance* instance)
{
    static LayoutCheck s_Check{"Morcad_Combat_Manager", kVarTable, kBufferSize};
    s_Check.Check(instance);
}
}  // namespace enemy::bosscopy::manager

void Morcad_Combat_Manager_fnv_RegisterDrone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* drone)
{
    Manager m(manager, "Morcad_Combat_Manager_fnv_RegisterDrone");
    if (!m) return;
    Vars& v = m.V();
    const int32_t count = m.Count();
    if (count == kMaxDrones)
    {
        Report("Morcad_Combat_Manager_fnv_RegisterDrone",
               "Trying to register a Morcad in the combat manager and the list is full.");
        return;
    }
    v.Set(ao_Drones, count, RefOf(drone));
    v.Set(i_DroneCount, count + 1);
    AI_EvalFunc_AITrackChange_C(3, g_Keys.Function(0));
}

void Morcad_Combat_Manager_fnv_UnregisterDrone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* drone)
{
    Manager m(manager, "Morcad_Combat_Manager_fnv_UnregisterDrone");
    if (!m) return;
    Vars& v = m.V();
    for (int32_t i = m.Count() - 1; i >= 0; --i)
        if (drone && AI2C_RefToObject(v.Get(ao_Drones, i)) == drone) TakeOut(v, i, m.Count());
    if (m.Count() == 0) AI_EvalFunc_AITrackClear_C(3);
}

void Morcad_Combat_Manager_fni_Find_Drone_Index(OBJ_tdst_GameObject* manager, int32_t* out,
                                                OBJ_tdst_GameObject* drone)
{
    *out = -1;
    Manager m(manager, "Morcad_Combat_Manager_fni_Find_Drone_Index");
    if (!m) return;
    for (int32_t i = 0; i < m.Count(); ++i)
        if (drone && AI2C_RefToObject(m.V().Get(ao_Drones, i)) == drone)
        {
            *out = i;
            return;
        }
    Report("Morcad_Combat_Manager : _Morcad_Combat_Manager.fct : fni_Find_Drone_Index(...) ",
           "Trying to access a drone that is not in the drone list.");
}

// Other models ask any object they hold (the hero a push-pull object): the
// count is the object's word at the drone count's place, 0 outside its
// variables.
void Morcad_Combat_Manager_fni_GetDroneCount(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = WordOf(manager, i_DroneCount.offset);
}

// One body with the manager's placement.
void Morcad_Combat_Manager_fnv_ComputeSlots(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out, int32_t asking,
                                            OBJ_tdst_GameObject* drone)
{
    *out = MATH_tdst_Vector{0, 0, 0};
    if (drone) Morcad_Combat_Manager_fnv_PlaceDrones(manager, out, asking);
}

namespace
{
using Vec = MATH_tdst_Vector;

float Sq(const Vec& a, const Vec& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}
}  // namespace

void Morcad_Combat_Manager_fnv_GetDronePosition(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out,
                                                OBJ_tdst_GameObject* drone)
{
    *out = Vec{0, 0, 0};
    Manager m(manager, "Morcad_Combat_Manager_fnv_GetDronePosition");
    if (!m) return;
    Vars& v = m.V();
    const Vec target = v.Get(v_HeroPos);
    const bool stored = v.Get(b_PlacementValid) && Sq(target, v.Get(v_HeroAtPlacement)) < 2.0f;
    if (!stored)
    {
        v.Set(b_PlacementValid, 1);
        v.Set(v_HeroAtPlacement, target);
    }
    int32_t index = -1;
    Morcad_Combat_Manager_fni_Find_Drone_Index(manager, &index, drone);
    // Every drone's place is computed again even when the asking drone is not
    // listed, so that the places marked valid are those of this target.
    if (!stored) Morcad_Combat_Manager_fnv_PlaceDrones(manager, out, index);
    // A drone that is not listed has no place of its own: it gets the target.
    if (index < 0 || index >= m.Count())
        *out = target;
    else if (stored)
        *out = v.Get(av_DroneSpots, index);
}
