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
#include "scripts/hero/HeroVars.h"

using namespace enemy;
using namespace enemy::bosscopy::manager;

namespace
{
constexpr uint32_t kCoordinationKey = 0x7000137cu;

auto g_Keys = Keys(KeyRef{'\'', kCoordinationKey});

/// The manager's model is known by its drone list's name (its key is content's).
bool NamesDroneList(const AI_tdst_Model* model)
{
    static const uint32_t s_Id = hero::VarNameId("ao_Drones");
    const AI_tdst_Vars* vars = model ? model->pst_VarDes : nullptr;
    for (uint32_t i = 0; vars && vars->pst_VarIds && i < vars->ul_NbVars; ++i)
        if (vars->pst_VarIds[i].ul_Id == s_Id) return true;
    return false;
}

/// A procedure's run on the manager (its registers switched to it); false
/// and the report for an object without the manager's layout.
struct Manager : scripts::ModelTarget<Vars>
{
    Manager(OBJ_tdst_GameObject* object, const char* procedure)
    {
        AI_tdst_Instance* instance = AI_InstanceOfObject(object);
        if (instance && NamesDroneList(instance->pst_Model)) CheckModelVars(instance);
        if (!instance || !NamesDroneList(instance->pst_Model) || !Vars(instance).Valid())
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
        v.Set(av_DroneVectorsA, i, v.Get(av_DroneVectorsA, i + 1));
        v.Set(av_DroneVectorsB, i, v.Get(av_DroneVectorsB, i + 1));
    }
    v.Set(ao_Drones, count - 1, 0u);
    v.Set(av_DroneVectorsA, count - 1, MATH_tdst_Vector{});
    v.Set(av_DroneVectorsB, count - 1, MATH_tdst_Vector{});
    v.Set(i_DroneCount, count - 1);
}
}  // namespace

namespace enemy::bosscopy::manager
{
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

namespace
{
using Vec = MATH_tdst_Vector;
constexpr float kSlotRadius = 2.5f, kTwoPi = 6.283185f;

float FlatSq(const Vec& a, const Vec& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

float Sq(const Vec& a, const Vec& b)
{
    return FlatSq(a, b) + (a.z - b.z) * (a.z - b.z);
}

/// The anchor drone: the last other drone the hero fights, else the one nearest the target.
int32_t Anchor(const Vars& v, int32_t count, int32_t asking, const Vec& target)
{
    int32_t anchor = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        if (i == asking) continue;
        int32_t heroEnemy = 0;
        if (OBJ_tdst_GameObject* drone = AI2C_RefToObject(v.Get(ao_Drones, i)))
            Morcad_Boss_fnb_IsHeroEnemy(drone, &heroEnemy);
        if (heroEnemy) anchor = i;
    }
    if (anchor >= 0) return anchor;
    anchor = 0;
    for (int32_t i = 1; i < count; ++i)
        if (FlatSq(v.Get(av_DroneVectorsA, i), target) < FlatSq(v.Get(av_DroneVectorsA, anchor), target)) anchor = i;
    return anchor;
}

/// The point at the slot radius from the target towards p, turned about z by the angle.
Vec AroundTarget(const Vec& target, const Vec& p, float angle)
{
    const Vec d{p.x - target.x, p.y - target.y, p.z - target.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float k = l > 0.0f ? kSlotRadius / l : 0.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    return {target.x + k * (d.x * c - d.y * s), target.y + k * (d.x * s + d.y * c), target.z + k * d.z};
}
}  // namespace

// The pairing of slots to drones is the nearest free drone for each slot in
// turn, for every slot up to five (drones four and five included).
void Morcad_Combat_Manager_fnv_ComputeSlots(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out, int32_t asking,
                                            OBJ_tdst_GameObject* drone)
{
    *out = Vec{0, 0, 0};
    Manager m(manager, "Morcad_Combat_Manager_fnv_ComputeSlots");
    if (!m || !drone) return;
    Vars& v = m.V();
    const int32_t n = m.Count();
    if (n == 0) return;
    const Vec target = v.Get(v_TargetPos);
    const int32_t a = Anchor(v, n, asking, target);
    const Vec pa = v.Get(av_DroneVectorsA, a);
    Vec spots[kMaxDrones];
    int32_t turn = 1;
    for (int32_t i = 0; i < n; ++i)
        if (i != a) spots[i] = AroundTarget(target, pa, float(turn++) * kTwoPi / float(n));
    const float anchorSq = Sq(pa, target);
    spots[a] = anchorSq < 9.0f || anchorSq > 16.0f ? AroundTarget(target, pa, 0.0f) : pa;
    bool taken[kMaxDrones] = {};
    for (int32_t j = 0; j < n; ++j)
    {
        int32_t best = -1;
        for (int32_t i = 0; i < n; ++i)
            if (!taken[i] && (best < 0 || Sq(v.Get(av_DroneVectorsA, i), spots[j]) <
                                              Sq(v.Get(av_DroneVectorsA, best), spots[j])))
                best = i;
        taken[best] = true;
        v.Set(av_SlotPositions, best, spots[j]);
    }
    if (asking >= 0 && asking < n) *out = v.Get(av_SlotPositions, asking);
}

void Morcad_Combat_Manager_fnv_GetDronePosition(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out,
                                                OBJ_tdst_GameObject* drone)
{
    *out = Vec{0, 0, 0};
    Manager m(manager, "Morcad_Combat_Manager_fnv_GetDronePosition");
    if (!m) return;
    Vars& v = m.V();
    const Vec target = v.Get(v_TargetPos);
    int32_t index = -1;
    Morcad_Combat_Manager_fni_Find_Drone_Index(manager, &index, drone);
    // A drone that is not listed gets the zero vector: it chooses its own destination.
    if (v.Get(b_SlotsValid) && Sq(target, v.Get(v_SlotTargetPos)) < 2.0f)
    {
        if (index >= 0 && index < m.Count()) *out = v.Get(av_SlotPositions, index);
        return;
    }
    v.Set(v_SlotTargetPos, target);
    v.Set(b_SlotsValid, 1);
    if (index >= 0) Morcad_Combat_Manager_fnv_ComputeSlots(manager, out, index, drone);
}
