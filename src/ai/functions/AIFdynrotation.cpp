// AI functions on the rotation record of the function object's dynamics,
// the rest test, settling and tipping, and the upright turn of a body lying
// on a side.

#include "ai/functions/AIFdynrotation.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "collision/COLlineevent.h"
#include "collision/COLpasscore.h"
#include "collision/COLreport.h"
#include "collision/DYNdynamics.h"
#include "collision/DYNrigid.h"
#include "collision/DYNstep.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};

DYN_tdst_Rotation* Rotation(OBJ_tdst_GameObject* object)
{
    DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(object);
    return d ? d->pst_Rotation : nullptr;
}
}  // namespace

void AI_EvalFunc_DYNSetAngularMomentum_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v)
{
    if (DYN_tdst_Rotation* r = Rotation(object)) r->st_Spin = *v;
}

void AI_EvalFunc_DYNGetAngularMomentum_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    const DYN_tdst_Rotation* r = Rotation(object);
    *out = r ? r->st_Spin : kZero;
}

void AI_EvalFunc_DYNGetTorque_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    const DYN_tdst_Rotation* r = Rotation(object);
    *out = r ? r->st_Torque : kZero;
}

void AI_EvalFunc_DYNAddImpulse_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* point,
                                 const MATH_tdst_Vector* force)
{
    DYN_tdst_Rotation* r = Rotation(object);
    if (!r) return;
    MATH_tdst_Vector arm, world, turn;
    MATH_SubVector(&arm, point, &r->st_CentreOfMass);
    MATH_RotateVector(&world, OBJ_pst_GetAbsoluteMatrix(object), &arm);
    MATH_CrossProduct(&turn, &world, force);
    MATH_AddVector(&r->st_Spin, &r->st_Spin, &turn);
}

void AI_EvalFunc_DYNChangeRotationFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear)
{
    if (DYN_tdst_Rotation* r = Rotation(object)) r->uc_Flags = uint8_t(uint32_t(set) | (r->uc_Flags & ~uint32_t(clear)));
}

int32_t AI_EvalFunc_COLStartSettling_C(OBJ_tdst_GameObject* object)
{
    return DYN_AlignSpinToVertical(object);
}

int32_t AI_EvalFunc_COLTipOverEdge_C(OBJ_tdst_GameObject* object, float push, float turn)
{
    return DYN_TipOverEdge(object, push, turn);
}

int32_t AI_EvalFunc_COLIsAtRest_C(OBJ_tdst_GameObject* object)
{
    return COL_Object_IsStill(object) ? 1 : 0;
}

void AI_EvalFunc_COLGetUprightPosition_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    if (!object || !object->pst_Matrices)
    {
        *out = kZero;
        return;
    }
    const MATH_tdst_Matrix* m = OBJ_pst_GetAbsoluteMatrix(object);
    const DYN_tdst_Rotation* r = Rotation(object);
    MATH_tdst_Matrix turn;
    if (r && COL_UprightTurn(m, &r->st_CentreOfMass, &turn))
        MATH_TransformPoint(out, m, &turn.T);
    else
        *out = m->T;
}

void AI_EvalFunc_COLPlaceLineEventsUpright_C(OBJ_tdst_GameObject* object)
{
    if (DYN_tdst_Rotation* r = Rotation(object))
        COL_LineEventSet_Orient(object, OBJ_pst_GetAbsoluteMatrix(object), &r->st_CentreOfMass);
}

namespace
{
constexpr uint32_t kGroundReport = 64;

bool OnGround(OBJ_tdst_GameObject* object)
{
    return WOR_gpst_CurrentWorld && COL_Report_ObjectHas(object, WOR_gpst_CurrentWorld, kGroundReport);
}

float Norm(const MATH_tdst_Vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
}  // namespace

int32_t AI_EvalFunc_DYNIsAtRest_C(OBJ_tdst_GameObject* object)
{
    DYN_tdst_Dynamics* d = object ? DYN_GetObjectDynamics(object) : nullptr;
    const COL_tdst_ZoneSet* set = object ? COL_pst_Zones(object) : nullptr;
    if (!d || !set || !set->pst_Matrix) return 0;
    const MATH_tdst_Vector& was = set->pst_Matrix->T;
    const MATH_tdst_Vector& now = OBJ_pst_GetAbsoluteMatrix(object)->T;
    const MATH_tdst_Vector moved{now.x - was.x, now.y - was.y, now.z - was.z};
    if (!(Norm(moved) <= 1e-4f)) return 0;
    return d->pst_Rotation && Norm(d->pst_Rotation->st_Spin) > 0.0f ? 0 : 1;
}

int32_t AI_EvalFunc_DYNGroundContactStep_C(OBJ_tdst_GameObject* object)
{
    DYN_tdst_Dynamics* d = object ? DYN_GetObjectDynamics(object) : nullptr;
    if (!d || !OnGround(object)) return 0;
    if (d->st_Momentum.z < 0.0f) d->st_Momentum.z = 0.0f;
    if (DYN_tdst_Rotation* r = d->pst_Rotation)
    {
        MATH_tdst_Vector& spin = r->st_Spin;
        spin = {spin.x * 0.5f, spin.y * 0.5f, spin.z * 0.5f};
        if (!(Norm(spin) >= 1e-3f)) spin = kZero;
    }
    return 1;
}

namespace
{
// The object's ground contacts are its floor reports as the mover but for
// refused, filtered and probe ones, which never touched; superseded and
// no-push ones did touch (the resolution only acted on another report).
constexpr uint32_t kNotAContact = COL_Cul_ReportRefused | COL_Cul_ReportFiltered | COL_Cul_ReportProbe;
constexpr uint32_t kMaxSupport = 64;
// How far the centre of mass may stand off its support area (units) and
// still be carried: a body balanced on one point or edge stays.
constexpr float kSupportSlack = 1e-3f;

struct Flat
{
    float x, y;
};

float Cross(const Flat& o, const Flat& a, const Flat& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

float DistanceToSegment(const Flat& p, const Flat& a, const Flat& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

/// The convex hull of the points, counter-clockwise, collinear points left
/// out (the points are reordered).
std::vector<Flat> Hull(std::vector<Flat> points)
{
    std::sort(points.begin(), points.end(), [](const Flat& a, const Flat& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 3) return points;
    std::vector<Flat> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;)
    {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

/// Whether the point stands over the area the hull spans, or within the
/// slack of its boundary.
bool Over(const Flat& p, const std::vector<Flat>& hull)
{
    if (hull.size() >= 3)
    {
        bool inside = true;
        for (size_t i = 0; i < hull.size() && inside; ++i)
            inside = Cross(hull[i], hull[(i + 1) % hull.size()], p) >= 0.0f;
        if (inside) return true;
    }
    for (size_t i = 0; i < hull.size(); ++i)
        if (DistanceToSegment(p, hull[i], hull[(i + 1) % hull.size()]) <= kSupportSlack) return true;
    return false;
}

/// The horizontal places of the object's ground contacts (reports of the
/// current world with the object as the mover); at most kMaxSupport.
std::vector<Flat> GroundContacts(OBJ_tdst_GameObject* object)
{
    std::vector<Flat> out;
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    const COL_tdst_Report* reports = COL_Report_Table(world);
    for (uint32_t i = 0, n = COL_Report_Count(world); reports && i < n && out.size() < kMaxSupport; ++i)
    {
        const COL_tdst_Report& r = reports[i];
        if (r.pst_A == object && (r.ul_Flags & COL_Cul_ReportFloor) && !(r.ul_Flags & kNotAContact))
            out.push_back({r.st_Point.x, r.st_Point.y});
    }
    return out;
}

/// The world centre of mass where the object stood at the last collision
/// pass (its zones' matrix), when its contacts were found: the rotation
/// record's point in the object's axes, or its origin without one.
MATH_tdst_Vector CentreOfMassAtContacts(OBJ_tdst_GameObject* object, const DYN_tdst_Dynamics* d)
{
    const COL_tdst_ZoneSet* set = COL_pst_Zones(object);
    const MATH_tdst_Matrix* m = set && set->pst_Matrix ? set->pst_Matrix : OBJ_pst_GetAbsoluteMatrix(object);
    if (!d->pst_Rotation) return m->T;
    MATH_tdst_Vector c;
    MATH_TransformPoint(&c, m, &d->pst_Rotation->st_CentreOfMass);
    return c;
}
}  // namespace

int32_t AI_EvalFunc_DYNTestSupport_C(OBJ_tdst_GameObject* object, float fall, float turn)
{
    DYN_tdst_Dynamics* d = object && object->pst_Matrices ? DYN_GetObjectDynamics(object) : nullptr;
    if (!d) return 0;
    const std::vector<Flat> contacts = GroundContacts(object);
    if (!contacts.empty())
    {
        // On the ground: carried while its centre of mass stood over the
        // area its contacts spanned.
        const MATH_tdst_Vector c = CentreOfMassAtContacts(object, d);
        return Over({c.x, c.y}, Hull(contacts)) ? 0 : 1;
    }
    // Off the ground: losing its support once it sinks or turns fast.
    MATH_tdst_Vector speed;
    DYN_GetSpeedVector(d, &speed);
    if (-speed.z > fall) return 1;
    return d->pst_Rotation && Norm(d->pst_Rotation->st_Spin) > turn ? 1 : 0;
}

namespace
{
template <void (*Fn)(OBJ_tdst_GameObject*, MATH_tdst_Vector*)>
MATH_tdst_Vector Returned(OBJ_tdst_GameObject* object)
{
    MATH_tdst_Vector v;
    Fn(object, &v);
    return v;
}

void SetTorque(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v)
{
    if (DYN_tdst_Rotation* r = Rotation(object)) r->st_Torque = *v;
}

void SetAngularLimit(OBJ_tdst_GameObject* object, float limit)
{
    if (DYN_tdst_Rotation* r = Rotation(object)) r->f_SpinLimit = limit;
}

float GetAngularLimit(OBJ_tdst_GameObject* object)
{
    const DYN_tdst_Rotation* r = Rotation(object);
    return r ? r->f_SpinLimit : 0.0f;
}

const AI_tdst_FunctionRow kDynrotationRows[] = {
    AI_ROW(0x2729, DYNSetTorque, AI_ObjHandler<SetTorque>),
    AI_ROW(0x272a, DYNGetTorque, AI_ObjHandler<Returned<AI_EvalFunc_DYNGetTorque_C>>),
    AI_ROW(0x272b, DYNSetAngularMomentum, AI_ObjHandler<AI_EvalFunc_DYNSetAngularMomentum_C>),
    AI_ROW(0x272c, DYNGetAngularMomentum, AI_ObjHandler<Returned<AI_EvalFunc_DYNGetAngularMomentum_C>>),
    AI_ROW(0x272d, DYNSetAngularLimit, AI_ObjHandler<SetAngularLimit>),
    AI_ROW(0x272e, DYNGetAngularLimit, AI_ObjHandler<GetAngularLimit>),
    AI_ROW(0x2748, DYNAddImpulse, AI_ObjHandler<AI_EvalFunc_DYNAddImpulse_C>),
    AI_ROW(0x274a, DYNChangeRotationFlags, AI_ObjHandler<AI_EvalFunc_DYNChangeRotationFlags_C>),
    AI_ROW(0x2bb1, COLIsAtRest, AI_ObjHandler<AI_EvalFunc_COLIsAtRest_C>),
    AI_ROW(0x2bb2, COLTipOverEdge, AI_ObjHandler<AI_EvalFunc_COLTipOverEdge_C>),
    AI_ROW(0x2bb3, COLStartSettling, AI_ObjHandler<AI_EvalFunc_COLStartSettling_C>),
    AI_ROW(0x2bb4, COLPlaceLineEventsUpright, AI_ObjHandler<AI_EvalFunc_COLPlaceLineEventsUpright_C>),
    AI_ROW(0x2bb5, COLGetUprightPosition, AI_ObjHandler<Returned<AI_EvalFunc_COLGetUprightPosition_C>>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_DynRotationFunctions{"AIFdynrotation.cpp", kDynrotationRows, sizeof kDynrotationRows / sizeof kDynrotationRows[0]};
