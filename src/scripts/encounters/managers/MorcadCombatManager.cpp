// The drones' combat manager's tracks and its drone placement. The spots
// are recomputed when asked (the drone-spot procedure of the copies asks
// when its stored spots are stale): every drone gets a spot on a circle of
// 2.5 around the hero, spread evenly from the anchor drone's direction.

#include "scripts/encounters/managers/MorcadCombatManagerProcs.h"

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFtime.h"
#include "scripts/SCRmodelTarget.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/bosscopy/CombatManagerVars.h"
#include "scripts/enemies/bosscopy/MorcadBossProcs.h"

using namespace enemy::bosscopy::manager;

namespace
{
using Vec = MATH_tdst_Vector;
constexpr float kSpotRadius = 2.5f, kTwoPi = 6.283185f, kNearSq = 9.0f, kFarSq = 16.0f;

/// The manager's variables when the object is one (reported otherwise).
struct Manager : scripts::ModelTarget<Vars>
{
    Manager(OBJ_tdst_GameObject* object, const char* procedure)
    {
        AI_tdst_Instance* instance = object ? AI_InstanceOfObject(object) : nullptr;
        if (!instance || !IsManagerModel(instance->pst_Model))
        {
            enemy::Report(procedure, "not a combat manager object", object);
            return;
        }
        CheckModelVars(instance);
        if (Vars(instance).Valid()) Bind(object, Vars(instance));
    }
    int32_t Count() const
    {
        const int32_t n = V().Get(i_DroneCount);
        return n < 0 ? 0 : n > kMaxDrones ? kMaxDrones : n;
    }
};

OBJ_tdst_GameObject* Drone(const Vars& v, int32_t i)
{
    const uint32_t ref = v.Get(ao_Drones, i);
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

float Sq(const Vec& a, const Vec& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

/// H + (p - H) scaled to the spot radius, turned about the vertical by the angle.
Vec AroundHero(const Vec& h, const Vec& p, float angle)
{
    const Vec d{p.x - h.x, p.y - h.y, p.z - h.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float k = l > 0.0f ? kSpotRadius / l : 0.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    return {h.x + k * (d.x * c - d.y * s), h.y + k * (d.x * s + d.y * c), h.z + k * d.z};
}

/// The last marked drone other than the asking one; else the drone nearest
/// the hero horizontally (the lower index on ties).
int32_t Anchor(const Vars& v, int32_t n, int32_t asking, const Vec& hero)
{
    int32_t anchor = -1;
    for (int32_t i = 0; i < n; ++i)
    {
        if (i == asking) continue;
        int32_t marked = 0;
        Morcad_Drone_fnb_IsMarked(Drone(v, i), &marked);
        if (marked) anchor = i;
    }
    if (anchor >= 0) return anchor;
    anchor = 0;
    float best = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        float d = 0.0f;
        Morcad_Drone_fnf_PlanarDistSq(nullptr, &d, v.Get(av_DronePositions, i), hero);
        if (i == 0 || d < best) anchor = i, best = d;
    }
    return anchor;
}

/// The drone other than those taken whose position is nearest the spot (the first on ties).
int32_t Nearest(const Vars& v, int32_t n, const bool* taken, const Vec& spot)
{
    int32_t best = -1;
    for (int32_t i = 0; i < n; ++i)
        if (!taken[i] && (best < 0 || Sq(v.Get(av_DronePositions, i), spot) < Sq(v.Get(av_DronePositions, best), spot)))
            best = i;
    return best;
}
}  // namespace

int Morcad_Combat_Manager_trk_SetHero()
{
    Manager m(AI_gpst_CurrentGameObject, "Morcad_Combat_Manager_trk_SetHero");
    if (m) m.V().Set(o_Hero, enemy::RefOf(AI_EvalFunc_AIGetMainActor_C(0)));
    return AI_Cl_CompiledDone;
}

int Morcad_Combat_Manager_trk_Update()
{
    Manager m(AI_gpst_CurrentGameObject, "Morcad_Combat_Manager_trk_Update");
    if (!m) return AI_Cl_CompiledDone;
    Vars& v = m.V();
    const float now = AI_EvalFunc_TIMEGet_C();
    if (now - v.Get(f_RefreshStart) >= v.Get(f_RefreshPeriod))
    {
        v.Set(f_RefreshStart, now);
        v.Set(b_PlacementValid, 0);
    }
    if (OBJ_tdst_GameObject* hero = v.Object(o_Hero))
    {
        Vec sight{};
        AI_EvalFunc_OBJGetSight_C(hero, &sight);
        v.Set(v_HeroPos, enemy::PosOf(hero));
        v.Set(v_HeroSight, sight);
    }
    for (int32_t i = 0; i < kMaxDrones; ++i)
    {
        OBJ_tdst_GameObject* drone = Drone(v, i);
        if (!drone) break;
        Vec sight{};
        AI_EvalFunc_OBJGetSight_C(drone, &sight);
        v.Set(av_DronePositions, i, enemy::PosOf(drone));
        v.Set(av_DroneSights, i, sight);
    }
    return AI_Cl_CompiledDone;
}

// Spot j goes to the drone matched to it: the drone nearest spot 0, then
// the other drone nearest spot 1; the drones left take the spots left in
// index order (with three drones that is the third to spot 2).
void Morcad_Combat_Manager_fnv_PlaceDrones(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out, int32_t index)
{
    *out = Vec{0, 0, 0};
    Manager m(manager, "Morcad_Combat_Manager_fnv_PlaceDrones");
    if (!m) return;
    Vars& v = m.V();
    const int32_t n = m.Count();
    if (n == 0) return;
    const Vec hero = v.Get(v_HeroPos);
    const int32_t a = Anchor(v, n, index, hero);
    const Vec pa = v.Get(av_DronePositions, a);
    const float step = kTwoPi / float(n);
    Vec spots[kMaxDrones];
    int32_t k = 1;
    for (int32_t i = 0; i < n; ++i)
        if (i != a) spots[i] = AroundHero(hero, pa, float(k++) * step);
    const float anchorSq = Sq(pa, hero);
    spots[a] = anchorSq < kNearSq || anchorSq > kFarSq ? AroundHero(hero, pa, 0.0f) : pa;
    bool taken[kMaxDrones] = {};
    int32_t owner[kMaxDrones];
    for (int32_t j = 0; j < n && j < 2; ++j)
    {
        owner[j] = Nearest(v, n, taken, spots[j]);
        taken[owner[j]] = true;
    }
    for (int32_t j = 2, i = 0; j < n; ++j)
    {
        while (taken[i]) ++i;
        owner[j] = i;
        taken[i] = true;
    }
    for (int32_t j = 0; j < n; ++j) v.Set(av_DroneSpots, owner[j], spots[j]);
    if (index >= 0 && index < n) *out = v.Get(av_DroneSpots, index);
}
