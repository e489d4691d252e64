/*
 * Works out speed limits, friction, spin, inertia and guided motion for a dynamics record, with
 * momentum, spin and torque as the state the functions share. Speeds are set through
 * DYN_SetSpeedVector, while friction works on the momentum directly. Rotation depends on order:
 * DYN_SpinStep turns torque into spin, DYN_ClampSpin bounds it, and DYN_Rotate then turns the
 * global matrix in place. DYN_Rotate reads the centre of mass and inverse inertia that
 * DYN_ComputeInertiaFromZones derives. The local and world conversions need unit, perpendicular
 * matrix axes, so a turn ends by rebuilding them.
 */
#include "collision/DYNrigid.h"

#include <cmath>
#include <cstddef>

#include "collision/COLlineevent.h"
#include "collision/COLreport.h"
#include "collision/COLzone.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHsolve.h"

namespace
{
const MATH_tdst_Vector kZero = {0.0f, 0.0f, 0.0f};

bool IsZero(const MATH_tdst_Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

/// Into the matrix's (unit) axes and back.
MATH_tdst_Vector ToLocal(const MATH_tdst_Matrix* m, const MATH_tdst_Vector& v)
{
    // Dot products with the axes invert ToWorld only while the axes are unit and perpendicular; a
    // scaled matrix would not give v back after a round trip.
    return {MATH_f_DotProduct(&v, &m->I), MATH_f_DotProduct(&v, &m->J), MATH_f_DotProduct(&v, &m->K)};
}
MATH_tdst_Vector ToWorld(const MATH_tdst_Matrix* m, const MATH_tdst_Vector& v)
{
    return {v.x * m->I.x + v.y * m->J.x + v.z * m->K.x, v.x * m->I.y + v.y * m->J.y + v.z * m->K.y,
            v.x * m->I.z + v.y * m->J.z + v.z * m->K.z};
}

/// Rows I, J, K of a 3x3 matrix applied to v.
MATH_tdst_Vector Apply(const MATH_tdst_Matrix* m, const MATH_tdst_Vector& v)
{
    return {MATH_f_DotProduct(&m->I, &v), MATH_f_DotProduct(&m->J, &v), MATH_f_DotProduct(&m->K, &v)};
}

float& At(MATH_tdst_Matrix* m, int row, int col)
{
    MATH_tdst_Vector* r = row == 0 ? &m->I : row == 1 ? &m->J : &m->K;
    return col == 0 ? r->x : col == 1 ? r->y : r->z;
}
float At(const MATH_tdst_Matrix* m, int row, int col) { return At(const_cast<MATH_tdst_Matrix*>(m), row, col); }

bool UnitGravity(const DYN_tdst_Dynamics* d, MATH_tdst_Vector* g)
{
    // On false g is left unwritten, so callers must not read it then.
    if (!d->pst_Forces) return false;
    const float n = MATH_f_NormVector(&d->pst_Forces->st_Gravity);
    if (n == 0.0f) return false;
    MATH_ScaleVector(g, &d->pst_Forces->st_Gravity, 1.0f / n);
    return true;
}

void SetMomentumFromSpeed(DYN_tdst_Dynamics* d, const MATH_tdst_Vector& v) { DYN_SetSpeedVector(d, &v); }

void ScaleToLength(MATH_tdst_Vector* v, float length)
{
    // A zero vector has no direction to keep, so it stays zero instead of being divided by its
    // length.
    const float n = MATH_f_NormVector(v);
    if (n > 0.0f) MATH_ScaleVector(v, v, length / n);
}

WOR_tdst_World* WorldOf(OBJ_tdst_GameObject* o) { return WOR_gpst_CurrentWorld ? WOR_gpst_CurrentWorld : o->pst_World; }

COL_tdst_ZoneSet* ZoneSet(OBJ_tdst_GameObject* o)
{
    // The identity flags are tested before the collision record is looked at, so an object with
    // neither flag has no zone set here even if a record hangs from it.
    if (!(o->ul_IdentityFlags & (OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE))) return nullptr;
    COL_tdst_ObjectCollision* col = o->pst_Extended ? o->pst_Extended->pst_Collision : nullptr;
    return col ? col->pst_ZoneSet : nullptr;
}
}  // namespace

MATH_tdst_Matrix* DYN_GetMatrix(DYN_tdst_Dynamics* d)
{
    // Steps back from the translation to the start of the matrix that holds it. pst_Position must
    // therefore point at the T of a real matrix; a pointer to a free-standing vector would make
    // the callers read and write unrelated memory.
    return reinterpret_cast<MATH_tdst_Matrix*>(reinterpret_cast<char*>(d->pst_Position) - offsetof(MATH_tdst_Matrix, T));
}

void DYN_ClampSpeed(DYN_tdst_Dynamics* d)
{
    if (d->f_InvMass == 0.0f) return;
    MATH_tdst_Vector v;
    DYN_GetSpeedVector(d, &v);
    const float lh = d->f_SpeedLimit, lv = d->f_VerticalSpeedLimit;
    if (lh == lv)
    {
        if (MATH_f_NormVector(&v) > lh)
        {
            ScaleToLength(&v, lh);
            SetMomentumFromSpeed(d, v);
        }
        return;
    }
    // Splits the speed into vv along gravity and vh across it and bounds each alone. With limits 5
    // and 20, gravity straight down and speed (6, 8, -15), vh has length 10 and becomes (3, 4, 0),
    // vv stays, and the result is (3, 4, -15).
    MATH_tdst_Vector g, vv = kZero, vh = v;
    if (UnitGravity(d, &g))
    {
        MATH_ScaleVector(&vv, &g, MATH_f_DotProduct(&v, &g));
        MATH_SubVector(&vh, &v, &vv);
    }
    bool scaled = false;
    if (MATH_f_NormVector(&vh) > lh)
    {
        ScaleToLength(&vh, lh);
        scaled = true;
    }
    if (MATH_f_NormVector(&vv) > lv)
    {
        ScaleToLength(&vv, lv);
        scaled = true;
    }
    // The momentum is rewritten only when a part was shortened, so a speed within its limits keeps
    // its exact momentum.
    if (!scaled) return;
    MATH_AddVector(&v, &vh, &vv);
    SetMomentumFromSpeed(d, v);
}

void DYN_IntegratePerAxisFriction(DYN_tdst_Dynamics* d, float dt)
{
    if (!d->pst_Forces) return;
    const MATH_tdst_Matrix* m = DYN_GetMatrix(d);
    // Reads st_Force, which DYN_IntegrateForces stores just before it calls this function.
    const MATH_tdst_Vector f = ToLocal(m, d->st_Force);
    MATH_tdst_Vector p = ToLocal(m, d->st_Momentum);
    const float force[3] = {f.x, f.y, f.z};
    float* momentum[3] = {&p.x, &p.y, &p.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        const float k = d->pst_Forces->af_Friction[axis];
        // Both cases would make w zero or nearly so and the division below useless, so the axis
        // gets the plain force times dt.
        if (std::fabs(k) < 1e-7f || d->f_InvMass == 0.0f)
        {
            *momentum[axis] += force[axis] * dt;
            continue;
        }
        const float w = d->f_InvMass * k;
        // The momentum at which friction balances the force. With inverse mass 0.5, friction 2 and
        // force 10, w is 1 and the target 10; from rest, dt 0.1 gives 10 - 10 * exp(-0.1), about
        // 0.95.
        const float target = force[axis] / w;
        *momentum[axis] = target - (target - *momentum[axis]) * std::exp(-w * dt);
    }
    d->st_Momentum = ToWorld(m, p);
}

bool DYN_SetFrictionForSpeed(DYN_tdst_Dynamics* d, float* friction, MATH_tdst_Vector* force,
                             const MATH_tdst_Vector* target, float time)
{
    MATH_tdst_Vector v;
    DYN_GetSpeedVector(d, &v);
    const float s = MATH_f_NormVector(&v), t = MATH_f_NormVector(target);
    // These tests keep the logarithm and both divisions below finite: t = 0 would take the log of
    // zero, s = t would divide by zero.
    if (t == 0.0f || s == t || time == 0.0f || d->f_InvMass == 0.0f) return false;
    // Chooses k so that exp(-k * inverse mass * time) equals |t / (11 (s - t))|, which shrinks a
    // gap of s - t to an eleventh of t. From 0 to 11 with inverse mass 1 and time 1, k is ln 11,
    // about 2.4.
    const float k = -std::log(std::fabs(t / (s - t) * (-1.0f / 11.0f))) / (d->f_InvMass * time);
    MATH_tdst_Vector f;
    MATH_ScaleVector(&f, target, k * d->f_InvMass);  // (target / t) x (t k inverse mass)
    if (friction) *friction = k;
    if (force) *force = f;
    // The out parameters are already filled here, so a caller without a forces record gets the
    // values along with false.
    if (!d->pst_Forces) return false;
    d->pst_Forces->af_Friction[0] = k;
    d->pst_Forces->st_Force2 = f;
    return true;
}

float DYN_GetFrictionForMaxSpeed(const DYN_tdst_Dynamics* d, float maxSpeed)
{
    if (maxSpeed == 0.0f || !d->pst_Forces) return 0.0f;
    // Under friction k the momentum settles at force / (inverse mass * k), which is a speed of
    // force / k. A force of 20 and a limit of 5 give a friction of 4.
    return MATH_f_NormVector(&d->pst_Forces->st_Force2) / maxSpeed;
}

void DYN_SetSpeedAcrossGravity(DYN_tdst_Dynamics* d, const MATH_tdst_Vector* speed)
{
    MATH_tdst_Vector v = *speed;
    if (d->pst_Forces && !(d->ul_Flags & DYN_C_NoGravity))
    {
        const MATH_tdst_Vector& g = d->pst_Forces->st_Gravity;
        MATH_tdst_Vector u;
        // The per-component threshold ignores a gravity too weak to give a dependable direction.
        // With gravity (0, 0, -10), a speed of (3, 0, 4) has -4 along u and becomes (3, 0, 0).
        if ((std::fabs(g.x) > 0.0001f || std::fabs(g.y) > 0.0001f || std::fabs(g.z) > 0.0001f) && UnitGravity(d, &u))
            MATH_AddScaleVector(&v, &v, &u, -MATH_f_DotProduct(&v, &u));
    }
    SetMomentumFromSpeed(d, v);
}

void DYN_SetSpeedKeepVertical(DYN_tdst_Dynamics* d, const MATH_tdst_Vector* speed)
{
    MATH_tdst_Vector v = *speed, u;
    if (d->pst_Forces && !(d->ul_Flags & DYN_C_NoGravity) && UnitGravity(d, &u))
    {
        MATH_tdst_Vector s;
        DYN_GetSpeedVector(d, &s);
        // A body falling at (0, 0, -5) and given (3, 0, 0) ends with (3, 0, -5). The given speed
        // is not stripped of its own part along gravity, so such a part adds to the current one.
        MATH_AddScaleVector(&v, &v, &u, MATH_f_DotProduct(&s, &u));
    }
    SetMomentumFromSpeed(d, v);
}

void DYN_SpinStep(DYN_tdst_Dynamics* d, float dt)
{
    DYN_tdst_Rotation* r = d->pst_Rotation;
    if (!r) return;
    MATH_AddScaleVector(&r->st_Spin, &r->st_Spin, &r->st_Torque, dt);
    // Torque gathers between steps and is used up here; left in place, it would be applied again
    // on the next step.
    r->st_Torque = kZero;
}

void DYN_ClampSpin(DYN_tdst_Dynamics* d)
{
    DYN_tdst_Rotation* r = d->pst_Rotation;
    if (r && MATH_f_NormVector(&r->st_Spin) > r->f_SpinLimit) ScaleToLength(&r->st_Spin, r->f_SpinLimit);
}

void DYN_RotationMatrixStep(MATH_tdst_Matrix* out, const MATH_tdst_Vector* spin, float dt)
{
    // First-order rotation, good for small angles only. Spin (0, 0, 1) with dt 0.1 gives I = (1,
    // 0.1, 0), slightly longer than 1, so the user must orthonormalize after applying it.
    const float a = spin->x * dt, b = spin->y * dt, c = spin->z * dt;
    MATH_SetIdentityMatrix(out);
    out->I = {1.0f, c, -b};
    out->J = {-c, 1.0f, a};
    out->K = {b, -a, 1.0f};
    out->T = kZero;
    out->lType = MATH_Cul_TypeRotation;
}

void DYN_GetWorldInverseInertia(MATH_tdst_Matrix* out, const DYN_tdst_Rotation* r, const MATH_tdst_Matrix* m)
{
    // R's columns are the object's axes: R[i][k] = axis k, component i.
    const MATH_tdst_Vector* axes[3] = {&m->I, &m->J, &m->K};
    // The matrix stores its axes as rows, so this accessor swaps the indices to read them as
    // columns.
    auto R = [&](int i, int k) { return i == 0 ? axes[k]->x : i == 1 ? axes[k]->y : axes[k]->z; };
    MATH_SetIdentityMatrix(out);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) sum += R(i, k) * At(&r->st_InvInertia, k, l) * R(j, l);
            At(out, i, j) = sum;
        }
    out->lType = MATH_Cul_TypeRotation;
}

bool DYN_SnapUpright(OBJ_tdst_GameObject* o, MATH_tdst_Matrix* m, DYN_tdst_Rotation* r, float factor)
{
    // The angle comes from the global frame time, not from a dt argument, so a caller that scales
    // time must have the global scaled during the call.
    const float turn = MATH_f_NormVector(&r->st_Spin) * TIM_gf_FrameTime * factor;
    MATH_tdst_Vector* axes[3] = {&m->I, &m->J, &m->K};
    for (int a = 0; a < 3; ++a)
    {
        MATH_tdst_Vector& v = *axes[a];
        const float horizontal = std::sqrt(v.x * v.x + v.y * v.y);
        // The arcsine of the horizontal length is the axis's angle from the vertical; rounding can
        // push that length past 1, where asin has no value, hence the cap. An axis (0.1, 0, 0.995)
        // is about 0.1 radians off, so a turn of 0.15 snaps it.
        if (!(turn > std::asin(horizontal > 1.0f ? 1.0f : horizontal))) continue;
        // Keeps the end that already points up or down; an axis lying exactly level goes down.
        v = {0.0f, 0.0f, v.z > 0.0f ? 1.0f : -1.0f};
        // The snapped axis must be the one kept, or rebuilding the others could tilt it again.
        if (a == 0) MATH_OrthonormalizeKeepI(m, false);
        else if (a == 1) MATH_OrthonormalizeKeepJ(m, false);
        else MATH_OrthonormalizeKeepK(m, false);
        if (r->uc_Flags & DYN_C_RotSnapRest) COL_LineEventSet_Orient(o, m, &r->st_CentreOfMass);
        return true;
    }
    return false;
}

void DYN_Rotate(OBJ_tdst_GameObject* o, DYN_tdst_Dynamics* d, float dt)
{
    DYN_tdst_Rotation* r = d->pst_Rotation;
    if (!r || IsZero(r->st_Spin)) return;
    MATH_tdst_Matrix* m = DYN_GetMatrix(d);
    MATH_tdst_Matrix w;
    DYN_GetWorldInverseInertia(&w, r, m);
    const MATH_tdst_Vector omega = Apply(&w, ToLocal(m, r->st_Spin));
    if ((r->uc_Flags & DYN_C_RotSnapUpright) && DYN_SnapUpright(o, m, r, d->f_InvMass))
    {
        // The request is used up by the snap; until it succeeds the flag stays set and is tried
        // again on later turns.
        r->uc_Flags &= uint8_t(~DYN_C_RotSnapUpright);
        r->st_Spin = kZero;
        d->st_Momentum = kZero;
        if (d->pst_Slope) d->pst_Slope->f_Slide = 0.0f;
        if ((r->uc_Flags & DYN_C_RotSnapRest) && COL_Report_ObjectHas(o, WorldOf(o), COL_Cul_ReportFloor))
            d->ul_Flags &= ~DYN_C_Active;
        return;
    }
    // Turn each world axis by the step (v R_dt = v + (omega dt) x v), keeping
    // the centre of mass where it is.
    MATH_tdst_Vector com, offset = ToWorld(m, r->st_CentreOfMass);
    // The centre of mass is taken before the axes change, because the translation is rebuilt from
    // it afterwards.
    MATH_AddVector(&com, &m->T, &offset);
    MATH_tdst_Matrix step;
    DYN_RotationMatrixStep(&step, &omega, dt);
    MATH_tdst_Vector* axes[3] = {&m->I, &m->J, &m->K};
    for (MATH_tdst_Vector* v : axes)
    {
        // A copy is needed because the components are overwritten while the old ones are still
        // being read.
        const MATH_tdst_Vector a = *v;
        *v = {a.x * step.I.x + a.y * step.J.x + a.z * step.K.x, a.x * step.I.y + a.y * step.J.y + a.z * step.K.y,
              a.x * step.I.z + a.y * step.J.z + a.z * step.K.z};
    }
    // Removes the stretch of the first-order step before the offset is measured again; otherwise
    // the object would grow a little each step and its centre of mass would drift.
    MATH_OrthonormalizeMatrix(m);
    m->lType |= MATH_Cul_TypeRotation;
    offset = ToWorld(m, r->st_CentreOfMass);
    // With the centre of mass at local (1, 0, 0), the origin at zero and a step of 0.1 about z,
    // the offset turns to about (0.995, 0.0995, 0) and the origin moves to (0.005, -0.0995, 0).
    MATH_SubVector(&m->T, &com, &offset);
    m->lType |= MATH_Cul_TypeTranslation;
}

void DYN_ComputeInertiaFromZones(OBJ_tdst_GameObject* o)
{
    DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(o);
    COL_tdst_ZoneSet* set = ZoneSet(o);
    if (!d || !d->pst_Rotation || !set) return;
    DYN_tdst_Rotation* r = d->pst_Rotation;
    MATH_tdst_Vector sum = kZero, lo = kZero, hi = kZero;
    uint32_t n = 0;
    for (uint32_t i = 0; set->pst_Index && i < set->uc_ZoneCount; ++i)
    {
        const COL_tdst_Zone* z = set->pst_Index[i].pst_Zone;
        if (!z || !(z->uc_Flags & COL_C_ZoneFlag_Collides) || z->uc_Kind != COL_C_Kind_Sphere || !z->p_Shape) continue;
        const COL_tdst_Sphere* s = static_cast<const COL_tdst_Sphere*>(z->p_Shape);
        const MATH_tdst_Vector zl = {s->st_Center.x - s->f_Radius, s->st_Center.y - s->f_Radius, s->st_Center.z - s->f_Radius};
        const MATH_tdst_Vector zh = {s->st_Center.x + s->f_Radius, s->st_Center.y + s->f_Radius, s->st_Center.z + s->f_Radius};
        // The first sphere seeds the box; starting from the zero vectors would stretch it to
        // include the origin.
        if (n == 0) lo = zl, hi = zh;
        lo = {std::fmin(lo.x, zl.x), std::fmin(lo.y, zl.y), std::fmin(lo.z, zl.z)};
        hi = {std::fmax(hi.x, zh.x), std::fmax(hi.y, zh.y), std::fmax(hi.z, zh.z)};
        MATH_AddVector(&sum, &sum, &s->st_Center);
        ++n;
    }
    r->st_CentreOfMass = kZero;
    // A plain mean of the centres, in which a large sphere counts no more than a small one.
    // Without spheres the centre and the extents stay zero.
    if (n) MATH_ScaleVector(&r->st_CentreOfMass, &sum, 1.0f / float(n));
    const float ex = hi.x - lo.x, ey = hi.y - lo.y, ez = hi.z - lo.z;
    const float mass3 = d->f_InvMass != 0.0f ? 1.0f / d->f_InvMass / 3.0f : 0.0f;
    // A single sphere of radius 1 has edges of 2; with inverse mass 0.5, each entry is (4 + 4) * 2
    // / 3, about 5.33. DYN_TipOverEdge solves this formula backwards for the edges, so the two
    // must change together.
    const float diag[3] = {(ey * ey + ez * ez) * mass3, (ex * ex + ez * ez) * mass3, (ex * ex + ey * ey) * mass3};
    MATH_SetIdentityMatrix(&r->st_Inertia);
    MATH_SetIdentityMatrix(&r->st_InvInertia);
    for (int i = 0; i < 3; ++i)
    {
        At(&r->st_Inertia, i, i) = diag[i];
        At(&r->st_InvInertia, i, i) = diag[i] != 0.0f ? 1.0f / diag[i] : 0.0f;
    }
}

void DYN_Constraint_Set(DYN_tdst_Constraint* c, uint32_t kind, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                        const MATH_tdst_Vector* p, float parameter)
{
    // Leaves st_Axis alone; the two follow functions below fill it.
    c->ul_Kind = kind;
    c->f_Parameter = parameter;
    c->st_A = *a;
    c->st_B = *b;
    c->st_C = *p;
}

void DYN_Constraint_FollowSegment(DYN_tdst_Dynamics* d, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    MATH_ClosestPointOnSegment(d->pst_Position, d->pst_Position, a, b);
    MATH_tdst_Vector axis;
    MATH_SubVector(&axis, b, a);
    const float length = MATH_f_NormVector(&axis);
    // The position has already moved to the segment by now; points that coincide merely leave the
    // old axis in place.
    if (length > 0.0f && d->pst_Constraint) MATH_ScaleVector(&d->pst_Constraint->st_Axis, &axis, 1.0f / length);
}

void DYN_Constraint_FollowPath(DYN_tdst_Dynamics* d, DYN_tdst_Constraint* c, const MATH_tdst_Vector* b,
                               const MATH_tdst_Vector* origin, float parameter)
{
    MATH_tdst_Vector point, tangent;
    // The result goes to a local first, since the current position is an input of the fit.
    MATH_FitParabolaFrame(&point, &tangent, d->pst_Position, &c->st_A, b, origin, parameter);
    *d->pst_Position = point;
    const float length = MATH_f_NormVector(&tangent);
    if (length > 0.0f) MATH_ScaleVector(&c->st_Axis, &tangent, 1.0f / length);
}

bool COL_Object_IsStill(OBJ_tdst_GameObject* o)
{
    if (!o) return true;
    COL_tdst_ZoneSet* set = ZoneSet(o);
    if (!set || !set->pst_Matrix) return true;
    // The stored matrix is the one StoreZoneMatrix copies during the dynamics pass. Only
    // translations are compared, so turning is caught by the spin test below.
    const MATH_tdst_Vector& was = set->pst_Matrix->T;
    const MATH_tdst_Vector& now = OBJ_pst_GetAbsoluteMatrix(o)->T;
    if (std::fabs(was.x - now.x) > 0.0001f || std::fabs(was.y - now.y) > 0.0001f || std::fabs(was.z - now.z) > 0.0001f)
        return false;
    const DYN_tdst_Dynamics* d = DYN_GetObjectDynamics(o);
    return !(d && d->pst_Rotation && !IsZero(d->pst_Rotation->st_Spin));
}
