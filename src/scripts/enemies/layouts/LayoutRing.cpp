// A layout's ring: given to a target, built slot by slot. Each slot lies
// in one equal sector of the circle round the target; its marker stands
// where an attacker of the slot should stand. A slot whose marker falls
// behind a wall, over a hole, off the grid, or round a target that cannot
// be surrounded is blocked (its occupant becomes the manager's own object);
// a reservation or block that is not renewed expires.

#include "scripts/enemies/layouts/LayoutProcs.h"

#include <cmath>

#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "scripts/enemies/layouts/LayoutCommon.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace encounters::fight;
using namespace enemy;
using namespace enemy::layouts;

namespace
{
constexpr int32_t kProbeBit = 0x20, kWallProbe = 0, kGroundProbe = 1, kRayType = 1;
constexpr float kGroundDepth = 2.0f, kNearWall = 2.0f, kMarkerLift = 3.0f, kBlockAge = 1.0f, kEmptyAge = 5.0f,
                kExpireAge = 10.0f;

/// One ring's build: the layout, the centre and the sector geometry.
struct Ring
{
    int32_t k, r, n;
    OBJ_tdst_GameObject* target;
    MATH_tdst_Vector centre;
    float sector, distance, angle;
    float now;
};

MATH_tdst_Vector Plus(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

MATH_tdst_Vector Scaled(const MATH_tdst_Vector& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

MATH_tdst_Vector Unit(const MATH_tdst_Vector& v)
{
    MATH_tdst_Vector u;
    MATH_NormalizeVectorOrZero(&u, &v);
    return u;
}

/// The marker distance along the middle of slot i's sector.
MATH_tdst_Vector Reach(const Ring& g, int32_t i)
{
    return Scaled(Along(Wrap((float(i) + 0.5f) * g.sector + g.angle)), g.distance);
}

MATH_tdst_Vector Ideal(const Ring& g, int32_t i)
{
    return Plus(Plus(g.centre, Reach(g, i)), {0.0f, 0.0f, kMarkerLift});
}

OBJ_tdst_GameObject* Marker(Manager& m, int32_t k, int32_t i)
{
    return i < kMarkers ? AI2C_RefToObject(m.V().Get(ao_TemplateCopies, i, k)) : nullptr;
}

void PutMarker(Manager& m, int32_t k, int32_t i, const MATH_tdst_Vector& at)
{
    if (OBJ_tdst_GameObject* marker = Marker(m, k, i)) AI_EvalFunc_OBJSetPos_C(marker, &at);
}

float Age(Manager& m, const Ring& g, int32_t i)
{
    return g.now - m.V().Get(af_SlotTime, i, g.r, g.k);
}

/// The slot becomes (or stays) blocked from now, its marker at the point.
void Block(Manager& m, const Ring& g, int32_t i, const MATH_tdst_Vector& marker)
{
    m.V().Set(ao_SlotOccupant, i, g.r, g.k, m.V().Get(o_Self));
    m.V().Set(af_SlotTime, i, g.r, g.k, g.now);
    PutMarker(m, g.k, i, marker);
}

/// Casts probe p of slot i when the ray cursor names it, keeping its result.
void Cast(Manager& m, const Ring& g, int32_t i, int32_t p, const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray)
{
    int32_t number = -1;
    Fight_Manager_fni_GetRayNumber(m.Obj(), &number, g.k, i, p);
    if (m.V().Get(i_FrameCount16) != number) return;
    OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCast_C(g.target, &from, &ray, -1, 0, 0, kRayType);
    MATH_tdst_Vector point{0.0f, 0.0f, 0.0f}, normal{0.0f, 0.0f, 0.0f};
    if (hit)
    {
        AI_EvalFunc_COLGetRayHitPoint_C(g.target, &point);
        AI_EvalFunc_COLGetRayHitNormal_C(g.target, &normal);
    }
    m.V().Set(aaao_RayHit, g.k, i, p, RefOf(hit));
    m.V().Set(aaav_RayPoint, g.k, i, p, point);
    m.V().Set(aaav_RayNormal, g.k, i, p, normal);
}

/// The target cannot be surrounded: attackers of a second or more, empty
/// slots and blocks are blocked again.
void Unsurroundable(Manager& m, const Ring& g, int32_t i, uint32_t occupant)
{
    if (occupant == 0 || m.IsBlocked(occupant) || Age(m, g, i) >= kBlockAge) Block(m, g, i, Ideal(g, i));
}

/// The wall probe along the slot, then the ground probe under its marker.
void Probe(Manager& m, const Ring& g, int32_t i, uint32_t occupant)
{
    const MATH_tdst_Vector d = Reach(g, i);
    Cast(m, g, i, kWallProbe, g.centre, d);
    const bool blocked = m.IsBlocked(occupant);
    if (m.V().Get(aaao_RayHit, g.k, i, kWallProbe) == 0)
    {
        Cast(m, g, i, kGroundProbe, Plus(g.centre, d), {0.0f, 0.0f, -kGroundDepth});
        const MATH_tdst_Vector ground = m.V().Get(aaav_RayPoint, g.k, i, kGroundProbe);
        if (m.V().Get(aaao_RayHit, g.k, i, kGroundProbe) != 0)
            PutMarker(m, g.k, i, ground);
        else if (blocked && Age(m, g, i) >= kBlockAge)
            Block(m, g, i, ground);
        else if (!blocked && Age(m, g, i) >= kEmptyAge)
            Block(m, g, i, Plus(ground, {0.0f, 0.0f, kGroundDepth}));
    }
    else
    {
        const MATH_tdst_Vector wall = Plus(m.V().Get(aaav_RayPoint, g.k, i, kWallProbe), {0.0f, 0.0f, -1.0f});
        const MATH_tdst_Vector off{wall.x - g.centre.x, wall.y - g.centre.y, wall.z - g.centre.z};
        if (std::sqrt(off.x * off.x + off.y * off.y + off.z * off.z) < kNearWall)
            Block(m, g, i, Ideal(g, i));
        else if (!(blocked && Age(m, g, i) < kBlockAge))
            PutMarker(m, g.k, i, Plus(wall, Scaled(Unit(d), -1.0f)));
    }
    if (blocked) PutMarker(m, g.k, i, Ideal(g, i));
}

/// The marker is put on the grid between the centre and it: no place
/// blocks the slot, a place clears a slot unrenewed for 10 s.
void GridCheck(Manager& m, const Ring& g, int32_t i)
{
    int32_t placed = 0;
    Fight_Manager_fnb_PlaceSlotMarker(m.Obj(), &placed, g.centre, Marker(m, g.k, i));
    if (!placed)
        Block(m, g, i, Ideal(g, i));
    else if (Age(m, g, i) >= kExpireAge)
        m.V().Set(ao_SlotOccupant, i, g.r, g.k, 0u);
}

void BuildSlot(Manager& m, const Ring& g, int32_t i)
{
    m.V().Set(av_SlotDirections, i, g.r, g.k, Along(Wrap(float(i) * g.sector + g.angle)));
    const uint32_t occupant = m.Occupant(g.k, i);
    const int32_t cell = m.V().Get(ai_TargetCellValue, g.k);
    if ((cell & cell::kNoStandPair) == cell::kNoStandPair || cell == cell::kNoStand)
        Unsurroundable(m, g, i, occupant);
    else
        Probe(m, g, i, occupant);
    GridCheck(m, g, i);
}
}  // namespace

void Fight_Manager_fni_LayoutAddTarget(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* actor)
{
    const char* const name = "Fight_Manager_fni_LayoutAddTarget";
    *out = -1;
    Manager m(manager, name);
    if (!m) return;
    // A null actor takes no entry.
    if (!actor)
    {
        Report(name, "Invalid Actor");
        return;
    }
    if ((*out = m.IndexOf(actor)) != -1) return;
    int32_t k = 0;
    while (k < kLayouts && m.V().Get(ao_LayoutTargets, k) != 0) ++k;
    if (k == kLayouts)
    {
        Report(name, "No more place in array");
        return;
    }
    m.V().Set(ao_LayoutTargets, k, RefOf(actor));
    const float angle = Wrap(m.V().Get(af_LayoutSpin, 0, k) * kTwoPi * FrameTime() + m.V().Get(af_LayoutAngle, 0, k));
    m.V().Set(af_LayoutAngle, 0, k, angle);
    Fight_Manager_fnv_LayoutBuildRing(manager, k, 0, m.V().Get(i_LayoutCapacity), m.V().Get(af_LayoutParamB, 0),
                                      m.V().Get(af_LayoutParamA, 0), angle);
    *out = k;
}

void Fight_Manager_fnv_LayoutBuildRing(OBJ_tdst_GameObject* manager, int32_t k, int32_t r, int32_t n, float radius,
                                       float length, float angle)
{
    const char* const name = "Fight_Manager_fnv_LayoutBuildRing";
    Manager m(manager, name);
    if (!m) return;
    // Rings of five slots at most, and at least one (the slot arrays hold
    // five; the sector is 2 pi / n), of a finite radius and depth.
    if (k < 0 || k >= kLayouts || r < 0 || r >= kRings || n < 1 || n > kSlots)
    {
        Report(name, "bad content: a ring of 1 to 5 slots of layout 0 or 1 is wanted (i_LayoutCapacity)", manager);
        return;
    }
    if (!std::isfinite(radius) || !std::isfinite(length))
    {
        Report(name, "bad content: the ring's radius and depth are not numbers (af_LayoutParamB, af_LayoutParamA)",
               manager);
        return;
    }
    OBJ_tdst_GameObject* target = m.TargetOf(k);
    const Ring g{k,     r, n, target, Plus(enemy::PosOf(target), {0.0f, 0.0f, 1.0f}), kTwoPi / float(n),
                 radius + length / 4.0f, Wrap(angle), Now()};
    const int32_t filter = target ? AI_EvalFunc_COLGetFilterMask_C(target) : 0;
    if (target) AI_EvalFunc_COLChangeFilterMask_C(target, kProbeBit, 0);
    for (int32_t i = 0; i < n; ++i) BuildSlot(m, g, i);
    if (target) AI_EvalFunc_COLSetFilterMask_C(target, filter);
    if (!(length > 0.0f)) Report(name, "Invalid Segment length");
    m.V().Set(af_SlotRadius, r, k, radius);
    m.V().Set(af_LayoutWidth, r, k, length);
    m.V().Set(ai_SlotCount, r, k, n);
}

void MatrixLayout_fni_AttachTarget(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* target)
{
    Fight_Manager_fni_LayoutAddTarget(manager, out, target);
}

void MatrixLayout_fnv_PlaceSlots(OBJ_tdst_GameObject* manager, int32_t k, int32_t r, int32_t n, float radius,
                                 float length, float angle)
{
    Fight_Manager_fnv_LayoutBuildRing(manager, k, r, n, radius, length, angle);
}
